// CKestrelDoc: the board's memory map, ports, keypad, tape serial decoder and CPU thread.
#include "kestreldoc.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "debugger.h"

namespace kestrel {

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The keypad matrix: a row is selected by driving one of port C bits 4, 5, 6 low and read at port A;
// a key that is down pulls its bit low.
constexpr std::string_view kKeyRows[3] = {"01234567", "89ABCDEF", "RX@-+WSL"};

constexpr uint16_t kPortA = 0xF8;
constexpr uint16_t kPortC = 0xFA;
constexpr uint8_t kRowSelects = 0x70;  // port C bits 4-6
constexpr uint8_t kScanWrite = 0x80;   // keypad scan writes carry bit 7; tape bits do not

}  // namespace

CKestrelDoc::CKestrelDoc(const KestrelSettings& settings)
    : Tapefile(settings.Tones ? *settings.Tones : silence_, settings.TapeByteDelayMs,
               [ended = settings.ThreadEnded] {
                   if (ended) ended("beep");
               }),
      strokes_(settings.KeyHoldSteps),
      lowestPriority_(settings.LowestPriority),
      hasCpuThread_(settings.CpuThread),
      threadEnded_(settings.ThreadEnded),
      debugger_(std::make_unique<Debugger>(*this)) {
    BindFinalSlots<CKestrelDoc>();
    if (settings.MonitorImage.size() > kRomSize)
        throw std::invalid_argument("monitor image larger than 768 bytes");
    std::memset(memory_, 0, sizeof memory_);  // RAM and EEPROM start zeroed, ROM past the image too
    std::copy(settings.MonitorImage.begin(), settings.MonitorImage.end(), memory_ + kRomBase);
    for (auto& row : keyRows_) row.store(0xFF, std::memory_order_relaxed);
    SetClockHz(settings.ClockHz);
    if (settings.CpuThread) {
        RequestPause();  // created stopped: the first StartStop starts the monitor at 0000
        cpuThread_ = std::thread(&CKestrelDoc::CpuThreadProc, this);
    }
}

CKestrelDoc::~CKestrelDoc() {
    if (cpuThread_.joinable()) {
        RequestEnd();
        cpuThread_.join();
    }
    // Tapefile, destroyed next, ends and joins its beep thread.
}

int CKestrelDoc::CpuThreadProc(CKestrelDoc* doc) {
    if (doc == nullptr) return -1;
#ifdef __linux__
    if (doc->lowestPriority_)
        setpriority(PRIO_PROCESS, gettid(), 19);  // the lowest an ordinary thread may take
#endif
    doc->run();
    doc->running_.store(false, std::memory_order_relaxed);
    doc->cpuEnded_.store(true, std::memory_order_relaxed);
    if (doc->threadEnded_) doc->threadEnded_("cpu");
    return 0;
}

uint8_t CKestrelDoc::ReadMemory(uint16_t address) {
    return ReadCell(mem_cell(address));
}

void CKestrelDoc::WriteMemory(uint16_t address, uint8_t value) {
    WriteCell(mem_cell(address), value);
    outsideWrites_.fetch_add(1, std::memory_order_release);
    RequestDue();
}

void CKestrelDoc::PortOut(uint16_t port, uint8_t value) {
    if (port != kPortC || portMode_ == PortMode::Replay) return;  // the control word at FB included
    portCLatch_ = value & kRowSelects;
    if (value & kScanWrite) return;
    TapeBit(value & 1);
}

// The tape serial decoder: no timing, each qualifying write is one bit. A frame is a 0 start bit,
// eight data bits from bit 0 up and a stop bit (taken, not checked); a 1 on the idle line is ignored.
void CKestrelDoc::TapeBit(int bit) {
    if (bit == 1 && tapeBitCount_ == 0) return;
    tapeBitBuffer_ |= uint32_t(bit) << tapeBitCount_;
    tapeBitCount_ = (tapeBitCount_ + 1) % 10;
    if (tapeBitCount_ == 0) {
        uint8_t byte = uint8_t((tapeBitBuffer_ >> 1) & 0xFF);
        tapeBitBuffer_ = 0;
        Tapefile.WriteTapeByte(byte);
    }
}

uint8_t CKestrelDoc::PortIn(uint16_t port) {
    if (portMode_ != PortMode::Live) [[unlikely]]
        return DebugPortIn(port);
    return LivePortIn(port);
}

