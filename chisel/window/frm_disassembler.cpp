#include "window/frm_disassembler.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <algorithm>

#include "fileio/data_files.h"
#include "fileio/read.h"
#include "richtext_qt/dialogs.h"
#include "richtext_qt/rich_text_view.h"
#include "richtext_qt/save_file.h"
#include "richtext_qt/twips.h"
#include "tables/opcode_pages.h"
#include "tables/text_helpers.h"
#include "window/chisel_icon.h"
#include "window/offset_box.h"

namespace chisel::window {

namespace {

constexpr int Px(int twips) {
    return richtext_qt::TwipsToPixels(twips);
}

// The client area of the design and the top of the views in it.
constexpr int kClientWidthTwips = 11595;
constexpr int kClientHeightTwips = 4605;
constexpr int kViewsTopTwips = 1560;

const QString kComponent = QStringLiteral("prjChisel");

// The settings keys of the window's own values.
const QString kOffsetKey = QStringLiteral("offset");
const QString kOptionsGroup = QStringLiteral("options/");

const QString kOpenFilter = QStringLiteral(
    "Text (*.txt)|*.txt|Dump (*.dump)|*.dump|Binary (*.bin)|*.bin|Command (*.com)|*.com|All Files (*.*)|*.*");
const QString kSaveFilter = QStringLiteral(
    "Text (*.txt)|*.txt|DisAssembled Listing (*.dls)|*.dls|DisAssembled Source (*.ds)|*.ds|"
    "DisAssembled Dump (*.ddump)|*.ddump|Binary Dump (*.dbin)|*.dbin|Listing (*.ls)|*.ls|Source (*.s)|*.s|"
    "Dump (*.dump)|*.dump|Binary (*.bin)|*.bin|All Files (*.*)|*.*");

std::string LocalName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString AddressText(std::int32_t value) {
    return QStringLiteral("&H") + QString::fromStdString(Hex4(value));
}

// "1 byte", "2 bytes", "0 bytes".
QString Count(qint64 n, const char* singular) {
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(singular)).arg(n == 1 ? "" : "s");
}

// The runtime's number of the fault a message reports: a file that cannot be read by its reason, a
// byte above FFFF out of the image's range (9), a byte field that is no byte a type mismatch (13),
// a faulty page record or a short data line input past its end (62).
int ErrorNumber(const Message& message) {
    switch (message.Id) {
        case MessageId::FileUnreadable:
            return richtext_qt::ReadErrorNumber(message.Detail);
        case MessageId::BinaryAboveFFFF:
        case MessageId::DumpFieldAboveFFFF:
            return 9;
        case MessageId::DumpFieldNotByte:
            return 13;
        case MessageId::PageRecordShort:
        case MessageId::PageKeyNotByte:
        case MessageId::DumpLineShort:
        case MessageId::OperandTableFull:
            break;
    }
    return 62;
}

}  // namespace

QString PageFolderBesideProgram() {
    return QString::fromLocal8Bit(fileio::FindDataFolder("Page0.ops", fileio::ProgramPath()));
}

frmDisAssembler::frmDisAssembler(const QString& pageFolder, richtext_qt::Dialogs* dialogs, QWidget* parent)
    : RunWindow(parent), engine_(files_, listing_, source_, hex_), dialogs_(dialogs) {
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<richtext_qt::QtDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    setObjectName(QStringLiteral("frmDisAssembler"));
    setWindowTitle(QStringLiteral("Chisel"));
    setWindowIcon(ChiselIcon());
    setAcceptDrops(true);

    engine_.PageFolder = LocalName(pageFolder);
    engine_.Hooks.ShowError = [this](const Message& message) { ShowEngineError(message); };
    engine_.Hooks.EventsDue = [this] { return pacer_.Due(); };
    engine_.Hooks.ProcessEvents = [this] { ProcessEventsDuringRun(); };

    CreateControls();
    CreateShortcuts();
    SetTabStops(8);
    ShowView(ViewChoice::None);
    txtInFile->setFocus();

    // The run's state on its first line, the run's warnings below it; long lines wrap rather than
    // widen the window.
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    statusBar()->addWidget(status_, 1);
    statusBar()->setSizeGripEnabled(true);
    resize(Px(kClientWidthTwips), Px(kClientHeightTwips) + statusBar()->sizeHint().height());
}

frmDisAssembler::~frmDisAssembler() = default;

