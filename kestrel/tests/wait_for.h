// Waiting in tests for another thread to get somewhere: polls every millisecond, gives up after 20 s
// (a hang, not a speed check).
#pragma once

#include <chrono>
#include <thread>

namespace kestrel {

template <typename Pred>
bool WaitFor(Pred pred) {
    using namespace std::chrono_literals;
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return pred();
}

}  // namespace kestrel
