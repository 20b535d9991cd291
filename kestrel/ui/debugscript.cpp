// DebugScript: the CPU window driven through a short run for its picture.
#include "debugscript.h"

#include <QApplication>
#include <QLineEdit>
#include <cstdio>

#include "cpuwindow.h"
#include "mainfrm.h"

namespace kestrel {

namespace {
// Tick polls the debugger at this interval; nothing else moves the script forward.
constexpr int kTickMs = 20;
// Measured from Start, so one limit covers the first stop and all the steps together.
constexpr int kDeadlineMs = 30000;  // the first stop and every step come far sooner
}  // namespace

// Parented to the frame, so the frame owns and deletes the script; nothing runs until Start.
DebugScript::DebugScript(CMainFrame& frame, int steps, QStringList registers, QString cpuPicture,
                         QString framePicture)
    : QObject(&frame),
      frame_(frame),
      stepsLeft_(steps),
      registers_(std::move(registers)),
      cpuPicture_(std::move(cpuPicture)),
      framePicture_(std::move(framePicture)) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &DebugScript::Tick);
}

void DebugScript::Start() {
    clock_.start();
    timer_.start();
}

// Each tick does at most one thing. With --step 2: a tick finds the CPU paused, takes stepsLeft_
// to 1 and steps; later ticks wait until the revision changes; the next step takes it to 0; the
// tick after that types the registers and schedules the pictures.
void DebugScript::Tick() {
    Debugger& debug = frame_.Doc().Debug();
    CpuWindow& cpu = frame_.CpuWnd();
    if (clock_.elapsed() > kDeadlineMs) {
        std::fprintf(stderr, "kestrel: the CPU did not stop (--break, --step)\n");
        Finish(1);
        return;
    }
    if (!frame_.Doc().IsRunning() || !debug.IsPaused()) return;
    // Without this check, a tick while the CPU is still paused from before the step would step
    // again.
    if (stepping_ && debug.Revision() == revision_) return;  // the step has not ended yet
    stepping_ = false;
    if (stepsLeft_ > 0) {
        --stepsLeft_;
        revision_ = debug.Revision();
        stepping_ = true;
        cpu.StepInto();
        return;
    }
    // Stopped first, so Tick cannot run again while the pictures are pending.
    timer_.stop();
    cpu.Refresh();
    for (const QString& assignment : registers_) {
        // "hl=83f8" gives box "HL" and value "83F8"; section 1 keeps everything after the first
        // '='.
        QLineEdit* box = cpu.RegisterBox(assignment.section('=', 0, 0).toUpper());
        if (box == nullptr) {
            std::fprintf(stderr, "kestrel: --set %s: no such register box\n", qPrintable(assignment));
            Finish(1);
            return;
        }
        box->setFocus();
        box->selectAll();
        box->insert(assignment.section('=', 1).toUpper());
        // Select, replace and then signal the end of editing, so whatever is connected to the box
        // takes the value as it would from typed input.
        emit box->editingFinished();
    }
    // Time for the repaints, then the pictures.
    QTimer::singleShot(300, this, [this, &cpu] {
        cpu.Refresh();
        frame_.UpdateCommandUi();
        int status = 0;
        if (!cpu.grab().save(cpuPicture_)) {
            std::fprintf(stderr, "kestrel: %s kann nicht geschrieben werden\n", qPrintable(cpuPicture_));
            status = 1;
        }
        // Both pictures are tried, even when the first fails; either failure makes the exit status
        // 1.
        if (!framePicture_.isEmpty() && !frame_.grab().save(framePicture_)) {
            std::fprintf(stderr, "kestrel: %s kann nicht geschrieben werden\n", qPrintable(framePicture_));
            status = 1;
        }
        Finish(status);
    });
}

// Every ending path comes here, whether success, the deadline or a missing register box.
void DebugScript::Finish(int status) {
    timer_.stop();
    QApplication::exit(status);
}

}  // namespace kestrel
