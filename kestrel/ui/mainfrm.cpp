// CMainFrame: the frame's own: its windows, the board's commands, the CPU window and its listing, the
// clock, printing, the about box, drops, the start-up sound and shutdown.
#include "mainfrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QSettings>
#include <QVBoxLayout>

#include "artwork.h"
#include "code_decoder.h"
#include "cpuwindow.h"
#include "dialogs.h"
#include "documents.h"
#include "kestrelview.h"
#include "memdump.h"
#include "monitor_rom.h"
#include "programload.h"
#include "sound.h"
#include "tapedialog.h"

namespace kestrel {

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
    // The CPU window decodes with the kit's decoder; without its page files it shows the listing only.
    std::string decoderProblem;
    const QString programPath =
        env_.ProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : env_.ProgramPath;
    auto decoder = CodeDecoder::Load(QFile::encodeName(programPath).toStdString(), &decoderProblem);
    cpuWnd_ = new CpuWindow(*board_, std::move(decoder),
                            QString::fromUtf8("Die Seitendateien des Disassemblers fehlen: %1")
                                .arg(QString::fromLocal8Bit(decoderProblem.c_str())),
                            this);
    // At each stop of the CPU: the memory browser repaints with the bytes that changed marked, the
    // digits and the commands follow.
    connect(cpuWnd_, &CpuWindow::Stopped, this, [this] {
        memDump_->Refresh();
        boardView_->update();
        UpdateCommandUi();
    });
    connect(cpuWnd_, &CpuWindow::VisibilityChanged, this, &CMainFrame::UpdateCommandUi);
    connect(memDump_, &CMemDump::VisibilityChanged, this, &CMainFrame::UpdateCommandUi);
    connect(tapeWnd_, &CTapefileWnd::VisibilityChanged, this, &CMainFrame::UpdateCommandUi);
    // The first byte of a recording, on the CPU thread, asks for the recorder's window: the request is
    // queued to this window's thread, which runs command 32775 there.
    board_->Tapefile.SetShowRequest([this] {
        QMetaObject::invokeMethod(
            this, [this] { OnTapeFile(); }, Qt::QueuedConnection);
    });

    programs_ = std::make_unique<ProgramLoader>(
        *this, *board_, *env_.Dialogs, uint64_t(env_.KeyPhaseInstructions), [this] { OnCpuStartStop(); });
    connect(programs_.get(), &ProgramLoader::Finished, this, &CMainFrame::TypingFinished);
    documents_ = std::make_unique<Documents>(*this, *env_.Dialogs, *programs_);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    SetClock(QSettings().value("Settings/Takt").toString() == "Echtzeit");
    setAcceptDrops(true);

    layout()->setSizeConstraint(QLayout::SetFixedSize);  // sized to the board picture and the bars
    move(0, 0);

    statusTimer_.setInterval(CKestrelView::kTimerMs);
    connect(&statusTimer_, &QTimer::timeout, this, &CMainFrame::UpdateCommandUi);
    statusTimer_.start();
    UpdateCommandUi();
}

// The typing and the files go first (they hold on to the board), then the board with its CPU and beep
// threads (the CPU thread's last stop report is a queued call to the CPU window, dropped with it); then
// the windows that showed it; the sound device, which the beep thread played on, last.
CMainFrame::~CMainFrame() {
    statusTimer_.stop();
    documents_.reset();
    programs_.reset();
    board_.reset();
    delete boardView_;
    delete memDump_;
    delete tapeWnd_;
    delete cpuWnd_;
    soundOut_.reset();
}

QString CMainFrame::DocumentPath() const {
    return documents_->Path();
}

QStringList CMainFrame::RecentFiles() const {
    return documents_->Recent();
}

// The document commands: the files are the Documents' (documents.cpp).
void CMainFrame::OnFileNew() {
    documents_->New();
}

void CMainFrame::OnFileOpen() {
    documents_->Open();
}

bool CMainFrame::OnFileSave() {
    return documents_->Save();
}

bool CMainFrame::OnFileSaveAs() {
    return documents_->SaveAs();
}

bool CMainFrame::OpenDocument(const QString& path) {
    return documents_->Take(path);
}

bool CMainFrame::OnLoadProgram(const QString& path) {
    return documents_->LoadProgram(path);
}

void CMainFrame::TypeKeys(const std::string& keys) {
    programs_->Type(keys);
}

bool CMainFrame::IsTyping() const {
    return programs_->IsTyping();
}

int CMainFrame::KeysLeft() const {
    return programs_->KeysLeft();
}

void CMainFrame::SetClock(bool realTime) {
    board_->SetClockHz(realTime ? kNominalClockHz : 0);
    Action(realTime ? ID_CLOCK_REALTIME : ID_CLOCK_UNLIMITED)->setChecked(true);
    QSettings().setValue("Settings/Takt", realTime ? "Echtzeit" : "Unbegrenzt");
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
    env_.Dialogs->Message(
        this, {"Tastatur", KeyboardHelpText(), richtext_qt::MessageIcon::Information, richtext_qt::Ok});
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
    board_->StartStop();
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
    if (board_->Tapefile.IsShown() && tapeWnd_->isVisible()) return;
    tapeWnd_->ShowTape();
    UpdateCommandUi();
}

// The CPU window, filled anew.
void CMainFrame::OnCpuWindow() {
    if (cpuWnd_->isVisible()) return;
    cpuWnd_->ShowWindow();
    UpdateCommandUi();
}

bool CMainFrame::OnLoadListing(const QString& path) {
    QString name;
    std::optional<Listing> listing = documents_->ReadListingFile(path, &name);
    if (!listing) return false;
    OnCpuWindow();
    cpuWnd_->SetListing(name, std::move(*listing));
    UpdateCommandUi();
    return true;
}

// Sound 137 plays once, when the window first shows.
void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (startupSoundPlayed_) return;
    startupSoundPlayed_ = true;
    soundOut_->PlayWave(StartupWave());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    programs_->Stop();
    memDump_->hide();
    tapeWnd_->hide();
    cpuWnd_->hide();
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
