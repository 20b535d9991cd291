// The tone device behind the tape recorder's beep thread: one blocking tone of a given frequency and
// length. The real device is the platform's; SilentToneSink keeps the timing and makes no sound, for
// tests and the command line.
#pragma once

#include <chrono>
#include <thread>

namespace kestrel {

class ToneSink {
  public:
    virtual ~ToneSink() = default;
    // Sounds hz for toneMs milliseconds and returns when the tone is over.
    virtual void Tone(int hz, int toneMs) = 0;
};

class SilentToneSink : public ToneSink {
  public:
    void Tone(int, int toneMs) override { std::this_thread::sleep_for(std::chrono::milliseconds(toneMs)); }
};

}  // namespace kestrel
