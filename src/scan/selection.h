#pragma once
// Why a scan takes a file or leaves it out: the one vocabulary of the scanner, the rules
// preview and the explanation of a single path.

#include <cstdint>
#include <string>
#include <string_view>

#include "project/rules.h"

namespace kestrova {

enum class SelectionReason {
  // Taken.
  kName,           // the whole name is on the name list
  kExtension,      // the extension is on the extension list
  kDatabase,       // a database file or one of its journals, whatever the lists say
  kGitTracked,     // in git's index, whatever its ignore files say
  kGitNotIgnored,  // no ignore file of git leaves it out
  kFolder,         // a folder that is entered: its files are decided one by one
  // Left out.
  kExcludedFolder,        // it is, or lies in, a folder of the excluded list
  kBackupFolder,          // it is, or lies in, the backups or the program's own folders
  kPattern,               // an excluded file pattern matches it
  kExtensionNotSelected,  // neither its name nor its extension is on the lists
  kGitIgnored,            // an ignore file of git leaves it, or a folder above it, out
  kTooLarge,              // above the size limit
  kLinkNotFollowed,       // a symbolic link, and links are not followed
  kLinkLeadsNowhere,      // a followed link that leads to nothing, a folder or a device
  kSpecialFile,           // a pipe, socket or device
  kInvalidName,           // a name that is not UTF-8, which the file lists cannot carry
};

bool IsSelected(SelectionReason reason);

// A decision with what it names: the name, extension, pattern or folder, or the ignore rule
// ("sub/.gitignore:3 build/"; empty when git could not tell which).
struct SelectionDecision {
  SelectionReason Reason = SelectionReason::kExtensionNotSelected;
  std::string Detail;

  friend bool operator==(const SelectionDecision&, const SelectionDecision&) = default;
};

// One line such as "selected: name Makefile" or "excluded: extension \".mod\" not selected".
std::string DescribeSelection(const SelectionDecision& decision, const Rules& rules);

// Told of every entry a scan decides on, for a preview of the rules.
class SelectionObserver {
 public:
  virtual ~SelectionObserver() = default;
  // A file met, taken or not; `size` is its own (a link's target's when links are followed).
  virtual void File(std::string_view relPath, int64_t size, const SelectionDecision& decision) = 0;
  // A folder that is not entered.
  virtual void SkippedFolder(std::string_view relPath, const SelectionDecision& decision) = 0;
};

}  // namespace kestrova
