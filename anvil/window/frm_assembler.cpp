#include "window/frm_assembler.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>

#include "richtext_qt/twips.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "fileio/data_files.h"
#include "fileio/read.h"
#include "output/outputs.h"
#include "richtext_qt/save_file.h"

namespace anvil {

namespace {

constexpr int kViewsTopTwips = 1920;
constexpr int kPathTopTwips = 1560;
constexpr int kPathHeightTwips = 375;
constexpr int kStripMarginTwips = 120;  // left of the "View" frame

const char* const kProject = "prjAnvil";

// The settings keys of the window's own values.
const QString kZ80Key = QStringLiteral("z80");
const QString kZ180Key = QStringLiteral("z180");
const QString kAllPassesKey = QStringLiteral("allPasses");
const QString kDebugTextKindKey = QStringLiteral("debugTextKind");
const char* const kInputFilter =
    "Text (*.txt)|*.txt|Assembler (*.sa)|*.sa|All Assembler (*.s;*.sa;*.asm)|*.s;*.sa;*.asm|Assembler "
    "(*.s)|*.s|Assembler (*.asm)|*.asm|All Files (*.*)|*.*";
const char* const kSaveFilter =
    "Text (*.txt)|*.txt|Listing (*.ls)|*.ls|Motorola S-record (*.mx)|*.mx|Intel Hex Record (*.hex)|*.hex|"
    "Binary (*.bin)|*.bin|All Files (*.*)|*.*";

using richtext_qt::kTwipsPerPixel;
constexpr int Px(int twips) {
    return richtext_qt::TwipsToPixels(twips);
}

QColor ToQColor(richtext::Rgb c) {
    return QColor(c.R, c.G, c.B);
}

// A mouse button going down, or a key going down that presses a focused button as a click does
// (Space, Select; held keys repeat no press).
bool PressesButton(const QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) return true;
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) && !key->isAutoRepeat();
}

}  // namespace

QString CutAtFirstDot(const QString& title) {
    qsizetype from = 0;
    while (from < title.size() && title[from] == QLatin1Char('.')) ++from;
    const qsizetype dot = title.indexOf(QLatin1Char('.'), from);
    return dot < 0 ? title : title.left(dot);
}

frmAssembler::frmAssembler(richtext_qt::Dialogs& dialogs, Options options)
    : dialogs_(dialogs), options_(std::move(options)) {
    pacer_.Interval = options_.PumpInterval;
    Hooks hooks;
    hooks.PassStarting = [this](const PassStart& pass) { OnPassStarting(pass); };
    hooks.Yield = [this] {
        if (pacer_.Due()) PumpEvents();
    };
    hooks.ErrorsLabel = [this](const std::string& text, richtext::Rgb color) {
        errors_ = {text, color, true};
    };
    hooks.WarningsLabel = [this](const std::string& text, richtext::Rgb color) {
        warnings_ = {text, color, true};
    };
    hooks.ProcessorChanged = [this] {
        // The cpu directives move both boxes; the engine already holds the new values.
        chkZ80->setChecked(engine_->Z80Enabled);
        chkz180->setChecked(engine_->Z180Enabled);
    };
    // F8 walks the error and warning lines: where each starts, as the engine lists it.
    hooks.Reported = [this](const Diagnostic& report) { diagnosticLines_.push_back(report.ListingPosition); };
    engine_ = std::make_unique<ModAnvil>(texts_.EngineViews(), files_, std::move(hooks));
    engine_->OpTablePath = options_.OpTablePath.isEmpty() ? FindOpTable(fileio::ProgramPath())
                                                          : options_.OpTablePath.toStdString();

    setWindowTitle(QStringLiteral("Anvil"));
    setObjectName(QStringLiteral("frmAssembler"));
    BuildControls();
    CreateActions();
    setAcceptDrops(true);

    // Window load: the opcode table, the listing's tabs, the DDT dialect.
    std::string message;
    if (!engine_->InitAssembly(&message)) ShowStatus(QString::fromStdString(message));
    SetListingTabs(8);
    engine_->Writers.DebugTextKind = "ddt";
    if (options_.UseSettings) ReadSettings();
}

