#pragma once
// What must hold for a backup folder at any moment, even right after a process working on it
// was killed: every manifest parses, every blob it names exists and holds bytes of the digest
// in its name, and the state file, if any, parses.

#include <string>
#include <vector>

namespace kestrova::testing {

// Problems found, one line each; empty when the folder is sound.
std::vector<std::string> CheckBackupFolder(const std::string& backupDir);

}  // namespace kestrova::testing
