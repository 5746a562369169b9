#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "service/configured_projects.h"
#include "service/service_impl.h"
#include "watch/manager.h"

namespace kestrova {
namespace {

// What the tasks of one watch run share.
struct WatchRun {
  std::mutex mu;  // guards the next two
  size_t remaining = 0;  // projects that have not failed to start
  std::vector<Error> startupErrs;  // in the order of failure

  // Raised once, when the last project failed to start.
  std::mutex allFailedMu;
  std::condition_variable_any allFailedChanged;
  bool allFailed = false;

  void raiseAllFailed() {
    {
      const std::lock_guard lock(allFailedMu);
      allFailed = true;
    }
    allFailedChanged.notify_all();
  }
};

}  // namespace

// Begins the watch run's runtime status and ends it on every way out.
class WatchRunScope {
 public:
  WatchRunScope(RuntimeStatus& runtime, const std::vector<ProjectConfig>& projects)
      : runtime_(runtime) {
    runtime_.beginWatchRun(projects);
  }
  ~WatchRunScope() { runtime_.endWatchRun(); }
  WatchRunScope(const WatchRunScope&) = delete;
  WatchRunScope& operator=(const WatchRunScope&) = delete;

 private:
  RuntimeStatus& runtime_;
};

Status Service::Run(std::stop_token token) {
  impl->callObserver("Run");
  // Two runs would share one runtime status, and the first to end would clear the other's.
  if (impl->runActive.exchange(true)) {
    return Fail(Error::Of(ErrBusy, "监控已在运行中，请先停止当前监控"));
  }
  struct ActiveEnd {
    std::atomic<bool>& active;
    ~ActiveEnd() { active = false; }
  } const activeEnd{impl->runActive};
  TRY_ASSIGN(const LoadedConfig loaded, LoadConfig());
  const std::vector<ProjectConfig>& projects = loaded.config.Projects;
  if (projects.empty()) return Fail("当前还没有项目，请先添加项目");
  impl->logBackend("starting kestrova with {} project(s)", projects.size());
  std::vector<ProjectConfig> activeProjects;
  for (const ProjectConfig& project : projects) {
    if (project.Paused) {
      impl->logBackend("skip paused project={}", project.Name);
    } else {
      activeProjects.push_back(project);
    }
  }
  if (activeProjects.empty()) return Fail("当前没有可监控的项目，请检查项目是否都已暂停");

  const WatchRunScope runScope(impl->runtime, activeProjects);
  WatchRun run;
  run.remaining = activeProjects.size();
  // Ends the watching of every project: a stop request, or every project failing at once.
  std::stop_source runStop;
  const std::stop_callback stopRequested(token, [&runStop] { runStop.request_stop(); });
  const std::stop_token runToken = runStop.get_token();

  const auto watchProject = [this, &run, &runStop, runToken](ProjectConfig project) {
    const std::string name = project.Name;
    // `again`: a watch that failed to start before; the user hears when it works.
    const auto watchOnce = [&](bool again) -> Status {
      Manager::SnapshotCallback onSnapshotComplete;
      if (auto listener = impl->onSnapshot.Current()) {
        onSnapshotComplete = [listener = std::move(listener), name](const SnapshotHead& s) {
          (*listener)(SnapshotNotice{name, s.ID, s.Reason, s.Summary});
        };
      }
      // Backups moved while watching, here or by another process, are followed.
      const auto manager = Manager::New(project, impl->logger.get(), impl->userLogger.get(),
                                        std::move(onSnapshotComplete),
                                        [this, name, again] {
                                          impl->runtime.setProjectWatching(name);
                                          if (again) impl->logUser("项目 {} 已恢复监控。", name);
                                        },
                                        ManagerEnv{.lookup = configuredProjectLookup(impl->moveLog()),
                                                   .observer = impl->attemptObserver(name)});
      return manager->Run(runToken);
    };
    const Status watched = watchOnce(false);
    if (watched) return;
    const Error& cause = watched.error();
    impl->runtime.setProjectStartupFailed(name);
    impl->logBackend("project watch failed to start project={} err={}", name, cause.Message());
    AppendUserLog(fmt::format("项目 {} 监控启动失败：{}", name, cause.Message()));
    bool last;
    {
      const std::lock_guard lock(run.mu);
      run.startupErrs.push_back(Error::Wrap("project " + name, cause));
      last = --run.remaining == 0;
    }
    if (last) {
      run.raiseAllFailed();
      runStop.request_stop();
      return;
    }
    impl->retryWatch(project, runToken, watchOnce);
  };
  // Joined on leaving, which waits for every manager (and an attempt still running).
  std::vector<std::jthread> wg;
  wg.reserve(activeProjects.size());
  for (const ProjectConfig& project : activeProjects) wg.emplace_back(watchProject, project);

  bool allFailed;
  {
    std::unique_lock lock(run.allFailedMu);
    run.allFailedChanged.wait(lock, token, [&run] { return run.allFailed; });
    allFailed = run.allFailed;
  }
  runStop.request_stop();
  if (!allFailed) impl->logBackend("shutdown requested");
  wg.clear();
  if (!allFailed) return Ok();

  std::vector<Error> startupErrs;
  {
    const std::lock_guard lock(run.mu);
    startupErrs = run.startupErrs;
  }
  constexpr std::string_view kAllFailed = "all project watchers failed to start";
  if (startupErrs.empty()) return Fail(std::string(kAllFailed));
  return FailWrap(kAllFailed, Error::Join(startupErrs));
}

void Service::Impl::retryWatch(ProjectConfig& project, std::stop_token token,
                         const std::function<Status(bool again)>& watchOnce) {
  const std::string name = project.Name;
  logUser("项目 {} 将自动重试监控，恢复后会在此告知。", name);
  std::mutex mu;
  std::condition_variable_any woken;
  for (auto delay = watchRetryDelay; !token.stop_requested();
       delay = std::min(delay * 2, kMaxWatchRetryDelay)) {
    logBackend("project watch retry project={} in={}ms", name, delay.count());
    {
      std::unique_lock lock(mu);
      if (woken.wait_for(lock, token, delay, [] { return false; })) return;
      if (token.stop_requested()) return;
    }
    // The project as configured now: it may have been paused, removed or given a new root.
    auto loaded = Load();
    if (loaded) {
      const ProjectConfig* now = loaded->config.ProjectByName(name);
      if (now == nullptr || now->Paused) {
        logBackend("project watch retry ended project={} reason=removed or paused", name);
        return;
      }
      project = *now;
    }
    logBackend("project watch starting again project={}", name);
    const Status watched = watchOnce(true);
    if (watched) return;  // it watched until the run ended
    logBackend("project watch failed to start project={} err={}", name, watched.error().Message());
  }
}

}  // namespace kestrova
