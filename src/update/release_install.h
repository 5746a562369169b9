#pragma once
// The update mode's steps: fetching the release, checking it, and putting it in place of the
// old executable without a moment in which no program file exists.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/http_client.h"

namespace kestrova {

// A release larger than this is refused; a transfer slower than a kilobyte a second for a
// minute, or not done in half an hour, fails.
inline constexpr http::Limits kReleaseDownloadLimits{.maxBodyBytes = int64_t{512} << 20,
                                                     .minBytesPerSecond = 1024,
                                                     .stallTime = std::chrono::seconds(60),
                                                     .deadline = std::chrono::minutes(30)};

// How long a downloaded release may take to answer `--version` before it is refused.
inline constexpr std::chrono::milliseconds kVersionAnswerTime = std::chrono::seconds(5);

// What tells that a download is whole.
enum class ReleaseSize {
  kAnnounced,        // the reply must announce its length (Content-Length), all of it received
  kCheckedByDigest,  // a SHA-256 checks the release afterwards; the reply need not announce it
};

// The file name of the download: the last element of the address's decoded path, decoded once
// more; "update.bin" when the address cannot be read or names no usable file.
std::string downloadFileName(std::string_view address);

// Downloads `address` into a temporary file beside `target` and renames it to `target` only
// when complete, so no partial download is ever found there. A reply other than 200 fails
// with "download failed: <status>"; with ReleaseSize::kAnnounced, so does a reply that does
// not say how long it is, since a connection closed early could not be told from the end.
Status downloadFile(const std::string& address, const std::string& target, ReleaseSize size,
                    const http::Limits& limits = kReleaseDownloadLimits);

// Checks the downloaded release before it replaces anything: its SHA-256 when one is given
// (hex, any letter case), that it is a program of the same kind as `reference`, and that,
// run with `--version`, it ends within `answerTime` having printed this program's name. A
// release that fails a check is deleted.
Status verifyRelease(const std::string& release, std::string_view expectedSHA256,
                     const std::string& reference,
                     std::chrono::milliseconds answerTime = kVersionAnswerTime);

// Gives `release` the old executable's permission bits, keeps the old executable as
// "<old>.previous" and renames the release over the old path in one step, retrying a failing
// rename a few times.
Status replaceExecutable(const std::string& oldPath, const std::string& release);

// The name under which replaceExecutable keeps the replaced program.
std::string previousExecutablePath(std::string_view executable);

}  // namespace kestrova
