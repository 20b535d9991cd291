// EventPacer: how a window that runs an engine on its own thread lets events through. The engine asks
// `Due()` at every step (a clock read); about every 16 ms the window brings what shows up to date and
// calls `ProcessEvents()`, which is how Stop, repaints and resizes reach it during the run. The pacer
// also measures the run: how often events went through and the longest time they waited.
//
//   richtext_qt::EventPacer pacer;
//   pacer.Start();
//   while (step()) {
//       if (!pacer.Due()) continue;
//       view->Refresh();
//       pacer.ProcessEvents();
//   }
//   pacer.Finish();   // pacer.Last().LongestGap: the longest wait of the run, up to its end
#pragma once

#include <chrono>
#include <functional>

namespace richtext_qt {

class EventPacer {
  public:
    using Clock = std::chrono::steady_clock;

    // Sixty times a second: often enough that Stop and the repaints feel immediate, seldom enough that
    // a run costs little more than without a window.
    static constexpr std::chrono::nanoseconds kInterval = std::chrono::milliseconds(16);

    // The figures of a run.
    struct Figures {
        long Calls = 0;                          // event-processing calls
        std::chrono::nanoseconds LongestGap{0};  // longest time without events: from the start or the end
                                                 // of one call to the next call or the end of the run
        std::chrono::nanoseconds RunTime{0};     // from Start to Finish
    };

    // Events go through when this much time has passed since they last did (tests that act at a
    // given step use 0).
    std::chrono::nanoseconds Interval = kInterval;
    // Called after the events of every ProcessEvents went through (tests act there).
    std::function<void()> AfterEvents;

    // A run starts: the figures start afresh and the first wait counts from now.
    void Start();
    // Interval has passed since the run started or events last went through.
    bool Due() const { return Clock::now() - lastEvents_ >= Interval; }
    // Lets pending events through now (whether due or not), counted and timed; then AfterEvents.
    void ProcessEvents();
    // The run has ended: the wait up to now counts, and the run's time is taken.
    void Finish();
    const Figures& Last() const { return figures_; }

  private:
    Clock::time_point start_{};
    Clock::time_point lastEvents_{};
    Figures figures_;
};

}  // namespace richtext_qt