frmAssembler::~frmAssembler() = default;

void frmAssembler::BuildControls() {
    client_ = new QWidget(this);
    setCentralWidget(client_);
    // The strip's controls are sized for a small dialog font (8 points, Arial's metrics).
    QFont strip(QStringLiteral("Liberation Sans"));
    strip.setStyleHint(QFont::SansSerif);
    strip.setPointSizeF(8);
    client_->setFont(strip);

    // The strip, in the design's order (the order of the Tab key).
    richtext_qt::PlaceControls(client_,
                               {
                                   {Frame1, "Frame1", "View", {120, 0, 1335, 1455}},
                                   {optList, "optList", "Listing", {240, 240, 765, 195}, "Frame1"},
                                   {optSrec, "optSrec", "sRec", {240, 480, 765, 195}, "Frame1"},
                                   {optHex, "optHex", "iHex", {240, 720, 765, 195}, "Frame1"},
                                   {optSDE, "optSDE", "DDT", {240, 960, 975, 195}, "Frame1"},
                                   {optBin, "optBin", "Binary", {240, 1200, 735, 195}, "Frame1"},
                                   {cmdOpen, "cmdOpen", "Open", {1560, 120, 975, 375}},
                                   {cmdAssemble, "cmdAssemble", "Assemble", {1560, 600, 975, 375}},
                                   {cmdSave, "cmdSave", "Save", {1560, 1080, 975, 375}},
                                   {Frame2, "Frame2", "Save Format", {2640, 0, 1215, 1095}},
                                   {optRtf, "optRtf", "RTF", {240, 240, 735, 195}, "Frame2"},
                                   {optText, "optText", "Text", {240, 480, 735, 195}, "Frame2"},
                                   {optBinary, "optBinary", "Binary", {240, 720, 855, 195}, "Frame2"},
                                   {chkZ80, "chkZ80", "Z80", {2640, 1200, 615, 255}},
                                   {chkz180, "chkz180", "180", {3240, 1200, 615, 255}},
                                   {Frame3, "Frame3", "Statistics", {3960, 0, 2775, 1455}},
                                   {Label1, "Label1", "Lowest Address", {120, 240, 1125, 195}, "Frame3"},
                                   {lblMIN, "lblMIN", "", {1800, 240, 735, 255}, "Frame3"},
                                   {Label2, "Label2", "Highest Address", {120, 480, 1155, 195}, "Frame3"},
                                   {lblMAX, "lblMAX", "", {1800, 480, 735, 255}, "Frame3"},
                                   {Label3, "Label3", "Size in Bytes", {120, 720, 900, 195}, "Frame3"},
                                   {lblSizeBytes, "lblSizeBytes", "", {1800, 720, 735, 255}, "Frame3"},
                                   {Label4, "Label4", "Errors", {120, 960, 615, 255}, "Frame3"},
                                   {lblErrors, "lblErrors", "", {1800, 960, 735, 255}, "Frame3"},
                                   {Label5, "Label5", "Warnings", {120, 1200, 855, 195}, "Frame3"},
                                   {lblWarnings, "lblWarnings", "", {1800, 1200, 735, 200}, "Frame3"},
                                   {chkAllPasses, "chkAllPasses", "List All Passes", {6960, 120, 1335, 255}},
                                   {cmdAbort, "cmdAbort", "Stop", {6960, 480, 1335, 855}},
                               });

    optSDE->setToolTip(QStringLiteral("Click to change type - SDE or DDT"));
    optSDE->installEventFilter(this);
    viewGroup_ = new QButtonGroup(this);
    for (QRadioButton* b : {optList, optSrec, optHex, optSDE, optBin}) {
        viewGroup_->addButton(b);
        connect(b, &QRadioButton::clicked, this, [this, b] { ShowView(b); });
    }
    optList->setChecked(true);

    for (QPushButton* b : {cmdOpen, cmdAssemble, cmdSave, cmdAbort}) b->setAutoDefault(false);
    connect(cmdOpen, &QPushButton::clicked, this, &frmAssembler::Open);
    connect(cmdAssemble, &QPushButton::clicked, this, &frmAssembler::Assemble);
    connect(cmdSave, &QPushButton::clicked, this, &frmAssembler::Save);
    connect(cmdAbort, &QPushButton::clicked, this, &frmAssembler::Stop);

    optRtf->setToolTip(QStringLiteral("Save in RTF format"));
    optText->setToolTip(QStringLiteral("Save in Plain Text Format"));
    optBinary->setToolTip(QStringLiteral("Save in Binary File Format"));
    optBinary->setEnabled(false);
    formatGroup_ = new QButtonGroup(this);
    for (QRadioButton* b : {optRtf, optText, optBinary}) formatGroup_->addButton(b);
    optRtf->setChecked(true);

    chkZ80->setToolTip(QStringLiteral("Check to turn off Z80 warnings"));
    connect(chkZ80, &QCheckBox::clicked, this, &frmAssembler::OnZ80Clicked);
    connect(chkz180, &QCheckBox::clicked, this, &frmAssembler::OnZ180Clicked);

    for (QLabel* value : {lblMIN, lblMAX, lblSizeBytes, lblErrors, lblWarnings})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    chkAllPasses->setToolTip(QStringLiteral("For Testing Assembler"));
    cmdAbort->setCursor(Qt::ArrowCursor);  // stays a pointer while the window is busy

    richtext_qt::GrowToFitCaptions({optList, optSrec, optHex, optSDE, optBin, optRtf, optText, optBinary,
                                    chkZ80, chkz180, Label1, Label2, Label3, Label4, Label5, chkAllPasses});

    txtInFile = new QLineEdit(client_);
    txtInFile->setObjectName(QStringLiteral("txtInFile"));
    txtInFile->setToolTip(QStringLiteral("Double click to Open File"));
    OpenOnDoubleClick(txtInFile);
    txtInFile->setCursor(Qt::IBeamCursor);
    txtInFile->setAcceptDrops(false);  // a file dropped on it goes to the window, which takes its path
    richtext_qt::PlaceTwips(txtInFile, 0, kPathTopTwips, 0, kPathHeightTwips);  // as wide as the window

    auto view = [&](const char* name, const richtext::Document& doc) {
        auto* v = new richtext_qt::RichTextView(client_);
        v->setObjectName(QLatin1String(name));
        v->SetDocument(&doc);
        return v;
    };
    rtbListing = view("rtbListing", texts_.Listing);
    rtbSRec = view("rtbSRec", texts_.SRecords);
    rtbHex = view("rtbHex", texts_.IntelHex);
    rtbSDe = view("rtbSDe", texts_.DebugText);
    rtbSRec->hide();
    rtbHex->hide();
    rtbSDe->hide();

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    statusBar()->addWidget(status_, 1);
    statusBar()->setSizeGripEnabled(true);

    // The window keeps its top strip whole: it gets no narrower than the strip's rightmost control
    // (with the strip's left margin on its right too) and no lower than the path box. Narrower,
    // Stop and "List All Passes" would be cut off.
    const int stripRight = richtext_qt::FarCorner({Frame1, cmdOpen, cmdAssemble, cmdSave, Frame2, chkZ80,
                                                   chkz180, Frame3, chkAllPasses, cmdAbort})
                               .x();
    client_->setMinimumSize(stripRight + Px(kStripMarginTwips), Px(kPathTopTwips + kPathHeightTwips));

    client_->installEventFilter(this);  // its resizes place the views
    // The design's client area: 11595 by 4605 twips.
    client_->resize(Px(11595), Px(4605));
    resize(Px(11595), Px(4605) + statusBar()->sizeHint().height());
    LayoutViews();
}

