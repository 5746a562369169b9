// Migrates a backup folder to format 2 and back, over and over, as a second process would;
// tests kill it at random moments.
//
// usage: store_migrate_child <backup folder> <rounds>

#include <cstdio>
#include <string>

#include "store/migrate_format.h"

namespace kestrova {
namespace {

Status run(int argc, char** argv) {
  if (argc != 3) return Fail("usage: store_migrate_child BACKUP ROUNDS");
  const Paths paths = PathsFor(argv[1]);
  const int rounds = std::stoi(argv[2]);
  for (int round = 0; round < rounds; ++round) {
    TRY_ASSIGN(const ProjectLock lock, ProjectLock::Acquire(paths.ProjectDir));
    TRY(MigrateRepoFormat(lock, paths, round % 2 == 0 ? RepoFormat::kCompact : RepoFormat::kPlain));
  }
  return Ok();
}

}  // namespace
}  // namespace kestrova

int main(int argc, char** argv) {
  const auto status = kestrova::run(argc, argv);
  if (!status) {
    std::fprintf(stderr, "error: %s\n", status.error().Message().c_str());
    return 1;
  }
  return 0;
}
