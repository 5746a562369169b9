/*
 * Builds errors as immutable shared nodes, so copying an error copies one pointer. Each factory
 * fills a different part of the node: an identity, a code, a cause or a list of joined errors. Is
 * and Code then search that tree from the outermost error inwards.
 */
#include "base/error.h"

namespace kestrova {

const Error ErrNotFound = Error::Sentinel("not found");
const Error ErrAlreadyExists = Error::Sentinel("already exists");
const Error ErrNotEmpty = Error::Sentinel("not empty");
const Error ErrBusy = Error::Sentinel("busy");

namespace {

// Calls `visit` on `error` and everything below it (causes and joined errors), depth first,
// until it returns true.
template <typename Visit>
bool anyInTree(const Error& error, const Visit& visit) {
  for (const Error* e = &error; e != nullptr; e = e->Cause()) {
    if (visit(*e)) return true;
    for (const Error& joined : e->Joined()) {
      if (anyInTree(joined, visit)) return true;
    }
  }
  return false;
}

}  // namespace

Error::Error(std::string message)
    : node_(std::make_shared<const Node>(Node{std::move(message), {}, nullptr, nullptr, {}})) {}

Error Error::Sentinel(std::string message) {
  auto node = std::make_shared<Node>(Node{std::move(message), {}, nullptr, nullptr, {}});
  // The node's own address serves as identity, so two sentinels with equal text stay distinct and
  // copies of one still match.
  node->identity = node.get();
  return Error(std::shared_ptr<const Node>(std::move(node)));
}

Error Error::Of(const Error& kind, std::string message) {
  auto node = std::make_shared<Node>(Node{std::move(message), {}, nullptr, nullptr, {}});
  // Takes over the identity alone, not the node; a kind without one yields an error that Is never
  // matches.
  node->identity = kind.node_->identity;
  return Error(std::shared_ptr<const Node>(std::move(node)));
}

Error Error::FromCode(std::error_code code, std::string_view context) {
  std::string message(context);
  if (!message.empty()) message += ": ";
  message += code.message();
  return Error(std::make_shared<const Node>(Node{std::move(message), code, nullptr, nullptr, {}}));
}

Error Error::Wrap(std::string_view context, const Error& cause) {
  std::string message(context);
  message += ": ";
  message += cause.Message();
  // The new node has no code or identity of its own; both are found through the cause.
  return Error(std::make_shared<const Node>(
      Node{std::move(message), {}, nullptr, std::make_shared<const Error>(cause), {}}));
}

Error Error::Join(const std::vector<Error>& errors) {
  std::string message;
  for (const Error& error : errors) {
    if (!message.empty()) message += '\n';
    message += error.Message();
  }
  return Error(std::make_shared<const Node>(Node{std::move(message), {}, nullptr, nullptr, errors}));
}

bool Error::Is(const Error& sentinel) const {
  const void* wanted = sentinel.node_->identity;
  // Plain errors have a null identity, so without this check any two of them would match.
  if (wanted == nullptr) return false;
  return anyInTree(*this, [wanted](const Error& e) { return e.node_->identity == wanted; });
}

std::error_code Error::Code() const {
  std::error_code found;
  anyInTree(*this, [&found](const Error& e) {
    // Overwritten at each visit; the search stops at the first nonzero code, and otherwise an
    // empty one remains.
    found = e.node_->code;
    return static_cast<bool>(found);
  });
  return found;
}

bool Error::IsNotExist() const {
  // Only the first code counts: a Join of "permission denied" and then "no such file" gives false.
  const std::error_code code = Code();
  return code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory;
}

}  // namespace kestrova
