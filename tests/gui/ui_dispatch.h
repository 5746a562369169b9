#pragma once
// How deep the UI thread is in delivering events: above zero, the code running was started by
// an event (a click, a timer, a queued call), so it is the interface's own, not a test's.

namespace kestrova::testing {

int& uiDispatchDepth();

}  // namespace kestrova::testing
