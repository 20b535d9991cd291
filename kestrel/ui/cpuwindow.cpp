// CpuWindow: registers, flags, code, stack and notes over the board's debugger.
#include "cpuwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

#include "code_decoder.h"
#include "codepane.h"
#include "dialogunits.h"
#include "kestreldoc.h"

namespace kestrel {

// Red marks a register or flag whose value differs from the previous stop, and also a listing that
// does not match memory.
const QColor CpuWindow::kChangedColour(210, 0, 0);
// Shown unchanged in noteLabel_ at the foot of the window; no refresh rewrites it.
const char* const CpuWindow::kStepBackNote =
    "Schritt zurück (Umschalt+F10) stellt Register und Speicher wieder her; der Kassettenrekorder und "
    "das Tastenfeld werden nicht zurückgespult.";

namespace {

// Every register box: its name, width in hex digits, and how it reads and writes the registers.
struct RegisterField {
    const char* Name;
    int Digits;
    // Get widens the 8-bit registers to uint16_t, so a single Hex call and a single comparison in
    // ShowRegisters serve both box widths.
    uint16_t (*Get)(const CpuRegisters&);
    // Set narrows to the register's width with uint8_t for the two-digit boxes; their validator
    // already caps input at two hex digits, so nothing is lost there.
    void (*Set)(CpuRegisters&, uint16_t);
};

// ShowRegisters indexes registers_ with operator[] by each Name here, so every entry needs a box
// made by the box lambda in BuildWindow under exactly the same name. The order here is only the
// refresh order; placement on screen comes from the box calls.
const RegisterField kRegisterFields[] = {
    {"A", 2, [](const CpuRegisters& r) -> uint16_t { return r.A(); },
     [](CpuRegisters& r, uint16_t v) { r.SetA(uint8_t(v)); }},
    {"B", 2, [](const CpuRegisters& r) -> uint16_t { return r.B(); },
     [](CpuRegisters& r, uint16_t v) { r.SetB(uint8_t(v)); }},
    {"C", 2, [](const CpuRegisters& r) -> uint16_t { return r.C(); },
     [](CpuRegisters& r, uint16_t v) { r.SetC(uint8_t(v)); }},
    {"D", 2, [](const CpuRegisters& r) -> uint16_t { return r.D(); },
     [](CpuRegisters& r, uint16_t v) { r.SetD(uint8_t(v)); }},
    {"E", 2, [](const CpuRegisters& r) -> uint16_t { return r.E(); },
     [](CpuRegisters& r, uint16_t v) { r.SetE(uint8_t(v)); }},
    {"H", 2, [](const CpuRegisters& r) -> uint16_t { return r.H(); },
     [](CpuRegisters& r, uint16_t v) { r.SetH(uint8_t(v)); }},
    {"L", 2, [](const CpuRegisters& r) -> uint16_t { return r.L(); },
     [](CpuRegisters& r, uint16_t v) { r.SetL(uint8_t(v)); }},
    {"SP", 4, [](const CpuRegisters& r) { return r.SP; }, [](CpuRegisters& r, uint16_t v) { r.SP = v; }},
    {"PC", 4, [](const CpuRegisters& r) { return r.PC; }, [](CpuRegisters& r, uint16_t v) { r.PC = v; }},
    {"IX", 4, [](const CpuRegisters& r) { return r.IX; }, [](CpuRegisters& r, uint16_t v) { r.IX = v; }},
    {"IY", 4, [](const CpuRegisters& r) { return r.IY; }, [](CpuRegisters& r, uint16_t v) { r.IY = v; }},
    {"AF'", 4, [](const CpuRegisters& r) { return r.AltAF; },
     [](CpuRegisters& r, uint16_t v) { r.AltAF = v; }},
    {"BC'", 4, [](const CpuRegisters& r) { return r.AltBC; },
     [](CpuRegisters& r, uint16_t v) { r.AltBC = v; }},
    {"DE'", 4, [](const CpuRegisters& r) { return r.AltDE; },
     [](CpuRegisters& r, uint16_t v) { r.AltDE = v; }},
    {"HL'", 4, [](const CpuRegisters& r) { return r.AltHL; },
     [](CpuRegisters& r, uint16_t v) { r.AltHL = v; }},
    {"I", 2, [](const CpuRegisters& r) -> uint16_t { return r.I; },
     [](CpuRegisters& r, uint16_t v) { r.I = uint8_t(v); }},
    {"R", 2, [](const CpuRegisters& r) -> uint16_t { return r.R; },
     [](CpuRegisters& r, uint16_t v) { r.R = uint8_t(v); }},
};

// The 8080's flags by their names in the board's manual.
const std::pair<const char*, uint8_t> kFlags[] = {{"S", CpuRegisters::kFlagS},
                                                  {"Z", CpuRegisters::kFlagZ},
                                                  {"AC", CpuRegisters::kFlagH},
                                                  {"P", CpuRegisters::kFlagP},
                                                  {"CY", CpuRegisters::kFlagC}};

// The toolbar's short names of the commands, by the start of their menu texts.
const std::pair<const char*, const char*> kShortNames[] = {{"Weiter", "Weiter"},
                                                           {"Anhalten", "Anhalten"},
                                                           {"Einzelschritt", "Schritt"},
                                                           {"Prozedurschritt", "Prozedur"},
                                                           {"Ausführen bis Rücksprung", "Rücksprung"},
                                                           {"Schritt zurück", "Zurück"},
                                                           {"Haltepunkt", "Haltepunkt"},
                                                           {"Listing laden", "Listing..."}};

// A linear search over the table's entries; an unknown name gives null, which the box lambda and
// WriteRegister do not check, so callers pass only names taken from kRegisterFields.
const RegisterField* FieldNamed(const QString& name) {
    for (const RegisterField& f : kRegisterFields)
        if (name == f.Name) return &f;
    return nullptr;
}

QString Hex(unsigned value, int digits) {
    // The field width is a minimum with '0' padding, then upper-cased: Hex(0x3a, 4) gives "003A",
    // Hex(0x5, 2) gives "05".
    return QString("%1").arg(value, digits, 16, QChar('0')).toUpper();
}

// Whether a word on the stack is a return address: the bytes before it are a CALL (also a conditional
// one) or an RST.
bool IsReturnAddress(CKestrelDoc& board, uint16_t word) {
    // The offsets wrap in 16 bits: for word 0x0002 the CALL byte is read at 0xFFFF.
    const uint8_t call = board.ReadMemory(uint16_t(word - 3));
    const uint8_t rst = board.ReadMemory(uint16_t(word - 1));
    // 0xCD is the unconditional CALL; masking with 0xC7 to 0xC4 matches the eight conditional
    // CALLs (C4, CC, ... FC) and to 0xC7 the eight RSTs (C7, CF, ... FF). A data word whose
    // preceding bytes happen to match is also reported.
    return call == 0xCD || (call & 0xC7) == 0xC4 || (rst & 0xC7) == 0xC7;
}

void SetTextColour(QWidget* w, QColor colour) {
    QPalette palette = w->palette();
    // When both roles already carry the colour, setPalette is skipped, so a refresh that changes
    // nothing does not send palette changes to every box.
    if (palette.color(QPalette::Text) == colour && palette.color(QPalette::WindowText) == colour) return;
    palette.setColor(QPalette::Text, colour);
    // Text colours a line edit's contents and WindowText a label's or check box's caption; setting
    // both lets one helper serve all three widget kinds.
    palette.setColor(QPalette::WindowText, colour);
    w->setPalette(palette);
}

}  // namespace

CpuWindow::CpuWindow(CKestrelDoc& board, std::unique_ptr<CodeDecoder> decoder, const QString& decoderProblem,
                     QWidget* parent)
    : CToolWindow("Tool Windows/CPU", parent),
      board_(board),
      decoder_(std::move(decoder)),
      decoderProblem_(decoderProblem) {
    // Modeless, so the board window and menus stay usable while the CPU window is open.
    setWindowTitle("Kestrel CPU");
    setModal(false);
    BuildWindow();
    // The CPU thread reports each stop; the refresh runs on this window's thread, one queued at a time.
    Debug().SetStopHandler([this](const StopReason&) { OnStopHandler(); });
}

// The frame ends the board before this window; when the dialog hides, a register box that loses the
// focus must not write into it, so the boxes and the code pane stop talking to this window first.
CpuWindow::~CpuWindow() {
    // Removes every connection from a child to this window, which includes each
    // editingFinished-to-WriteRegister lambda and the code pane's row signals.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

Debugger& CpuWindow::Debug() const {
    // Fetched from the board on every call rather than stored, so the window holds no reference of
    // its own to the debugger.
    return board_.Debug();
}

void CpuWindow::BuildWindow() {
    const QFont fixed = DialogFont();
    auto* layout = new QVBoxLayout(this);
    tools_ = new QToolBar(this);
    tools_->setIconSize(QSize(16, 15));
    // Text only: the buttons show the iconText set from kShortNames in AddCommands.
    tools_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(tools_);

    auto* middle = new QHBoxLayout;
    layout->addLayout(middle, 1);
    auto* left = new QVBoxLayout;
    middle->addLayout(left);

    // Makes one label and hex box across two grid columns (column and column+1), records the box
    // in registers_ under its name, and wires editingFinished to WriteRegister. For SP, Digits 4
    // gives the pattern [0-9A-Fa-f]{1,4} and a width of six 'M's.
    auto box = [&](const char* name, QGridLayout* grid, int row, int column) {
        const RegisterField* field = FieldNamed(name);
        auto* label = new QLabel(QString::fromUtf8(name), this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString("reg") + name);
        edit->setFont(fixed);
        edit->setMaxLength(field->Digits);
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QString("[0-9A-Fa-f]{1,%1}").arg(field->Digits)), edit));
        // Two characters wider than the digits, so the centred text is not clipped.
        edit->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(field->Digits + 2, 'M')));
        edit->setAlignment(Qt::AlignCenter);
        edit->setToolTip(QString::fromUtf8(
            "Hexadezimal; Eingabe schreibt den Wert in die CPU, solange sie angehalten ist"));
        label->setBuddy(edit);
        grid->addWidget(label, row, column, Qt::AlignRight);
        grid->addWidget(edit, row, column + 1, Qt::AlignLeft);
        registers_[name] = edit;
        // The name is copied into a QString for the lambda, so the callback does not depend on the
        // char pointer passed to box.
        connect(edit, &QLineEdit::editingFinished, this, [this, n = QString(name)] { WriteRegister(n); });
    };

    auto* group8080 = new QGroupBox("8080", this);
    auto* grid = new QGridLayout(group8080);
    // A sits alone in row 0; B/C, D/E, H/L and SP/PC pair up in columns 0 and 2, each box taking
    // two grid columns.
    box("A", grid, 0, 0);
    box("B", grid, 1, 0);
    box("C", grid, 1, 2);
    box("D", grid, 2, 0);
    box("E", grid, 2, 2);
    box("H", grid, 3, 0);
    box("L", grid, 3, 2);
    box("SP", grid, 4, 0);
    box("PC", grid, 4, 2);
    auto* flagRow = new QHBoxLayout;
    for (auto [name, bit] : kFlags) {
        auto* check = new QCheckBox(name, group8080);
        check->setObjectName(QString("flag") + name);
        flags_[name] = check;
        flagRow->addWidget(check);
        // toggled also fires when ShowRegisters calls setChecked; WriteFlag's showing_ check keeps
        // those programmatic changes from being written back.
        connect(check, &QCheckBox::toggled, this, [this, n = QString(name)](bool on) { WriteFlag(n, on); });
    }
    // Spans all four columns of the two register pairs in row 5.
    grid->addLayout(flagRow, 5, 0, 1, 4);
    left->addWidget(group8080);

    auto* groupZ80 = new QGroupBox("Z80", this);
    auto* gridZ80 = new QGridLayout(groupZ80);
    box("IX", gridZ80, 0, 0);
    box("IY", gridZ80, 0, 2);
    box("AF'", gridZ80, 1, 0);
    box("BC'", gridZ80, 1, 2);
    box("DE'", gridZ80, 2, 0);
    box("HL'", gridZ80, 2, 2);
    box("I", gridZ80, 3, 0);
    box("R", gridZ80, 3, 2);
    left->addWidget(groupZ80);

    left->addStretch(1);

    auto* codeGroup = new QGroupBox("Code", this);
    auto* codeLayout = new QVBoxLayout(codeGroup);
    code_ = new CodePane(codeGroup);
    code_->setObjectName("code");
    // Room for about 66 wide characters and 20 lines, enough for address, bytes, label,
    // instruction and comment columns.
    code_->setMinimumSize(QFontMetrics(fixed).horizontalAdvance(QString(66, 'M')),
                          QFontMetrics(fixed).height() * 20);
    codeLayout->addWidget(code_);
    middle->addWidget(codeGroup, 1);

    auto* stackGroup = new QGroupBox("Stapel", this);
    auto* stackLayout = new QVBoxLayout(stackGroup);
    stack_ = new QListWidget(stackGroup);
    stack_->setObjectName("stack");
    stack_->setFont(fixed);
    stack_->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(30, 'M')));
    stack_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stackLayout->addWidget(stack_);
    middle->addWidget(stackGroup);
    // A margin click and an explicit breakpoint request both go to the row's own address, not to
    // the cursor/PC rule of ToggleBreakpoint.
    connect(code_, &CodePane::MarginClicked, this, [this](int row) { ToggleBreakpointAtRow(row); });
    connect(code_, &CodePane::BreakpointRequested, this, [this](int row) { ToggleBreakpointAtRow(row); });
    connect(code_, &CodePane::RunToRowRequested, this, [this](int row) {
        // The cursor moves first because RunToCursor and CanRunToCursor both read the address from
        // CursorRow.
        code_->SetCursorRow(row);
        RunToCursor();
    });

    stopLabel_ = new QLabel(this);
    stopLabel_->setObjectName("stopReason");
    listingLabel_ = new QLabel(this);
    listingLabel_->setObjectName("listingState");
    listingLabel_->setWordWrap(true);
    noteLabel_ = new QLabel(QString::fromUtf8(kStepBackNote), this);
    noteLabel_->setObjectName("stepBackNote");
    noteLabel_->setWordWrap(true);
    for (QLabel* l : {stopLabel_, listingLabel_, noteLabel_}) layout->addWidget(l);
    // Disabled until ShowWindow; hideEvent disables it again, so the commands' shortcuts reach no
    // hidden box.
    setEnabled(false);
}

