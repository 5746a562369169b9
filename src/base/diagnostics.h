#pragma once
// A process-wide sink for technical notices from layers that have no logger of their own
// (the scanner skipping an entry, say). The application service points it at the backend log;
// without a sink, notices are dropped.

#include <functional>
#include <string_view>

namespace kestrova {

void SetDiagnosticSink(std::function<void(std::string_view)> sink);
void Diagnostic(std::string_view line);

}  // namespace kestrova