void frmDisAssembler::CreateControls() {
    client_ = new QWidget(this);
    setCentralWidget(client_);
    client_->installEventFilter(this);  // the resize rule
    // The design's small dialog font (8 points, Arial's widths); the views have their own.
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(11);
    client_->setFont(small);

    // The controls, in the design's order; the Tab key follows the rows below.
    richtext_qt::PlaceControls(
        client_, {
                     {Frame1, "Frame1", "View", {120, 0, 1335, 1095}},
                     {optList, "optList", "Listing", {120, 240, 1000, 195}, "Frame1"},
                     {optSource, "optSource", "Source", {120, 440, 1000, 195}, "Frame1"},
                     {optHex, "optHex", "Hex", {120, 640, 1000, 195}, "Frame1"},
                     {optBin, "optBin", "Binary", {120, 840, 735, 195}, "Frame1"},
                     {cmdOpen, "cmdOpen", "Open", {1680, 120, 1095, 255}},
                     {cmdDisAssemble, "cmdDisAssemble", "DisAssemble", {1680, 480, 1095, 255}},
                     {cmdSave, "cmdSave", "Save", {1680, 840, 1095, 255}},
                     {Frame2, "Frame2", "Save Format", {3000, 0, 1335, 975}},
                     {optText, "optText", "Text", {120, 240, 1095, 255}, "Frame2"},
                     {optRTF, "optRTF", "RTF", {120, 480, 975, 255}, "Frame2"},
                     {optBinary, "optBinary", "Binary", {120, 720, 1095, 195}, "Frame2"},
                     {chkGenAscii, "chkGenAscii", "Gen Ascii", {4440, 120, 1695, 255}},
                     {chkPrintEQUs16, "chkPrintEQUs16", "Gen 16 bit EQUs", {4440, 360, 1695, 255}},
                     {chkPrintEQUs8, "chkPrintEQUs8", "Gen 8 bit EQUs", {4440, 600, 1695, 255}},
                     {chkAsmComp, "chkAsmComp", "ASM Compatable", {4440, 840, 1815, 255}},
                     {chkAllPasses, "chkAllPasses", "List All Passes", {6240, 120, 2175, 255}},
                     {chkAll16Add, "chkAll16Add", "All 16 bit EQUs as Address", {6240, 360, 2295, 255}},
                     {chkAll8Byte, "chkAll8Byte", "All 8 bit EQUs as Byte", {6240, 600, 2175, 255}},
                     {Label1, "Label1", "Offset", {8835, 120, 420, 195}},
                     {txtOffset, "txtOffset", "", {9360, 120, 615, 285}},
                     {cmdAbort, "cmdAbort", "Stop", {8760, 480, 1335, 375}},
                     {txtInFile, "txtInFile", "", {0, 1200, 7215, 375}},
                     {Label2, "Label2", "Lowest Address", {4200, 1560, 1215, 255}},
                     {lblLow, "lblLow", "", {5640, 1560, 975, 255}},
                     {Label3, "Label3", "Highest Address", {4200, 1920, 1215, 255}},
                     {lblHi, "lblHi", "", {5640, 1920, 975, 255}},
                     {Label4, "Label4", "Size in Bytes", {4200, 2280, 1215, 255}},
                     {lblSize, "lblSize", "", {5640, 2280, 975, 375}},
                 });

    optList->setChecked(true);
    for (QPushButton* b : {cmdOpen, cmdDisAssemble, cmdSave, cmdAbort}) b->setAutoDefault(false);
    optRTF->setChecked(true);
    optBinary->setEnabled(false);

    // The boxes start as the flags do, and set them as they change.
    const Options start;
    for (const auto& [box, member] :
         {std::pair{chkGenAscii, &Options::AsciiColumn}, std::pair{chkPrintEQUs16, &Options::Write16BitEqus},
          std::pair{chkPrintEQUs8, &Options::Write8BitEqus},
          // "ASM Compatable" stays usable during a run; the engine reads it at every EQU line.
          std::pair{chkAsmComp, &Options::AsmCompatible}, std::pair{chkAllPasses, &Options::ListAllPasses},
          std::pair{chkAll16Add, &Options::All16BitEqusAsAddress},
          std::pair{chkAll8Byte, &Options::All8BitEqusAsByte}}) {
        bool Options::*const flag = member;  // a lambda captures a variable, not a structured binding
        box->setChecked(start.*flag);
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) { engine_.Opt.*flag = on; });
    }

    // The engine reads the offset at the start of every pass; the box stays usable during a run.
    connect(txtOffset, &QLineEdit::textChanged, this,
            [this](const QString& text) { engine_.OffsetText = text.toStdString(); });

    txtInFile->setAcceptDrops(false);  // a file dropped here goes to the window
    OpenOnDoubleClick(txtInFile);

    for (QLabel* l : {Label1, Label2, lblLow, Label3, lblHi, Label4, lblSize})
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // a label's text starts at its top
    for (QLabel* l : {lblLow, lblHi, lblSize}) l->setTextFormat(Qt::PlainText);

    richtext_qt::GrowToFitCaptions({optList, optSource, optHex, optBin, optText, optRTF, optBinary,
                                    chkGenAscii, chkPrintEQUs16, chkPrintEQUs8, chkAsmComp, chkAllPasses,
                                    chkAll16Add, chkAll8Byte, Label1, Label2, Label3, Label4});

    // The window gets no smaller than its top strip: every control above the path box whole, at its
    // place and grown width, with the View frame's left margin on the right too, and the address
    // summary below the path box whole (which leaves the views a few lines).
    const int right = richtext_qt::FarCorner({Frame1, cmdOpen, cmdDisAssemble, cmdSave, Frame2, chkGenAscii,
                                              chkPrintEQUs16, chkPrintEQUs8, chkAsmComp, chkAllPasses,
                                              chkAll16Add, chkAll8Byte, Label1, txtOffset, cmdAbort})
                          .x();
    const int bottom = richtext_qt::FarCorner({Label2, lblLow, Label3, lblHi, Label4, lblSize}).y();
    client_->setMinimumSize(right + Frame1->x(), bottom);

    auto view = [this](const char* name, const richtext::Document& doc) {
        auto* v = new richtext_qt::RichTextView(client_);
        v->setObjectName(QString::fromLatin1(name));
        v->SetDocument(&doc);
        v->hide();
        return v;
    };
    rtbListing = view("rtbListing", listing_);
    richtext_qt::PlaceTwips(rtbListing, 0, 1560, 3855, 1935);
    rtbSource = view("rtbSource", source_);
    richtext_qt::PlaceTwips(rtbSource, 0, 3360, 1095, 855);
    rtbHex = view("rtbHex", hex_);
    richtext_qt::PlaceTwips(rtbHex, 1200, 3360, 1095, 855);

    txtInFile->setToolTip(QStringLiteral("Double click for Open Dialog"));
    txtOffset->setToolTip(QStringLiteral("Offset for disassembly of binary file"));
    chkGenAscii->setToolTip(QStringLiteral("Put Ascii Characters in Listing"));
    chkAll8Byte->setToolTip(QStringLiteral("Don't differenciate 8 bit displacments from 8 bit data"));
    chkAll16Add->setToolTip(QStringLiteral("Don't differenciate Address from 16 bit data"));
    chkPrintEQUs8->setToolTip(QStringLiteral("Create EQUs for all 8 bit values"));
    chkPrintEQUs16->setToolTip(QStringLiteral("Create EQUs for all 16 bit values"));
    cmdOpen->setToolTip(QStringLiteral("Ctrl+O"));
    cmdDisAssemble->setToolTip(QStringLiteral("F5"));
    cmdSave->setToolTip(QStringLiteral("Ctrl+S"));
    cmdAbort->setToolTip(QStringLiteral("Esc"));

    // The tab order follows the design's rows.
    const QWidget* order[] = {txtInFile,    optList,        optSource,      optHex,        optBin,
                              cmdOpen,      cmdDisAssemble, cmdSave,        optText,       optRTF,
                              optBinary,    chkGenAscii,    chkPrintEQUs16, chkPrintEQUs8, chkAsmComp,
                              chkAllPasses, chkAll16Add,    chkAll8Byte,    txtOffset,     cmdAbort};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));

    connect(cmdOpen, &QPushButton::clicked, this, &frmDisAssembler::Open);
    connect(cmdDisAssemble, &QPushButton::clicked, this, &frmDisAssembler::DisAssemble);
    connect(cmdAbort, &QPushButton::clicked, this, &frmDisAssembler::Stop);
    connect(cmdSave, &QPushButton::clicked, this, &frmDisAssembler::Save);
    connect(optList, &QRadioButton::clicked, this, [this] { ShowView(ViewChoice::Listing); });
    connect(optSource, &QRadioButton::clicked, this, [this] { ShowView(ViewChoice::Source); });
    connect(optHex, &QRadioButton::clicked, this, [this] { ShowView(ViewChoice::Hex); });
    connect(optBin, &QRadioButton::clicked, this, [this] { ShowView(ViewChoice::Binary); });
}

