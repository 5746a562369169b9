#include "base/error.h"

namespace kestrova {

Error::Error(std::string message)
    : node_(std::make_shared<const Node>(Node{std::move(message), {}, nullptr, nullptr})) {}

Error Error::Sentinel(std::string message) {
  auto node = std::make_shared<Node>(Node{std::move(message), {}, nullptr, nullptr});
  node->identity = node.get();
  return Error(std::shared_ptr<const Node>(std::move(node)));
}

Error Error::FromCode(std::error_code code, std::string_view context) {
  std::string message(context);
  if (!message.empty()) message += ": ";
  message += code.message();
  return Error(std::make_shared<const Node>(Node{std::move(message), code, nullptr, nullptr}));
}

Error Error::Wrap(std::string_view context, const Error& cause) {
  std::string message(context);
  message += ": ";
  message += cause.Message();
  return Error(std::make_shared<const Node>(
      Node{std::move(message), {}, nullptr, std::make_shared<const Error>(cause)}));
}

bool Error::Is(const Error& sentinel) const {
  const void* wanted = sentinel.node_->identity;
  if (wanted == nullptr) return false;
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    if (e->node_->identity == wanted) return true;
  }
  return false;
}

std::error_code Error::Code() const {
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    if (e->node_->code) return e->node_->code;
  }
  return {};
}

bool Error::IsNotExist() const {
  const std::error_code code = Code();
  return code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory;
}

}  // namespace kestrova
