/*
 * Each macro asks the platform layer about one ability and, where it is missing, ends the test as
 * skipped. GTEST_SKIP returns from the function it stands in, so the macros belong directly in a
 * test body or SetUp: in a helper they would leave only the helper.
 */
#pragma once
// Skips a test whose meaning depends on what this system's file system can do, saying why.

#include <gtest/gtest.h>

#include "platform/file_system_traits.h"

// Ends in an open stream expression, which the caller's semicolon closes.
#define KESTROVA_SKIP_WITHOUT_SYMLINKS()                  \
  if (!::kestrova::platform::CanCreateSymlinks())         \
  GTEST_SKIP() << "this system cannot make symbolic links here"

#define KESTROVA_SKIP_WITHOUT_NAMED_PIPES()               \
  if (!::kestrova::platform::HasNamedPipesInFolders())    \
  GTEST_SKIP() << "named pipes are no folder entries on this system"

#define KESTROVA_SKIP_WITHOUT_PERMISSION_BITS()           \
  if (!::kestrova::platform::EnforcesPermissionBits())    \
  GTEST_SKIP() << "this system keeps no permission bits, only a read-only attribute"

#define KESTROVA_SKIP_WITHOUT_RENAMING_OPEN_FOLDERS()              \
  if (!::kestrova::platform::CanRenameFoldersHoldingOpenFiles())   \
  GTEST_SKIP() << "this system cannot rename a folder while something below it is open"

#define KESTROVA_SKIP_WITHOUT_BYTE_NAMES()                \
  if (!::kestrova::platform::NamesMayBeAnyBytes())        \
  GTEST_SKIP() << "file names on this system are always UTF-8 when read"