void frmDisAssembler::CreateShortcuts() {
    auto shortcut = [this](const QKeySequence& keys, QPushButton* button) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) button->click();
        });
        return s;
    };
    shortcut(QKeySequence::Open, cmdOpen);
    shortcut(QKeySequence(Qt::Key_F5), cmdDisAssemble);
    shortcut(QKeySequence::Save, cmdSave);
    // Esc belongs to the run; outside one it stays with the views' find bars.
    stopShortcut_ = shortcut(QKeySequence(Qt::Key_Escape), cmdAbort);
    stopShortcut_->setEnabled(false);
}

// The views lie one above the other; the summary of the addresses shows while none of them does.
void frmDisAssembler::ShowView(ViewChoice view) {
    view_ = view;
    if (view != ViewChoice::None) {
        const bool binary = view == ViewChoice::Binary;
        optBinary->setEnabled(binary);
        optRTF->setEnabled(!binary);
        optText->setEnabled(!binary);
        (binary ? optBinary : view == ViewChoice::Listing ? optRTF : optText)->setChecked(true);
    }
    for (richtext_qt::RichTextView* v : {rtbListing, rtbSource, rtbHex}) v->Refresh();
    rtbListing->setVisible(view == ViewChoice::Listing);
    rtbSource->setVisible(view == ViewChoice::Source);
    rtbHex->setVisible(view == ViewChoice::Hex);
    const bool summary = view == ViewChoice::None || view == ViewChoice::Binary;
    for (QLabel* l : {Label2, lblLow, Label3, lblHi, Label4, lblSize}) l->setVisible(summary);
    ResizeViews();
}

