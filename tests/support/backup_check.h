#pragma once
// What must hold for a backup folder at any moment, even right after a process working on it
// was killed: every snapshot's list rebuilds, every blob it names exists and holds content of
// the digest in its name, and the state file, if any, parses.

#include <string>
#include <vector>

#include "base/error.h"

namespace kestrova::testing {

// The content of the blob whose ".blob" path is `rawPath`, whichever way it is stored.
Result<std::string> BlobContent(const std::string& rawPath);

// Problems found, one line each; empty when the folder is sound.
std::vector<std::string> CheckBackupFolder(const std::string& backupDir);

}  // namespace kestrova::testing
