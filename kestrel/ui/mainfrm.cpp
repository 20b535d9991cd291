// CMainFrame: menu, toolbar, status bar, documents, printing and the board's commands.
#include "mainfrm.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <sstream>

#include "artwork.h"
#include "dialogs.h"
#include "fileio/read.h"
#include "german.h"
#include "intelhex.h"
#include "kestrelview.h"
#include "memdump.h"
#include "monitor_rom.h"
#include "sound.h"
#include "tapedialog.h"

namespace kestrel {

namespace {

const char* const kDocumentFilter = "Dateityp Kestrel (*.kst);;Alle Dateien (*.*)";
const char* const kHexFilter = "Intel Hex (*.hex);;Alle Dateien (*.*)";
const char* const kReady = "Bereit";
const char* const kUntitled = "Unbenannt";
const char* const kLoadProgramTitle = "Programm laden";

// Reads a file the user named through the kit's checked reader: folders, FIFOs and devices are refused
// at once with the system's reason, so that no file can block the window.
fileio::ReadResult ReadUserFile(const QString& path) {
    return fileio::ReadFile(QFile::encodeName(path).toStdString());
}

QString Hex4(unsigned value) {
    return QString("%1").arg(value, 4, 16, QChar('0')).toUpper();
}

// RAM (8000-83FF) and EEPROM (0300-03FF) take a program; the ROM and the mirrors do not.
bool Writable(uint32_t address) {
    return (address >= 0x0300 && address <= 0x03FF) || (address >= 0x8000 && address <= 0x83FF);
}

}  // namespace

CMainFrame::CMainFrame(KestrelEnvironment environment)
    : env_(std::move(environment)), soundOut_(std::move(env_.Sound)) {
    board_ = std::make_unique<CKestrelDoc>(KestrelSettings{.MonitorImage = MonitorRom(),
                                                           .LowestPriority = env_.LowestPriority,
                                                           .Tones = soundOut_.get(),
                                                           .ThreadEnded = env_.ThreadEnded});
    printer_ = std::make_unique<QPrinter>();
    setWindowIcon(artwork::ProgramIcon());
    // A fixed-size frame without a maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    boardView_ = new CKestrelView(*board_, *soundOut_, this);
    setCentralWidget(boardView_);
    memDump_ = new CMemDump(this);
    memDump_->SetDocument(board_.get());
    tapeWnd_ = new CTapefileWnd(board_->Tapefile, *env_.Dialogs, this);
    connect(memDump_, &CMemDump::VisibilityChanged, this, &CMainFrame::UpdateCommandUi);
    connect(tapeWnd_, &CTapefileWnd::VisibilityChanged, this, &CMainFrame::UpdateCommandUi);
    // The first byte of a recording, on the CPU thread, asks for the recorder's window: the request is
    // queued to this window's thread, which runs command 32775 there.
    board_->Tapefile.SetShowRequest([this] {
        QMetaObject::invokeMethod(
            this, [this] { OnTapeFile(); }, Qt::QueuedConnection);
    });

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    ReadSettings();
    setAcceptDrops(true);
    SetDocumentPath({});

    layout()->setSizeConstraint(QLayout::SetFixedSize);  // sized to the board picture and the bars
    move(0, 0);

    keyTimer_.setInterval(5);
    connect(&keyTimer_, &QTimer::timeout, this, &CMainFrame::KeyTick);
    statusTimer_.setInterval(CKestrelView::kTimerMs);
    connect(&statusTimer_, &QTimer::timeout, this, &CMainFrame::UpdateCommandUi);
    statusTimer_.start();
    UpdateCommandUi();
}

// The board goes first, with its CPU and beep threads; then the windows that showed it; the sound
// device, which the beep thread played on, last.
CMainFrame::~CMainFrame() {
    statusTimer_.stop();
    keyTimer_.stop();
    delete progress_.data();
    board_.reset();
    delete boardView_;
    delete memDump_;
    delete tapeWnd_;
    soundOut_.reset();
}

QAction* CMainFrame::MakeAction(int id, const QString& text, const QString& prompt, const QString& tip) {
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setStatusTip(prompt);
    action->setToolTip(tip.isEmpty() ? QString(text).remove('&').section('\t', 0, 0) : tip);
    actions_[id] = action;
    return action;
}

QAction* CMainFrame::Action(int id) const {
    auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

QLabel* CMainFrame::Pane(int id) const {
    auto found = panes_.find(id);
    return found == panes_.end() ? nullptr : found->second;
}

void CMainFrame::CreateActions() {
    auto connectTo = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    QAction* a;
    a = MakeAction(ID_FILE_NEW, "&Neu\tStrg+N", "Erstellt ein neues Dokument", "Neu");
    a->setShortcut(QKeySequence("Ctrl+N"));
    a->setIcon(artwork::ToolbarImage(0));
    connectTo(a, &CMainFrame::OnFileNew);
    a = MakeAction(ID_FILE_OPEN, QString::fromUtf8("Ö&ffnen...\tStrg+O"),
                   QString::fromUtf8("Öffnet ein vorhandenes Dokument"), QString::fromUtf8("Öffnen"));
    a->setShortcut(QKeySequence("Ctrl+O"));
    a->setIcon(artwork::ToolbarImage(1));
    connectTo(a, &CMainFrame::OnFileOpen);
    a = MakeAction(ID_FILE_SAVE, "S&peichern\tStrg+S", "Speichert das aktive Dokument", "Speichern");
    a->setShortcut(QKeySequence("Ctrl+S"));
    a->setIcon(artwork::ToolbarImage(2));
    connectTo(a, &CMainFrame::OnFileSave);
    a = MakeAction(ID_FILE_SAVE_AS, "Speichern &unter...",
                   "Speichert das aktive Dokument unter einem neuen Namen");
    connectTo(a, &CMainFrame::OnFileSaveAs);
    a = MakeAction(ID_FILE_PRINT, "&Drucken...\tStrg+P", "Druckt die Anzeige der Platine", "Drucken");
    a->setShortcut(QKeySequence("Ctrl+P"));
    a->setIcon(artwork::ToolbarImage(6));
    connectTo(a, &CMainFrame::OnFilePrint);
    a = MakeAction(ID_FILE_PRINT_PREVIEW, "Sei&tenansicht", "Zeigt die Druckseite an");
    connectTo(a, &CMainFrame::OnFilePrintPreview);
    a = MakeAction(ID_FILE_PRINT_SETUP, "Drucker&einrichtung...",
                   QString::fromUtf8("Ändert Drucker und Druckoptionen"));
    connectTo(a, &CMainFrame::OnFilePrintSetup);
    a = MakeAction(ID_LOAD_PROGRAM, "&Programm laden...",
                   "Tippt die Daten einer Intel-HEX-Datei mit der Tastatur des Monitors in den Speicher");
    connect(a, &QAction::triggered, this, [this] { OnLoadProgram(); });
    a = MakeAction(ID_FILE_MRU_FILE1, "Letzte Datei", QString::fromUtf8("Öffnet dieses Dokument"));
    a->setEnabled(false);
    a = MakeAction(ID_APP_EXIT, "&Beenden", "Beendet das Programm");
    connect(a, &QAction::triggered, this, &QWidget::close);

    // The edit commands have no handler here, so they stay disabled.
    struct Edit {
        int Id;
        const char* Text;
        const char* Prompt;
        std::initializer_list<const char*> Keys;
        int Image;
    };
    for (const Edit& e : {Edit{ID_EDIT_UNDO,
                               "&Rückgängig\tStrg+Z",
                               "Macht die letzte Aktion rückgängig",
                               {"Ctrl+Z", "Alt+Backspace"},
                               -1},
                          Edit{ID_EDIT_CUT,
                               "&Ausschneiden\tStrg+X",
                               "Schneidet die Markierung aus und legt sie in die Zwischenablage",
                               {"Ctrl+X", "Shift+Del"},
                               3},
                          Edit{ID_EDIT_COPY,
                               "&Kopieren\tStrg+C",
                               "Kopiert die Markierung in die Zwischenablage",
                               {"Ctrl+C", "Ctrl+Ins"},
                               4},
                          Edit{ID_EDIT_PASTE,
                               "E&infügen\tStrg+V",
                               "Fügt den Inhalt der Zwischenablage ein",
                               {"Ctrl+V", "Shift+Ins"},
                               5}}) {
        a = MakeAction(e.Id, QString::fromUtf8(e.Text), QString::fromUtf8(e.Prompt));
        QList<QKeySequence> keys;
        for (const char* k : e.Keys) keys << QKeySequence(k);
        a->setShortcuts(keys);
        if (e.Image >= 0) a->setIcon(artwork::ToolbarImage(e.Image));
        a->setEnabled(false);
    }

    a = MakeAction(ID_VIEW_TOOLBAR, "&Symbolleiste", "Blendet die Symbolleiste ein oder aus");
    a->setCheckable(true);
    a = MakeAction(ID_VIEW_STATUS_BAR, "S&tatusleiste", "Blendet die Statusleiste ein oder aus");
    a->setCheckable(true);

    a = MakeAction(ID_CLOCK_UNLIMITED, "&Unbegrenzt",
                   "Der Prozessor rechnet so schnell, wie der Rechner es erlaubt");
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this] { SetClock(false); });
    a = MakeAction(ID_CLOCK_REALTIME, "&Echtzeit", "Der Prozessor rechnet mit dem Takt der Platine (2 MHz)");
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this] { SetClock(true); });
    clockGroup_ = new QActionGroup(this);
    clockGroup_->addAction(Action(ID_CLOCK_UNLIMITED));
    clockGroup_->addAction(Action(ID_CLOCK_REALTIME));

    a = MakeAction(ID_HELP_KEYBOARD, "&Tastatur...",
                   "Zeigt, welche Tasten des PCs die Tasten der Platine bedienen");
    connectTo(a, &CMainFrame::OnHelpKeyboard);
    a = MakeAction(ID_APP_ABOUT, QString::fromUtf8("Inf&o über Kestrel..."),
                   "Zeigt Programminformationen, Versionsnummer und Copyright an", "Info");
    a->setIcon(artwork::ToolbarImage(7));
    connectTo(a, &CMainFrame::OnAppAbout);

    a = MakeAction(ID_CPU_STARTSTOP, "CPU Start / Stop", "CPU Start / Stop  ", "CPU Start / Stop");
    a->setCheckable(true);
    a->setIcon(artwork::ToolbarImage(8));
    connectTo(a, &CMainFrame::OnCpuStartStop);
    a = MakeAction(ID_MEMORY_BROWSER, "Memory browser", "Memory browser", "Memory browser");
    a->setIcon(artwork::ToolbarImage(9));
    connectTo(a, &CMainFrame::OnMemoryBrowser);
    a = MakeAction(ID_TAPE_FILE, "Kassettenrekorder", "", "Kassettenrekorder");
    a->setIcon(artwork::ToolbarImage(10));
    connectTo(a, &CMainFrame::OnTapeFile);

    // F6 and Shift+F6 move the focus to the next or previous pane of the window.
    a = MakeAction(ID_NEXT_PANE, "", "");
    a->setShortcut(QKeySequence(Qt::Key_F6));
    connect(a, &QAction::triggered, this, [this] { focusNextChild(); });
    addAction(a);
    a = MakeAction(ID_PREV_PANE, "", "");
    a->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(a, &QAction::triggered, this, [this] { focusPreviousChild(); });
    addAction(a);
}