void CpuWindow::AddCommands(const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        // A null entry in the list stands for a separator between command groups.
        if (a == nullptr) {
            tools_->addSeparator();
            continue;
        }
        tools_->addAction(a);
        // The buttons carry the command's short name; the tip names it in full with its shortcut.
        const QString text = a->text().remove('&');
        a->setToolTip(text.section('\t', 0, 0) + "  (" + text.section('\t', 1) + ")");
        // Matches on the start of the text, so "Schritt zurück" and "Einzelschritt" each find only
        // their own entry; an action with no match keeps its default icon text.
        for (auto [full, name] : kShortNames)
            if (text.startsWith(QString::fromUtf8(full))) a->setIconText(QString::fromUtf8(name));
    }
}

void CpuWindow::ShowWindow() {
    // Only a hidden window is resized, so one already open keeps the size it has.
    if (!isVisible()) adjustSize();  // its size known before it is placed
    ShowPlaced();
    setEnabled(true);
    // History is switched on at every show and is not switched off on hide here, so steps taken
    // while the window is closed stay undoable.
    Debug().SetHistoryEnabled(true);
    // Refresh returns early while hidden, so it must come after ShowPlaced has made the window
    // visible.
    Refresh();
    emit VisibilityChanged();
}

void CpuWindow::hideEvent(QHideEvent* event) {
    CToolWindow::hideEvent(event);
    // The boxes stop taking input while hidden; Refresh also stops updating until the next
    // ShowWindow.
    setEnabled(false);
    emit VisibilityChanged();
}

