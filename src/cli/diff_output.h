#pragma once
// A comparison printed as git prints a diff: a header per file, then its hunks in unified
// form; colours only when asked (the output is a terminal).

#include <cstdio>
#include <string>

#include "service/service_types.h"

namespace kestrova {

// The patch of one file: its header and, for text, its hunks; binary and too large files say so.
std::string FormatFileDiff(const FileDifference& difference, bool colour);

// One line per file: A, M or D, the sizes, the path.
std::string FormatNameStatus(const FileDifference& difference);

}  // namespace kestrova
