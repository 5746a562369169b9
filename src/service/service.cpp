#include "service/service.h"

#include "base/diagnostics.h"
#include "base/text.h"
#include "config/config.h"

namespace kestrova {

Result<std::unique_ptr<Service>> Service::NewService() {
  TRY_ASSIGN(LogSet logs, New());
  auto service = std::make_unique<Service>();
  service->logger = logs.backend;
  service->userLogger = logs.user;
  service->closer = [closer = logs.closer] { return closer->Close(); };
  // Layers without a logger of their own report notices to the backend log.
  SetDiagnosticSink([backend = logs.backend](std::string_view line) { backend->Print(line); });
  return service;
}

Service::~Service() { (void)Close(); }

Status Service::Close() {
  // A removal still running writes its outcome to the logs.
  backgroundTasks.WaitAll();
  if (!closer) return Ok();
  SetDiagnosticSink(nullptr);
  auto close = std::exchange(closer, nullptr);
  return close();
}

Result<LoadedConfig> Service::LoadConfig() const { return Load(); }

Result<std::string> Service::ProjectLogPath() const { return LatestBackendLogPath(); }
Result<std::string> Service::UserLogPath() const { return LatestUserLogPath(); }
Result<std::string> Service::LogsDir() const { return kestrova::LogsDir(); }

void Service::AppendUserLog(std::string_view text) {
  if (!userLogger) return;
  const std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty()) return;
  userLogger->Print(trimmed);
}

Status Service::ClearUserLog() { return clearLogFile(LatestUserLogPath); }
Status Service::ClearBackendLog() { return clearLogFile(LatestBackendLogPath); }

}  // namespace kestrova
