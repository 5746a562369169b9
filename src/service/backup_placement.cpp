/*
 * Decides whether a backup folder may lie at a given path, and derives one for a new or renamed
 * project. Projects are first reduced to name, root and backup folder; checkBackupPlace compares
 * one such place with the others and returns the first conflict as an error. freeDefaultBackupDir
 * runs that check on one numbered name after another, while backupDirFollowingName only derives a
 * path and leaves the check to its caller. The configuration is read but not changed.
 */
#include "service/backup_placement.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/path.h"
#include "base/text.h"

namespace kestrova {
namespace {

enum class Overlap { kNone, kSame, kInside, kContains };

// The answer is seen from `dir`: "/b/app" against "/b" is kInside, "/b" against "/b/app" is
// kContains. Cleaning both first lets two spellings of one path compare as equal.
Overlap overlapOf(const std::string& dir, const std::string& other) {
  const std::string a = path::Clean(dir);
  const std::string b = path::Clean(other);
  if (a == b) return Overlap::kSame;
  std::string rel;
  if (path::RelativeBelow(b, a, rel)) return Overlap::kInside;
  if (path::RelativeBelow(a, b, rel)) return Overlap::kContains;
  return Overlap::kNone;
}

// "<subject> <dir> is / is inside / contains the <what> of project <name>".
Status refuseOverlap(std::string_view subject, const std::string& dir, const std::string& other,
                     std::string_view what, std::string_view project) {
  const Overlap overlap = overlapOf(dir, other);
  if (overlap == Overlap::kNone) return Ok();
  const std::string_view relation = overlap == Overlap::kSame     ? "is"
                                    : overlap == Overlap::kInside ? "is inside"
                                                                  : "contains";
  return Fail(fmt::format("{} {} {} the {} of project {}", subject, dir, relation, what,
                          Quote(project)));
}

// "<base>", then "<base>-2", "<base>-3", ...
std::string numberedFolderName(const std::string& base, size_t n) {
  return n <= 1 ? base : fmt::format("{}-{}", base, n);
}

bool isNumberedFolderName(std::string_view folder, std::string_view base) {
  if (folder == base) return true;
  if (folder.size() <= base.size() + 1 || !folder.starts_with(base) ||
      folder[base.size()] != '-') {
    return false;
  }
  const std::string_view number = folder.substr(base.size() + 1);
  // Accepts only numbers that numberedFolderName can make: with base "my-app", "my-app-2" passes,
  // but "my-app-1" and "my-app-02" do not. The length test above ensures that front() has a
  // character to read.
  return number.front() != '0' && number != "1" &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<ProjectPlace> projectPlaces(const Config& cfg, const ProjectConfig* skip) {
  std::vector<ProjectPlace> places;
  for (const ProjectConfig& project : cfg.Projects) {
    // Compared by address, so `skip` must point into cfg.Projects; a copy of the project would not
    // be left out.
    if (&project != skip) places.push_back({project.Name, project.Root, project.BackupDir});
  }
  return places;
}

// `others` must not contain the project itself, or its own backup folder would be refused as the
// same as another's.
Status checkBackupPlace(const ProjectPlace& place, const std::vector<ProjectPlace>& others) {
  constexpr std::string_view kBackup = "backup directory";
  TRY(refuseOverlap(kBackup, place.backupDir, place.root, "root", place.name));
  for (const ProjectPlace& other : others) {
    TRY(refuseOverlap(kBackup, place.backupDir, other.backupDir, kBackup, other.name));
    TRY(refuseOverlap(kBackup, place.backupDir, other.root, "root", other.name));
    TRY(refuseOverlap("root path", place.root, other.backupDir, kBackup, other.name));
  }
  return Ok();
}

Result<std::string> freeDefaultBackupDir(const Config& cfg, const std::string& name,
                                         const std::string& root) {
  const std::vector<ProjectPlace> others = projectPlaces(cfg, nullptr);
  const std::string base = sanitizeName(name);
  // A folder or root below the backup root blocks one name at most: each other project's
  // two and the new root. When more names fail, they all fail for a reason no name avoids.
  const size_t tries = 2 * others.size() + 2;
  Status first;
  for (size_t n = 1; n <= tries; ++n) {
    const std::string dir = path::Join(cfg.BackupRoot, numberedFolderName(base, n));
    Status free = checkBackupPlace({name, root, dir}, others);
    if (free) return dir;
    // If every name fails, the error for the plain name is reported. There are at least two tries,
    // so it is set by then.
    if (n == 1) first = std::move(free);
  }
  return Fail(first.error());
}

std::string backupDirFollowingName(const std::string& backupRoot, const ProjectConfig& current,
                                   const std::string& newName) {
  const std::string base = sanitizeName(newName);
  const std::string dir = path::Clean(current.BackupDir);
  // The old folder is kept only if the sanitized name is unchanged and the folder lies directly
  // below the backup root in plain or numbered form.
  if (base == sanitizeName(current.Name) && path::Dir(dir) == path::Clean(backupRoot) &&
      isNumberedFolderName(path::Base(dir), base)) {
    return dir;
  }
  return path::Join(backupRoot, base);
}

}  // namespace kestrova
