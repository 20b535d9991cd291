// RunWindow: what the Anvil and Chisel windows share of being a window whose engine runs on the
// window's own thread, inside a button's handler: whether a run is going on, closing during a run
// (the run is stopped and the window closes once it has returned), a dropped file (exactly one local
// file, refused during a run), the Open dialog on a double click in the path box, and the settings
// written as the window closes.
//
//   class frmAssembler : public richtext_qt::RunWindow {
//       void Open() override;                           // the Open dialog into the path box
//       void Stop() override;                           // asks the engine to stop
//       void SetInputFile(const QString&) override;     // into the path box
//       void WriteSettings() const override;
//   };
//   RunStarted();  ... the engine's run, pacing its events ...  RunEnded();
#pragma once

#include <QMainWindow>
#include <QString>
#include <optional>

class QMimeData;

namespace richtext_qt {

// The one local file a drag carries, or nothing (several files, a remote address, text).
std::optional<QString> DroppedFile(const QMimeData* data);

class RunWindow : public QMainWindow {
    Q_OBJECT

  public:
    using QMainWindow::QMainWindow;

    bool Running() const { return running_; }
    // Asks for the input file (the Open command).
    virtual void Open() = 0;
    // Asks the engine's run to stop; it returns soon after.
    virtual void Stop() = 0;
    // A file given on the command line or dropped onto the window: into the path box.
    virtual void SetInputFile(const QString& path) = 0;
    // The window's settings, written as it closes.
    virtual void WriteSettings() const = 0;

  protected:
    // A double click in the path box runs Open (not during a run).
    void OpenOnDoubleClick(QWidget* pathBox);
    void RunStarted() { running_ = true; }
    // The run has returned: a close asked for during it happens now.
    void RunEnded();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    bool running_ = false;
    bool closeAfterRun_ = false;
    QWidget* pathBox_ = nullptr;
};

}  // namespace richtext_qt
