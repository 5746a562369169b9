#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "service/configured_projects.h"
#include "service/service.h"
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
  WatchRunScope(Service& service, const std::vector<ProjectConfig>& projects) : service_(service) {
    service_.beginWatchRun(projects);
  }
  ~WatchRunScope() { service_.endWatchRun(); }
  WatchRunScope(const WatchRunScope&) = delete;
  WatchRunScope& operator=(const WatchRunScope&) = delete;

 private:
  Service& service_;
};

Status Service::Run(std::stop_token token) {
  // Two runs would share one runtime status, and the first to end would clear the other's.
  if (runActive.exchange(true)) {
    return Fail(Error::Of(ErrBusy, "监控已在运行中，请先停止当前监控"));
  }
  struct ActiveEnd {
    std::atomic<bool>& active;
    ~ActiveEnd() { active = false; }
  } const activeEnd{runActive};
  TRY_ASSIGN(const LoadedConfig loaded, LoadConfig());
  const std::vector<ProjectConfig>& projects = loaded.config.Projects;
  if (projects.empty()) return Fail("当前还没有项目，请先添加项目");
  logBackend("starting kestrova with {} project(s)", projects.size());
  std::vector<ProjectConfig> activeProjects;
  for (const ProjectConfig& project : projects) {
    if (project.Paused) {
      logBackend("skip paused project={}", project.Name);
    } else {
      activeProjects.push_back(project);
    }
  }
  if (activeProjects.empty()) return Fail("当前没有可监控的项目，请检查项目是否都已暂停");

  const WatchRunScope runScope(*this, activeProjects);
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
      if (auto listener = onSnapshot.Current()) {
        onSnapshotComplete = [listener = std::move(listener), name](const SnapshotHead& s) {
          (*listener)(SnapshotNotice{name, s.ID, s.Reason, s.Summary});
        };
      }
      // Backups moved while watching, here or by another process, are followed.
      const auto manager = Manager::New(project, GetLogger(), GetUserLogger(),
                                        std::move(onSnapshotComplete),
                                        [this, name, again] {
                                          setProjectWatching(name);
                                          if (again) logUser("项目 {} 已恢复监控。", name);
                                        },
                                        ManagerEnv{.lookup = configuredProjectLookup(moveLog())});
      return manager->Run(runToken);
    };
    const Status watched = watchOnce(false);
    if (watched) return;
    const Error& cause = watched.error();
    setProjectStartupFailed(name);
    logBackend("project watch failed to start project={} err={}", name, cause.Message());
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
    retryWatch(project, runToken, watchOnce);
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
  if (!allFailed) logBackend("shutdown requested");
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

void Service::retryWatch(ProjectConfig& project, std::stop_token token,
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
