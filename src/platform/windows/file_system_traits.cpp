#include "platform/file_system_traits.h"

#include "platform/path.h"
#include "platform/file.h"

namespace kestrova::platform {

bool EnforcesPermissionBits() { return false; }

// Tried once: a link made in a temporary folder, and checked to be there, since some systems
// report success without making one.
bool CanCreateSymlinks() {
  static const bool can = [] {
    auto dir = MakeTempDir("kestrova-link-probe-");
    if (!dir) return false;
    const bool made = CreateSymlink("target", path::Join(*dir, "link")).has_value();
    (void)RemoveAll(*dir);
    return made;
  }();
  return can;
}

bool HasNamedPipesInFolders() { return false; }

bool CanRenameFoldersHoldingOpenFiles() { return false; }

// Tried once: a file removed while held open, and looked for afterwards.
bool FreesNamesOfOpenFiles() {
  static const bool frees = [] {
    auto dir = MakeTempDir("kestrova-remove-probe-");
    if (!dir) return false;
    const std::string file = path::Join(*dir, "held");
    bool freed = false;
    if (WriteFileAtomic(file, "x")) {
      const auto held = File::OpenRead(file);
      freed = held && Remove(file) && !Exists(file);
    }
    (void)RemoveAll(*dir);
    return freed;
  }();
  return frees;
}

bool NamesMayBeAnyBytes() { return false; }

bool LimitsWholePathLength() { return false; }

}  // namespace kestrova::platform