void CMainFrame::CreateMenus() {
    fileMenu_ = menuBar()->addMenu("&Datei");
    fileMenu_->addAction(Action(ID_FILE_NEW));
    fileMenu_->addAction(Action(ID_FILE_OPEN));
    fileMenu_->addAction(Action(ID_FILE_SAVE));
    fileMenu_->addAction(Action(ID_FILE_SAVE_AS));
    fileMenu_->addSeparator();
    fileMenu_->addAction(Action(ID_LOAD_PROGRAM));
    fileMenu_->addSeparator();
    fileMenu_->addAction(Action(ID_FILE_PRINT));
    fileMenu_->addAction(Action(ID_FILE_PRINT_PREVIEW));
    fileMenu_->addAction(Action(ID_FILE_PRINT_SETUP));
    fileMenu_->addSeparator();
    fileMenu_->addAction(Action(ID_FILE_MRU_FILE1));
    recentSeparator_ = fileMenu_->addSeparator();
    fileMenu_->addAction(Action(ID_APP_EXIT));

    QMenu* edit = menuBar()->addMenu("&Bearbeiten");
    edit->addAction(Action(ID_EDIT_UNDO));
    edit->addSeparator();
    edit->addAction(Action(ID_EDIT_CUT));
    edit->addAction(Action(ID_EDIT_COPY));
    edit->addAction(Action(ID_EDIT_PASTE));

    QMenu* view = menuBar()->addMenu("&Ansicht");
    view->addAction(Action(ID_VIEW_TOOLBAR));
    view->addAction(Action(ID_VIEW_STATUS_BAR));

    QMenu* clock = menuBar()->addMenu("&Takt");
    clock->addAction(Action(ID_CLOCK_UNLIMITED));
    clock->addAction(Action(ID_CLOCK_REALTIME));

    QMenu* help = menuBar()->addMenu("&?");
    help->addAction(Action(ID_HELP_KEYBOARD));
    help->addAction(Action(ID_APP_ABOUT));
}

