/*
 * Builds and tears down the service object and forwards its small operations to the parts held in
 * `impl`. NewService opens the logs, gives the service their loggers and closer, and routes
 * diagnostics to the backend log. Close undoes this once background work has finished, and the
 * destructor calls it as well. Listener, status and log calls pass straight through.
 */
#include "service/service_impl.h"

#include "base/diagnostics.h"
#include "base/text.h"
#include "config/config.h"
#include "logging/log_files.h"

namespace kestrova {

Service::Service() : impl(std::make_unique<Impl>()) {}

Result<std::unique_ptr<Service>> Service::NewService() {
  TRY_ASSIGN(LogSet logs, New());
  auto service = std::make_unique<Service>();
  service->impl->logger = logs.backend;
  service->impl->userLogger = logs.user;
  service->impl->closer = [closer = logs.closer] { return closer->Close(); };
  // Layers without a logger of their own report notices to the backend log.
  SetDiagnosticSink([backend = logs.backend](std::string_view line) { backend->Print(line); });
  return service;
}

Service::~Service() { (void)Close(); }

Status Service::Close() {
  // A removal still running writes its outcome to the logs.
  impl->backgroundTasks.WaitAll();
  // A second Close, such as the destructor's after an explicit one, ends here because the first
  // took the closer out. So does that of a Service made without NewService, which leaves the
  // diagnostic sink alone.
  if (!impl->closer) return Ok();
  // The sink prints to the backend log, so it is detached before that log is closed.
  SetDiagnosticSink(nullptr);
  auto close = std::exchange(impl->closer, nullptr);
  return close();
}

void Service::SetCallObserver(std::function<void(std::string_view operation)> observer) {
  impl->callObserver.Set(std::move(observer));
}
void Service::SetSnapshotListener(SnapshotListener listener) {
  impl->onSnapshot.Set(std::move(listener));
}
void Service::SetRuntimeListener(std::function<void()> listener) {
  impl->runtime.SetListener(std::move(listener));
}
void Service::SetWatchRetryDelay(std::chrono::milliseconds first) { impl->watchRetryDelay = first; }

std::string Service::projectStatus(const ProjectConfig& project) const {
  return impl->runtime.projectStatus(project);
}

Result<LoadedConfig> Service::LoadConfig() const {
  impl->callObserver("LoadConfig");
  return Load();
}

Result<std::string> Service::ProjectLogPath() const { return LatestBackendLogPath(); }
Result<std::string> Service::UserLogPath() const { return LatestUserLogPath(); }
// The qualified name is needed: a plain LogsDir() would find this member and call itself without
// end.
Result<std::string> Service::LogsDir() const { return kestrova::LogsDir(); }

namespace {

std::string appendTrimmed(Logger* logger, std::string_view text) {
  const std::string_view trimmed = TrimSpace(text);
  // A missing logger or blank text writes nothing and gives an empty string; otherwise the caller
  // gets what Print returned, trimmed.
  if (logger == nullptr || trimmed.empty()) return {};
  return std::string(TrimSpace(logger->Print(trimmed)));
}

}  // namespace

std::string Service::AppendUserLog(std::string_view text) {
  return appendTrimmed(impl->userLogger.get(), text);
}
void Service::AppendBackendLog(std::string_view text) { (void)appendTrimmed(impl->logger.get(), text); }

Status Service::ClearUserLog() {
  impl->callObserver("ClearUserLog");
  // The function itself is passed, not a path, so finding the latest file is left to clearLogFile.
  return clearLogFile(LatestUserLogPath);
}
Status Service::ClearBackendLog() {
  impl->callObserver("ClearBackendLog");
  return clearLogFile(LatestBackendLogPath);
}

}  // namespace kestrova