// Enter writes a box (QLineEdit's editingFinished); it does not close the window as a dialog's would.
void CpuWindow::keyPressEvent(QKeyEvent* event) {
    // Swallowed here so the base class never sees it; the focused box has already handled the key.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    CToolWindow::keyPressEvent(event);
}

void CpuWindow::OnStopHandler() {
    // exchange returns the previous value: if a refresh is already queued, this stop is folded
    // into it. The queued lambda clears the flag before Refresh, so a stop that arrives during
    // Refresh queues one more.
    if (refreshQueued_.exchange(true)) return;
    // QueuedConnection posts the lambda to this object's thread, so the widgets are touched only
    // there, never on the CPU thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshQueued_ = false;
            Refresh();
            emit Stopped();
        },
        Qt::QueuedConnection);
}

void CpuWindow::SetListing(const QString& path, Listing listing) {
    listing_ = std::move(listing);
    listingPath_ = path;
    // Row indices of the old code do not carry over to the new listing's lines, so the cursor is
    // cleared before the rows are rebuilt.
    code_->SetCursorRow(-1);
    Refresh();
}

// ---- commands ----

void CpuWindow::Continue() {
    // Continue refreshes straight away so the boxes switch to the running display.
    if (!CanContinue()) return;
    Debug().Continue();
    Refresh();
}

