// CodePane: the code rows of the CPU window, painted from the row list.
#include "codepane.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include "dialogunits.h"

namespace kestrel {

const QColor CodePane::kCurrentColour(255, 238, 120);
const QColor CodePane::kCursorColour(205, 222, 255);
const QColor CodePane::kBreakpointColour(200, 30, 30);
const QColor CodePane::kSkippedColour(150, 150, 150);

namespace {

// The columns in characters of the fixed-pitch font: address, bytes, line number, label, instruction;
// the comment takes the rest.
constexpr int kAddressChars = 5, kBytesChars = 12, kLineChars = 4, kLabelChars = 8, kInstructionChars = 16;

}  // namespace

CodePane::CodePane(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(DialogFont());
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The margin follows the font rather than keeping the default of 18. With a font 13 pixels
    // high, the margin is 17, a row is 14, and the breakpoint dot is 10 across with 3 pixels on
    // its left.
    margin_ = fontMetrics().height() + 4;
}

// Every row is one pixel taller than the font. RowAt, RowRect, UpdateScrollBar, EnsureVisible,
// paintEvent and keyPressEvent all divide or multiply by this value, so they must keep using the
// same one.
int CodePane::RowHeight() const {
    return fontMetrics().height() + 1;
}

// Rows are taken by value and moved in. The cursor is a row index, not an address, so it stays
// only while that index is still inside the new list.
void CodePane::SetRows(std::vector<CodeRow> rows, int current) {
    rows_ = std::move(rows);
    current_ = current;
    if (cursor_ >= int(rows_.size())) cursor_ = -1;
    // The scroll range is refreshed before EnsureVisible, so setValue works against the new list's
    // range rather than the old one.
    UpdateScrollBar();
    // With centre false, the pane scrolls only when PC's row is off screen or within the context
    // band at either edge.
    if (current_ >= 0) EnsureVisible(current_, false);
    viewport()->update();
}

void CodePane::SetBreakpoints(std::set<uint16_t> addresses) {
    breakpoints_ = std::move(addresses);
    viewport()->update();
}

// Any index outside the list, -1 included, clears the cursor.
void CodePane::SetCursorRow(int row) {
    cursor_ = row >= 0 && row < int(rows_.size()) ? row : -1;
    if (cursor_ >= 0) EnsureVisible(cursor_, false);
    viewport()->update();
}

int CodePane::RowAt(QPoint point) const {
    // The scroll bar's value is the index of the top row. With the value at 10, rows 14 pixels
    // high and y = 30, the point is on row 12.
    const int row = verticalScrollBar()->value() + point.y() / RowHeight();
    return row >= 0 && row < int(rows_.size()) ? row : -1;
}

// For rows that are not on screen, the rectangle lies outside the viewport.
QRect CodePane::RowRect(int row) const {
    return QRect(0, (row - verticalScrollBar()->value()) * RowHeight(), viewport()->width(), RowHeight());
}

void CodePane::UpdateScrollBar() {
    const int visible = std::max(1, viewport()->height() / RowHeight());
    // The range is counted in rows, so the last page ends on the last row. With 100 rows and 20 on
    // screen the range is 0 to 80; with fewer rows than fit, it is 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, int(rows_.size()) - visible));
    verticalScrollBar()->setPageStep(visible);
}

// Scrolls so that the row is on screen, with a few rows of context around it where that can be.
void CodePane::EnsureVisible(int row, bool centre) {
    const int visible = std::max(1, viewport()->height() / RowHeight());
    const int top = verticalScrollBar()->value();
    // Up to three rows of context, fewer in a short pane: 8 visible rows give 2. With 30 visible
    // rows, top 0 and row 28 (28 ≥ 27), the pane scrolls to 18, leaving the row a third of the way
    // down. A negative target is clamped to 0 by the scroll bar.
    const int context = std::min(3, visible / 4);
    if (centre || row < top + context || row >= top + visible - context)
        verticalScrollBar()->setValue(row - visible / 3);
}

void CodePane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

void CodePane::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setFont(font());
    const QFontMetrics metrics(font());
    const int h = RowHeight(), charWidth = metrics.horizontalAdvance('M');
    const int first = verticalScrollBar()->value();
    // One row past the last full one is drawn so that a partly visible bottom row appears. An
    // empty list gives last = -1, and nothing is drawn.
    const int last = std::min(int(rows_.size()) - 1, first + viewport()->height() / h + 1);
    for (int i = first; i <= last; ++i) {
        const CodeRow& row = rows_[std::size_t(i)];
        const int y = (i - first) * h;
        // The fill starts after the margin, so the dot and the arrow keep the background behind
        // them.
        const QRect text(margin_, y, viewport()->width() - margin_, h);
        if (i == current_)
            p.fillRect(text, kCurrentColour);
        else if (i == cursor_)
            p.fillRect(text, kCursorColour);
        // A row that is both current and cursor has the current fill, so a dotted frame in a
        // darker cursor colour shows the cursor as well.
        if (i == cursor_ && i == current_) {
            p.setPen(QPen(kCursorColour.darker(150), 1, Qt::DotLine));
            p.drawRect(text.adjusted(0, 0, -1, -1));
        }
        // The margin: a breakpoint's dot, PC's arrow over it.
        if (row.HasCode && breakpoints_.count(row.Address)) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(kBreakpointColour);
            const int d = h - 4;
            p.drawEllipse(QRect((margin_ - d) / 2, y + 2, d, d));
            p.setBrush(Qt::NoBrush);
        }
        // The arrow is drawn after the dot, so it lies on top of it when PC stands on a
        // breakpoint.
        if (i == current_) {
            p.setRenderHint(QPainter::Antialiasing);
            const QPolygon arrow(
                {QPoint(3, y + h / 2 - 4), QPoint(margin_ - 4, y + h / 2), QPoint(3, y + h / 2 + 4)});
            p.setPen(Qt::black);
            p.setBrush(QColor(255, 200, 0));
            p.drawPolygon(arrow);
            p.setBrush(Qt::NoBrush);
        }
        // Antialiasing is switched off again for the text, because a row above may have turned it
        // on for its dot or arrow.
        p.setRenderHint(QPainter::Antialiasing, false);
        const int base = y + metrics.ascent();
        int x = margin_ + 2;
        // Each column is drawn at x, and x then moves on by its width in characters of 'M'. The
        // last column passes 0 because nothing follows it.
        auto column = [&](const QString& s, int chars, QColor colour) {
            p.setPen(colour);
            p.drawText(x, base, s);
            x += chars * charWidth;
        };
        const QColor ink = row.Skipped ? kSkippedColour : QColor(Qt::black);
        // The address is four upper-case hex digits padded with zeros, so 0x80F shows as "080F".
        // It is blank on rows without code.
        column(row.HasCode ? QString("%1").arg(row.Address, 4, 16, QChar('0')).toUpper() : QString(),
               kAddressChars, QColor(60, 60, 60));
        column(row.Bytes, kBytesChars, QColor(90, 90, 90));
        column(row.SourceLine, kLineChars, QColor(120, 120, 120));
        // A row with only a comment starts that comment straight after the line-number column,
        // with no label or instruction gap.
        if (row.Label.isEmpty() && row.Instruction.isEmpty()) {
            column(row.Comment, 0, QColor(0, 128, 0));
            continue;
        }
        // A long label or instruction pushes the next column right rather than running into it.
        const int labelChars = std::max(kLabelChars, int(row.Label.size()) + 2);
        column(row.Label.isEmpty() ? QString() : row.Label + (row.SourceLine.isEmpty() ? "" : ":"),
               labelChars, ink);
        column(row.Instruction, std::max(kInstructionChars, int(row.Instruction.size()) + 2), ink);
        column(row.Comment, 0, row.Skipped ? kSkippedColour : QColor(0, 128, 0));
    }
}

