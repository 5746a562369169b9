#pragma once
// The service's failures in the window's words: one sentence per kind of failure. The English
// detail goes to the backend log and behind the message box's details.

#include <QString>

#include "base/error.h"
#include "service/error_kinds.h"

namespace kestrova::gui {

// The sentence for a failure of `kind`.
QString kindSentence(ErrorKind kind);
// The sentence for `error`, by its kind.
QString errorSentence(const Error& error);

}  // namespace kestrova::gui
