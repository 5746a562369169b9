#pragma once
// The progress of a long command as one line on a terminal: drawn once the work has lasted a
// moment (short commands stay silent), redrawn in place at most every tenth of a second, and
// erased at the end so that what follows starts on a clean line.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/progress.h"

namespace kestrova {

// Columns a progress line may take: one less than the narrowest usual terminal, so that the
// cursor never wraps and a carriage return always reaches the line's start.
inline constexpr size_t kProgressLineWidth = 79;

// A phase in the words of the command line ("store", "waiting for web").
std::string PhaseText(const Progress& progress);

// The text of one report, such as "store: 1200/5000 files, 48.2 MB, 12.0 MB/s", at most
// kProgressLineWidth columns. `phaseTime` is how long the phase has run, for the rate.
std::string FormatProgress(const Progress& progress, std::chrono::duration<double> phaseTime);

// When a progress line is drawn; tests hand in their own clock.
struct ProgressTiming {
  using Clock = std::chrono::steady_clock;
  Clock::duration delay = std::chrono::milliseconds(500);     // silence at the start
  Clock::duration interval = std::chrono::milliseconds(100);  // between two draws
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

class ProgressLine {
 public:
  using Clock = ProgressTiming::Clock;

  // `write` receives the terminal's text: the line behind a carriage return, followed by the
  // sequence that erases the rest of the line. The start of the work is now.
  explicit ProgressLine(std::function<void(std::string_view)> write, ProgressTiming timing = {});

  // Takes a report and draws it when due: once the work has lasted `delay`, and no sooner
  // than `interval` after the last draw.
  void Show(const Progress& progress);
  // Draws the last report if it was not drawn when it came and is due now. Called every
  // `interval`, so that a report that came too soon after the one before, or before `delay`,
  // does not stay hidden while the work goes on without reporting (a long scan).
  void Refresh();
  // Erases the line when one is drawn; a later report draws again.
  void Clear();

 private:
  void drawIfDue();

  std::function<void(std::string_view)> write_;
  ProgressTiming timing_;
  Clock::time_point start_;
  Progress last_;
  bool pending_ = false;  // last_ is not on the terminal yet
  Clock::time_point phaseStart_;
  std::optional<Clock::time_point> lastDraw_;
  bool drawn_ = false;  // a line is on the terminal
};

}  // namespace kestrova