void CodePane::mousePressEvent(QMouseEvent* event) {
    const int row = RowAt(event->position().toPoint());
    if (row < 0) return;
    // A left click in the margin asks for a breakpoint and does not move the cursor. Other clicks
    // on a row move the cursor, and clicks below the last row do nothing.
    if (event->button() == Qt::LeftButton && event->position().x() < margin_) {
        emit MarginClicked(row);
        return;
    }
    SetCursorRow(row);
}

void CodePane::keyPressEvent(QKeyEvent* event) {
    // A page is one row less than what fits, so one row stays on screen from the previous page.
    const int page = std::max(1, viewport()->height() / RowHeight() - 1);
    // Movement starts from the cursor, or else from PC's row, or else from row 0.
    int row = cursor_ >= 0 ? cursor_ : std::max(current_, 0);
    switch (event->key()) {
        case Qt::Key_Up:
            --row;
            break;
        case Qt::Key_Down:
            ++row;
            break;
        case Qt::Key_PageUp:
            row -= page;
            break;
        case Qt::Key_PageDown:
            row += page;
            break;
        case Qt::Key_Home:
            row = 0;
            break;
        case Qt::Key_End:
            row = int(rows_.size()) - 1;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // This return comes before the clamp because with no rows the clamp's upper bound would be -1,
    // below its lower bound.
    if (rows_.empty()) return;
    SetCursorRow(std::clamp(row, 0, int(rows_.size()) - 1));
}

void CodePane::contextMenuEvent(QContextMenuEvent* event) {
    const int row = RowAt(event->pos());
    // The menu is offered only on rows with code. The cursor moves there first, so the row shows
    // as chosen while the menu is open.
    if (row < 0 || !rows_[std::size_t(row)].HasCode) return;
    SetCursorRow(row);
    QMenu menu(this);
    QAction* runTo = menu.addAction(QString::fromUtf8("Ausführen bis hier"));
    QAction* breakpoint = menu.addAction(QString::fromUtf8("Haltepunkt ein/aus"));
    // exec blocks until the menu closes and returns null when it is dismissed, in which case
    // neither signal is sent.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == runTo) emit RunToRowRequested(row);
    if (chosen == breakpoint) emit BreakpointRequested(row);
}

}  // namespace kestrel