void CMainFrame::CreateToolBar() {
    tools_ = addToolBar("Symbolleiste");
    tools_->setObjectName("59392");
    tools_->setIconSize(QSize(16, 15));
    tools_->setMovable(true);
    tools_->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : std::initializer_list<int>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT,
                                             ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_FILE_PRINT, 0, ID_APP_ABOUT,
                                             ID_CPU_STARTSTOP, ID_MEMORY_BROWSER, ID_TAPE_FILE}) {
        if (id == 0)
            tools_->addSeparator();
        else
            tools_->addAction(Action(id));
    }
    QAction* toggle = Action(ID_VIEW_TOOLBAR);
    connect(toggle, &QAction::toggled, tools_, &QWidget::setVisible);
    connect(tools_, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
    toggle->setChecked(true);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("59393");
    // The message pane shows a command's prompt while the pointer is on it, else "Bereit".
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& text) {
        if (text.isEmpty()) bar->showMessage(kReady);
    });
    bar->showMessage(kReady);
    // Lock keys: Qt does not report the lock states, so these panes show their names greyed.
    for (auto [id, text] : {std::pair{ID_INDICATOR_CAPS, "UF"},
                            {ID_INDICATOR_NUM, "NUM"},
                            {ID_INDICATOR_SCRL, "RF"},
                            {ID_INDICATOR_COUNTERS, "XXXXXXXX / XXXXXXXX"}}) {
        auto* pane = new QLabel(text, bar);
        pane->setObjectName(QString::number(id));
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 8);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (id != ID_INDICATOR_COUNTERS) pane->setEnabled(false);
        bar->addPermanentWidget(pane);
        panes_[id] = pane;
    }
    QAction* toggle = Action(ID_VIEW_STATUS_BAR);
    connect(toggle, &QAction::toggled, bar, &QWidget::setVisible);
    toggle->setChecked(true);
}

