#include "app/app.h"

namespace kestrova {
namespace {

// Commands that are not built yet say so, after the service was closed like any command.
Status NotAvailable(App& app, std::string_view command) {
  (void)app.Close();
  return Fail(std::string(command) + " is not available yet");
}

}  // namespace

Status App::Run(std::stop_token) { return NotAvailable(*this, "run"); }

Status App::Close() {
  if (!service) return Ok();
  return service->Close();
}

}  // namespace kestrova
