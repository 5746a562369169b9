/*
 * Takes a release from its address to the place of the installed program, in steps that hand over
 * only file paths. The name picked from the address becomes the download's target, the finished
 * file is checked and run once, and then it is renamed over the old executable. A failed download
 * removes its temporary file and a failed check removes the release. A failed replacement leaves
 * the release where it was, so the caller can still find it.
 */
#include "update/release_install.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "base/text.h"
#include "platform/child_process.h"
#include "platform/executable.h"
#include "platform/file.h"
#include "platform/file_digest.h"
#include "platform/folder_tree.h"
#include "service/product.h"

namespace kestrova {
namespace {

constexpr std::string_view kFallbackFileName = "update.bin";
constexpr int kReplaceAttempts = 20;
constexpr auto kReplacePause = std::chrono::milliseconds(300);

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded; none when an escape is malformed.
std::optional<std::string> UnescapeSegment(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%41" passes (0 + 2 < 3) and gives 4 * 16 + 1 = 65,
    // 'A', while "a%4" is malformed.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // The loop's own increment steps past the second digit. Decoded characters are not scanned
    // again, so "%2541" yields "%41".
    i += 2;
  }
  return out;
}

// The second decoding can yield a separator, a parent reference or a control character (the
// first one refuses control characters): never a name to write.
bool UsableName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Without the cast, bytes of 0x80 and above would be negative where char is signed, and UTF-8
    // names would be refused as control characters.
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}

Status RemoveIfPresent(const std::string& path) {
  if (Status removed = platform::Remove(path); !removed && !removed.error().IsNotExist()) {
    return removed;
  }
  return Ok();
}

// The old program stays reachable under a second name; a file system without hard links gets
// a copy instead.
Status KeepPrevious(const std::string& oldPath, unsigned mode) {
  const std::string previous = previousExecutablePath(oldPath);
  // A hard link cannot be made over an existing name, so the copy kept by an earlier update has to
  // go first.
  TRY(RemoveIfPresent(previous));
  // The link shares the old file and its permissions, and still leads to it after the rename; only
  // the copy needs its mode set.
  if (platform::HardLink(oldPath, previous)) return Ok();
  TRY(platform::CopyFile(oldPath, previous));
  return platform::Chmod(previous, mode);
}

// The first line of a program's answer, cut to a length that fits an error message.
std::string FirstLine(std::string_view text) {
  constexpr size_t kMaxShown = 120;
  text = TrimSpace(text.substr(0, text.find('\n')));
  return std::string(text.substr(0, kMaxShown));
}

// A release that cannot start here, or that is some other program, must not be installed:
// asked for its version, it has to end in time, successfully, naming this program.
Status CheckAnswersAsThisProgram(const std::string& release, std::chrono::milliseconds answerTime) {
  // The download was created with 0666, which has no execute bit; replaceExecutable sets the final
  // mode later.
  TRY(platform::Chmod(release, 0700));
  auto run = platform::ChildProcess::RunToEnd({release, "--version"}, answerTime);
  if (!run) return FailWrap("the downloaded release does not run here", run.error());
  if (run->status != 0 || run->output.find(kProductName) == std::string::npos) {
    return Fail(fmt::format(
        "the downloaded release is not {}: asked for its version it answered {} (exit status {})",
        kProductName, Quote(FirstLine(run->output)), run->status));
  }
  return Ok();
}

}  // namespace

std::string downloadFileName(std::string_view address) {
  auto decoded = http::DecodedPath(address);
  if (!decoded) return std::string(kFallbackFileName);
  std::string_view path = *decoded;
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  if (const size_t separator = path.find_last_of("/\\"); separator != std::string_view::npos) {
    path.remove_prefix(separator + 1);
  }
  const std::string element(path);
  // A malformed escape keeps the element as it stands: "100%.bin" stays so. A valid one is
  // decoded, and "%2e%2e" becomes "..", which the check below turns into the fallback name.
  const std::string name(TrimSpace(UnescapeSegment(element).value_or(element)));
  return UsableName(name) ? name : std::string(kFallbackFileName);
}

Status downloadFile(const std::string& address, const std::string& target, ReleaseSize size,
                    const http::Limits& limits) {
  const std::string temp = platform::TempSibling(target);
  Status downloaded = [&]() -> Status {
    TRY_ASSIGN(platform::File file, platform::File::CreateNew(temp, 0666));
    int64_t received = 0;
    TRY_ASSIGN(const http::Response response,
               http::Get(address,
                         [&](std::string_view piece) {
                           received += static_cast<int64_t>(piece.size());
                           return file.Write(piece);
                         },
                         limits));
    // By now the body of an error reply is in the temporary file too; the cleanup below removes
    // it.
    if (response.code != 200) return Fail("download failed: " + response.status);
    if (response.contentLength < 0 && size == ReleaseSize::kAnnounced) {
      return Fail(
          "download refused: the server did not announce the release's length "
          "(Content-Length) and no SHA-256 was offered, so a cut-off download could not be "
          "told from a whole one");
    }
    if (response.contentLength >= 0 && received != response.contentLength) {
      return Fail(fmt::format("download incomplete: received {} of the {} bytes announced",
                              received, response.contentLength));
    }
    // Content is flushed and the file closed before it gets its final name, so the name does not
    // appear ahead of the data.
    TRY(file.Sync());
    TRY(file.Close());
    return platform::Rename(temp, target);
  }();
  if (!downloaded) (void)platform::Remove(temp);
  return downloaded;
}

Status verifyRelease(const std::string& release, std::string_view expectedSHA256,
                     const std::string& reference, std::chrono::milliseconds answerTime) {
  Status verified = [&]() -> Status {
    if (!expectedSHA256.empty()) {
      TRY_ASSIGN(const std::string actual, platform::FileSHA256(release));
      if (actual != ToLower(expectedSHA256)) {
        return Fail(fmt::format("downloaded release does not match its SHA-256: expected {}, got {}",
                                ToLower(expectedSHA256), actual));
      }
    }
    // The release is started only after its digest, when given, and its kind have passed.
    TRY(platform::CheckSameExecutableKind(release, reference));
    return CheckAnswersAsThisProgram(release, answerTime);
  }();
  // RunUpdate's download step reuses a non-empty file found under this name, so a rejected release
  // left here would be taken up again.
  if (!verified) (void)platform::Remove(release);
  return verified;
}

std::string previousExecutablePath(std::string_view executable) {
  return std::string(executable) + ".previous";
}

Status replaceExecutable(const std::string& oldPath, const std::string& release) {
  unsigned mode = 0755;
  if (platform::Exists(oldPath)) {
    TRY_ASSIGN(mode, platform::PermissionBits(oldPath));
    TRY(KeepPrevious(oldPath, mode));
  }
  // Set before the rename, so the program never stands at its path without its execute bits.
  TRY(platform::Chmod(release, mode));
  std::optional<Error> last;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kReplacePause);
    // A failed attempt leaves the old program at its path, so trying again loses nothing.
    Status renamed = platform::Rename(release, oldPath);
    if (renamed) return Ok();
    last = renamed.error();
  }
  return Fail(last ? *last : Error("replace executable failed"));
}

}  // namespace kestrova
