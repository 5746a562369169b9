// Command-line driver for the snapshot engine benchmarks, so that whole runs can be timed next
// to other programs (restic, cp, find) by hyperfine. Projects use the default rules.
//
//   store_tool snapshot TREE BACKUP auto|manual   one snapshot of TREE into BACKUP
//   store_tool history TREE BACKUP COUNT          COUNT snapshots, each after editing 2 files
//   store_tool prune TREE BACKUP KEEP             prune to KEEP snapshots as after each snapshot
//   store_tool cleanup TREE BACKUP KEEP           the same as an explicit cleanup (every blob)
//   store_tool read-manifests BACKUP              read every manifest's blob paths, print MB/s
//   store_tool list BACKUP                        read every snapshot's head, as the list does
//   store_tool restore BACKUP DEST                restore the newest snapshot into DEST
//   store_tool restore-files BACKUP DEST COUNT    restore the first COUNT files of the newest
//                                                 snapshot into DEST, as a chosen selection
//   store_tool restore-changes TREE BACKUP        bring TREE back to the newest snapshot,
//                                                 touching only what differs
//   store_tool git-context TREE                   where TREE stands in git, as a snapshot
//                                                 records it

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/path.h"
#include "default_rules.h"
#include "git/work_tree_context.h"
#include "tool_main.h"
#include "platform/file.h"
#include "restore/change_plan.h"
#include "restore/restore.h"
#include "retention/retention.h"
#include "scan/scanner.h"
#include "store/catalogue.h"
#include "store/listed_blobs.h"
#include "store/snapshot_create.h"

