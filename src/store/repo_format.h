#pragma once
// Which repository format a backup folder holds, recorded in its "format.json". A folder
// without one holds format 1, as every folder written before format 2 existed does.

#include <string>

#include "base/error.h"

namespace kestrova {

enum class RepoFormat : int {
  kPlain = 1,    // indented JSON manifests, blobs stored as they are
  kCompact = 2,  // header line and zstd body per snapshot, compressed blobs
};

// "format.json" in the backup folder `projectDir`.
std::string FormatMarkerPath(const std::string& projectDir);
// The format named by the marker; kPlain without one. "read format marker: ..." when it cannot
// be read or names a format this program does not know.
Result<RepoFormat> ReadRepoFormat(const std::string& projectDir);
// Writes the marker durably. Format 1 is written as a marker too, so a folder migrated back
// says so rather than relying on the marker's absence.
Status WriteRepoFormat(const std::string& projectDir, RepoFormat format);
// 1 or 2 as a format, else "unknown repository format %d".
Result<RepoFormat> RepoFormatFromNumber(int64_t number);

}  // namespace kestrova
