// Works on one project the way a second process would: rewrites some of its files, snapshots,
// prunes, over and over. Tests start it beside themselves or kill it at random moments.
//
// usage: store_snapshot_child <project root> <backup folder> <files> <rounds> <seed>
//                             [<descriptor limit>]
// The project holds dir<n / 100>/file<n>.txt for n below <files> (none rewritten for 0), or
// whatever ".txt" files a test put there. With a descriptor limit, the process may open no
// more files than that, as under a small `ulimit -n`.

#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "platform/path.h"
#include "config/config.h"
#include "platform/file.h"
#include "platform/open_file_limit.h"
#include "retention/retention.h"
#include "store/snapshot_create.h"

namespace kestrova {
namespace {

Status rewriteSomeFiles(const std::string& root, int files, std::mt19937& rng, int round) {
  std::uniform_int_distribution<int> slot(0, files - 1);
  for (int i = 0; i < 40; ++i) {
    const int n = slot(rng);
    const std::string file = path::Join(root, fmt::format("dir{}/file{}.txt", n / 100, n));
    TRY_ASSIGN(platform::File out, platform::File::OpenTruncate(file, 0644));
    TRY(out.Write(fmt::format("file {} rewritten in round {} by {}\n{}", n, round, rng(),
                              std::string(static_cast<size_t>(rng() % 3000), 'r'))));
  }
  return Ok();
}

Status run(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    return Fail("usage: store_snapshot_child ROOT BACKUP FILES ROUNDS SEED [DESCRIPTOR_LIMIT]");
  }
  if (argc == 7) {
    TRY(platform::LimitOpenFiles(std::stoull(argv[6])));
  }
  ProjectConfig project;
  project.Name = "child";
  project.Root = argv[1];
  project.BackupDir = argv[2];
  project.IncludeExt = {".txt"};
  project.MaxFileMB = 50;
  project.KeepRecent = 3;
  const int files = std::stoi(argv[3]);
  const int rounds = std::stoi(argv[4]);
  std::mt19937 rng(static_cast<uint32_t>(std::stoul(argv[5])));
  for (int round = 0; round < rounds; ++round) {
    if (files > 0) TRY(rewriteSomeFiles(project.Root, files, rng, round));
    TRY(platform::MakeDirs(project.BackupDir));
    TRY_ASSIGN(const ProjectLock lock, ProjectLock::Acquire(project.BackupDir));
    TRY(SnapshotProject(project, "manual", lock));
    if (round % 2 == 1) TRY(retention::PruneSnapshots(project, 3, false, lock));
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
