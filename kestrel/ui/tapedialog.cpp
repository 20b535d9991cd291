// CTapefileWnd and CTListeView: the recorder's window.
#include "tapedialog.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "dialogs.h"
#include "dialogunits.h"
#include "german.h"
#include "tapefile.h"

namespace kestrel {

const QColor CTListeView::kTextColour(0, 0, 255);
const QColor CTListeView::kChecksumColour(255, 0, 0);
const QColor CTListeView::kSelectedColour(221, 221, 221);

namespace {

// Each pair is a label and a pattern separated by '|'.
const char* const kHexFilter = "Intel Hex (*.hex)|*.hex|All Files (*.*)|*.*";

// A record line in blue, bottom-aligned, and right after it, at the item's top, the computed checksum
// of the text after its first character in red.
class TapeLineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? CTListeView::kSelectedColour : QColor(Qt::white));
        const QString text = index.data().toString();
        const QFontMetrics metrics(option.font);
        painter->setFont(option.font);
        painter->setPen(CTListeView::kTextColour);
        // The record is bottom-aligned: its baseline is at the bottom edge minus the descent. The
        // checksum below sits at the top edge plus the ascent, just after the record's width.
        painter->drawText(option.rect.left(), option.rect.bottom() + 1 - metrics.descent(), text);
        const std::string line = text.toStdString();
        const QString checksum = QString::fromStdString(CTListe::ChecksumLabel(line));
        painter->setPen(CTListeView::kChecksumColour);
        painter->drawText(option.rect.left() + metrics.horizontalAdvance(text),
                          option.rect.top() + metrics.ascent(), checksum);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics metrics(option.font);
        // Two 'X' widths beyond the text leave room for the checksum label drawn after it.
        return QSize(metrics.horizontalAdvance(index.data().toString() + "XX"), metrics.height());
    }
};

}  // namespace

CTListeView::CTListeView(CTapefile& tape, QWidget* parent) : QListWidget(parent), tape_(tape) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setItemDelegate(new TapeLineDelegate(this));
}

void CTListeView::Sync() {
    const uint64_t revision = tape_.List.Revision();
    // The poll timer calls this often, so an unchanged revision returns before the lines are
    // copied.
    if (revision == syncedRevision_) return;
    syncedRevision_ = revision;
    const std::vector<std::string> lines = tape_.List.Lines();
    // Whether the view was at the bottom is checked before the rows change. An empty list counts
    // as at the bottom.
    const bool atEnd = count() == 0 || verticalScrollBar()->value() == verticalScrollBar()->maximum();
    while (count() > int(lines.size())) delete takeItem(count() - 1);
    for (int i = 0; i < int(lines.size()); ++i) {
        const QString text = QString::fromStdString(lines[size_t(i)]);
        if (i < count()) {
            // Only rows whose text differs are rewritten, so unchanged rows keep their selection.
            if (item(i)->text() != text) item(i)->setText(text);
        } else {
            addItem(text);
        }
    }
    if (atEnd) scrollToBottom();  // a recording stays in sight as it grows
}

CTapefileWnd::CTapefileWnd(CTapefile& tape, richtext_qt::Dialogs& dialogs, QWidget* parent)
    : CToolWindow("Tool Windows/Tape File", parent), tape_(tape), dialogs_(dialogs) {
    setWindowTitle("KestrelTape File im Intel HEX Format");
    setModal(false);
    const QFont font = DialogFont();
    setFont(font);
    const DialogUnits du(font);
    setFixedSize(du.X(223), du.Y(225));
    listView_ = new CTListeView(tape, this);
    listView_->setObjectName("1003");
    listView_->setGeometry(du.Rect(7, 7, 209, 189));
    struct Button {
        const char* Name;
        const char* Text;
        int X;
        void (CTapefileWnd::*Handler)();
    };
    // The buttons are 50 units wide, one every 53 units. Each one's handler is a member pointer
    // connected below.
    for (const Button& b : {Button{"IDOK", "&OK Save", 7, &CTapefileWnd::OnOkSave},
                            Button{"1005", "&Load", 60, &CTapefileWnd::OnLoad},
                            Button{"1004", "Lö&schen", 113, &CTapefileWnd::OnClear},
                            Button{"IDCANCEL", "Abbrechen", 166, &CTapefileWnd::reject}}) {
        auto* button = new QPushButton(QString::fromUtf8(b.Text), this);
        button->setObjectName(b.Name);
        button->setGeometry(du.Rect(b.X, 204, 50, 14));
        // With autoDefault off, a focused button doesn't take over as default. Only the first
        // button, at X 7, is the default.
        button->setAutoDefault(false);
        if (b.X == 7) button->setDefault(true);
        connect(button, &QPushButton::clicked, this, b.Handler);
    }
    poll_.setInterval(kPollMs);
    // Sync runs every kPollMs whether or not the window is shown, so the list follows a recording
    // in the background.
    connect(&poll_, &QTimer::timeout, listView_, &CTListeView::Sync);
    poll_.start();
    setEnabled(false);
}

