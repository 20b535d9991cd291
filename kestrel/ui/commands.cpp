// The main frame's commands as one table: each command's texts, shortcuts, toolbar image, handler and
// update rules; the menus and the toolbar as lists of commands; the status bar's panes.
#include "commands.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <array>
#include <initializer_list>

#include "artwork.h"
#include "cpuwindow.h"
#include "documents.h"
#include "kestrelview.h"
#include "mainfrm.h"
#include "memdump.h"
#include "programload.h"
#include "tapedialog.h"

namespace kestrel {

namespace {

// The status bar's resting text; CreateStatusBar puts it back whenever the bar's message empties.
const char* const kReady = "Bereit";

// The menus, in order: a title and its commands; 0 is a separator. The recent files take the place of
// ID_FILE_MRU_FILE1, before the separator that follows it.
struct Menu {
    const char* Title;
    std::initializer_list<int> Commands;
};
// The menu bar's order follows this list. CreateMenus takes the first entry as the file menu and
// needs an item after ID_FILE_MRU_FILE1.
const std::initializer_list<Menu> kMenus = {
    {"&Datei",
     {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, 0, ID_LOAD_PROGRAM, ID_LOAD_LISTING, 0,
      ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, 0, ID_FILE_MRU_FILE1, 0, ID_APP_EXIT}},
    {"&Bearbeiten", {ID_EDIT_UNDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}},
    {"&Ansicht", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_CPU_WINDOW}},
    {"&Debuggen",
     {ID_DEBUG_CONTINUE, ID_DEBUG_PAUSE, 0, ID_DEBUG_STEP_INTO, ID_DEBUG_STEP_OVER, ID_DEBUG_STEP_OUT,
      ID_DEBUG_RUN_TO_CURSOR, ID_DEBUG_STEP_BACK, 0, ID_DEBUG_BREAKPOINT}},
    {"&Takt", {ID_CLOCK_UNLIMITED, ID_CLOCK_REALTIME}},
    {"&?", {ID_HELP_KEYBOARD, ID_APP_ABOUT}},
};

// The toolbar, left to right; 0 is a separator.
const std::initializer_list<int> kToolBar = {ID_FILE_NEW,       ID_FILE_OPEN,
                                             ID_FILE_SAVE,      0,
                                             ID_EDIT_CUT,       ID_EDIT_COPY,
                                             ID_EDIT_PASTE,     0,
                                             ID_FILE_PRINT,     0,
                                             ID_APP_ABOUT,      ID_CPU_STARTSTOP,
                                             ID_MEMORY_BROWSER, ID_TAPE_FILE,
                                             ID_CPU_WINDOW};

// The CPU window's toolbar, left to right (0 is a separator): the debugger's commands and the listing.
const std::initializer_list<int> kCpuToolBar = {
    ID_DEBUG_CONTINUE, ID_DEBUG_PAUSE,     0, ID_DEBUG_STEP_INTO,  ID_DEBUG_STEP_OVER,
    ID_DEBUG_STEP_OUT, ID_DEBUG_STEP_BACK, 0, ID_DEBUG_BREAKPOINT, 0,
    ID_LOAD_LISTING};

// The status bar's panes after the message pane, with their texts. Qt does not report the lock keys'
// states, so those panes show their names greyed.
const std::initializer_list<std::pair<int, const char*>> kPanes = {
    {ID_INDICATOR_CAPS, "UF"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "RF"},
    {ID_INDICATOR_COUNTERS, "XXXXXXXX / XXXXXXXX"}};

}  // namespace

