#pragma once
// Today's backend log as a test reads it while another thread or process writes it.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::testing {

// The log's text now; empty while there is none or it cannot be read.
std::string BackendLogText();
// How many times `part` occurs in the log now.
size_t BackendLogOccurrences(std::string_view part);

}  // namespace kestrova::testing
