// What the watch's attempts come to: each project's health kept in the runtime state, what the
// watch is doing now, and the versions kept before a mass loss.

#include <algorithm>

#include "base/text.h"
#include "service/project_health.h"
#include "service/service_impl.h"

namespace kestrova {

// Turns what a project's watch attempts report into saved state, log lines and a runtime notice.
// The callbacks from attemptObserver lead here: pending time and progress go straight to the
// runtime, while outcomes, kept versions and possible secrets are loaded, changed and saved whole
// under configMu, so concurrent changes are not lost. runtime.notify() runs after that lock is
// released, so what it calls can take configMu again. Failures end in the backend log, as these
// functions return nothing.
void Service::Impl::recordBackup(std::string_view project, std::string_view reason,
                                 const Status& outcome) {
  {
    const std::lock_guard configLock(configMu);
    auto loaded = kestrova::LoadAppState();
    if (!loaded) {
      logBackend("record backup outcome failed project={} err={}", project,
                 loaded.error().Message());
      return;
    }
    recordBackupAttempt(loaded->state, project, reason, outcome, Timestamp::Now());
    if (auto saved = SaveAppState(loaded->state); !saved) {
      logBackend("record backup outcome failed project={} err={}", project,
                 saved.error().Message());
    }
  }
  runtime.notify();
}

// Pins the version in the configuration first and records the loss in the app state second. If the
// second save fails, the pin stays but the user is not told.
void Service::Impl::keepBeforeLoss(std::string_view project, const LossKept& kept) {
  {
    const std::lock_guard configLock(configMu);
    const auto fail = [&](const Error& error) {
      logBackend("pin before mass loss failed project={} kept={} err={}", project, kept.KeptID,
                 error.Message());
    };
    auto loaded = Load();
    if (!loaded) return fail(loaded.error());
    ProjectConfig* configured = loaded->config.ProjectByName(project);
    if (configured == nullptr) return fail(Error("project gone"));
    std::vector<std::string>& pins = configured->PinnedSnapshots;
    // A version already pinned is not added twice and the configuration is not rewritten, yet the
    // loss is still recorded below.
    if (std::find(pins.begin(), pins.end(), kept.KeptID) == pins.end()) {
      pins.push_back(kept.KeptID);
      if (auto saved = Save(loaded->config); !saved) return fail(saved.error());
    }
    auto state = kestrova::LoadAppState();
    if (!state) return fail(state.error());
    state->state.Projects[configured->Name].Kept.push_back(
        KeptBeforeLoss{.KeptID = kept.KeptID, .LossID = kept.LossID, .Lost = kept.Lost});
    if (auto saved = SaveAppState(state->state); !saved) return fail(saved.error());
  }
  logUser("项目 {} 检测到大量文件被删除或清空（{} 个，原有 {} 个），已自动保留之前的版本 {}，"
          "它不会被自动清理。",
          project, kept.Lost, kept.FilesBefore, kept.KeptID);
  runtime.notify();
}

// Replaces the remembered list and announces only new entries. With a, b known and b, c reported,
// c is announced and b, c is kept, so a would be announced again if it came back.
void Service::Impl::notePossibleSecrets(std::string_view project,
                                        const std::vector<std::string>& secrets) {
  std::vector<std::string> fresh;
  {
    const std::lock_guard configLock(configMu);
    auto loaded = kestrova::LoadAppState();
    if (!loaded) {
      logBackend("possible secrets not kept project={} err={}", project, loaded.error().Message());
      return;
    }
    std::vector<std::string>& known = loaded->state.Projects[std::string(project)].PossibleSecrets;
    if (known == secrets) return;
    for (const std::string& secret : secrets) {
      if (std::find(known.begin(), known.end(), secret) == known.end()) fresh.push_back(secret);
    }
    known = secrets;
    // Returning before the messages leaves the old list saved, so the same files count as new next
    // time.
    if (auto saved = SaveAppState(loaded->state); !saved) {
      logBackend("possible secrets not kept project={} err={}", project, saved.error().Message());
      return;
    }
  }
  if (!fresh.empty()) {
    logBackend("possible secrets project={} files={}", project, Join(fresh, ","));
    logUser("项目 {} 可能包含密钥：{}（备份不加密）。可在项目菜单中选择“排除可能的密钥”。", project,
            Join(fresh, "、"));
  }
  runtime.notify();
}

// The callbacks hold their own copy of the project name but a plain pointer to this Impl, which
// must outlive them.
AttemptObserver Service::Impl::attemptObserver(const std::string& project) {
  return AttemptObserver{
      .pending =
          [this, project](std::chrono::seconds delay) {
            const Timestamp now = Timestamp::Now();
            runtime.setProjectPending(
                project, Timestamp::FromUnix(now.unixSeconds + delay.count(), now.nanos));
          },
      .progress =
          [this, project](const Progress& progress) {
            runtime.setProjectProgress(project, progress);
          },
      .ended =
          [this, project](std::string_view reason, const std::optional<Status>& outcome) {
            // Ended first, so the notice sent by recordBackup finds the attempt over. Without an
            // outcome nothing is recorded.
            runtime.setProjectAttemptEnded(project);
            if (outcome) recordBackup(project, reason, *outcome);
          },
      .keptBeforeLoss = [this, project](const LossKept& kept) { keepBeforeLoss(project, kept); },
      .possibleSecrets =
          [this, project](const std::vector<std::string>& secrets) {
            notePossibleSecrets(project, secrets);
          },
  };
}

}  // namespace kestrova
