// Debugger: the interface only for now; the commands do nothing yet.
#include "debugger.h"

#include "kestreldoc.h"

namespace kestrel {

struct Debugger::State {};

Debugger::Debugger(CKestrelDoc& board) : board_(board), state_(std::make_unique<State>()) {}
Debugger::~Debugger() = default;

void Debugger::Pause() {}
void Debugger::Continue() {}
void Debugger::StepInto() {}
void Debugger::StepOver() {}
void Debugger::StepOut() {}
void Debugger::RunTo(uint16_t) {}
bool Debugger::StepBack() {
    return false;
}
uint64_t Debugger::UndoableSteps() const {
    return 0;
}
StopReason Debugger::Execute(uint64_t) {
    return {};
}
bool Debugger::IsPaused() const {
    return false;
}
StopReason Debugger::LastStop() const {
    return {};
}
void Debugger::SetStopHandler(std::function<void(const StopReason&)>) {}
bool Debugger::WaitUntilStopped(std::chrono::milliseconds) const {
    return false;
}
CpuRegisters Debugger::Registers() const {
    return {};
}
CpuRegisters Debugger::RegistersAtPreviousStop() const {
    return {};
}
bool Debugger::SetRegisters(const CpuRegisters&) {
    return false;
}
bool Debugger::MemoryChanged(uint16_t) const {
    return false;
}
void Debugger::AddBreakpoint(uint16_t) {}
void Debugger::RemoveBreakpoint(uint16_t) {}
bool Debugger::ToggleBreakpoint(uint16_t) {
    return false;
}
bool Debugger::HasBreakpoint(uint16_t) const {
    return false;
}
std::vector<uint16_t> Debugger::Breakpoints() const {
    return {};
}
void Debugger::ClearBreakpoints() {}
void Debugger::AddWatchpoint(Watchpoint) {}
void Debugger::RemoveWatchpoint(Watchpoint) {}
std::vector<Watchpoint> Debugger::Watchpoints() const {
    return {};
}
void Debugger::ClearWatchpoints() {}
void Debugger::SetHistoryEnabled(bool) {}
bool Debugger::HistoryEnabled() const {
    return false;
}

}  // namespace kestrel