void frmAssembler::CreateActions() {
    auto action = [&](const QList<QKeySequence>& keys, auto handler) {
        auto* a = new QAction(this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, handler);
        addAction(a);
        return a;
    };
    // Shortcuts act as the buttons would: never while the button is disabled.
    auto clickIfEnabled = [](QPushButton* b) {
        return [b] {
            if (b->isEnabled()) b->click();
        };
    };
    action({QKeySequence(Qt::CTRL | Qt::Key_O)}, clickIfEnabled(cmdOpen));
    action({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_B)}, clickIfEnabled(cmdAssemble));
    action({QKeySequence(Qt::CTRL | Qt::Key_S)}, clickIfEnabled(cmdSave));
    action({QKeySequence(Qt::Key_Escape)}, [this] { Stop(); });
    action({QKeySequence(Qt::Key_F8)}, [this] { NextDiagnostic(false); });
    action({QKeySequence(Qt::SHIFT | Qt::Key_F8)}, [this] { NextDiagnostic(true); });
}

void frmAssembler::LayoutViews() {
    // The views fill the client area below the path box.
    richtext_qt::FillClientBelow(client_, kViewsTopTwips, {rtbListing, rtbSRec, rtbHex, rtbSDe}, txtInFile);
}

bool frmAssembler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        if (!isMinimized()) LayoutViews();
    } else if (watched == optSDE && optSDE->isEnabled() && PressesButton(event)) {
        // A press on the option while its view is shown switches the dialect for the next assembly;
        // the press of any mouse button or, on the focused option, of Space (the key that clicks a
        // button). While another view is shown the press only leads to the click that selects it.
        if (rtbSDe->isVisible()) {
            const bool toSde = optSDE->text() == QLatin1String("DDT");
            optSDE->setText(toSde ? QStringLiteral("SDE") : QStringLiteral("DDT"));
            engine_->Writers.DebugTextKind = toSde ? "sde" : "ddt";
        }
    }
    return RunWindow::eventFilter(watched, event);
}