// Resize rule: the views take the whole client area below the top row of controls, and the path
// box the whole width. A window lower than the views' top leaves them no height.
void frmDisAssembler::ResizeViews() {
    if (isMinimized()) return;
    richtext_qt::FillClientBelow(client_, kViewsTopTwips, {rtbListing, rtbSource, rtbHex}, txtInFile);
}

bool frmDisAssembler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        ResizeViews();
    }
    return RunWindow::eventFilter(watched, event);
}

// Ten tab stops on the listing and source views at 0, 1, 3, 4, ... 10 times (count - 1) widths of
// "M" in the window's font.
void frmDisAssembler::SetTabStops(int count) {
    const int m = QFontMetrics(client_->font()).horizontalAdvance(QLatin1Char('M'));
    std::vector<int> twips;
    for (int k : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
        twips.push_back(k * (count - 1) * m * richtext_qt::kTwipsPerPixel);
    rtbListing->SetTabStopsTwips(twips);
    rtbSource->SetTabStopsTwips(twips);
}

void frmDisAssembler::EnableControls(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             optHex, optList, optSource, optBin, chkAllPasses, chkAll16Add, chkAll8Byte, chkGenAscii,
             chkPrintEQUs8, chkPrintEQUs16, cmdOpen, cmdSave, cmdDisAssemble, rtbListing, rtbSource, rtbHex})
        w->setEnabled(on);
}

void frmDisAssembler::SetInputFile(const QString& path) {
    txtInFile->setText(path);
}

void frmDisAssembler::Open() {
    if (Running()) return;
    txtInFile->setText(AskInputFile(txtInFile->text()));
}

QString frmDisAssembler::AskInputFile(const QString& current) {
    richtext_qt::FileRequest request;
    request.Title = QStringLiteral("Input File");
    request.Filter = kOpenFilter;
    request.FilterIndex = 4;
    request.Folder = QDir::currentPath();
    request.FileName = current;
    request.DefaultExtension = QStringLiteral("txt");
    const std::optional<QString> path = richtext_qt::AskOpenFile(*dialogs_, this, request);
    if (!path) return current;
    QDir::setCurrent(QFileInfo(*path).absolutePath());  // where later dialogs start
    return *path;
}

// The chosen name, or an empty one when the dialog was cancelled or failed: nothing is written then.
QString frmDisAssembler::AskOutputFile(const QString& proposed, const QString& extension) {
    richtext_qt::FileRequest request;
    request.Title = QStringLiteral("Save File");
    request.Filter = kSaveFilter;
    request.FilterIndex = extension == QLatin1String("dls")     ? 2
                          : extension == QLatin1String("ds")    ? 3
                          : extension == QLatin1String("ddump") ? 4
                          : extension == QLatin1String("dbin")  ? 5
                                                                : 1;
    request.Folder = QDir::currentPath();
    request.FileName = proposed;
    request.DefaultExtension = extension;
    const std::optional<QString> path = richtext_qt::AskSaveFile(*dialogs_, this, request);
    if (!path) return QString();
    QDir::setCurrent(QFileInfo(*path).absolutePath());
    return *path;
}

