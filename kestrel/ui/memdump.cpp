// CMemDump and CMemListBox: the memory browser.
#include "memdump.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>

#include "debugger.h"
#include "dialogunits.h"
#include "kestreldoc.h"
#include "memlines.h"

namespace kestrel {

// ShowAndFill stores one of the three area colours on each line. kSelectedColour replaces the area
// colour on selected rows. The two changed colours are the red digits and the mark behind them.
const QColor CMemDump::kRomColour(170, 170, 255);
const QColor CMemDump::kEepromColour(170, 255, 170);
const QColor CMemDump::kRamColour(255, 170, 170);
const QColor CMemDump::kSelectedColour(221, 221, 221);
const QColor CMemDump::kChangedColour(200, 0, 0);
const QColor CMemDump::kChangedMarkColour(255, 240, 120);

namespace {

// Each line painted from memory: the area's colour (grey when selected), the text in black.
class MemLineDelegate : public QStyledItemDelegate {
  public:
    // The list is the delegate's parent, so the list deletes it. The delegate keeps a reference to
    // the list so that it can ask for each row's text, colour and changed bytes while painting.
    explicit MemLineDelegate(CMemListBox& list) : QStyledItemDelegate(&list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // A selection overrides the area colour, and LineColour gives white for a row without an
        // item.
        painter->fillRect(option.rect, selected ? CMemDump::kSelectedColour : list_.LineColour(index.row()));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        const QFontMetrics metrics(option.font);
        // The text is fetched from memory on every paint, so a repaint alone shows the current
        // bytes without any item being rewritten.
        const QString text = list_.LineText(index.row());
        const int baseline = option.rect.top() + metrics.ascent();
        painter->drawText(option.rect.left(), baseline, text);
        // The bytes that changed between the CPU's last two stops, on a mark of their own, in red.
        const QString label = list_.item(index.row())->text();
        for (int i : list_.ChangedBytes(index.row())) {
            // Byte i's two digits are taken to start at the label's length plus 3·i plus 1. With a
            // 4-character label, byte 2 starts at character 11 and byte 15 at character 50.
            const int at = int(label.size()) + 3 * i + 1;
            // The x position is measured from the text before the digits, so the mark sits over
            // them in any font, not only a fixed-width one. The red digits reuse the black text's
            // baseline.
            const int x = option.rect.left() + metrics.horizontalAdvance(text.left(at));
            const QString digits = text.mid(at, 2);
            painter->fillRect(
                QRect(x, option.rect.top(), metrics.horizontalAdvance(digits), option.rect.height()),
                CMemDump::kChangedMarkColour);
            painter->setPen(CMemDump::kChangedColour);
            painter->drawText(x, baseline, digits);
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics metrics(option.font);
        // Every row gets the width of 73 'X' characters and one font height, whatever its text,
        // which fits the uniform item sizes set on the list.
        return QSize(metrics.horizontalAdvance(QString(73, 'X')), metrics.height());
    }

  private:
    CMemListBox& list_;
};

}  // namespace

CMemListBox::CMemListBox(QWidget* parent) : QListWidget(parent) {
    setSortingEnabled(true);  // the fixed-width labels sort into address order
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(true);
    setItemDelegate(new MemLineDelegate(*this));
}

void CMemListBox::SetDocument(CKestrelDoc* doc) {
    doc_ = doc;
}

QString CMemListBox::LineText(int row) const {
    const QListWidgetItem* line = item(row);
    if (line == nullptr || doc_ == nullptr) return {};
    return QString::fromStdString(MemoryLine(*doc_, line->text().toStdString()));
}

std::vector<int> CMemListBox::ChangedBytes(int row) const {
    std::vector<int> changed;
    const QListWidgetItem* line = item(row);
    if (line == nullptr || doc_ == nullptr || !doc_->Debug().IsPaused()) return changed;
    // The address is read from the label's first four characters as hex. A label that doesn't
    // parse gives 0.
    const uint16_t address = uint16_t(line->text().left(4).toUInt(nullptr, 16));
    for (int i = 0; i < 16; ++i)
        if (doc_->Debug().MemoryChanged(uint16_t(address + i))) changed.push_back(i);
    return changed;
}

QColor CMemListBox::LineColour(int row) const {
    const QListWidgetItem* line = item(row);
    return line ? line->data(Qt::UserRole).value<QColor>() : QColor(Qt::white);
}

CMemDump::CMemDump(QWidget* parent) : CToolWindow("Tool Windows/Memory Browser", parent) {
    setWindowTitle("Kestrel Memory Browser");
    setModal(false);
    const QFont font = DialogFont();
    setFont(font);
    const DialogUnits du(font);
    setFixedSize(du.X(319), du.Y(285));
    caption_ = new QLabel("Kestrel Memory Browser", this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    caption_->setGeometry(du.Rect(7, 7, 305, 19));
    listBox_ = new CMemListBox(this);
    listBox_->setObjectName("1001");
    listBox_->setGeometry(du.Rect(7, 28, 305, 250));
    // The window starts disabled. ShowAndFill enables it and done disables it again.
    setEnabled(false);
}

void CMemDump::SetDocument(CKestrelDoc* doc) {
    listBox_->SetDocument(doc);
}

void CMemDump::ShowAndFill(CKestrelDoc* doc) {
    SetDocument(doc);
    ShowPlaced();
    setEnabled(true);
    // The list is rebuilt on every call, so calling it again doesn't duplicate lines.
    listBox_->clear();
    struct Area {
        uint16_t First, Last;
        QColor Colour;
    };
    // The areas give 48 + 16 + 64 = 128 lines in steps of 16, which matches kLines.
    for (const Area& area : {Area{0x0000, 0x02F0, kRomColour}, Area{0x0300, 0x03F0, kEepromColour},
                             Area{0x8000, 0x83F0, kRamColour}}) {
        // With a 32-bit counter, the 16-byte step can't wrap back below Last and loop forever.
        for (uint32_t address = area.First; address <= area.Last; address += 16) {
            auto* line = new QListWidgetItem(QString::fromStdString(MemoryAreaLabel(uint16_t(address))));
            line->setData(Qt::UserRole, area.Colour);
            listBox_->addItem(line);
        }
    }
    emit VisibilityChanged();
}

void CMemDump::Refresh() {
    // Only the viewport is repainted. The delegate reads memory again for each visible row.
    listBox_->viewport()->update();
}

void CMemDump::done(int result) {
    QDialog::done(result);  // hides
    // Both Enter (through accept) and closing end here, so both disable the window and report the
    // change.
    setEnabled(false);
    emit VisibilityChanged();
}

void CMemDump::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window. done then hides it, disables it and
    // emits VisibilityChanged, as it does for Enter.
    event->ignore();
    done(QDialog::Rejected);
}

// The list passes Enter on (it has nothing to edit), so Enter in the list closes the window too.
void CMemDump::keyPressEvent(QKeyEvent* event) {
    // Keypad Enter arrives with KeypadModifier set, so it counts as plain. Return or Enter with
    // any other modifier falls through to CToolWindow.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        accept();
        return;
    }
    CToolWindow::keyPressEvent(event);
}

}  // namespace kestrel