// Every command of the frame. A command without a handler that is not a toggle stays disabled (the edit
// commands, and "Letzte Datei" while the recent list is empty); the two view toggles follow the bars'
// visibility (CreateToolBar, CreateStatusBar); the clock commands are one choice.
void CMainFrame::CreateActions() {
    using Handler = void (*)(CMainFrame&);
    struct Command {
        // The key in actions_, also stored as the action's data.
        int Id;
        const char* Text;    // the menu text, the shortcut after a tab
        const char* Prompt;  // the status bar's text while the pointer is on the command
        const char* Tip;     // the tool tip; null: the text without "&" and shortcut
        // Up to two shortcuts; a null entry is skipped, and the first one given is the primary
        // shortcut.
        std::array<const char*, 2> Keys;
        // An index into artwork::ToolbarImage, from 0 to 11.
        int Image;  // the toolbar image; -1: none
        // A checkable command stays enabled even without a handler; the view toggles rely on this
        // and are wired in CreateToolBar and CreateStatusBar.
        bool Checkable;
        // A plain function pointer, so only lambdas without captures fit; the frame is passed in
        // when the command runs.
        Handler Run;
        UpdateRule Checked;  // update rules; null: none
        UpdateRule Enabled;
        bool WindowShortcut;  // in no menu: its shortcut belongs to the whole window
    };
    // Menu and toolbar order come from kMenus, kToolBar and kCpuToolBar, not from this table. An
    // id used there is looked up here through Action.
    const Command commands[] = {
        {ID_FILE_NEW,
         "&Neu\tStrg+N",
         "Erstellt ein neues Dokument",
         "Neu",
         {"Ctrl+N"},
         0,
         false,
         [](CMainFrame& f) { f.OnFileNew(); },
         nullptr,
         nullptr,
         false},
        {ID_FILE_OPEN,
         "Ö&ffnen...\tStrg+O",
         "Öffnet ein vorhandenes Dokument",
         "Öffnen",
         {"Ctrl+O"},
         1,
         false,
         [](CMainFrame& f) { f.OnFileOpen(); },
         nullptr,
         nullptr,
         false},
        {ID_FILE_SAVE,
         "S&peichern\tStrg+S",
         "Speichert das aktive Dokument",
         "Speichern",
         {"Ctrl+S"},
         2,
         false,
         [](CMainFrame& f) { f.OnFileSave(); },
         nullptr,
         nullptr,
         false},
        {ID_FILE_SAVE_AS,
         "Speichern &unter...",
         "Speichert das aktive Dokument unter einem neuen Namen",
         nullptr,
         {},
         -1,
         false,
         [](CMainFrame& f) { f.OnFileSaveAs(); },
         nullptr,
         nullptr,
         false},
        {ID_FILE_PRINT,
         "&Drucken...\tStrg+P",
         "Druckt die Anzeige der Platine",
         "Drucken",
         {"Ctrl+P"},
         6,
         false,
         [](CMainFrame& f) { f.OnFilePrint(); },
         nullptr,
         nullptr,
         false},
        {ID_FILE_PRINT_PREVIEW,
         "Sei&tenansicht",
         "Zeigt die Druckseite an",
         nullptr,
         {},
         -1,
         false,
         [](CMainFrame& f) { f.OnFilePrintPreview(); },
         nullptr,
         nullptr,
         false},
        {ID_FILE_PRINT_SETUP,
         "Drucker&einrichtung...",
         "Ändert Drucker und Druckoptionen",
         nullptr,
         {},
         -1,
         false,
         [](CMainFrame& f) { f.OnFilePrintSetup(); },
         nullptr,
         nullptr,
         false},
        {ID_LOAD_PROGRAM,
         "&Programm laden...",
         "Tippt die Daten einer Intel-HEX-Datei mit der Tastatur des Monitors in den Speicher",
         nullptr,
         {},
         -1,
         false,
         [](CMainFrame& f) { f.OnLoadProgram(); },
         nullptr,
         nullptr,
         false},
        {ID_FILE_MRU_FILE1,
         "Letzte Datei",
         "Öffnet dieses Dokument",
         nullptr,
         {},
         -1,
         false,
         nullptr,
         nullptr,
         nullptr,
         false},
        {ID_APP_EXIT,
         "&Beenden",
         "Beendet das Programm",
         nullptr,
         {},
         -1,
         false,
         [](CMainFrame& f) { f.close(); },
         nullptr,
         nullptr,
         false},
        {ID_EDIT_UNDO,
         "&Rückgängig\tStrg+Z",
         "Macht die letzte Aktion rückgängig",
         nullptr,
         {"Ctrl+Z", "Alt+Backspace"},
         -1,
         false,
         nullptr,
         nullptr,
         nullptr,
         false},
        {ID_EDIT_CUT,
         "&Ausschneiden\tStrg+X",
         "Schneidet die Markierung aus und legt sie in die Zwischenablage",
         nullptr,
         {"Ctrl+X", "Shift+Del"},
         3,
         false,
         nullptr,
         nullptr,
         nullptr,
         false},
        {ID_EDIT_COPY,
         "&Kopieren\tStrg+C",
         "Kopiert die Markierung in die Zwischenablage",
         nullptr,
         {"Ctrl+C", "Ctrl+Ins"},
         4,
         false,
         nullptr,
         nullptr,
         nullptr,
         false},
        {ID_EDIT_PASTE,
         "E&infügen\tStrg+V",
         "Fügt den Inhalt der Zwischenablage ein",
         nullptr,
         {"Ctrl+V", "Shift+Ins"},
         5,
         false,
         nullptr,
         nullptr,
         nullptr,
         false},
        {ID_VIEW_TOOLBAR,
         "&Symbolleiste",
         "Blendet die Symbolleiste ein oder aus",
         nullptr,
         {},
         -1,
         true,
         nullptr,
         nullptr,
         nullptr,
         false},
        {ID_VIEW_STATUS_BAR,
         "S&tatusleiste",
         "Blendet die Statusleiste ein oder aus",
         nullptr,
         {},
         -1,
         true,
         nullptr,
         nullptr,
         nullptr,
         false},
        {ID_CLOCK_UNLIMITED,
         "&Unbegrenzt",
         "Der Prozessor rechnet so schnell, wie der Rechner es erlaubt",
         nullptr,
         {},
         -1,
         true,
         [](CMainFrame& f) { f.SetClock(false); },
         nullptr,
         nullptr,
         false},
        {ID_CLOCK_REALTIME,
         "&Echtzeit",
         "Der Prozessor rechnet mit dem Takt der Platine (2 MHz)",
         nullptr,
         {},
         -1,
         true,
         [](CMainFrame& f) { f.SetClock(true); },
         nullptr,
         nullptr,
         false},
        {ID_HELP_KEYBOARD,
         "&Tastatur...",
         "Zeigt, welche Tasten des PCs die Tasten der Platine bedienen",
         nullptr,
         {},
         -1,
         false,
         [](CMainFrame& f) { f.OnHelpKeyboard(); },
         nullptr,
         nullptr,
         false},
        {ID_APP_ABOUT,
         "Inf&o über Kestrel...",
         "Zeigt Programminformationen, Versionsnummer und Copyright an",
         "Info",
         {},
         7,
         false,
         [](CMainFrame& f) { f.OnAppAbout(); },
         nullptr,
         nullptr,
         false},
        // The board's commands: checked while the CPU runs; enabled while the tool window is hidden.
        {ID_CPU_STARTSTOP,
         "CPU Start / Stop",
         "CPU Start / Stop  ",
         "CPU Start / Stop",
         {},
         8,
         true,
         [](CMainFrame& f) { f.OnCpuStartStop(); },
         [](const CMainFrame& f) { return f.board_->IsRunning(); },
         nullptr,
         false},
        {ID_MEMORY_BROWSER,
         "Memory browser",
         "Memory browser",
         "Memory browser",
         {},
         9,
         false,
         [](CMainFrame& f) { f.OnMemoryBrowser(); },
         nullptr,
         [](const CMainFrame& f) { return !f.memDump_->isVisible(); },
         false},
        {ID_TAPE_FILE,
         "Kassettenrekorder",
         "",
         "Kassettenrekorder",
         {},
         10,
         false,
         [](CMainFrame& f) { f.OnTapeFile(); },
         nullptr,
         [](const CMainFrame& f) { return !f.tapeWnd_->isVisible(); },
         false},
        // The CPU window: enabled while it is hidden, as the other tool windows' commands.
        {ID_CPU_WINDOW,
         "&CPU-Fenster",
         "Zeigt Register, Flags, Code und Stapel der CPU",
         "CPU-Fenster",
         {},
         11,
         false,
         [](CMainFrame& f) { f.OnCpuWindow(); },
         nullptr,
         [](const CMainFrame& f) { return !f.cpuWnd_->isVisible(); },
         false},
        {ID_LOAD_LISTING,
         "&Listing laden...",
         "Liest das Listing eines mit Anvil übersetzten Programms (Text oder RTF) für das CPU-Fenster",
         nullptr,
         {},
         -1,
         false,
         [](CMainFrame& f) { f.OnLoadListing(); },
         nullptr,
         nullptr,
         false},
        // The debugger's commands, on the F keys, which the board's keypad does not use. They act where
        // they can: stepping while the CPU is held or the board is off, halting while it runs.
        {ID_DEBUG_CONTINUE,
         "&Weiter\tF5",
         "Lässt die angehaltene CPU weiterlaufen",
         nullptr,
         {"F5"},
         -1,
         false,
         [](CMainFrame& f) { f.cpuWnd_->Continue(); },
         nullptr,
         [](const CMainFrame& f) { return f.cpuWnd_->CanContinue(); },
         false},
        {ID_DEBUG_PAUSE,
         "&Anhalten\tPause",
         "Hält die CPU vor ihrem nächsten Befehl an",
         nullptr,
         {"Pause"},
         -1,
         false,
         [](CMainFrame& f) { f.cpuWnd_->Pause(); },
         nullptr,
         [](const CMainFrame& f) { return f.cpuWnd_->CanPause(); },
         false},
        {ID_DEBUG_STEP_INTO,
         "&Einzelschritt\tF11",
         "Führt einen Befehl aus",
         nullptr,
         {"F11"},
         -1,
         false,
         [](CMainFrame& f) { f.cpuWnd_->StepInto(); },
         nullptr,
         [](const CMainFrame& f) { return f.cpuWnd_->CanStep(); },
         false},
        {ID_DEBUG_STEP_OVER,
         "&Prozedurschritt\tF10",
         "Führt einen Befehl aus, einen Unterprogrammaufruf ganz",
         nullptr,
         {"F10"},
         -1,
         false,
         [](CMainFrame& f) { f.cpuWnd_->StepOver(); },
         nullptr,
         [](const CMainFrame& f) { return f.cpuWnd_->CanStep(); },
         false},
        {ID_DEBUG_STEP_OUT,
         "Ausführen bis &Rücksprung\tUmschalt+F11",
         "Lässt die CPU laufen, bis das Unterprogramm zu seinem Aufrufer zurückkehrt",
         nullptr,
         {"Shift+F11"},
         -1,
         false,
         [](CMainFrame& f) { f.cpuWnd_->StepOut(); },
         nullptr,
         [](const CMainFrame& f) { return f.cpuWnd_->CanStep(); },
         false},
        {ID_DEBUG_RUN_TO_CURSOR,
         "Ausführen bis &hier\tStrg+F10",
         "Lässt die CPU bis zur gewählten Zeile des CPU-Fensters laufen",
         nullptr,
         {"Ctrl+F10"},
         -1,
         false,
         [](CMainFrame& f) { f.cpuWnd_->RunToCursor(); },
         nullptr,
         [](const CMainFrame& f) { return f.cpuWnd_->CanRunToCursor(); },
         false},
        {ID_DEBUG_STEP_BACK,
         "Schritt &zurück\tUmschalt+F10",
         "Macht den letzten Befehl rückgängig (Register und Speicher; nicht Kassette und Tastenfeld)",
         nullptr,
         {"Shift+F10"},
         -1,
         false,
         [](CMainFrame& f) { f.cpuWnd_->StepBack(); },
         nullptr,
         [](const CMainFrame& f) { return f.cpuWnd_->CanStepBack(); },
         false},
        {ID_DEBUG_BREAKPOINT,
         "&Haltepunkt ein/aus\tF9",
         "Setzt oder löscht einen Haltepunkt auf der gewählten Zeile des CPU-Fensters",
         nullptr,
         {"F9"},
         -1,
         false,
         [](CMainFrame& f) { f.cpuWnd_->ToggleBreakpoint(); },
         nullptr,
         [](const CMainFrame& f) { return f.cpuWnd_->CanToggleBreakpoint(); },
         false},
        // F6 and Shift+F6 move the focus to the next or previous pane of the window.
        {ID_NEXT_PANE,
         "",
         "",
         nullptr,
         {"F6"},
         -1,
         false,
         [](CMainFrame& f) { f.focusNextChild(); },
         nullptr,
         nullptr,
         true},
        {ID_PREV_PANE,
         "",
         "",
         nullptr,
         {"Shift+F6"},
         -1,
         false,
         [](CMainFrame& f) { f.focusPreviousChild(); },
         nullptr,
         nullptr,
         true},
    };
    for (const Command& c : commands) {
        // The text keeps its "&" mnemonic and the tab; Qt shows the part after the tab as the
        // shortcut text in menus.
        const QString text = QString::fromUtf8(c.Text);
        auto* action = new QAction(text, this);
        action->setData(c.Id);
        action->setStatusTip(QString::fromUtf8(c.Prompt));
        // When no tip is given, the tip is built from the menu text: "&Neu\tStrg+N" becomes "Neu",
        // and "Speichern &unter..." becomes "Speichern unter...".
        action->setToolTip(c.Tip ? QString::fromUtf8(c.Tip) : QString(text).remove('&').section('\t', 0, 0));
        QList<QKeySequence> keys;
        for (const char* k : c.Keys)
            if (k) keys << QKeySequence(k);
        if (!keys.isEmpty()) action->setShortcuts(keys);
        if (c.Image >= 0) action->setIcon(artwork::ToolbarImage(c.Image));
        action->setCheckable(c.Checkable);
        // The handler pointer is captured by value, so each action calls its own command's
        // function with this frame.
        if (c.Run)
            connect(action, &QAction::triggered, this, [this, run = c.Run] { run(*this); });
        else if (!c.Checkable)
            action->setEnabled(false);
        // Only commands with a rule are kept in updates_, which UpdateCommandUi walks on every
        // call.
        if (c.Checked || c.Enabled) updates_.push_back({action, c.Checked, c.Enabled});
        // An action's shortcut works only while the action sits on a widget. The pane-switching
        // commands appear in no menu or toolbar, so they are added to the frame itself.
        if (c.WindowShortcut) addAction(action);
        actions_[c.Id] = action;
    }
    // The CPU window carries the debugger's commands on its own toolbar, their shortcuts with them.
    QList<QAction*> cpuTools;
    // Separators (0) are passed as null entries, in the toolbar's order.
    for (int id : kCpuToolBar) cpuTools << (id == 0 ? nullptr : Action(id));
    cpuWnd_->AddCommands(cpuTools);
    // Run-to-cursor is not on kCpuToolBar, so it is added to the CPU window's own actions to carry
    // its Ctrl+F10 shortcut there as well.
    cpuWnd_->addAction(Action(ID_DEBUG_RUN_TO_CURSOR));
    // A QActionGroup is exclusive by default, so checking one clock mode unchecks the other.
    // Neither mode is checked here.
    auto* clock = new QActionGroup(this);
    clock->addAction(Action(ID_CLOCK_UNLIMITED));
    clock->addAction(Action(ID_CLOCK_REALTIME));
}