void frmDisAssembler::ShowError(int number, const QString& description) {
    // The box of a fault met during a run gets the normal pointer, not the run's hourglass.
    if (Running()) QApplication::setOverrideCursor(Qt::ArrowCursor);
    richtext_qt::ShowErrorBox(*dialogs_, this, number, kComponent, description);
    if (Running()) QApplication::restoreOverrideCursor();
}

// The engine's messages in the error box, numbered as the runtime numbers such faults.
void frmDisAssembler::ShowEngineError(const Message& message) {
    ShowError(ErrorNumber(message), QString::fromLocal8Bit(MessageText(message)));
}

void frmDisAssembler::Stop() {
    engine_.StopRequested = true;
}

void frmDisAssembler::DisAssemble() {
    if (Running()) return;
    const QString name = txtInFile->text();
    if (name.isEmpty()) return;
    const QString previousStatus = status_->text();

    RunStarted();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EnableControls(false);
    stopShortcut_->setEnabled(true);
    engine_.StopRequested = false;
    engine_.OffsetText = txtOffset->text().toStdString();
    pacer_.Start();

    // The engine reads the input and the five page files before it empties anything: a file that
    // cannot be read (missing, a folder, a FIFO, no permission) or a page file the record reader
    // refuses goes to the error box, and the run does not start.
    const RunResult result = engine_.Run(LocalName(name));
    const bool ran = result == RunResult::Done || result == RunResult::Stopped;
    if (ran) {
        pacer_.Finish();
        RefreshViews();
        // The views followed the text as it came; a finished run is read from its first line.
        for (richtext_qt::RichTextView* v : {rtbListing, rtbSource, rtbHex})
            v->verticalScrollBar()->setValue(0);
    }
    stopShortcut_->setEnabled(false);
    EnableControls(true);
    if (!ran) {
        // Nothing was emptied: the views, the summary, the status line and the save name stay the
        // last run's.
        status_->setText(previousStatus);
    } else {
        SetSummary();
        if (result == RunResult::Done) {
            // Input faults met during the run were shown in the error box; the output is partial.
            ShowRunStatus(engine_.ProblemCount == 0
                              ? QStringLiteral("Done")
                              : QStringLiteral("Failed with %1").arg(Count(engine_.ProblemCount, "error")),
                          true);
        } else {
            ShowRunStatus(QStringLiteral("Stopped in pass %1").arg(engine_.CurrentPass), true);
        }
        // Save names its files after the file whose output the views now hold.
        InputTitle = QFileInfo(name).fileName();
    }
    QApplication::restoreOverrideCursor();
    RunEnded();
}

// "Pass 2: 32 bytes read, 10 instructions decoded"; at the end of a run, every warning of the run
// on a line of its own below it.
void frmDisAssembler::ShowRunStatus(const QString& state, bool ended) {
    QString text = QStringLiteral("%1: %2 read, %3 decoded")
                       .arg(state, Count(static_cast<qint64>(engine_.BytesRead), "byte"),
                            Count(engine_.InstructionsDecoded, "instruction"));
    if (ended) {
        for (const Message& warning : engine_.Warnings())
            text += QStringLiteral("\nWarning: ") + QString::fromLocal8Bit(MessageText(warning));
    }
    status_->setText(text);
}

// The address summary of what the run read. Nothing read leaves the bounds crossed (FFFF, 0000):
// the size is then 0.
void frmDisAssembler::SetSummary() {
    const std::int32_t low = engine_.LowAddress, high = engine_.HighAddress;
    lblLow->setText(AddressText(low));
    lblHi->setText(AddressText(high));
    lblSize->setText(AddressText(high >= low ? high - low + 1 : 0));
}

void frmDisAssembler::RefreshViews() {
    rtbListing->Refresh();
    rtbSource->Refresh();
    rtbHex->Refresh();
}

// Called from the engine's hook, at most about every 16 ms.
void frmDisAssembler::ProcessEventsDuringRun() {
    // Only the view on screen needs to know of the new text now; the others learn of it when the
    // run ends or when they are shown.
    for (richtext_qt::RichTextView* v : {rtbListing, rtbSource, rtbHex})
        if (v->isVisible()) v->Refresh();
    ShowRunStatus(QStringLiteral("Pass %1").arg(engine_.CurrentPass));
    pacer_.ProcessEvents();
}

