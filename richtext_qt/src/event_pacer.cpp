/*
 * Measures how responsive a long job keeps the UI. Start resets the figures and the clocks. Each
 * ProcessEvents runs the pending Qt events and keeps the longest stretch since the previous run.
 * Finish adds the final stretch and the total run time.
 */
#include "richtext_qt/event_pacer.h"

#include <QCoreApplication>
#include <algorithm>

namespace richtext_qt {

void EventPacer::Start() {
    figures_ = {};
    start_ = Clock::now();
    lastEvents_ = start_;
}

void EventPacer::ProcessEvents() {
    const Clock::time_point now = Clock::now();
    figures_.LongestGap = std::max(figures_.LongestGap, std::chrono::nanoseconds(now - lastEvents_));
    ++figures_.Calls;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    lastEvents_ = Clock::now();
    if (AfterEvents) AfterEvents();
}

void EventPacer::Finish() {
    const Clock::time_point now = Clock::now();
    figures_.LongestGap = std::max(figures_.LongestGap, std::chrono::nanoseconds(now - lastEvents_));
    figures_.RunTime = now - start_;
}

}  // namespace richtext_qt
