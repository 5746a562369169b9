/*
 * Builds both request kinds on Perform, where a non-null form pointer selects POST and a null one
 * GET.
 */
#include "platform/http_client.h"
#include "platform/http_transfer.h"

namespace kestrova::http {

Result<Response> PostForm(const std::string& url, std::string_view form, std::string& body,
                          const Limits& limits) {
  const std::string owned(form);
  // Drops earlier content, since the sink only appends.
  body.clear();
  return Perform(url, &owned, [&body](std::string_view piece) -> Status {
    body.append(piece);
    return Ok();
  }, limits);
}

Result<Response> Get(const std::string& url,
                     const std::function<Status(std::string_view)>& sink, const Limits& limits) {
  return Perform(url, nullptr, sink, limits);
}

}  // namespace kestrova::http
