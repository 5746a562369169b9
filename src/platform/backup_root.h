#pragma once
// Where backups go when the user has not chosen: the system's usual place for them.
#include <string>

namespace kestrova::platform {

// POSIX: "CodeBackups" in the home folder, else "/CodeBackups". Windows: "D:/CodeBackups" when
// drive D's root exists, else "CodeBackups" in the home folder, else "C:/CodeBackups".
std::string DefaultBackupRoot();

}  // namespace kestrova::platform