// Each command acts only where its rule lets it.
void CpuWindow::Pause() {
    if (CanPause()) Debug().Pause();
}

void CpuWindow::StepInto() {
    if (CanStep()) Debug().StepInto();
}

void CpuWindow::StepOver() {
    if (CanStep()) Debug().StepOver();
}

void CpuWindow::StepOut() {
    if (CanStep()) Debug().StepOut();
}

void CpuWindow::StepBack() {
    if (CanStepBack()) Debug().StepBack();
}

void CpuWindow::ToggleBreakpoint() {
    if (!CanToggleBreakpoint()) return;
    const int cursor = code_->CursorRow();
    // Uses the cursor row when it holds code, else the PC row; a CurrentRow of -1 is rejected by
    // ToggleBreakpointAtRow's range check.
    ToggleBreakpointAtRow(cursor >= 0 && code_->Rows()[std::size_t(cursor)].HasCode ? cursor
                                                                                    : code_->CurrentRow());
}

void CpuWindow::ToggleBreakpointAtRow(int row) {
    if (row < 0 || row >= int(code_->Rows().size())) return;
    const CodeRow& r = code_->Rows()[std::size_t(row)];
    // Listing lines without bytes (comments, labels alone, directives) carry no address to break
    // on.
    if (!r.HasCode) return;
    Debug().ToggleBreakpoint(r.Address);
    // Re-reads the whole set from the debugger, so the pane's markers mirror it, including
    // breakpoints set elsewhere.
    const std::vector<uint16_t> all = Debug().Breakpoints();
    code_->SetBreakpoints(std::set<uint16_t>(all.begin(), all.end()));
}