void frmDisAssembler::Save() {
    if (Running()) return;
    if (InputTitle.isEmpty()) {
        dialogs_->Message(this, {QStringLiteral("Chisel"),
                                 QStringLiteral("There is nothing to save yet: DisAssemble a file first."),
                                 richtext_qt::MessageIcon::Information, richtext_qt::Ok});
        return;
    }
    const TextFormat format = optRTF->isChecked() ? TextFormat::Rtf : TextFormat::Plain;
    const qsizetype stop = InputTitle.indexOf(QLatin1Char('.'));
    if (stop >= 0) InputTitle.truncate(stop);

    struct ViewSave {
        const char* Extension;
        const richtext::Document* Doc;
        ViewKind Kind;
    };
    ViewSave what{"dbin", nullptr, ViewKind::Listing};
    if (optSource->isChecked()) {
        what = {"ds", &source_, ViewKind::Source};
    } else if (optList->isChecked()) {
        what = {"dls", &listing_, ViewKind::Listing};
    } else if (optHex->isChecked()) {
        what = {"ddump", &hex_, ViewKind::Hex};
    }
    const QString extension = QString::fromLatin1(what.Extension);
    const QString path = AskOutputFile(InputTitle + QLatin1Char('.') + extension, extension);
    if (path.isEmpty()) return;
    if (!what.Doc) {
        SaveBytes(path, BinaryDump(engine_));
    } else if (format == TextFormat::Plain) {
        SaveBytes(path, what.Doc->Text());  // the text as it stands, without a copy
    } else {
        SaveBytes(path, ViewFile(*what.Doc, what.Kind, format));
    }
}

// Whole or nothing: a failed write leaves the file that was there as it was.
void frmDisAssembler::SaveBytes(const QString& path, std::string_view bytes) {
    const richtext_qt::SaveResult r =
        richtext_qt::SaveWhole(path, [&](std::ostream& out) { out.write(bytes.data(), std::ssize(bytes)); });
    if (!r.Ok) ShowError(r.ErrorNumber, r.Description);
}

// The option boxes are kept under "options/" and their names.
richtext_qt::WindowSettings frmDisAssembler::Settings() const {
    richtext_qt::WindowSettings s;
    s.Geometry = saveGeometry();
    s.Path = txtInFile->text();
    s.Own[kOffsetKey] = txtOffset->text();
    for (const QCheckBox* c : OptionBoxes()) s.Own[kOptionsGroup + c->objectName()] = c->isChecked();
    const QRadioButton* view = view_ == ViewChoice::Listing  ? optList
                               : view_ == ViewChoice::Source ? optSource
                               : view_ == ViewChoice::Hex    ? optHex
                               : view_ == ViewChoice::Binary ? optBin
                                                             : nullptr;
    s.View = view ? view->objectName() : QString();
    for (const QRadioButton* option : {optText, optRTF})
        if (option->isChecked()) s.Format = option->objectName();
    return s;
}

void frmDisAssembler::ReadSettings() {
    richtext_qt::WindowSettings s = Settings();  // what is not stored stays as it is
    s.Load();
    if (!s.Geometry.isEmpty()) restoreGeometry(s.Geometry);
    txtInFile->setText(s.Path);
    QString offset = s.Own[kOffsetKey].toString();
    int position = 0;
    if (OffsetValidator().validate(offset, position) == QValidator::Acceptable && !offset.isEmpty())
        txtOffset->setText(offset);
    for (QCheckBox* c : OptionBoxes()) c->setChecked(s.Own[kOptionsGroup + c->objectName()].toBool());
    for (auto [option, choice] :
         {std::pair{optList, ViewChoice::Listing}, std::pair{optSource, ViewChoice::Source},
          std::pair{optHex, ViewChoice::Hex}, std::pair{optBin, ViewChoice::Binary}}) {
        if (s.View != option->objectName()) continue;
        option->setChecked(true);
        ShowView(choice);
    }
    for (QRadioButton* option : {optText, optRTF})
        if (s.Format == option->objectName() && option->isEnabled()) option->setChecked(true);
}

void frmDisAssembler::WriteSettings() const {
    Settings().Save();
}

std::array<QCheckBox*, 7> frmDisAssembler::OptionBoxes() const {
    return {chkGenAscii, chkPrintEQUs16, chkPrintEQUs8, chkAsmComp, chkAllPasses, chkAll16Add, chkAll8Byte};
}

}  // namespace chisel::window
