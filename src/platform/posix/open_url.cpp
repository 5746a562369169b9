/*
 * Opens an address by starting xdg-open as a detached process.
 */
#include "platform/open_url.h"

#include "platform/process.h"

namespace kestrova::platform {

Status OpenURL(const std::string& url) { return StartDetached({"xdg-open", url}); }

}  // namespace kestrova::platform
