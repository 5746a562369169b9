#include "app/app.h"

namespace kestrova {
namespace {

// Commands that are not built yet say so, after the service was closed like any command.
Status NotAvailable(App& app, std::string_view command) {
  (void)app.Close();
  return Fail(std::string(command) + " is not available yet");
}

}  // namespace

Status App::Add(const std::vector<std::string>&) { return NotAvailable(*this, "add"); }
Status App::Snapshot(const std::vector<std::string>&) { return NotAvailable(*this, "snapshot"); }
Status App::Cleanup(const std::vector<std::string>&) { return NotAvailable(*this, "cleanup"); }
Status App::Restore(const std::vector<std::string>&) { return NotAvailable(*this, "restore"); }
Status App::Doctor(const std::vector<std::string>&) { return NotAvailable(*this, "doctor"); }
Status App::Run(std::stop_token) { return NotAvailable(*this, "run"); }

Status App::Close() {
  if (!service) return Ok();
  return service->Close();
}

}  // namespace kestrova
