#pragma once
// Windows refuses to rename over or remove a file that another program holds open without
// sharing its removal (an editor, a virus scanner, the search indexer); such holders mostly let
// go within moments, so these operations try again for a while before they give up.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova::platform::windows {

// Runs `attempt` (a Win32 error code; ERROR_SUCCESS when done) again while it fails as a file
// in use does (or with `alsoRetry`), for about two seconds; returns its last code.
DWORD RetryWhileInUse(const std::function<DWORD()>& attempt, DWORD alsoRetry = ERROR_SUCCESS);

// The error for `op` on `path` that failed with `code`. When `target` is held open by another
// program, it says so and carries EBUSY: a refusal for a file in use is reported by Windows
// as a denied access too, so the target is asked whether it can be opened for removal.
Error InUseOrOsError(DWORD code, std::string_view op, std::string_view path,
                     const std::wstring& target);

}  // namespace kestrova::platform::windows
