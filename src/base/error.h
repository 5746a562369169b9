#pragma once
// Error values: a message plus an optional cause, cheap to copy. Wrapping keeps the cause
// reachable so callers can test identity (sentinels) and OS conditions through the chain.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace kestrova {

class [[nodiscard]] Error {
 public:
  // A plain error with its own message and no cause.
  explicit Error(std::string message);

  // A distinguished error that callers recognise by identity (Is), never by text.
  static Error Sentinel(std::string message);

  // An error with its own message that Is recognises as `kind` (a sentinel), such as
  // "project \"x\" not found" as ErrNotFound.
  static Error Of(const Error& kind, std::string message);

  // An error from the operating system; `context` names the operation or path.
  static Error FromCode(std::error_code code, std::string_view context);

  // "context: <cause message>", the cause stays reachable.
  static Error Wrap(std::string_view context, const Error& cause);

  // Several errors as one: their messages joined by line feeds, each one reachable by Is,
  // IsNotExist and Code (the first that has a code).
  static Error Join(const std::vector<Error>& errors);

  const std::string& Message() const { return node_->message; }

  // True when this error or any error in its cause chain is `sentinel`.
  bool Is(const Error& sentinel) const;

  // True when the chain holds an OS error meaning "no such file or folder".
  bool IsNotExist() const;

  // The first OS error code found in the chain (empty when there is none).
  std::error_code Code() const;

  // The wrapped error, or nullptr.
  const Error* Cause() const { return node_->cause ? &*node_->cause : nullptr; }
  // The errors of a Join (empty for every other error).
  const std::vector<Error>& Joined() const { return node_->joined; }

 private:
  struct Node {
    std::string message;
    std::error_code code;
    const void* identity = nullptr;
    std::shared_ptr<const Error> cause;
    std::vector<Error> joined;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// Kinds of failure that callers act on, recognised by Is whatever the message says.
extern const Error ErrNotFound;       // no such project, snapshot or file
extern const Error ErrAlreadyExists;  // the name or folder is taken
extern const Error ErrNotEmpty;       // the target folder holds something
extern const Error ErrBusy;           // another operation holds what is needed

// A value or the error that prevented it. A result must be looked at: dropping one silently
// drops its error too.
template <typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result(const std::expected<T, Error>& other) : std::expected<T, Error>(other) {}
  Result(std::expected<T, Error>&& other) : std::expected<T, Error>(std::move(other)) {}
};
using Status = Result<void>;

inline Status Ok() { return {}; }

inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> Fail(const Error& error) { return std::unexpected(error); }
inline std::unexpected<Error> FailWrap(std::string_view context, const Error& cause) {
  return std::unexpected(Error::Wrap(context, cause));
}

}  // namespace kestrova

#define KESTROVA_CONCAT_INNER(a, b) a##b
#define KESTROVA_CONCAT(a, b) KESTROVA_CONCAT_INNER(a, b)

// Returns the error of `expr` (a Result or Status) from the enclosing function.
#define TRY(expr)                                               \
  do {                                                          \
    auto&& try_result_ = (expr);                                \
    if (!try_result_) return std::unexpected(try_result_.error()); \
  } while (false)

// Returns the error of `expr` wrapped with `context`.
#define TRY_WRAP(context, expr)                                                     \
  do {                                                                              \
    auto&& try_result_ = (expr);                                                    \
    if (!try_result_)                                                               \
      return std::unexpected(::kestrova::Error::Wrap((context), try_result_.error())); \
  } while (false)

// Declares or assigns `lhs` from the value of `expr`, or returns its error.
#define TRY_ASSIGN(lhs, expr) TRY_ASSIGN_IMPL(KESTROVA_CONCAT(try_value_, __LINE__), lhs, expr)
#define TRY_ASSIGN_IMPL(tmp, lhs, expr)                \
  auto tmp = (expr);                                   \
  if (!tmp) return std::unexpected(tmp.error());       \
  lhs = std::move(*tmp)

// As TRY_ASSIGN, wrapping the error with `context`.
#define TRY_ASSIGN_WRAP(lhs, context, expr) \
  TRY_ASSIGN_WRAP_IMPL(KESTROVA_CONCAT(try_value_, __LINE__), lhs, context, expr)
#define TRY_ASSIGN_WRAP_IMPL(tmp, lhs, context, expr)                               \
  auto tmp = (expr);                                                                \
  if (!tmp) return std::unexpected(::kestrova::Error::Wrap((context), tmp.error())); \
  lhs = std::move(*tmp)