void CMainFrame::ReadSettings() {
    QSettings settings;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString file = settings.value(QString("Recent File List/File%1").arg(i)).toString();
        if (!file.isEmpty()) recent_ << file;
    }
    RebuildRecentMenu();
    SetClock(settings.value("Settings/Takt").toString() == "Echtzeit");
}

void CMainFrame::SetClock(bool realTime) {
    board_->SetClockHz(realTime ? kNominalClockHz : 0);
    Action(realTime ? ID_CLOCK_REALTIME : ID_CLOCK_UNLIMITED)->setChecked(true);
    QSettings().setValue("Settings/Takt", realTime ? "Echtzeit" : "Unbegrenzt");
}

void CMainFrame::AddRecentFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent_.removeAll(absolute);
    recent_.prepend(absolute);
    while (recent_.size() > kRecentFiles) recent_.removeLast();
    WriteRecentFiles();
    RebuildRecentMenu();
}

// A file that failed to open leaves the list, in the settings too.
void CMainFrame::ForgetRecentFile(const QString& path) {
    if (recent_.removeAll(QFileInfo(path).absoluteFilePath()) == 0) return;
    WriteRecentFiles();
    RebuildRecentMenu();
}

void CMainFrame::WriteRecentFiles() {
    QSettings settings;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString key = QString("Recent File List/File%1").arg(i);
        if (i <= recent_.size())
            settings.setValue(key, recent_[i - 1]);
        else
            settings.remove(key);
    }
}

// The recent files take the place of "Letzte Datei", which shows greyed while the list is empty.
void CMainFrame::RebuildRecentMenu() {
    for (QAction* a : recentActions_) {
        fileMenu_->removeAction(a);
        a->deleteLater();  // the list is rebuilt from inside one of these actions' triggered signal
    }
    recentActions_.clear();
    QAction* placeholder = Action(ID_FILE_MRU_FILE1);
    placeholder->setVisible(recent_.isEmpty());
    for (int i = 0; i < recent_.size(); ++i) {
        auto* a = new QAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(recent_[i]).fileName()), this);
        a->setStatusTip(QString::fromUtf8("Öffnet dieses Dokument"));
        a->setData(ID_FILE_MRU_FILE1 + i);
        const QString path = recent_[i];
        connect(a, &QAction::triggered, this, [this, path] { OpenDocument(path); });
        fileMenu_->insertAction(recentSeparator_, a);
        recentActions_ << a;
    }
}