void CTapefileWnd::ShowTape() {
    tape_.SetShown(true);
    // The list is brought up to date before the window appears.
    listView_->Sync();
    ShowPlaced();
    setEnabled(true);
    emit VisibilityChanged();
}

void CTapefileWnd::HideTape() {
    tape_.SetShown(false);
    hide();
    setEnabled(false);
    emit VisibilityChanged();
}

void CTapefileWnd::OnClear() {
    tape_.ClearTape();
    listView_->Sync();
}

void CTapefileWnd::reject() {
    // Cancelling discards the tape's lines before hiding, unlike closing the window.
    OnClear();
    HideTape();
}

void CTapefileWnd::accept() {
    // Enter saves in the same way as the OK Save button, which then hides the window.
    OnOkSave();
}

void CTapefileWnd::closeEvent(QCloseEvent* event) {
    event->ignore();
    HideTape();  // closing only hides; the lines stay
}

void CTapefileWnd::OnLoad() {
    const std::optional<QString> chosen = richtext_qt::AskOpenFile(
        dialogs_, this, FileQuestion("Öffnen", kHexFilter, "KestrelTapeFile", "hex"));
    // A cancelled file dialog changes nothing.
    if (!chosen) return;
    const QString& path = *chosen;
    // Read through the kit's checked reader: a folder or a FIFO is refused at once, never waited on.
    const CTapefile::LoadResult result =
        tape_.LoadFile(fileio::DiskReader(), QFile::encodeName(path).toStdString());
    if (!result.Opened) {  // an unreadable file adds nothing
        dialogs_.Message(this, {"Kestrel", GermanCannotRead(path, result.Reason),
                                richtext_qt::MessageIcon::Warning, richtext_qt::Ok});
        return;
    }
    listView_->Sync();
    // Lines are already loaded and shown before the messages. One message appears for each
    // checksum error, and its answer is not looked at.
    for (size_t i = 0; i < result.ChecksumErrors.size(); ++i)
        dialogs_.Message(this,
                         {"Kestrel", "Chechsumerror in Intel Hex Data", richtext_qt::MessageIcon::Critical,
                          richtext_qt::Abort | richtext_qt::Retry | richtext_qt::Ignore});
}

// Writes the lines with their checksums, whole or not at all; a failed save is reported, and the
// window hides either way.
void CTapefileWnd::OnOkSave() {
    const std::optional<QString> chosen = richtext_qt::AskSaveFile(
        dialogs_, this, FileQuestion("Speichern unter", kHexFilter, "KestrelTapeFile", "hex"));
    // A cancelled save dialog writes nothing, but the window still hides below.
    if (chosen) {
        const QString& path = *chosen;
        fileio::DiskWriter disk;
        if (auto error = tape_.SaveFile(disk, QFile::encodeName(path).toStdString())) {
            qWarning().noquote() << QString::fromLocal8Bit(error->Text());  // the debug output
            // The error's reason is worded in German, with the path in native separators.
            dialogs_.Message(this, {"Kestrel",
                                    QString::fromUtf8("Die Datei %1 kann nicht gespeichert werden:\n%2.")
                                        .arg(QDir::toNativeSeparators(path), GermanFileReason(error->Reason)),
                                    richtext_qt::MessageIcon::Critical, richtext_qt::Ok});
        }
    }
    HideTape();
}

}  // namespace kestrel
