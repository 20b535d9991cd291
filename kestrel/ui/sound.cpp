// The board's sounds through Qt Multimedia, and the two WAVE files made here.
#include "sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrel {

namespace {

// Writes the low byte first. For example, 0x1234 with 2 bytes appends 0x34 and then 0x12.
void PutLe(QByteArray& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

// Builds the value from the highest byte down, so bytes 34 12 read as 0x1234. The caller must make
// sure that at + bytes lies inside in.
uint32_t GetLe(const QByteArray& in, qsizetype at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | uint8_t(in[at + i]);
    return value;
}

// A RIFF WAVE file of mono PCM from samples in -1..1.
QByteArray MakeWave(int rate, int bits, const std::vector<double>& samples) {
    // bits is expected to be 8 or 16. Each sample takes bits/8 bytes.
    const uint32_t bytesPerSample = uint32_t(bits / 8);
    const uint32_t dataBytes = uint32_t(samples.size()) * bytesPerSample;
    QByteArray out;
    out.append("RIFF");
    // The RIFF size counts everything after this field. That is "WAVE" (4), the fmt header and
    // body (8 + 16) and the data header (8), which gives 36, plus the sample bytes.
    PutLe(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 1, 2);  // mono
    PutLe(out, uint32_t(rate), 4);
    // The byte rate and block alignment (next line) need no channel factor because the file is
    // mono.
    PutLe(out, uint32_t(rate) * bytesPerSample, 4);
    PutLe(out, bytesPerSample, 2);
    PutLe(out, uint32_t(bits), 2);
    out.append("data");
    PutLe(out, dataBytes, 4);
    for (double s : samples) {
        s = std::clamp(s, -1.0, 1.0);
        // For 8 bits, -1, 0 and 1 become 1, 128 and 255. For 16 bits, they become -32767, 0 and
        // 32767, stored little-endian.
        if (bits == 8)
            out.append(char(uint8_t(std::lround(128 + s * 127))));  // 8-bit WAVE data is unsigned
        else
            PutLe(out, uint32_t(uint16_t(int16_t(std::lround(s * 32767)))), 2);
    }
    return out;
}

}  // namespace

// A short mechanical click: two decaying bursts, the snap of the lever and its stop.
QByteArray ClickWave() {
    constexpr int kRate = 22050;
    // 40 ms at 22050 Hz is 882 samples.
    std::vector<double> samples(kRate * 40 / 1000);
    uint32_t noise = 0x2468ACE1u;
    for (size_t i = 0; i < samples.size(); ++i) {
        // A linear congruential step gives repeatable noise. Reading the state as a signed 32-bit
        // value and dividing by 2^31 maps it into -1..1.
        noise = noise * 1664525u + 1013904223u;
        const double white = double(int32_t(noise)) / 2147483648.0;
        const double t = double(i) / kRate;
        const double snap =
            std::exp(-t * 900) * (0.8 * white + 0.5 * std::sin(2 * std::numbers::pi * 3200 * t));
        const double t2 = t - 0.012;
        // The second burst starts 12 ms in and is zero before that.
        const double stop =
            t2 > 0 ? std::exp(-t2 * 1200) * 0.45 * std::sin(2 * std::numbers::pi * 1800 * t2) : 0;
        // At the start, the sum can reach 0.9 × 1.3, which is above 1. MakeWave clamps it.
        samples[i] = 0.9 * (snap + stop);
    }
    return MakeWave(kRate, 16, samples);
}

// The start-up sound: the board's tape tones rising into a chord, about 4.3 s.
QByteArray StartupWave() {
    constexpr int kRate = 11025;
    // size_t(11025 × 4.3) truncates 47407.5 to 47407 samples.
    std::vector<double> samples(size_t(kRate * 4.3));
    struct Note {
        double Start, Length, Hz;
    };
    const Note notes[] = {{0.00, 0.18, 1200},   {0.20, 0.18, 1500},   {0.40, 0.18, 1200},
                          {0.60, 0.18, 1500},   {0.90, 0.45, 523.25}, {1.30, 0.45, 659.25},
                          {1.70, 0.45, 783.99}, {2.10, 2.20, 523.25}, {2.10, 2.20, 659.25},
                          {2.10, 2.20, 783.99}, {2.10, 2.20, 1046.5}};
    for (const Note& n : notes) {
        // The last notes start at sample 23152 and run for 24255 samples, so they end exactly at
        // 47407. The bound in the loop below still trims any note that would overrun.
        const size_t first = size_t(n.Start * kRate), count = size_t(n.Length * kRate);
        for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double t = double(i) / kRate;
            const double attack = std::min(1.0, t / 0.01);
            // Notes longer than 1 s fade slowly (1.6/s) and short ones fast (6/s). The attack
            // ramps linearly over the first 10 ms.
            const double decay = std::exp(-t * (n.Length > 1 ? 1.6 : 6.0));
            const double tone =
                std::sin(2 * std::numbers::pi * n.Hz * t) + 0.3 * std::sin(4 * std::numbers::pi * n.Hz * t);
            // Overlapping notes add up, and four chord notes can pass 1 before MakeWave clamps
            // them.
            samples[first + i] += 0.22 * attack * decay * tone;
        }
    }
    return MakeWave(kRate, 8, samples);
}

