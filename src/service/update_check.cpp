/*
 * Asks the update server for an offer and turns the answer into an action. checkUpdate posts the
 * form and hands the body of a 200 reply to parseUpdateReply, which validates it into an
 * UpdateCheckInfo. An empty optional means "no usable offer" and is kept apart from errors.
 * decideUpdate does no input or output; it combines that result with the running version and
 * whether the user asked.
 */
#include "service/update_check.h"

#include <fmt/format.h>

#include <cctype>

#include "base/json_reader.h"
#include "base/text.h"

namespace kestrova {

const Error ErrNoUpdateServer = Error::Sentinel("no update server configured");

namespace {

// Holds the reply's fields as sent, before trimming and checking. Fields the server omits keep
// these defaults, which parseUpdateReply reads as blank or off.
struct UpdateOffer {
  std::string version;
  std::string url;
  std::string downURL;
  int64_t autoUpdate = 0;
  int64_t mustUpdate = 0;
  std::string sha256;
};

Status ReadOffer(json::Value& value, UpdateOffer& offer) {
  return json::ReadObject(value, "data", [&](std::string_view key, json::Value& field) -> Status {
    if (key == "version") return json::ReadString(field, "version", offer.version);
    if (key == "url") return json::ReadString(field, "url", offer.url);
    if (key == "downurl") return json::ReadString(field, "downurl", offer.downURL);
    if (key == "auto") return json::ReadInt(field, "auto", offer.autoUpdate);
    if (key == "must") return json::ReadInt(field, "must", offer.mustUpdate);
    if (key == "sha256") return json::ReadString(field, "sha256", offer.sha256);
    // Unknown keys are accepted, so the server can add fields without breaking this reader.
    return Ok();
  });
}

bool IsHexDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

Result<std::optional<UpdateCheckInfo>> parseUpdateReply(std::string_view body) {
  int64_t code = 0;
  UpdateOffer offer;
  TRY(json::ParseDocument(body, [&](json::Value& root) {
    return json::ReadObject(root, "update reply", [&](std::string_view key, json::Value& value) {
      if (key == "code") return json::ReadInt(value, "code", code);
      if (key == "data") return ReadOffer(value, offer);
      return Ok();
    });
  }));
  // A reply without "code" leaves it at 0 and so offers nothing. The document has been parsed in
  // full by now, so malformed JSON is an error whatever the code.
  if (code != 1) return std::nullopt;
  const std::string version(TrimSpace(offer.version));
  std::string url(TrimSpace(offer.url));
  // "downurl" is used only when "url" is blank after trimming.
  if (url.empty()) url = TrimSpace(offer.downURL);
  if (version.empty() || url.empty()) return std::nullopt;
  // Lower-cased so the digest has one form wherever it is passed on; a blank one is allowed and
  // means none was given.
  const std::string sha256 = ToLower(TrimSpace(offer.sha256));
  // A digest that cannot be one would make every download fail its check: say so now.
  if (!sha256.empty() && !IsHexDigest(sha256)) {
    return Fail(fmt::format("update reply: sha256 is not a SHA-256 digest: {}", Quote(sha256)));
  }
  // Only the value 1 switches a flag on; 0, 2 or an absent field leave it off.
  return UpdateCheckInfo{.Version = version,
                         .URL = std::move(url),
                         .AutoUpdate = offer.autoUpdate == 1,
                         .ForceUpdate = offer.mustUpdate == 1,
                         .SHA256 = sha256};
}

Result<std::optional<UpdateCheckInfo>> checkUpdate(const std::string& serverAddress,
                                                   const http::Limits& limits) {
  if (TrimSpace(serverAddress).empty()) return Fail(ErrNoUpdateServer);
  std::string body;
  TRY_ASSIGN(const http::Response response,
             http::PostForm(serverAddress + "/api", kUpdateCheckForm, body, limits));
  if (response.code != 200) return Fail("update request failed: " + response.status);
  return parseUpdateReply(body);
}

UpdateAction decideUpdate(const std::optional<UpdateCheckInfo>& info, bool requested,
                          std::string_view currentVersion) {
  if (!info) return UpdateAction::kNothing;
  // Tested before the forced flag, so a forced offer of the running version installs nothing. The
  // versions are compared as text, not ordered.
  if (TrimSpace(info->Version) == TrimSpace(currentVersion)) return UpdateAction::kUpToDate;
  if (info->ForceUpdate) return UpdateAction::kForced;
  // With auto set to 1, a background check goes on to kAutomatic, while a check the user requested
  // stops here and gives kOffer.
  if (!info->AutoUpdate || requested) return UpdateAction::kOffer;
  return UpdateAction::kAutomatic;
}

}  // namespace kestrova
