#pragma once
// What the folder walk (dir_walk.cpp) asks of the system: listing, opening and identifying
// folders through open handles, never following a link. One implementation per system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/file.h"
#include "platform/native_handle.h"

namespace kestrova::platform::walk {

struct ListedEntry {
  size_t nameOffset;
  uint32_t nameLength;
  FileKind kind;
  bool kindKnown;  // false when the listing does not say (some file systems): ask KindBelow
};

// One folder's entries, the names each followed by a NUL so they can be passed to system calls.
struct FolderListing {
  std::string names;
  std::vector<ListedEntry> entries;

  std::string_view NameOf(const ListedEntry& entry) const {
    return std::string_view(names.data() + entry.nameOffset, entry.nameLength);
  }
  void Add(std::string_view name, FileKind kind, bool kindKnown) {
    entries.push_back(ListedEntry{names.size(), static_cast<uint32_t>(name.size()), kind, kindKnown});
    names.append(name);
    names.push_back('\0');
  }
};

// Adds the entries of the open `folder` ("." and ".." left out) to the empty `listing`;
// errors "readdir <path>: ...".
Status ListFolder(NativeHandle folder, FolderListing& listing, std::string_view path);

// The kind of the entry `name` of `folder` itself; errors "lstat <path>: ...".
Result<FileKind> KindBelow(NativeHandle folder, std::string_view name, std::string_view path);

// Opens the folder `name` below `parent` without following a link; errors "open <path>: ...",
// std::errc::too_many_symbolic_link_levels when a link is in its place.
Result<NativeHandle> OpenFolderBelow(NativeHandle parent, std::string_view name,
                                     std::string_view path);
void CloseFolder(NativeHandle folder);

// Which folder an open handle is, to tell whether a folder opened again is the same one.
struct FolderIdentity {
  uint64_t device = 0;
  uint64_t number = 0;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};
Result<FolderIdentity> IdentityOf(NativeHandle folder, std::string_view path);

// Opens the folder a walk starts from: none when `root` is no folder (a link to one included);
// errors "lstat <root>: ..." or "open <root>: ...".
Result<std::optional<NativeHandle>> OpenRoot(const std::string& root);

}  // namespace kestrova::platform::walk