void CpuWindow::RunToCursor() {
    if (!CanRunToCursor()) return;
    // CanRunToCursor has already checked that the cursor row exists and holds code, so the index
    // is valid here.
    Debug().RunTo(code_->Rows()[std::size_t(code_->CursorRow())].Address);
    Refresh();
}

// Held: the board runs and the debugger holds its CPU. A board switched off counts as paused too (its
// registers can be read and written), but only a step starts it.
bool CpuWindow::IsHeld() const {
    return board_.IsRunning() && Debug().IsPaused();
}

bool CpuWindow::CanContinue() const {
    return IsHeld();
}

bool CpuWindow::CanPause() const {
    return board_.IsRunning() && !Debug().IsPaused();
}

// A step still under way counts as held: the next one waits for it (a key held down repeats faster).
bool CpuWindow::CanStep() const {
    // True when the board is off (the step starts it held), when paused, or while a step is still
    // running; only free running refuses.
    return !board_.IsRunning() || Debug().IsPaused() || Debug().IsStepping();
}

bool CpuWindow::CanStepBack() const {
    // Needs at least one recorded step; history starts only once ShowWindow enables it.
    return IsHeld() && Debug().UndoableSteps() > 0;
}

bool CpuWindow::CanToggleBreakpoint() const {
    if (!isVisible()) return false;
    // Either the cursor row or the PC row with code is enough, matching the fallback
    // ToggleBreakpoint uses.
    for (int row : {code_->CursorRow(), code_->CurrentRow()})
        if (row >= 0 && code_->Rows()[std::size_t(row)].HasCode) return true;
    return false;
}

bool CpuWindow::CanRunToCursor() const {
    const int row = code_->CursorRow();
    // row >= 0 is checked before the index, so a cleared cursor never reaches Rows().
    return isVisible() && CanStep() && row >= 0 && code_->Rows()[std::size_t(row)].HasCode;
}

// ---- showing ----

QLineEdit* CpuWindow::RegisterBox(const QString& name) const {
    auto found = registers_.find(name);
    // find, not operator[], so an unknown name yields null without inserting an empty entry.
    return found == registers_.end() ? nullptr : found->second;
}

QCheckBox* CpuWindow::FlagBox(const QString& name) const {
    auto found = flags_.find(name);
    return found == flags_.end() ? nullptr : found->second;
}

