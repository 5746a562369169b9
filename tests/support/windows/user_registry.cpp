/*
 * Points HKEY_CURRENT_USER at a scratch key for this process and later undoes it; a non-null
 * scratch marks that there is something to undo.
 */
#include "support/user_registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace kestrova::testing {

bool StartOnBootLivesInFiles() { return false; }
namespace {

HKEY scratch = nullptr;

std::wstring ScratchName() {
  // The process id keeps test programs that run side by side apart.
  return L"Software\\KestrovaTest-" + std::to_wstring(GetCurrentProcessId());
}

}  // namespace

// HKEY_CURRENT_USER becomes a key of its own for this process until RestoreUserRegistry.
void UseScratchUserRegistry() {
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, ScratchName().c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &scratch, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, scratch), ERROR_SUCCESS);
}

void RestoreUserRegistry() {
  if (scratch == nullptr) return;
  // The override goes first: ScratchName is a path in the real HKEY_CURRENT_USER and would
  // otherwise be looked up inside the scratch key.
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegCloseKey(scratch);
  scratch = nullptr;
  RegDeleteTreeW(HKEY_CURRENT_USER, ScratchName().c_str());
}

}  // namespace kestrova::testing