void frmAssembler::SetControlsEnabled(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{optHex, optSrec, optSDE, optList, optBin, chkAllPasses, cmdOpen,
                                         cmdSave, cmdAssemble, rtbListing, rtbSRec, rtbHex, rtbSDe})
        w->setEnabled(enabled);
}

void frmAssembler::SetListingTabs(int width) {
    // Measured in the view's font, which the RTF saves of the listing then carry too.
    letterMTwips_ = QFontMetrics(rtbListing->font()).horizontalAdvance(QLatin1Char('M')) * kTwipsPerPixel;
    listingTabsTwips_ = ListingTabStops(width, letterMTwips_);
    rtbListing->SetTabStopsTwips(listingTabsTwips_);
}

void frmAssembler::ShowView(QRadioButton* chosen) {
    if (Running()) return;
    const bool binary = chosen == optBin;
    if (binary) {
        optBinary->setEnabled(true);
        optBinary->setChecked(true);
        optText->setEnabled(false);
        optRtf->setEnabled(false);
    } else {
        optText->setEnabled(true);
        optRtf->setEnabled(true);
        (chosen == optList ? optRtf : optText)->setChecked(true);
        optBinary->setEnabled(false);
    }
    if (!chosen->isChecked()) chosen->setChecked(true);
    rtbListing->setVisible(chosen == optList);
    rtbSRec->setVisible(chosen == optSrec);
    rtbHex->setVisible(chosen == optHex);
    rtbSDe->setVisible(chosen == optSDE);
}

void frmAssembler::OnZ80Clicked() {
    if (!chkZ80->isChecked()) chkz180->setChecked(false);
    engine_->Z80Enabled = chkZ80->isChecked();
    engine_->Z180Enabled = chkz180->isChecked();
}

