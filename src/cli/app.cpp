/*
 * Runs the Service, closes it afterwards and returns the run's own status.
 */
#include "cli/app.h"

namespace kestrova {

Status App::Run(std::stop_token token) {
  Status watched = service->Run(token);
  (void)Close();
  return watched;
}

Status App::Close() {
  if (!service) return Ok();
  return service->Close();
}

}  // namespace kestrova
