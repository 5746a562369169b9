// Moves every project's backups below a new root the way the settings dialog does, in a process
// of its own, so that tests can kill it at any moment of the move.
//
// usage: service_migrate_child <new backup root>

#include <fmt/format.h>

#include <cstdio>

#include "service/service.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: service_migrate_child NEW_ROOT\n");
    return 2;
  }
  kestrova::Service service;
  auto settings = service.LoadSettings();
  if (!settings) {
    fmt::print(stderr, "error: {}\n", settings.error().Message());
    return 1;
  }
  auto moved = service.UpdateSettings({.BackupRoot = argv[1],
                                       .MigrateBackupRoot = true,
                                       .MinimizeToTrayOnClose = settings->MinimizeToTrayOnClose,
                                       .StartOnBoot = settings->StartOnBoot,
                                       .ResumeWatchingOnLaunch = settings->ResumeWatchingOnLaunch});
  if (!moved) {
    fmt::print(stderr, "error: {}\n", moved.error().Message());
    return 1;
  }
  return 0;
}
