#pragma once
// The update mode's steps: fetching the release, checking it, and putting it in place of the
// old executable without a moment in which no program file exists.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "service/http_client.h"

namespace kestrova {

// A release larger than this is refused; a transfer with no data for the stall time fails.
inline constexpr http::Limits kReleaseDownloadLimits{.maxBodyBytes = int64_t{512} << 20,
                                                     .stallTime = std::chrono::seconds(60)};

// The file name of the download: the last element of the address's decoded path, decoded once
// more; "update.bin" when the address cannot be read or names no usable file.
std::string downloadFileName(std::string_view address);

// Downloads `address` into a temporary file beside `target` and renames it to `target` only
// when complete, so no partial download is ever found there. A reply other than 200 fails
// with "download failed: <status>".
Status downloadFile(const std::string& address, const std::string& target,
                    const http::Limits& limits = kReleaseDownloadLimits);

// Checks the downloaded release before it replaces anything: its SHA-256 when one is given
// (hex, any letter case) and that it is a program of the same kind as `reference`. A release
// that fails either check is deleted.
Status verifyRelease(const std::string& release, std::string_view expectedSHA256,
                     const std::string& reference);

// Gives `release` the old executable's permission bits, keeps the old executable as
// "<old>.previous" and renames the release over the old path in one step, retrying a failing
// rename a few times.
Status replaceExecutable(const std::string& oldPath, const std::string& release);

// The name under which replaceExecutable keeps the replaced program.
std::string previousExecutablePath(std::string_view executable);

}  // namespace kestrova
