#pragma once
// The one request each system's HTTP client performs; PostForm and Get are made of it.
#include <functional>
#include <string>
#include <string_view>

#include "platform/http_client.h"

namespace kestrova::http {

// Runs one request to `url`: a POST of `form` (application/x-www-form-urlencoded) when set,
// otherwise a GET. The reply's body goes to `sink`: every body of a POST, only that of a 200
// reply of a GET.
Result<Response> Perform(const std::string& url, const std::string* form,
                         const std::function<Status(std::string_view)>& sink,
                         const Limits& limits);

}  // namespace kestrova::http