void CpuWindow::Refresh() {
    // Counted even while hidden, so RefreshCount shows every request, not only those drawn.
    ++refreshes_;
    if (!isVisible()) return;
    // Read once and passed to every Show step, so one refresh shows a single state even if the CPU
    // resumes meanwhile.
    const bool paused = Debug().IsPaused();
    // Stored for Poll, which refreshes only when the pause or running state differs from these
    // values.
    shownPaused_ = paused;
    shownRunning_ = board_.IsRunning();
    // While set, the setText and setChecked calls below do not reach WriteRegister or WriteFlag as
    // user edits.
    showing_ = true;
    // Runs before ShowCode, whose choice between listing and decoder rests on listingMatches_.
    CheckListing();
    ShowRegisters(paused);
    ShowCode(paused);
    ShowStack(paused);
    ShowNotes(paused);
    showing_ = false;
}

void CpuWindow::Poll() {
    if (!isVisible()) return;
    if (Debug().IsPaused() != shownPaused_ || board_.IsRunning() != shownRunning_) {
        Refresh();
        return;
    }
    // An unmatched listing is rechecked at each poll and redrawn once it matches; a matching
    // listing is rechecked only by the next Refresh.
    if (listing_ && !listingMatches_) {
        CheckListing();
        if (listingMatches_) Refresh();
    }
}

void CpuWindow::ShowRegisters(bool paused) {
    // Running: default registers stand in; they are never shown, since the boxes show dashes.
    const CpuRegisters now = paused ? Debug().Registers() : CpuRegisters();
    const CpuRegisters before = paused ? Debug().RegistersAtPreviousStop() : CpuRegisters();
    for (const RegisterField& f : kRegisterFields) {
        QLineEdit* edit = registers_[f.Name];
        edit->setReadOnly(!paused);
        if (!paused) {
            // Running: the values are unknown until the next stop.
            edit->setText(QString(f.Digits, '-'));
            SetTextColour(edit, Qt::gray);
            continue;
        }
        // A focused box holding unsaved typing keeps the user's text; every other box takes the
        // current value.
        if (!edit->hasFocus() || !edit->isModified()) edit->setText(Hex(f.Get(now), f.Digits));
        edit->setModified(false);
        // Red when the value differs from the last stop's, for example after a step that changed
        // HL.
        SetTextColour(edit, f.Get(now) != f.Get(before) ? kChangedColour : QColor(Qt::black));
    }
    for (auto [name, bit] : kFlags) {
        QCheckBox* check = flags_[name];
        check->setEnabled(paused);
        // Running leaves every flag box unchecked and disabled.
        check->setChecked(paused && now.Flag(bit));
        SetTextColour(check,
                      paused && now.Flag(bit) != before.Flag(bit) ? kChangedColour : QColor(Qt::black));
    }
}

void CpuWindow::WriteRegister(const QString& name) {
    QLineEdit* edit = registers_[name];
    // Acts only on the user's own unsaved edits while the CPU is paused; refresh writes and
    // running are ignored.
    if (showing_ || !edit->isModified() || !Debug().IsPaused()) return;
    const RegisterField* field = FieldNamed(name);
    bool ok = false;
    // Empty text fails the parse and nothing is written.
    const unsigned value = edit->text().toUInt(&ok, 16);
    if (!ok) return;
    // Reads the whole register set, changes one field and writes the set back, so the other
    // registers keep their values.
    CpuRegisters r = Debug().Registers();
    field->Set(r, uint16_t(value));
    edit->setModified(false);
    Debug().SetRegisters(r);
    // Redraws the box in canonical form, e.g. "a" typed in A shows as "0A".
    Refresh();
}

void CpuWindow::WriteFlag(const QString& name, bool on) {
    if (showing_ || !Debug().IsPaused()) return;
    for (auto [flag, bit] : kFlags) {
        if (name != flag) continue;
        CpuRegisters r = Debug().Registers();
        // Sets or clears only this flag's bit in F: F=0x00 with CY on becomes 0x01.
        r.SetF(uint8_t(on ? r.F() | bit : r.F() & ~bit));
        Debug().SetRegisters(r);
    }
    Refresh();
}