void frmAssembler::OnZ180Clicked() {
    if (chkz180->isChecked()) chkZ80->setChecked(true);
    engine_->Z80Enabled = chkZ80->isChecked();
    engine_->Z180Enabled = chkz180->isChecked();
}

void frmAssembler::ShowStatus(const QString& text) {
    status_->setText(text);
}

QString frmAssembler::StatusText() const {
    return status_->text();
}

void frmAssembler::ApplyCounterLabels() {
    for (auto [state, label] : {std::pair{&errors_, lblErrors}, std::pair{&warnings_, lblWarnings}}) {
        if (!state->Changed) continue;
        state->Changed = false;
        label->setText(QString::fromStdString(state->Text));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, ToQColor(state->Color));
        label->setPalette(p);
    }
}

void frmAssembler::RefreshViews() {
    for (richtext_qt::RichTextView* v : {rtbListing, rtbSRec, rtbHex, rtbSDe}) v->Refresh();
}

void frmAssembler::PumpEvents() {
    ApplyCounterLabels();
    RefreshViews();
    pacer_.ProcessEvents();
}

void frmAssembler::Assemble() {
    if (Running()) return;
    const QString path = txtInFile->text();
    if (path.isEmpty()) return;  // silently, as nothing can be done
    ModAnvil& e = *engine_;
    e.Z80Enabled = chkZ80->isChecked();
    e.Z180Enabled = chkz180->isChecked();
    e.ListAllPasses = chkAllPasses->isChecked();
    RunStarted();
    runTitle_ = QFileInfo(path).fileName();
    runPass_.reset();
    // The engine reads the table and the source before anything is cleared; the window clears its
    // views when the first pass starts (OnPassStarting).
    const RunResult result = e.Assemble(path.toStdString());
    if (!runPass_) {
        // The run could not start: the views, the statistics, the status line and the proposed save
        // names of the last run stay as they are.
        RunEnded();
        ShowRunError(result);
        return;
    }
    pacer_.Finish();
    if (runPass_->PassNumber == 0) {
        // The final pass ran (a Stop during it does not keep the statistics from showing).
        const AddressTexts a = Addresses(e);
        lblMIN->setText(QStringLiteral("&H") + QString::fromStdString(a.Lowest));
        lblMAX->setText(QStringLiteral("&H") + QString::fromStdString(a.Highest));
        lblSizeBytes->setText(QStringLiteral("&H") + QString::fromStdString(a.Size));
    }
    if (result.Status == RunStatus::SourceUnreadable) {
        // The file went away or changed between the passes: the run ends with the reason.
        ShowRunError(result);
        ShowStatus(QStringLiteral("Ended in pass %1: the source could not be read").arg(result.Passes));
    } else if (result.Status == RunStatus::Stopped && runPass_->PassNumber != 0) {
        ShowStatus(QStringLiteral("Stopped after pass %1").arg(result.Passes));
    } else {
        // The same summary as anvil-cli's, also after a Stop during the final pass.
        ShowStatus(QString::fromStdString(SummaryLine(e)));
    }
    // The room reserved for the run is given back: the views keep only what they hold.
    texts_.ShrinkToFit();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    ApplyCounterLabels();
    RefreshViews();
    unsetCursor();
    for (richtext_qt::RichTextView* v : {rtbListing, rtbSRec, rtbHex, rtbSDe})
        v->viewport()->setCursor(Qt::IBeamCursor);
    SetControlsEnabled(true);
    RunEnded();
}

