// ProgramLoader: the program checked and typed in, the progress dialog, cancelling.
#include "programload.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QProgressDialog>
#include <QStatusBar>
#include <sstream>

#include "debugger.h"
#include "dialogs.h"
#include "german.h"
#include "intelhex.h"
#include "kestreldoc.h"

namespace kestrel {

namespace {

constexpr int kTickMs = 5;  // how often the typing looks at the board's instruction count

QString Hex4(unsigned value) {
    return QString("%1").arg(value, 4, 16, QChar('0')).toUpper();
}

}  // namespace

ProgramLoader::ProgramLoader(QMainWindow& frame, CKestrelDoc& board, richtext_qt::Dialogs& dialogs,
                             uint64_t holdSteps, std::function<void()> startBoard)
    : frame_(frame),
      board_(board),
      dialogs_(dialogs),
      startBoard_(std::move(startBoard)),
      typing_(board, holdSteps) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &ProgramLoader::Tick);
}

ProgramLoader::~ProgramLoader() {
    timer_.stop();
    delete progress_.data();
}

ProgramLoader::Result ProgramLoader::Load(const QString& path, const std::string& text,
                                          const QString& title) {
    const QString name = QFileInfo(path).fileName();
    auto refuse = [this, &title](const QString& message) {
        dialogs_.Message(&frame_, {title, message, richtext_qt::MessageIcon::Warning, richtext_qt::Ok});
        return Result::Refused;
    };
    if (IsTyping()) {
        dialogs_.Message(&frame_, {title, "Es wird schon ein Programm geladen.",
                                   richtext_qt::MessageIcon::Warning, richtext_qt::Ok});
        return Result::Busy;
    }
    std::vector<HexRecord> records;
    try {
        std::istringstream in(text);
        records = ParseIntelHex(in);
    } catch (const IntelHexError& e) {
        return refuse(QString::fromUtf8("%1 ist keine Intel-HEX-Datei (%2).").arg(name, GermanHexProblem(e)));
    }
    if (records.empty()) return refuse(QString::fromUtf8("%1 enthält keine Daten.").arg(name));
    if (const auto outside = FirstUnwritableByte(records))
        return refuse(QString::fromUtf8("%1: Die Adresse %2 liegt weder im RAM (8000-83FF) noch im "
                                        "EEPROM (0300-03FF).")
                          .arg(name, Hex4(outside->Address)));
    Type("Q" + KeysForRecords(records));
    size_t bytes = 0;
    for (const HexRecord& r : records) bytes += r.Data.size();
    progress_ = new QProgressDialog(QString("%1: %2 Bytes werden eingetippt...").arg(name).arg(bytes),
                                    "Abbrechen", 0, int(typing_.Count()), &frame_);
    progress_->setWindowTitle("Programm laden");
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);  // closed when the last key is let go, not when it goes down
    progress_->setAutoReset(false);
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    connect(progress_, &QProgressDialog::canceled, this, &ProgramLoader::Cancel);
    progress_->show();
    return Result::Typing;
}

void ProgramLoader::Type(const std::string& keys) {
    if (IsTyping()) {
        typing_.Type(keys);
        if (progress_) progress_->setMaximum(int(typing_.Count()));
        return;
    }
    typing_.Type(keys);
    if (!board_.IsRunning()) startBoard_();
    if (IsTyping()) timer_.start();
}

// One look at the board: the keys due by its instruction count go down or up.
void ProgramLoader::Tick() {
    if (!IsTyping()) return;
    typing_.Advance();
    if (progress_) ShowProgress();
    if (IsTyping()) return;
    timer_.stop();
    aside_ = false;
    if (progress_) {
        progress_->disconnect(this);  // closing a progress dialog reports a cancel
        progress_->close();
    }
    frame_.statusBar()->showMessage("Programm geladen", 5000);
    emit Finished();
}

// The keys are timed in executed instructions, so while the debugger holds the CPU (a breakpoint, a
// step) they wait. The dialog, which keeps the board's windows from input while keys are typed, then
// steps aside so that the CPU window can be used, and comes back when the CPU runs freely again.
void ProgramLoader::ShowProgress() {
    Debugger& debug = board_.Debug();
    const bool held = board_.IsRunning() && (debug.IsPaused() || debug.IsStepping());
    if (held != aside_) {
        aside_ = held;
        if (held) {
            progress_->hide();
            frame_.statusBar()->showMessage(WaitingMessage());
        } else {
            frame_.statusBar()->clearMessage();
            progress_->show();
        }
    }
    if (!held) progress_->setValue(int(typing_.Typed()));
}

QString ProgramLoader::WaitingMessage() const {
    return aside_ ? QString::fromUtf8("Das Eintippen wartet, bis die CPU weiterläuft") : QString();
}

void ProgramLoader::Cancel() {
    typing_.Cancel();
    timer_.stop();
    aside_ = false;
    frame_.statusBar()->showMessage("Programm laden abgebrochen", 5000);
}

}  // namespace kestrel