WaveData ReadWave(const QByteArray& wave) {
    WaveData result;
    // A short or non-RIFF/WAVE header gives the empty result.
    if (wave.size() < 12 || !wave.startsWith("RIFF") || wave.mid(8, 4) != "WAVE") return result;
    WaveData found;
    bool haveFormat = false;
    for (qsizetype at = 12; at + 8 <= wave.size();) {
        const QByteArray id = wave.mid(at, 4);
        const qsizetype size = qsizetype(GetLe(wave, at + 4, 4));
        const qsizetype body = at + 8;
        // A chunk that claims to run past the end stops the walk, and the result is empty unless
        // data was already returned.
        if (size < 0 || body + size > wave.size()) break;
        if (id == "fmt " && size >= 16) {
            // Any format code other than PCM rejects the whole file at once.
            if (GetLe(wave, body, 2) != 1) return result;  // PCM only
            found.Channels = int(GetLe(wave, body + 2, 2));
            found.SampleRate = int(GetLe(wave, body + 4, 4));
            found.BitsPerSample = int(GetLe(wave, body + 14, 2));
            // A data chunk counts only after a usable fmt chunk. A data chunk that comes earlier
            // is skipped.
            haveFormat = found.Channels > 0 && (found.BitsPerSample == 8 || found.BitsPerSample == 16);
        } else if (id == "data" && haveFormat) {
            // One frame holds a sample for every channel, for example 4 bytes for 16-bit stereo.
            // Only the frame's first sample is kept.
            const int frame = found.Channels * found.BitsPerSample / 8;
            for (qsizetype i = 0; i + frame <= size; i += frame) {
                if (found.BitsPerSample == 8)
                    found.Samples.push_back(int16_t((int(uint8_t(wave[body + i])) - 128) * 256));
                else
                    found.Samples.push_back(int16_t(GetLe(wave, body + i, 2)));
            }
            // Only the first data chunk is read.
            return found;
        }
        // Chunk bodies of odd size are followed by one pad byte, which is skipped.
        at = body + size + (size & 1);
    }
    return result;
}

// The pull side of the audio sink: takes mixed samples from the device's buffer, silence when empty, so
// the stream never runs dry.
class QtSoundDevice::Mixer : public QIODevice {
  public:
    explicit Mixer(QtSoundDevice& owner) : owner_(owner) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // The device always reports at least 4096 bytes so that the sink keeps pulling even when
    // nothing is queued.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // The sink's request is turned into a count of 16-bit samples. An odd trailing byte is not
        // filled.
        const qint64 count = maxSize / 2;
        std::lock_guard lock(owner_.bufferMutex_);
        const qint64 take = std::min<qint64>(count, qint64(owner_.pending_.size()));
        auto* out = reinterpret_cast<int16_t*>(data);
        for (qint64 i = 0; i < take; ++i)
            out[i] = int16_t(std::clamp(owner_.pending_[size_t(i)], -32768, 32767));
        // The rest of the request is filled with silence, so every read returns the full count.
        std::fill(out + take, out + count, int16_t(0));
        owner_.pending_.erase(owner_.pending_.begin(), owner_.pending_.begin() + take);
        // The queued tones' end moves with the front of the buffer and stops at 0. For example, an
        // end of 300 with 512 samples taken becomes 0.
        owner_.queuedEnd_ -= std::min<size_t>(owner_.queuedEnd_, size_t(take));
        return count * 2;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QtSoundDevice& owner_;
};

