// ProgramLoader: "Programm laden..." in the window: an Intel HEX program typed into the board through its
// monitor (the board library's KeyTyping), with a progress dialog that can cancel it.
//
// A program is refused with a message when another is being typed, when its text is no Intel HEX, holds
// no data, or has bytes that would not land in RAM or EEPROM (the board's check, FirstUnwritableByte).
// RESET goes first, so that the monitor waits for keys whatever the board was doing. Each key is held
// for a number of the board's instructions and let go for as many (holdSteps), so the typing keeps pace
// with the board at any clock rate; a timer on the window's thread advances it.
//
//     ProgramLoader programs(frame, board, dialogs, 8000, [&] { board.StartStop(); });
//     programs.Load("prog.hex", text, "Programm laden");  // typing; Finished() when done
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "typing.h"

class QMainWindow;
class QProgressDialog;

namespace richtext_qt {
class Dialogs;
}

namespace kestrel {

class CKestrelDoc;

class ProgramLoader : public QObject {
    Q_OBJECT
  public:
    enum class Result {
        Typing,   // the program is being typed in
        Busy,     // the program is fine; another is being typed
        Refused,  // the text is no program for the board (the message said why)
    };

    // startBoard: starts the board's CPU, which the typing needs (called only while it is stopped).
    ProgramLoader(QMainWindow& frame, CKestrelDoc& board, richtext_qt::Dialogs& dialogs, uint64_t holdSteps,
                  std::function<void()> startBoard);
    ~ProgramLoader() override;

    // The program in text (read from path; messages under title), typed in after RESET.
    Result Load(const QString& path, const std::string& text, const QString& title);
    // Keys typed one after the other (after those still waiting); the board is started when stopped.
    void Type(const std::string& keys);
    bool IsTyping() const { return typing_.Typing(); }
    // While the debugger holds the CPU and keys wait: the status line's text, else empty.
    QString WaitingMessage() const;
    int KeysLeft() const { return int(typing_.Count() - typing_.Typed()); }
    // Stops advancing the typing (the window closes).
    void Stop() { timer_.stop(); }

  signals:
    void Finished();

  private:
    void Tick();
    void ShowProgress();
    void Cancel();

    QMainWindow& frame_;
    CKestrelDoc& board_;
    richtext_qt::Dialogs& dialogs_;
    std::function<void()> startBoard_;
    KeyTyping typing_;
    QTimer timer_;
    QPointer<QProgressDialog> progress_;
    bool aside_ = false;  // the dialog hidden while the debugger holds the CPU
};

}  // namespace kestrel
