#pragma once
// Asking the maker's update server whether a newer release is offered, and what the program
// does with the answer.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/http_client.h"

namespace kestrova {

// The offer of the update server.
struct UpdateCheckInfo {
  std::string Version;  // trimmed, without a leading v
  std::string URL;      // the download address
  bool AutoUpdate = false;
  bool ForceUpdate = false;
  // The release's SHA-256 as lower-case hex when the server gave one ("data"."sha256"), else
  // blank; the updater checks the download against it before replacing anything.
  std::string SHA256;

  friend bool operator==(const UpdateCheckInfo&, const UpdateCheckInfo&) = default;
};

// The check's error when the build names no update server and the environment none either.
extern const Error ErrNoUpdateServer;

// The form posted to the server's "/api", its fields in ascending key order.
inline constexpr std::string_view kUpdateCheckForm = "h=update&l=no&origin=zr-soft&soft=21&w=app";

// The reply is a few hundred bytes: anything near the cap is not an update server's, and a
// server that answers slower than this holds no check (nor a window waiting for it) for long.
inline constexpr http::Limits kUpdateCheckLimits{.maxBodyBytes = 1 << 20,
                                                 .minBytesPerSecond = 1,
                                                 .stallTime = std::chrono::seconds(30),
                                                 .deadline = std::chrono::seconds(60)};

// Posts the check to `serverAddress` + "/api" and reads the reply: the offer, or none when
// the server offers nothing usable.
Result<std::optional<UpdateCheckInfo>> checkUpdate(const std::string& serverAddress,
                                                   const http::Limits& limits = kUpdateCheckLimits);

// Reads the server's JSON reply.
Result<std::optional<UpdateCheckInfo>> parseUpdateReply(std::string_view body);

// What the program does with a check's answer.
enum class UpdateAction {
  kNothing,    // no offer
  kUpToDate,   // the offer is this version (a requested check says so)
  kForced,     // install after telling the user, without a choice
  kOffer,      // mark the update as available; a requested check asks the user
  kAutomatic,  // install without asking
};

// The first matching rule: no offer; the same version as `currentVersion` (both trimmed);
// forced; not automatic, or a check the user asked for; otherwise automatic.
UpdateAction decideUpdate(const std::optional<UpdateCheckInfo>& info, bool requested,
                          std::string_view currentVersion);

}  // namespace kestrova