void CpuWindow::CheckListing() {
    if (!listing_) return;
    // Compares the listing's bytes with memory through ReadMemory; Differ holds indices into Lines
    // of the statements that differ.
    const ListingCheck check =
        kestrel::CheckListing(*listing_, [this](uint16_t a) { return board_.ReadMemory(a); });
    listingMatches_ = check.Matches();
    listingDiffer_ = check.Differ.size();
    // -1 marks no difference; ShowNotes clamps it to 0 before indexing.
    listingFirstDiffer_ = check.Differ.empty() ? -1 : int(check.Differ.front());
}

void CpuWindow::ShowCode(bool paused) {
    // PC 0 while running is never used, since no current row is set then.
    const uint16_t pc = paused ? Debug().Registers().PC : 0;
    auto bytesAt = [this](uint16_t address, int size) {
        QString text;
        // At most four bytes are shown: a six-byte statement at 0x1000 shows four hex pairs and
        // "…".
        for (int i = 0; i < std::min(size, 4); ++i) {
            if (i) text += ' ';
            text += Hex(board_.ReadMemory(uint16_t(address + i)), 2);
        }
        if (size > 4) text += QString::fromUtf8("…");
        return text;
    };
    std::vector<CodeRow> rows;
    int current = -1;
    // The listing is used when it matches memory and, when paused, PC lies on one of its lines;
    // otherwise the code comes from the decoder.
    const bool useListing = listing_ && listingMatches_ && (!paused || listing_->IndexAt(pc) >= 0);
    if (useListing) {
        rows.reserve(listing_->Lines.size());
        for (const ListingLine& line : listing_->Lines) {
            CodeRow row;
            // Only lines with both an address and bytes can take breakpoints or the cursor's
            // run-to.
            row.HasCode = line.HasAddress && line.Size > 0;
            row.Address = line.Address;
            if (row.HasCode) row.Bytes = bytesAt(line.Address, line.Size);
            row.SourceLine = QString::number(line.SourceLine);
            row.Label = QString::fromLatin1(line.Label);
            row.Instruction = QString::fromLatin1(line.Instruction());
            row.Comment = QString::fromLatin1(line.Comment);
            row.Skipped = line.Skipped;
            rows.push_back(std::move(row));
        }
        if (paused) current = listing_->IndexAt(pc);
    } else if (paused && decoder_) {
        const auto read = [this](uint16_t a) { return board_.ReadMemory(a); };
        const auto label = [this](uint16_t a) -> std::string {
            if (!listing_ || !listingMatches_) return {};
            const std::string name = listing_->LabelFor(a);
            // A name with '+' is an offset from a label, so only exact labels are shown beside
            // decoded code.
            return name.find('+') == std::string::npos ? name : std::string();
        };
        // Start a little before PC, where decoding forward lands on PC itself.
        uint16_t start = pc;
        // Tries starting 24 bytes before PC, then 23, and so on, decoding forward until reaching
        // or passing PC; the first start that lands exactly on PC wins, giving the most lines
        // before it. When none does, decoding starts at PC itself.
        for (int back = 24; back > 0; --back) {
            uint16_t a = uint16_t(pc - back);
            for (int walked = 0; walked < back && a != pc;) {
                const int length = decoder_->Decode(read, a).Length;
                a = uint16_t(a + length);
                walked += length;
            }
            if (a == pc) {
                start = uint16_t(pc - back);
                break;
            }
        }
        uint16_t a = start;
        // Eighty rows from start: the lines before PC plus the rest after it.
        for (int i = 0; i < 80; ++i) {
            const CodeLine line = decoder_->Decode(read, a, label);
            CodeRow row;
            row.HasCode = true;
            row.Address = a;
            row.Bytes = bytesAt(a, line.Length);
            row.Label = QString::fromStdString(label(a));
            row.Instruction = QString::fromStdString(line.Text());
            if (a == pc) current = int(rows.size());
            rows.push_back(std::move(row));
            // Advances at least one byte, so a zero-length decode cannot stall the loop.
            a = uint16_t(a + std::max(1, line.Length));
        }
    } else if (paused) {
        // With no decoder, only PC's row with its first byte and the reason the decoder is
        // missing.
        CodeRow row;
        row.HasCode = true;
        row.Address = pc;
        row.Bytes = bytesAt(pc, 1);
        row.Comment = decoderProblem_;
        rows.push_back(row);
        current = 0;
    } else {
        return;  // running without a listing: the last stop's code stays
    }
    code_->SetRows(std::move(rows), current);
    // Breakpoints are set after the rows, so the markers fall on the new rows.
    const std::vector<uint16_t> all = Debug().Breakpoints();
    code_->SetBreakpoints(std::set<uint16_t>(all.begin(), all.end()));
}