void CMainFrame::SetDocumentPath(const QString& path) {
    currentPath_ = path;
    setWindowTitle((path.isEmpty() ? QString(kUntitled) : QFileInfo(path).fileName()) + " - Kestrel");
}

// Documents are empty files: New, Open and Save never touch the board.
void CMainFrame::OnFileNew() {
    SetDocumentPath({});
}

void CMainFrame::OnFileOpen() {
    const QString path =
        env_.Dialogs->OpenFileName(this, {QString::fromUtf8("Öffnen"), kDocumentFilter, {}, "kst"});
    if (!path.isEmpty()) OpenDocument(path);
}

void CMainFrame::Warn(const QString& title, const QString& text) {
    env_.Dialogs->Message(this, QMessageBox::Warning, title, text, QMessageBox::Ok);
}

void CMainFrame::WarnUnreadable(const QString& title, const QString& path, const std::string& reason) {
    Warn(title, QString::fromUtf8("Die Datei %1 kann nicht gelesen werden:\n%2.")
                    .arg(QDir::toNativeSeparators(path), GermanFileReason(reason)));
}

// The command line, "Öffnen...", a drop and the recent list all come here. What the file holds decides
// what it is, not its name: a board document is an empty file (the board keeps nothing in it), so only
// an empty file becomes the document that "Speichern" writes; an Intel HEX program is typed into the
// board as "Programm laden..." does, and the document stays what it was; anything else is refused.
bool CMainFrame::OpenDocument(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const fileio::ReadResult file = ReadUserFile(path);
    if (!file) {
        WarnUnreadable("Kestrel", path, file.Reason);
        ForgetRecentFile(absolute);
        return false;
    }
    if (file.Text.empty()) {
        SetDocumentPath(absolute);
        AddRecentFile(absolute);
        return true;
    }
    if (LooksLikeIntelHex(file.Text)) {
        switch (LoadProgramText(path, file.Text, "Kestrel")) {
            case ProgramLoad::Typing:
                AddRecentFile(absolute);
                return true;
            case ProgramLoad::Busy:  // the file is fine; the board is busy with another one
                return false;
            case ProgramLoad::Refused:
                ForgetRecentFile(absolute);
                return false;
        }
    }
    Warn("Kestrel", QString::fromUtf8("Die Datei %1 ist weder ein Kestrel-Dokument (eine leere Datei) noch "
                                      "eine Intel-HEX-Datei und wird nicht geöffnet.")
                        .arg(QDir::toNativeSeparators(path)));
    ForgetRecentFile(absolute);
    return false;
}

bool CMainFrame::OnFileSave() {
    if (currentPath_.isEmpty()) return OnFileSaveAs();
    return WriteDocument(currentPath_);
}

bool CMainFrame::OnFileSaveAs() {
    const QString initial = currentPath_.isEmpty() ? QString(kUntitled) + ".kst" : currentPath_;
    const QString path =
        env_.Dialogs->SaveFileName(this, {"Speichern unter", kDocumentFilter, initial, "kst"});
    if (path.isEmpty()) return false;
    return WriteDocument(path);
}

// A document is an empty file, so writing one over a file that holds data would destroy the data for
// nothing: such a file is left as it is, and so is anything that is no regular file (a folder, a FIFO).
// The check comes at the moment of saving, since another program may have written into the document.
bool CMainFrame::WriteDocument(const QString& path) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        Warn("Kestrel", QString::fromUtf8("%1 ist keine gewöhnliche Datei und wird nicht überschrieben.")
                            .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (target.exists() && target.size() > 0) {
        Warn("Kestrel",
             QString::fromUtf8("Die Datei %1 enthält Daten und ist kein Kestrel-Dokument; sie wird "
                               "nicht überschrieben.")
                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.commit()) {
        Warn("Kestrel", QString("Die Datei %1 kann nicht gespeichert werden:\n%2.")
                            .arg(QDir::toNativeSeparators(path),
                                 GermanFileReason(file.errorString().toLocal8Bit().toStdString())));
        return false;
    }
    SetDocumentPath(QFileInfo(path).absoluteFilePath());
    AddRecentFile(path);
    return true;
}

void CMainFrame::PrintTo(QPrinter& printer) {
    QPainter painter(&printer);
    boardView_->PrintPage(
        painter, printer.pageLayout()
                     .paintRectPixels(printer.resolution())
                     .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()));
}