namespace kestrova {
namespace {

using bench::DefaultProject;

void PrintSummary(const Snapshot& s) {
  std::printf("%s: %lld files, %lld added, %lld changed, %lld deleted\n", s.ID.c_str(),
              static_cast<long long>(s.Summary.FileCount),
              static_cast<long long>(s.Summary.AddedCount),
              static_cast<long long>(s.Summary.ChangedCount),
              static_cast<long long>(s.Summary.DeletedCount));
}

// The backup folder, created when missing, under its project lock, as the service takes it.
Result<ProjectLock> LockBackup(const std::string& backup) {
  TRY(platform::MakeDirs(backup));
  return ProjectLock::Acquire(backup);
}

Status TakeSnapshot(const std::string& tree, const std::string& backup, std::string_view mode) {
  const ProjectConfig project = DefaultProject(tree, backup);
  TRY_ASSIGN(const ProjectLock lock, LockBackup(backup));
  auto snapshot = mode == "auto" ? AutoSnapshotProject(project, "fsnotify", lock)
                                 : SnapshotProject(project, "manual", lock);
  if (!snapshot && snapshot.error().Is(ErrNoChanges)) {
    std::printf("no changes\n");
    return Ok();
  }
  TRY(snapshot);
  PrintSummary(*snapshot);
  return Ok();
}

// Appends a line to two of the selected files before each snapshot, as a day of small edits.
Status TakeHistory(const std::string& tree, const std::string& backup, int count) {
  const ProjectConfig project = DefaultProject(tree, backup);
  TRY_ASSIGN(const ProjectLock lock, LockBackup(backup));
  TRY_ASSIGN(const ScanResult scan, ProjectFiles({}, bench::DefaultRules(tree)));
  std::mt19937 rng(42);
  for (int i = 0; i < count; ++i) {
    for (int edit = 0; edit < 2; ++edit) {
      const Candidate& file = scan.Files[rng() % scan.Files.size()];
      TRY_ASSIGN(platform::File out, platform::File::OpenAppend(file.AbsPath, 0644));
      TRY(out.Write(fmt::format("// edit {} {}\n", i, edit)));
    }
    TRY(SnapshotProject(project, "manual", lock));
  }
  std::printf("%d snapshots taken\n", count);
  return Ok();
}

// `sweep`: as an explicit cleanup, walking every blob; else as the prune after each snapshot.
Status Prune(const std::string& tree, const std::string& backup, int keep, bool sweep) {
  TRY_ASSIGN(const ProjectLock lock, LockBackup(backup));
  TRY_ASSIGN(const int64_t removed,
             retention::PruneSnapshots(DefaultProject(tree, backup), keep, !sweep, lock));
  std::printf("%lld removed\n", static_cast<long long>(removed));
  return Ok();
}

// The part of orphan collection that reads manifests, alone, with its rate.
Status ReadManifests(const std::string& backup) {
  const auto start = std::chrono::steady_clock::now();
  TRY_ASSIGN(const auto manifests, ListSnapshots(backup));
  size_t bytes = 0;
  size_t entries = 0;
  for (const std::string& manifest : manifests) {
    TRY_ASSIGN(const platform::FileInfo info, platform::Stat(manifest));
    bytes += static_cast<size_t>(info.size);
  }
  const OperationControl none;
  ProgressMeter meter(none);
  TRY(ForEachListedBlob(path::Join(backup, "snapshots"), manifests,
                        [&](std::string_view) { ++entries; }, meter));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu manifests, %zu entries, %.1f MB in %.3f s: %.0f MB/s\n", manifests.size(),
              entries, static_cast<double>(bytes) / 1e6, seconds,
              static_cast<double>(bytes) / 1e6 / seconds);
  return Ok();
}

Status ListHeads(const std::string& backup) {
  TRY_ASSIGN(const auto manifests, ListSnapshots(backup));
  int64_t files = 0;
  for (const std::string& manifest : manifests) {
    TRY_ASSIGN(const SnapshotHead head, LoadSnapshotHead(manifest));
    files += head.Summary.FileCount;
  }
  std::printf("%zu snapshots, %lld files listed\n", manifests.size(), static_cast<long long>(files));
  return Ok();
}

Result<Snapshot> NewestSnapshot(const std::string& backup) {
  TRY_ASSIGN(const auto manifests, ListSnapshots(backup));
  if (manifests.empty()) return Fail("no snapshot in " + backup);
  return LoadSnapshot(manifests.back());
}

Status Restore(const std::string& backup, const std::string& dest) {
  TRY_ASSIGN(const Snapshot snapshot, NewestSnapshot(backup));
  restore::Options options;
  options.ProjectRoot = snapshot.ProjectRoot;
  options.BackupDir = backup;
  options.Destination = dest;
  TRY_ASSIGN(const ProjectLock lock, LockBackup(backup));
  TRY_ASSIGN(const restore::Preview preview, restore::Apply(snapshot, options, lock));
  std::printf("%zu files restored\n", preview.Create.size() + preview.Overwrite.size());
  return Ok();
}

// The paths go in as a window's file list hands them over: one request per file.
Status RestoreChosen(const std::string& backup, const std::string& dest, size_t count) {
  TRY_ASSIGN(const Snapshot snapshot, NewestSnapshot(backup));
  if (count > snapshot.Files.size()) {
    return Fail(fmt::format("the snapshot has only {} files", snapshot.Files.size()));
  }
  std::vector<std::string> paths;
  paths.reserve(count);
  for (size_t i = 0; i < count; ++i) paths.push_back(snapshot.Files[i].RelPath);
  TRY_ASSIGN(const ProjectLock lock, LockBackup(backup));
  TRY(restore::RestoreFiles(snapshot, backup, dest, paths, {}, lock));
  std::printf("%zu files restored\n", paths.size());
  return Ok();
}

// A change restore into the project's own folder: extras deleted.
Status RestoreChanges(const std::string& tree, const std::string& backup) {
  TRY_ASSIGN(const Snapshot snapshot, NewestSnapshot(backup));
  TRY_ASSIGN(const SnapshotChangePlan plan,
             buildSnapshotChangePlan(snapshot, tree, true, bench::DefaultRules(tree)));
  if (!plan.Restore.empty() || !plan.Delete.empty()) {
    TRY_ASSIGN(const ProjectLock lock, LockBackup(backup));
    TRY(restore::RestoreFiles(snapshot, backup, tree, plan.Restore, plan.Delete, lock));
  }
  std::printf("%zu restored, %zu deleted\n", plan.Restore.size(), plan.Delete.size());
  return Ok();
}

Status PrintGitContext(const std::string& tree) {
  TRY_ASSIGN(const std::optional<GitContext> context, git::ReadWorkTreeContext(tree));
  if (!context) return Fail(tree + " is in no git work tree");
  std::printf("branch %s head %s uncommitted %lld\n", context->Branch.c_str(),
              context->Head.c_str(), static_cast<long long>(context->Uncommitted));
  return Ok();
}

Status Run(std::string_view command, int argc, char** argv) {
  if (command == "snapshot" && argc == 5) return TakeSnapshot(argv[2], argv[3], argv[4]);
  if (command == "history" && argc == 5) return TakeHistory(argv[2], argv[3], std::stoi(argv[4]));
  if (command == "prune" && argc == 5) return Prune(argv[2], argv[3], std::stoi(argv[4]), false);
  if (command == "cleanup" && argc == 5) return Prune(argv[2], argv[3], std::stoi(argv[4]), true);
  if (command == "read-manifests" && argc == 3) return ReadManifests(argv[2]);
  if (command == "list" && argc == 3) return ListHeads(argv[2]);
  if (command == "restore" && argc == 4) return Restore(argv[2], argv[3]);
  if (command == "restore-files" && argc == 5) {
    return RestoreChosen(argv[2], argv[3], std::stoul(argv[4]));
  }
  if (command == "restore-changes" && argc == 4) return RestoreChanges(argv[2], argv[3]);
  if (command == "git-context" && argc == 3) return PrintGitContext(argv[2]);
  return Fail(
      "usage: store_tool snapshot TREE BACKUP auto|manual | history TREE BACKUP COUNT | "
      "prune TREE BACKUP KEEP | cleanup TREE BACKUP KEEP | read-manifests BACKUP | list BACKUP | restore BACKUP DEST | "
      "restore-files BACKUP DEST COUNT | restore-changes TREE BACKUP | git-context TREE");
}

}  // namespace
}  // namespace kestrova

int main(int argc, char** argv) { return kestrova::bench::RunTool(argc, argv, kestrova::Run); }
