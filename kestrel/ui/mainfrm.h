// CMainFrame: Kestrel's main window. It owns the board (CKestrelDoc), the board view, the three tool
// windows (memory browser, recorder window and CPU window), the files (Documents: the ".kst" document, the
// recent list, every file that comes in) and the typing of programs (ProgramLoader: "Programm laden..."). Its
// commands, menus, toolbar, shortcuts and update rules are one table (commands.cpp); this file holds what
// is the frame's own: building the windows, the board's commands (CPU start and stop, memory browser,
// recorder, CPU window, "Listing laden..."), the clock, printing, the about box and keyboard help, drops, the
// start-up sound, shutdown.
//
// Threads: the board's CPU thread and the recorder's beep thread belong to the board. This window talks
// to them only through the board's setters and atomics; the recorder's request to show its window
// arrives here as a queued call. The destructor ends the board (and so both threads) before the windows
// that show it go, and the sound device after it.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "kestreldoc.h"

class QLabel;
class QPrinter;
class QToolBar;

namespace richtext_qt {
class Dialogs;
}

namespace kestrel {

class CKestrelView;
class CMemDump;
class CpuWindow;
class CTapefileWnd;
class Documents;
class ProgramLoader;
class SoundDevice;

struct KestrelEnvironment {
    richtext_qt::Dialogs* Dialogs = nullptr;  // required
    std::unique_ptr<SoundDevice> Sound;       // required; owned by the frame, outlives the board
    bool LowestPriority = true;               // the CPU thread at the host's lowest priority
    int KeyPhaseInstructions = 8000;  // "Programm laden...": instructions a key is held, then released
    std::function<void(std::string_view)> ThreadEnded;  // the board's threads as they end (tests)
    // Where the decoder's page files are looked for, as for a program at this path (beside it, then the
    // installed data folder); empty: the running program's path.
    QString ProgramPath;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr uint32_t kNominalClockHz = 2'000'000;  // "Echtzeit": the board's 2 MHz

    explicit CMainFrame(KestrelEnvironment environment);
    ~CMainFrame() override;

    CKestrelDoc& Doc() { return *board_; }
    CKestrelView& View() { return *boardView_; }
    CMemDump& MemoryBrowser() { return *memDump_; }
    CTapefileWnd& TapeWindow() { return *tapeWnd_; }
    CpuWindow& CpuWnd() { return *cpuWnd_; }
    SoundDevice& Sound() { return *soundOut_; }
    QAction* Action(int id) const;
    QToolBar* ToolBar() const { return tools_; }
    QLabel* Pane(int id) const;
    QString DocumentPath() const;
    QStringList RecentFiles() const;

    // The commands, as the menu and toolbar call them.
    void OnCpuStartStop();
    void OnMemoryBrowser();
    void OnTapeFile();
    void OnCpuWindow();
    // "Listing laden...": with a path, no file dialog; the listing goes to the CPU window, which opens.
    // Returns false when the file is refused.
    bool OnLoadListing(const QString& path = {});
    void OnFileNew();
    void OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();
    // Every way a file comes in (command line, "Öffnen...", a drop, the recent list): an empty file
    // becomes the document, an Intel HEX file is typed in as a program, anything else is refused with
    // a message. Returns false when nothing was opened or loaded.
    bool OpenDocument(const QString& path);
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnFilePrintSetup();
    void OnAppAbout();
    void OnHelpKeyboard();
    // "Programm laden...": with a path, no file dialog. Returns false when the file is refused.
    bool OnLoadProgram(const QString& path = {});
    void SetClock(bool realTime);

    // Keys typed into the board's keypad one after the other, each held and released for a number of
    // the board's instructions; the board is started when it is stopped.
    void TypeKeys(const std::string& keys);
    bool IsTyping() const;
    int KeysLeft() const;

    // Runs every update rule (checked/enabled states) and the counter pane, as the status timer does.
    void UpdateCommandUi();

    static QString KeyboardHelpText();

  signals:
    void TypingFinished();

  protected:
    void showEvent(QShowEvent* event) override;  // the first time: the start-up sound
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // An update rule of a command: whether it is checked, or enabled, now.
    using UpdateRule = bool (*)(const CMainFrame&);
    struct CommandUpdate {
        QAction* Action;
        UpdateRule Checked;  // null: the command has no check mark rule
        UpdateRule Enabled;  // null: enabled as created
    };

    void CreateActions();  // commands.cpp: the command table
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void PrintTo(QPrinter& printer);

    KestrelEnvironment env_;
    std::unique_ptr<SoundDevice> soundOut_;  // declared before the board: outlives its beep thread
    std::unique_ptr<CKestrelDoc> board_;
    CKestrelView* boardView_ = nullptr;
    CMemDump* memDump_ = nullptr;
    CTapefileWnd* tapeWnd_ = nullptr;
    CpuWindow* cpuWnd_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<ProgramLoader> programs_;
    std::unique_ptr<Documents> documents_;

    std::map<int, QAction*> actions_;
    std::vector<CommandUpdate> updates_;
    QToolBar* tools_ = nullptr;
    std::map<int, QLabel*> panes_;
    QTimer statusTimer_;
    bool startupSoundPlayed_ = false;
};

}  // namespace kestrel