void CMainFrame::OnFilePrint() {
    if (env_.Dialogs->PrintDialog(this, *printer_)) PrintTo(*printer_);
}

void CMainFrame::OnFilePrintPreview() {
    env_.Dialogs->PrintPreview(this, *printer_, [this](QPrinter* printer) { PrintTo(*printer); });
}

void CMainFrame::OnFilePrintSetup() {
    env_.Dialogs->PrintSetup(this, *printer_);
}

QString CMainFrame::KeyboardHelpText() {
    return QString::fromUtf8(
        "Die Tasten der Platine auf der PC-Tastatur:\n"
        "0-9, A-F\tZiffern\n"
        "@\tADRS SET\n"
        "W\tWRITE INCR\n"
        "+\tREAD INCR\n"
        "-\tREAD DECR\n"
        "R\tRUN\n"
        "X\tRET\n"
        "S\tSTORE DATA\n"
        "L\tLOAD DATA\n"
        "Q\tRESET\n"
        "Eine Taste ist gedrückt, solange die PC-Taste gedrückt ist.");
}

void CMainFrame::OnHelpKeyboard() {
    env_.Dialogs->Message(this, QMessageBox::Information, "Tastatur", KeyboardHelpText(), QMessageBox::Ok);
}

// CAboutDlg: the program's name, version, copyright, two lines about the board, and the keyboard.
void CMainFrame::OnAppAbout() {
    QDialog about(this);
    about.setObjectName("CAboutDlg");
    about.setWindowTitle(QString::fromUtf8("Info über Kestrel"));
    auto* layout = new QHBoxLayout(&about);
    auto* icon = new QLabel(&about);
    icon->setPixmap(QPixmap::fromImage(artwork::ProgramIconImage(48)));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    for (const QString& line :
         {QString("Kestrel Version 1.0"), QString::fromUtf8("Copyright © 2026 Larkspur Software"),
          QString::fromUtf8("Simulator des Kestrel-Lernsystems: 8080-Prozessor, Monitor im ROM,"),
          QString::fromUtf8("256 Bytes EEPROM, 1 KB RAM, Tastenfeld, Anzeige und Kassette."),
          KeyboardHelpText()}) {
        auto* label = new QLabel(line, &about);
        texts->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    texts->addWidget(buttons);
    layout->addLayout(texts);
    env_.Dialogs->ShowModal(about);
}

// Command 32773: start or stop the CPU; the digits light or go dark at once.
void CMainFrame::OnCpuStartStop() {
    board_->OnCpuStartStop();
    boardView_->update();
    UpdateCommandUi();
}

// Command 32774: the memory browser, filled anew.
void CMainFrame::OnMemoryBrowser() {
    if (memDump_->isVisible()) return;
    memDump_->ShowAndFill(board_.get());
    UpdateCommandUi();
}

// Command 32775: the recorder's window (also posted by the first byte of a recording).
void CMainFrame::OnTapeFile() {
    if (!board_->IsTapeFileEnabled() && tapeWnd_->isVisible()) return;
    board_->OnTapeFile();
    tapeWnd_->ShowTape();
    UpdateCommandUi();
}

void CMainFrame::UpdateCommandUi() {
    if (!board_) return;
    Action(ID_CPU_STARTSTOP)->setChecked(board_->IsCpuStartStopChecked());
    Action(ID_MEMORY_BROWSER)->setEnabled(!memDump_->isVisible());
    Action(ID_TAPE_FILE)->setEnabled(!tapeWnd_->isVisible());
    if (boardView_->UpdateCounters()) panes_[ID_INDICATOR_COUNTERS]->setText(boardView_->CountersText());
}

bool CMainFrame::OnLoadProgram(const QString& chosen) {
    QString path = chosen;
    if (path.isEmpty()) path = env_.Dialogs->OpenFileName(this, {kLoadProgramTitle, kHexFilter, {}, "hex"});
    if (path.isEmpty()) return false;
    const fileio::ReadResult file = ReadUserFile(path);
    if (!file) {
        WarnUnreadable(kLoadProgramTitle, path, file.Reason);
        return false;
    }
    return LoadProgramText(path, file.Text, kLoadProgramTitle) == ProgramLoad::Typing;
}

// The records of an Intel HEX text, keyed in through the monitor; refused with a message when another
// program is being typed, when the text is no Intel HEX, holds no data, or reaches beyond RAM and EEPROM.
CMainFrame::ProgramLoad CMainFrame::LoadProgramText(const QString& path, const std::string& text,
                                                    const QString& title) {
    auto refuse = [this, &title](const QString& message) {
        Warn(title, message);
        return ProgramLoad::Refused;
    };
    if (IsTyping()) {
        Warn(title, "Es wird schon ein Programm geladen.");
        return ProgramLoad::Busy;
    }
    std::vector<HexRecord> records;
    try {
        std::istringstream in(text);
        records = ParseIntelHex(in);
    } catch (const IntelHexError& e) {
        return refuse(QString::fromUtf8("%1 ist keine Intel-HEX-Datei (%2).")
                          .arg(QFileInfo(path).fileName(), GermanHexProblem(e)));
    }
    if (records.empty())
        return refuse(QString::fromUtf8("%1 enthält keine Daten.").arg(QFileInfo(path).fileName()));
    for (const HexRecord& r : records)
        for (size_t i = 0; i < r.Data.size(); ++i)
            if (!Writable(r.Address + uint32_t(i)))
                return refuse(QString::fromUtf8("%1: Die Adresse %2 liegt weder im RAM (8000-83FF) noch im "
                                                "EEPROM (0300-03FF).")
                                  .arg(QFileInfo(path).fileName(), Hex4(unsigned(r.Address + i) & 0xFFFF)));
    // RESET first, so that the monitor waits for keys whatever the board was doing.
    TypeKeys("Q" + KeysForRecords(records));
    size_t bytes = 0;
    for (const HexRecord& r : records) bytes += r.Data.size();
    progress_ = new QProgressDialog(
        QString("%1: %2 Bytes werden eingetippt...").arg(QFileInfo(path).fileName()).arg(bytes), "Abbrechen",
        0, int(keys_.size()), this);
    progress_->setWindowTitle("Programm laden");
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        keys_.clear();
        keyIndex_ = 0;
        keyTimer_.stop();
        board_->SetKey(0);
        statusBar()->showMessage("Programm laden abgebrochen", 5000);
    });
    progress_->show();
    return ProgramLoad::Typing;
}