void frmAssembler::OnPassStarting(const PassStart& pass) {
    runPass_ = pass;
    if (pass.Count == 1) {
        // From now on the views hold this file's output: the save names are proposed after it.
        InputTitle = runTitle_;
        SetControlsEnabled(false);
        lblMIN->clear();
        lblMAX->clear();
        lblSizeBytes->clear();
        setCursor(Qt::WaitCursor);
        for (richtext_qt::RichTextView* v : {rtbListing, rtbSRec, rtbHex, rtbSDe})
            v->viewport()->setCursor(Qt::WaitCursor);
        texts_.StartRun(pass.SourceBytes);
        diagnosticLines_.clear();
        pacer_.Start();
    }
    ShowStatus(QStringLiteral("Assembling pass %1...").arg(pass.Count));
    PumpEvents();
}

void frmAssembler::ShowRunError(const RunResult& result) {
    // A file that could not be read by its reason; a table that was read but holds a field that
    // cannot be read as its type is a type mismatch (13).
    const int number = result.Reason.empty() ? 13 : richtext_qt::ReadErrorNumber(result.Reason);
    richtext_qt::ShowErrorBox(dialogs_, this, number, QString::fromLatin1(kProject),
                              QString::fromLocal8Bit(result.Message));
}

void frmAssembler::Stop() {
    engine_->AbortRequested = true;
}

void frmAssembler::Open() {
    if (Running()) return;
    txtInFile->setText(PickInputFile(txtInFile->text()));
}

QString frmAssembler::PickInputFile(const QString& currentPath) {
    richtext_qt::FileRequest r;
    r.Title = QStringLiteral("Input File");
    r.Filter = QString::fromLatin1(kInputFilter);
    r.FilterIndex = 3;
    r.Folder = QDir::currentPath();
    r.FileName = currentPath;
    r.DefaultExtension = QStringLiteral("s");
    return richtext_qt::AskOpenFile(dialogs_, this, r).value_or(currentPath);
}

std::optional<QString> frmAssembler::PickSaveFile(const QString& proposedName, const QString& extension) {
    static const QStringList kByIndex = {QStringLiteral("txt"), QStringLiteral("ls"), QStringLiteral("mx"),
                                         QStringLiteral("hex"), QStringLiteral("bin")};
    if (const qsizetype i = kByIndex.indexOf(extension); i >= 0) saveFilterIndex_ = static_cast<int>(i) + 1;
    richtext_qt::FileRequest r;
    r.Title = QStringLiteral("Save File");
    r.Filter = QString::fromLatin1(kSaveFilter);
    r.FilterIndex = saveFilterIndex_;
    r.Folder = QDir::currentPath();
    r.FileName = proposedName;
    r.DefaultExtension = extension;
    return richtext_qt::AskSaveFile(dialogs_, this, r);  // cancelled or failed: nothing is written
}

richtext_qt::SaveResult frmAssembler::SaveOutput(OutputKind kind, const QString& path, TextFormat format) {
    // Written whole through a temporary file: a failed save leaves the old file as it was.
    return richtext_qt::SaveWhole(path, [&](std::ostream& out) {
        WriteOutput(out, kind, format, texts_, *engine_, listingTabsTwips_);
    });
}

void frmAssembler::Save() {
    if (Running()) return;
    const TextFormat format = optRtf->isChecked() ? TextFormat::Rtf : TextFormat::Plain;
    InputTitle = CutAtFirstDot(InputTitle);
    OutputKind kind = OutputKind::DebugText;
    if (optHex->isChecked()) {
        kind = OutputKind::IntelHex;
    } else if (optList->isChecked()) {
        kind = OutputKind::Listing;
    } else if (optSrec->isChecked()) {
        kind = OutputKind::SRecord;
    } else if (optBin->isChecked()) {
        kind = OutputKind::Binary;
    }
    const QString extension = QString::fromLatin1(Extension(kind));
    // Before the first run there is no file to name the output after: the user types the name.
    const QString proposed = InputTitle.isEmpty() ? QString() : InputTitle + QLatin1Char('.') + extension;
    const std::optional<QString> path = PickSaveFile(proposed, extension);
    if (!path) return;
    const richtext_qt::SaveResult r = SaveOutput(kind, *path, format);
    if (!r.Ok)
        richtext_qt::ShowErrorBox(dialogs_, this, r.ErrorNumber, QString::fromLatin1(kProject),
                                  r.Description);
}

