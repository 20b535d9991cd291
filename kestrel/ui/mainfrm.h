// CMainFrame: Kestrel's main window. It owns the board (CKestrelDoc), the board view, the two tool
// windows (memory browser and recorder window) and the commands around them: the menu, the toolbar,
// the status bar with its counter pane, the ".kst" documents (empty files that never touch the board;
// a file that holds data is never taken as one, nor overwritten by one), the recent-file list,
// printing, the clock choice and "Programm laden...", which keys an Intel HEX file into the board
// through its monitor. Every file it reads goes through the kit's checked reader (fileio).
//
// Threads: the board's CPU thread and the recorder's beep thread belong to the board. This window talks
// to them only through the board's setters and atomics; the recorder's request to show its window
// arrives here as a queued call. The destructor ends the board (and so both threads) before the windows
// that show it go, and the sound device after it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kestreldoc.h"

class QActionGroup;
class QLabel;
class QMenu;
class QPrinter;
class QProgressDialog;
class QSettings;
class QToolBar;

namespace kestrel {

class CKestrelView;
class CMemDump;
class CTapefileWnd;
class KestrelDialogs;
class SoundDevice;

// Command identifiers of the main frame (the board's three are in kestreldoc.h).
enum : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
    ID_INDICATOR_COUNTERS = 61446,
    // Commands of our own beyond the board's original menu.
    ID_LOAD_PROGRAM = 32780,
    ID_CLOCK_UNLIMITED = 32781,
    ID_CLOCK_REALTIME = 32782,
    ID_HELP_KEYBOARD = 32783,
};

struct KestrelEnvironment {
    KestrelDialogs* Dialogs = nullptr;   // required
    std::unique_ptr<SoundDevice> Sound;  // required; owned by the frame, outlives the board
    bool LowestPriority = true;          // the CPU thread at the host's lowest priority
    int KeyPhaseInstructions = 8000;     // "Programm laden...": instructions a key is held, then released
    std::function<void(std::string_view)> ThreadEnded;  // the board's threads as they end (tests)
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr uint32_t kNominalClockHz = 2'000'000;  // "Echtzeit": the board's 2 MHz
    static constexpr int kRecentFiles = 4;

    explicit CMainFrame(KestrelEnvironment environment);
    ~CMainFrame() override;

    CKestrelDoc& Doc() { return *board_; }
    CKestrelView& View() { return *boardView_; }
    CMemDump& MemoryBrowser() { return *memDump_; }
    CTapefileWnd& TapeWindow() { return *tapeWnd_; }
    SoundDevice& Sound() { return *soundOut_; }
    QAction* Action(int id) const;
    QToolBar* ToolBar() const { return tools_; }
    QLabel* Pane(int id) const;
    QString DocumentPath() const { return currentPath_; }
    QStringList RecentFiles() const { return recent_; }

    // The commands, as the menu and toolbar call them.
    void OnCpuStartStop();
    void OnMemoryBrowser();
    void OnTapeFile();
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
    bool IsTyping() const { return keyIndex_ < keys_.size(); }
    int KeysLeft() const { return int(keys_.size() - keyIndex_); }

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
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ReadSettings();
    void AddRecentFile(const QString& path);
    void ForgetRecentFile(const QString& path);
    void WriteRecentFiles();
    void RebuildRecentMenu();
    void SetDocumentPath(const QString& path);
    bool WriteDocument(const QString& path);
    enum class ProgramLoad { Typing, Busy, Refused };
    ProgramLoad LoadProgramText(const QString& path, const std::string& text, const QString& title);
    void Warn(const QString& title, const QString& text);
    void WarnUnreadable(const QString& title, const QString& path, const std::string& reason);
    void PrintTo(QPrinter& printer);
    void KeyTick();
    QAction* MakeAction(int id, const QString& text, const QString& prompt, const QString& tip = {});

    KestrelEnvironment env_;
    std::unique_ptr<SoundDevice> soundOut_;  // declared before the board: outlives its beep thread
    std::unique_ptr<CKestrelDoc> board_;
    CKestrelView* boardView_ = nullptr;
    CMemDump* memDump_ = nullptr;
    CTapefileWnd* tapeWnd_ = nullptr;
    std::unique_ptr<QPrinter> printer_;

    std::map<int, QAction*> actions_;
    QActionGroup* clockGroup_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QList<QAction*> recentActions_;
    QToolBar* tools_ = nullptr;
    std::map<int, QLabel*> panes_;
    QTimer statusTimer_;

    QString currentPath_;
    QStringList recent_;
    bool startupSoundPlayed_ = false;

    // Keys being typed.
    std::string keys_;
    size_t keyIndex_ = 0;
    bool keyDown_ = false;
    uint64_t phaseStart_ = 0;
    QTimer keyTimer_;
    QPointer<QProgressDialog> progress_;
};

}  // namespace kestrel