// This must run after CreateActions, because every id is looked up through Action.
void CMainFrame::CreateMenus() {
    for (const Menu& m : kMenus) {
        QMenu* menu = menuBar()->addMenu(m.Title);
        for (int id : m.Commands) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(Action(id));
        }
    }
    // The file menu is the first menu because "&Datei" comes first in kMenus.
    QMenu* file = menuBar()->actions()[0]->menu();
    const QList<QAction*> items = file->actions();
    QAction* placeholder = Action(ID_FILE_MRU_FILE1);
    // The placeholder and the item after it, the separator that follows it in kMenus, are handed
    // to documents_ to mark where the recent files go.
    documents_->ShowRecentIn(file, placeholder, items[items.indexOf(placeholder) + 1]);
}

void CMainFrame::CreateToolBar() {
    tools_ = addToolBar("Symbolleiste");
    // Qt needs an object name to save and restore a toolbar's place with the window's state.
    tools_->setObjectName("59392");
    // This size matches the 16 x 15 toolbar images.
    tools_->setIconSize(QSize(16, 15));
    tools_->setMovable(true);
    tools_->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : kToolBar) {
        if (id == 0)
            tools_->addSeparator();
        else
            tools_->addAction(Action(id));
    }
    QAction* toggle = Action(ID_VIEW_TOOLBAR);
    // The link works both ways: the action shows or hides the bar, and the bar's own visibility
    // changes, such as closing it from the context menu, update the check mark.
    connect(toggle, &QAction::toggled, tools_, &QWidget::setVisible);
    connect(tools_, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
    // The action starts unchecked, so checking it emits toggled and shows the bar.
    toggle->setChecked(true);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("59393");
    // The message pane shows a command's prompt while the pointer is on it, else "Bereit" (or why the
    // typing of a program waits).
    connect(bar, &QStatusBar::messageChanged, bar,
            [bar, loader = QPointer<ProgramLoader>(programs_.get())](const QString& text) {
                // An empty message means a temporary text, such as a command's prompt, has ended.
                // The replacement text is not empty, so this handler returns at once when it is
                // called again, and there is no loop.
                if (!text.isEmpty()) return;
                const QString waiting = loader ? loader->WaitingMessage() : QString();
                bar->showMessage(waiting.isEmpty() ? QString(kReady) : waiting);
            });
    bar->showMessage(kReady);
    for (auto [id, text] : kPanes) {
        auto* pane = new QLabel(text, bar);
        pane->setObjectName(QString::number(id));
        pane->setAlignment(Qt::AlignCenter);
        // Each pane is as wide as its text plus 8 pixels. The counters pane's row of X's reserves
        // room for the widest counters text.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 8);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The lock-key panes are disabled only so they appear greyed.
        if (id != ID_INDICATOR_COUNTERS) pane->setEnabled(false);
        bar->addPermanentWidget(pane);
        panes_[id] = pane;
    }
    QAction* toggle = Action(ID_VIEW_STATUS_BAR);
    // Here only the action drives the bar; no signal from the bar changes the check mark.
    connect(toggle, &QAction::toggled, bar, &QWidget::setVisible);
    toggle->setChecked(true);
}

// Returns null for an id that has no action.
QAction* CMainFrame::Action(int id) const {
    auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

QLabel* CMainFrame::Pane(int id) const {
    auto found = panes_.find(id);
    return found == panes_.end() ? nullptr : found->second;
}

// Every command's update rules, and the counter pane.
void CMainFrame::UpdateCommandUi() {
    // With no board yet, nothing is updated, so the update rules, which use board_, are never
    // called too early.
    if (!board_) return;
    for (const CommandUpdate& u : updates_) {
        // Each rule is evaluated afresh on every call; nothing is cached between calls.
        if (u.Checked) u.Action->setChecked(u.Checked(*this));
        if (u.Enabled) u.Action->setEnabled(u.Enabled(*this));
    }
    // The counters pane's text changes only when the view reports new counters.
    if (boardView_->UpdateCounters()) panes_[ID_INDICATOR_COUNTERS]->setText(boardView_->CountersText());
    cpuWnd_->Poll();
}

}  // namespace kestrel