uint8_t CKestrelDoc::LivePortIn(uint16_t port) {
    if (port != kPortA) return 0xFF;  // port B (the tape input) and C read FF
    if (Instructions() >= keyDue_.load(std::memory_order_relaxed)) ApplyStrokes();
    switch (((~portCLatch_) & kRowSelects) >> 4) {
        case 1:
            return keyRows_[0].load(std::memory_order_relaxed);
        case 2:
            return keyRows_[1].load(std::memory_order_relaxed);
        case 4:
            return keyRows_[2].load(std::memory_order_relaxed);
        default:
            return 0xFF;  // no row or several rows selected
    }
}

namespace {

// Where a key sits in the matrix: its row (-1 for none) and bit.
std::pair<int, int> MatrixPlace(char key) {
    for (int row = 0; row < 3; ++row) {
        const size_t bit = kKeyRows[row].find(key);
        if (key != 0 && bit != std::string_view::npos) return {row, int(bit)};
    }
    return {-1, 0};
}

char Upper(char key) {
    return char(std::toupper(static_cast<unsigned char>(key)));
}

}  // namespace

void CKestrelDoc::WriteKeyRows(char key) {
    const auto [keyRow, bit] = MatrixPlace(key);
    for (int row = 0; row < 3; ++row)
        keyRows_[row].store(row == keyRow ? uint8_t(0xFF & ~(1u << bit)) : uint8_t(0xFF),
                            std::memory_order_relaxed);
}

void CKestrelDoc::SetKey(char key) {
    std::lock_guard lock(keyMutex_);
    strokes_.Clear();
    keyDue_.store(KeyStrokes::kNever, std::memory_order_relaxed);
    const char upper = Upper(key);
    WriteKeyRows(upper == 'Q' ? 0 : upper);
    if (upper == 'Q') reset();
}

uint64_t CKestrelDoc::PressKey(char key, uint64_t holdSteps) {
    std::lock_guard lock(keyMutex_);
    const char upper = Upper(key);
    uint64_t stroke = 0;
    if (upper == 'Q') {
        strokes_.Clear();
        WriteKeyRows(0);
        reset();
    } else if (MatrixPlace(upper).first >= 0) {
        stroke = strokes_.Press(upper, holdSteps);
    } else {
        strokes_.ReleaseAll();
    }
    StrokesChanged();
    return stroke;
}

void CKestrelDoc::ReleaseKey(uint64_t stroke) {
    if (stroke == 0) return;
    std::lock_guard lock(keyMutex_);
    strokes_.Release(stroke);
    StrokesChanged();
}

bool CKestrelDoc::KeyStrokesIdle() {
    std::lock_guard lock(keyMutex_);
    return strokes_.Idle();
}

// While the CPU runs, the next keypad read on its thread advances the strokes; while it is stopped no
// time passes on the board, and the keys are down exactly while they are held.
void CKestrelDoc::StrokesChanged() {
    if (HoldsStrokes()) {
        keyDue_.store(0, std::memory_order_relaxed);
    } else {
        WriteKeyRows(strokes_.Settle(Instructions()));
        keyDue_.store(KeyStrokes::kNever, std::memory_order_relaxed);
    }
}

void CKestrelDoc::ApplyStrokes() {
    std::lock_guard lock(keyMutex_);
    const uint64_t now = Instructions();
    if (now < keyDue_.load(std::memory_order_relaxed)) return;  // changed meanwhile
    WriteKeyRows(strokes_.Advance(now));
    keyDue_.store(strokes_.DueAt(), std::memory_order_relaxed);
}

void CKestrelDoc::StartStop() {
    if (running_.load(std::memory_order_relaxed)) {
        RequestPause();
    } else {
        debugger_->BeforeStart();
        RequestResume();
    }
    running_.store(!running_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    std::lock_guard lock(keyMutex_);
    StrokesChanged();
}

void CKestrelDoc::StartHeld() {
    running_.store(true, std::memory_order_relaxed);
    std::lock_guard lock(keyMutex_);
    StrokesChanged();
}

CKestrelDoc::CpuState CKestrelDoc::State() const {
    if (cpuEnded_.load(std::memory_order_relaxed)) return CpuState::Ended;
    return running_.load(std::memory_order_relaxed) ? CpuState::Running : CpuState::Stopped;
}

}  // namespace kestrel
