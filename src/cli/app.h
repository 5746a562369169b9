#pragma once
// The command-line front end: parses each command's flags, calls one operation of the
// Service, prints the outcome, and closes the Service when the command ends.

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "service/service.h"
#include "base/error.h"

namespace kestrova {

class App {
 public:
  explicit App(std::unique_ptr<Service> service) : service(std::move(service)) {}

  Status Add(const std::vector<std::string>& args);
  // A stop request on `token` ends these at the next file, leaving the backups consistent.
  Status Snapshot(const std::vector<std::string>& args, std::stop_token token = {});
  Status Cleanup(const std::vector<std::string>& args, std::stop_token token = {});
  Status Restore(const std::vector<std::string>& args, std::stop_token token = {});
  // Lists snapshots, newest first; reads only each manifest's head.
  Status Snapshots(const std::vector<std::string>& args);
  Status Doctor(const std::vector<std::string>& args);
  // Why each path is, or is not, backed up.
  Status Explain(const std::vector<std::string>& args);
  // Adds an excluded file pattern for each path.
  Status Exclude(const std::vector<std::string>& args);
  Status Migrate(const std::vector<std::string>& args, std::stop_token token = {});
  // Fails, after printing every report, when any backup folder is damaged.
  Status Verify(const std::vector<std::string>& args, std::stop_token token = {});
  // A file's versions, a search for paths across versions, and comparisons of versions.
  Status History(const std::vector<std::string>& args, std::stop_token token = {});
  Status Find(const std::vector<std::string>& args, std::stop_token token = {});
  Status Diff(const std::vector<std::string>& args, std::stop_token token = {});
  Status Run(std::stop_token token);
  Status Close();

 private:
  std::unique_ptr<Service> service;
};

// What add --dry-run prints.
void PrintRulesPreview(const RulesPreview& preview);

// The command's result; the Service is closed on every way out, after the output.
Status closing(App& app, Status result);

}  // namespace kestrova
