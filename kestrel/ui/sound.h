// The board's sounds: the tape tones of the recorder's beep thread, the switch click and the start-up
// sound. The two sounds are short WAVE files made by our own code (ClickWave, StartupWave). The device
// is an interface, so tests count the sounds without an audio device.
//
//     QtSoundDevice sound;                 // silent when the host has no audio output
//     KestrelSettings s{.Tones = &sound};  // the beep thread blocks in sound.Tone(1200, 20)
//     sound.PlayWave(ClickWave());         // returns at once
#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tonesink.h"

class QAudioDevice;
class QAudioSink;
class QIODevice;

namespace kestrel {

// Sound 145: the switch click, 22050 Hz, 16-bit mono.
QByteArray ClickWave();
// Sound 137: the start-up sound, 11025 Hz, 8-bit mono, about 4.3 s.
QByteArray StartupWave();

struct WaveData {
    int SampleRate = 0;
    int BitsPerSample = 0;
    int Channels = 0;
    std::vector<int16_t> Samples;  // the first channel, as 16-bit values
};
// Reads a PCM WAVE file (8 or 16 bits); an empty result for anything else.
WaveData ReadWave(const QByteArray& wave);

class SoundDevice : public ToneSink {
  public:
    // Starts playing a WAVE and returns at once.
    virtual void PlayWave(const QByteArray& wave) = 0;
};

// Sounds through Qt Multimedia: one audio sink at 22050 Hz, 16-bit mono, fed from a mixing buffer. The
// tones block for their length whether or not there is a device; without a device (or after the sink
// reports an error) everything else is silent and returns at once.
class QtSoundDevice : public QObject, public SoundDevice {
    Q_OBJECT
  public:
    static constexpr int kRate = 22050;

    explicit QtSoundDevice(QObject* parent = nullptr);  // the host's default audio output
    explicit QtSoundDevice(const QAudioDevice& device, QObject* parent = nullptr);  // null: none
    ~QtSoundDevice() override;

    void Tone(int hz, int toneMs) override;
    void PlayWave(const QByteArray& wave) override;
    bool IsSilent() const { return silent_.load(); }
    // Samples mixed and not yet taken by the device.
    size_t QueuedSamples();

  private:
    class Mixer;
    void Mix(const std::vector<int16_t>& samples, bool queued);

    std::atomic<bool> silent_{true};
    std::mutex bufferMutex_;
    std::vector<int32_t> pending_;  // samples still to play, mixed
    size_t queuedEnd_ = 0;          // end of the tones queued so far within pending_
    std::unique_ptr<Mixer> feed_;
    QAudioSink* sink_ = nullptr;
};

// For tests and --silent: counts the sounds, plays nothing; tones keep their timing.
class CountingSoundDevice : public SoundDevice {
  public:
    void Tone(int, int toneMs) override {
        Tones.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(toneMs));
    }
    void PlayWave(const QByteArray& wave) override {
        std::lock_guard lock(mutex_);
        waves_.push_back(wave);
    }
    int WaveCount() const {
        std::lock_guard lock(mutex_);
        return int(waves_.size());
    }
    QByteArray LastWave() const {
        std::lock_guard lock(mutex_);
        return waves_.empty() ? QByteArray() : waves_.back();
    }
    std::atomic<int> Tones{0};

  private:
    mutable std::mutex mutex_;
    std::vector<QByteArray> waves_;
};

}  // namespace kestrel