QtSoundDevice::QtSoundDevice(QObject* parent) : QtSoundDevice(QMediaDevices::defaultAudioOutput(), parent) {}

QtSoundDevice::QtSoundDevice(const QAudioDevice& device, QObject* parent) : QObject(parent) {
    // Every early return leaves silent_ true, so Tone only waits and PlayWave does nothing.
    if (device.isNull()) return;  // no audio device: silent
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return;
    feed_ = std::make_unique<Mixer>(*this);
    sink_ = new QAudioSink(device, format, this);
    // 22050 × 2 / 10 is 4410 bytes, which is 2205 samples.
    sink_->setBufferSize(kRate * 2 / 10);  // 100 ms
    sink_->start(feed_.get());
    if (sink_->error() != QAudio::NoError) return;
    // An error reported later also turns the device silent for good.
    connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State) {
        if (sink_->error() != QAudio::NoError) silent_.store(true);
    });
    silent_.store(false);
}

// The sink stops and goes before the mixer it reads from.
QtSoundDevice::~QtSoundDevice() {
    // The sink is deleted here, before feed_ is destroyed after the destructor body, so it never
    // reads from a destroyed mixer.
    if (sink_) sink_->stop();
    delete sink_;
}

size_t QtSoundDevice::QueuedSamples() {
    std::lock_guard lock(bufferMutex_);
    return pending_.size();
}

void QtSoundDevice::Mix(const std::vector<int16_t>& samples, bool queued) {
    std::lock_guard lock(bufferMutex_);
    constexpr size_t kLimit = kRate * 6;  // never queue more than 6 s
    // Tones are appended after the tones already queued. A wave is mixed in from the front, which
    // is what plays next.
    size_t at = queued ? queuedEnd_ : 0;
    // Anything that would reach past 6 s (132300 samples) is dropped whole.
    if (at + samples.size() > kLimit) return;
    if (pending_.size() < at + samples.size()) pending_.resize(at + samples.size(), 0);
    for (size_t i = 0; i < samples.size(); ++i) pending_[at + i] += samples[i];
    // For example, with queuedEnd_ at 441, a 441-sample tone fills 441-881 and moves the end to
    // 882.
    if (queued) queuedEnd_ = at + samples.size();
}

// Called on the beep thread: the tone is queued behind the tones before it, and the call takes the
// tone's time, as the recorder's timing expects.
void QtSoundDevice::Tone(int hz, int toneMs) {
    if (!silent_.load()) {
        // A 20 ms tone is 441 samples at amplitude 9000.
        std::vector<int16_t> samples(size_t(kRate) * size_t(toneMs) / 1000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(9000 * std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
        Mix(samples, true);
    }
    // The call waits for the tone's length even when the device is silent.
    std::this_thread::sleep_for(std::chrono::milliseconds(toneMs));
}

// Mixed in from now, resampled to the sink's rate by repeating or skipping samples.
void QtSoundDevice::PlayWave(const QByteArray& wave) {
    if (silent_.load()) return;
    const WaveData data = ReadWave(wave);
    if (data.Samples.empty() || data.SampleRate <= 0) return;
    // The sample count scales by the rate ratio. The 47407 samples of StartupWave at 11025 Hz
    // become 94814, each repeated twice.
    std::vector<int16_t> samples(size_t(double(data.Samples.size()) * kRate / data.SampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            data.Samples[std::min(data.Samples.size() - 1, size_t(double(i) * data.SampleRate / kRate))];
    Mix(samples, false);
}

}  // namespace kestrel