void CpuWindow::ShowStack(bool paused) {
    // Cleared in every state; running leaves the stack empty.
    stack_->clear();
    if (!paused) return;
    const uint16_t sp = Debug().Registers().SP;
    for (int i = 0; i < 16; ++i) {
        const uint16_t at = uint16_t(sp + 2 * i);
        // Little-endian: 0x34 at SP and 0x12 at SP+1 give 0x1234; addresses wrap past 0xFFFF.
        const uint16_t word = uint16_t(board_.ReadMemory(at) | board_.ReadMemory(uint16_t(at + 1)) << 8);
        QString text = QString("%1 %2  %3").arg(i == 0 ? "SP" : "  ", Hex(at, 4), Hex(word, 4));
        const bool ret = IsReturnAddress(board_, word);
        if (ret) {
            // A label is named only when the listing matches memory; otherwise the generic return
            // note is shown.
            std::string name = listing_ && listingMatches_ ? listing_->LabelFor(word) : std::string();
            text += QString::fromUtf8("  ← ") +
                    (name.empty() ? QString::fromUtf8("Rücksprung") : QString::fromLatin1(name.c_str()));
        }
        auto* item = new QListWidgetItem(text, stack_);
        if (ret) item->setForeground(QColor(0, 0, 170));
    }
}

void CpuWindow::ShowNotes(bool paused) {
    const StopReason stop = Debug().LastStop();
    QString text;
    // Board off is tested first, because an off board's debugger may also report paused.
    if (!board_.IsRunning()) {
        text = QString::fromUtf8("CPU aus: ein Schritt startet sie angehalten.");
    } else if (!paused) {
        text = QString::fromUtf8("Läuft");
    } else {
        const QString at = Hex(stop.PC, 4);
        switch (stop.Kind) {
            case StopKind::Breakpoint:
                text = QString::fromUtf8("Haltepunkt bei %1").arg(at);
                break;
            case StopKind::Watchpoint:
                text = QString::fromUtf8("Angehalten bei %1: Speicher %2 wurde beschrieben")
                           .arg(at, Hex(stop.Address, 4));
                break;
            case StopKind::SteppedBack:
                text = QString::fromUtf8("Schritt zurück: bei %1").arg(at);
                break;
            case StopKind::StepDone:
                // Singular for one instruction, otherwise the count is shown.
                text = stop.Instructions == 1
                           ? QString::fromUtf8("Angehalten bei %1 nach einem Befehl").arg(at)
                           : QString::fromUtf8("Angehalten bei %1 nach %2 Befehlen")
                                 .arg(at)
                                 .arg(stop.Instructions);
                break;
            default:
                text = QString::fromUtf8("Angehalten bei %1").arg(at);
                break;
        }
        text += QString::fromUtf8("  ·  %1 Schritte zurück möglich").arg(Debug().UndoableSteps());
    }
    stopLabel_->setText(text);

    QString listing;
    QColor colour = Qt::black;
    if (!listing_) {
        listing = QString::fromUtf8("Kein Listing geladen (Datei > Listing laden...).");
    } else {
        const QString name = QFileInfo(listingPath_).fileName();
        if (listingMatches_) {
            listing = QString::fromUtf8("Listing %1: passt zum Speicher.").arg(name);
        } else {
            colour = kChangedColour;
            const ListingLine& first = listing_->Lines[std::size_t(std::max(listingFirstDiffer_, 0))];
            listing = listingDiffer_ == 0
                          ? QString::fromUtf8("Listing %1: enthält keinen Code.").arg(name)
                          : QString::fromUtf8(
                                "Listing %1 passt nicht zum Speicher: %2 Anweisungen weichen ab, die "
                                "erste in Zeile %3 bei %4. Der Code wird aus dem Speicher gezeigt.")
                                .arg(name)
                                .arg(listingDiffer_)
                                .arg(first.SourceLine)
                                .arg(Hex(first.Address, 4));
        }
    }
    listingLabel_->setText(listing);
    // Red marks a mismatch; a missing or matching listing stays black.
    SetTextColour(listingLabel_, colour);
}

}  // namespace kestrel
