// DebugScript: `kestrel --screenshot-cpu`'s run through the CPU window, as a person would do it: wait for
// the first stop (a breakpoint set with --break), press "Einzelschritt" a number of times, one stop at a
// time, type values into register boxes, then save pictures of the CPU window and, when asked, of the
// main window, and end the program. The README's picture of the CPU window is made this way.
//
//     auto* script = new DebugScript(frame, 3, {"A=42"}, "cpu.png", {});
//     script->Start();   // waits for the board to run into a breakpoint
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <cstdint>

namespace kestrel {

class CMainFrame;

class DebugScript : public QObject {
    Q_OBJECT
  public:
    DebugScript(CMainFrame& frame, int steps, QStringList registers, QString cpuPicture,
                QString framePicture);
    void Start();

  private:
    void Tick();
    void Finish(int status);

    CMainFrame& frame_;
    int stepsLeft_;
    QStringList registers_;
    QString cpuPicture_, framePicture_;
    QTimer timer_;
    QElapsedTimer clock_;
    uint64_t revision_ = 0;
    bool stepping_ = false;
};

}  // namespace kestrel
