#pragma once
// Where the maker's update server and web site are. Each address is set when the program is
// built and can be overridden by an environment variable of the same name
// (KESTROVA_UPDATE_SERVER, KESTROVA_WEBSITE); a blank address means there is none.

#include <string>

namespace kestrova {

// The update server's base address, such as https://updates.example, without a trailing "/".
std::string UpdateServerAddress();
// The maker's web site, without a trailing "/".
std::string WebsiteAddress();
// The web site's download page ("/download"); blank when no web site is set.
std::string DownloadPageAddress();

}  // namespace kestrova