void frmAssembler::NextDiagnostic(bool backward) {
    const richtext::Document& listing = texts_.Listing;
    if (Running() || listing.Length() == 0) return;
    if (!optList->isChecked()) {
        if (!optList->isEnabled()) return;
        optList->click();
    }
    if (diagnosticLines_.empty()) {
        ShowStatus(QStringLiteral("No errors or warnings in the listing"));
        return;
    }
    // The next error or warning line after the line of the cursor (or the one before it), going
    // round from the end to the start. The lines start in order of the listing.
    const std::size_t here = listing.LineStart(listing.LineOf(rtbListing->CursorPosition()));
    auto next = std::upper_bound(diagnosticLines_.begin(), diagnosticLines_.end(), here);
    if (backward) {
        next = std::lower_bound(diagnosticLines_.begin(), diagnosticLines_.end(), here);
        next = next == diagnosticLines_.begin() ? diagnosticLines_.end() - 1 : next - 1;
    } else if (next == diagnosticLines_.end()) {
        next = diagnosticLines_.begin();
    }
    const std::size_t line = listing.LineOf(*next);
    rtbListing->SetSelection(listing.LineEnd(line), listing.LineStart(line));
    rtbListing->EnsureVisible(listing.LineEnd(line));
    rtbListing->EnsureVisible(listing.LineStart(line));
    rtbListing->setFocus();
}

void frmAssembler::SetInputFile(const QString& path) {
    txtInFile->setText(path);
}

// The settings of the window's own: the boxes and the debugger dialect. The proposed save names
// ("inputTitle" of earlier versions) belong to the output of a run, which a new session does not show.
richtext_qt::WindowSettings frmAssembler::Settings() const {
    richtext_qt::WindowSettings s;
    s.Geometry = saveGeometry();
    s.Path = txtInFile->text();
    s.View = viewGroup_->checkedButton()->objectName();
    s.Format = formatGroup_->checkedButton()->objectName();
    s.Own = {{kZ80Key, chkZ80->isChecked()},
             {kZ180Key, chkz180->isChecked()},
             {kAllPassesKey, chkAllPasses->isChecked()},
             {kDebugTextKindKey, QString::fromStdString(engine_->Writers.DebugTextKind)}};
    s.Dropped = {QStringLiteral("inputTitle")};
    return s;
}

void frmAssembler::ReadSettings() {
    richtext_qt::WindowSettings s = Settings();  // what is not stored stays as the window starts
    s.Load();
    if (!s.Geometry.isEmpty()) restoreGeometry(s.Geometry);
    txtInFile->setText(s.Path);
    chkZ80->setChecked(s.Own[kZ80Key].toBool());
    chkz180->setChecked(chkZ80->isChecked() && s.Own[kZ180Key].toBool());
    chkAllPasses->setChecked(s.Own[kAllPassesKey].toBool());
    engine_->Z80Enabled = chkZ80->isChecked();
    engine_->Z180Enabled = chkz180->isChecked();
    if (s.Own[kDebugTextKindKey].toString() == QLatin1String("sde")) {
        optSDE->setText(QStringLiteral("SDE"));
        engine_->Writers.DebugTextKind = "sde";
    }
    for (QRadioButton* b : {optList, optSrec, optHex, optSDE, optBin})
        if (b->objectName() == s.View) ShowView(b);
    if (s.Format == QLatin1String("optText") && optText->isEnabled()) optText->setChecked(true);
    if (s.Format == QLatin1String("optRtf") && optRtf->isEnabled()) optRtf->setChecked(true);
}

void frmAssembler::WriteSettings() const {
    if (options_.UseSettings) Settings().Save();
}

}  // namespace anvil