void CMainFrame::TypeKeys(const std::string& keys) {
    if (IsTyping()) {
        keys_ += keys;
        return;
    }
    keys_ = keys;
    keyIndex_ = 0;
    keyDown_ = false;
    phaseStart_ =
        board_->Instructions() - uint64_t(env_.KeyPhaseInstructions);  // the first key goes down at once
    if (!board_->IsRunning()) OnCpuStartStop();
    if (!keys_.empty()) keyTimer_.start();
}

// One step of the typing: a key is held for a number of the board's instructions, then released for as
// many, so the monitor's debouncing sees each press once, at any clock rate.
void CMainFrame::KeyTick() {
    if (keyIndex_ >= keys_.size()) return;
    const uint64_t now = board_->Instructions();
    if (now - phaseStart_ < uint64_t(env_.KeyPhaseInstructions)) return;
    phaseStart_ = now;
    if (!keyDown_) {
        board_->SetKey(keys_[keyIndex_]);
        keyDown_ = keys_[keyIndex_] != 'Q';  // RESET takes effect at once and releases every key
        if (!keyDown_) ++keyIndex_;
    } else {
        board_->SetKey(0);
        keyDown_ = false;
        ++keyIndex_;
    }
    if (progress_) progress_->setValue(int(keyIndex_));
    if (keyIndex_ >= keys_.size() && !keyDown_) {
        keyTimer_.stop();
        if (progress_) {
            progress_->disconnect(this);  // closing a progress dialog reports a cancel
            progress_->close();
        }
        statusBar()->showMessage("Programm geladen", 5000);
        emit TypingFinished();
    }
}

// Sound 137 plays once, when the window first shows.
void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (startupSoundPlayed_) return;
    startupSoundPlayed_ = true;
    soundOut_->PlayWave(StartupWave());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    keyTimer_.stop();
    memDump_->hide();
    tapeWnd_->hide();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// A file dropped on the window opens as the document.
void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            OpenDocument(url.toLocalFile());
            return;
        }
    }
}

}  // namespace kestrel
