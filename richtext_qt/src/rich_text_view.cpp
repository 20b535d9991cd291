/*
 * Shows a read-only richtext::Document, whose text is Windows-1252 bytes with coloured runs, in a
 * scroll area where one vertical step is one line and every visible character fills one
 * fixed-width column. Refresh must be called after the document changes. It measures only the new
 * lines to keep the widest-line width, keeps the view at the bottom if it was there, and resets
 * selection and scrolling after a clear. Painting, hit testing and caret placement all use
 * advance_, glyph_ and NextTab, so a character lands in the same column in all three. The
 * selection is the anchor_/cursor_ pair, and a find bar below the viewport searches the text.
 */
#include "richtext_qt/rich_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

#include "richtext/cp1252.h"

namespace richtext_qt {

namespace {

QChar UnicodeOf(unsigned char byte) {
    return QChar(static_cast<char16_t>(richtext::Cp1252ToUnicode(byte)));
}

// Characters that take no room on screen: the CR of a line break and other control characters.
bool Invisible(unsigned char c) {
    return c < 0x20 && c != '\t';
}

// The Windows-1252 bytes of a text, or false when it holds a character the code page lacks.
bool ToCp1252(const QString& text, std::string& out) {
    // Looks up each character by scanning all 256 bytes and takes the first match. An empty text
    // gives empty bytes and true.
    out.clear();
    for (QChar ch : text) {
        int byte = -1;
        for (int b = 0; b < 256; ++b) {
            if (richtext::Cp1252ToUnicode(static_cast<std::uint8_t>(b)) == ch.unicode()) {
                byte = b;
                break;
            }
        }
        if (byte < 0) return false;
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

// Only A–Z are folded, so letters outside ASCII match only in the same case.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// If the font system gives a family other than Courier New, Liberation Mono is requested by name;
// that second choice is not checked.
QFont ViewFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(9.75);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (QFontInfo(font).family() != QLatin1String("Courier New"))
        font.setFamily(QStringLiteral("Liberation Mono"));
    return font;
}

RichTextView::RichTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(ViewFont());
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // No automatic fill, because paintEvent fills the Base colour itself.
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UpdateMetrics();

    // The find bar is a child of the view rather than the viewport; PlaceFindBar puts it in the
    // bottom margin that ShowFindBar reserves.
    findBar_ = new QFrame(this);
    findBar_->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(findBar_);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(tr("Find:"), findBar_));
    findEdit_ = new QLineEdit(findBar_);
    layout->addWidget(findEdit_, 1);
    auto* previous = new QToolButton(findBar_);
    previous->setText(tr("Previous"));
    auto* next = new QToolButton(findBar_);
    next->setText(tr("Next"));
    auto* close = new QToolButton(findBar_);
    close->setText(QStringLiteral("x"));
    close->setToolTip(tr("Close the find bar (Esc)"));
    findStatus_ = new QLabel(findBar_);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(findStatus_);
    layout->addWidget(close);
    findBar_->hide();
    // Shift+Return searches backward.
    connect(findEdit_, &QLineEdit::returnPressed, this,
            [this] { find(findEdit_->text(), QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(next, &QToolButton::clicked, this, [this] { find(findEdit_->text(), false); });
    connect(previous, &QToolButton::clicked, this, [this] { find(findEdit_->text(), true); });
    connect(close, &QToolButton::clicked, this, &RichTextView::HideFindBar);
    // The filter lets the view handle Esc and F3 while the find field has focus.
    findEdit_->installEventFilter(this);
}

void RichTextView::SetDocument(const richtext::Document* document) {
    doc_ = document;
    // Starting from the document's current clear count stops the first Refresh from resetting
    // again; seenLength_ 0 makes it measure the whole text.
    seenClears_ = doc_ ? doc_->Clears() : 0;
    seenLength_ = 0;
    measuredLines_ = 0;
    maxWidth_ = 0;
    anchor_ = cursor_ = 0;
    Refresh();
}

void RichTextView::SetTabStopsTwips(const std::vector<int>& twips) {
    tabStops_.clear();
    // At 15 twips per pixel, a stop of 720 twips lands at 48 px; any remainder is dropped.
    for (int t : twips) tabStops_.push_back(t / 15);
    measuredLines_ = 0;
    maxWidth_ = 0;
    Refresh();
}

void RichTextView::UpdateMetrics() {
    const QFontMetrics fm(font());
    // At least 1, because VisibleLineCount and PositionAt divide by it.
    lineHeight_ = std::max(1, fm.lineSpacing());
    ascent_ = fm.ascent();
    // The text stands on a grid of whole-pixel columns as wide as the letter "M" (the unit of the
    // windows' tab stops): every visible character takes one column, whatever its run.
    const int column = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    rawFont_ = QRawFont::fromFont(font());
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        const auto i = static_cast<std::size_t>(b);
        // Tabs and control characters take no width here; NextTab sets a tab's width from its
        // position.
        advance_[i] = Invisible(c) || c == '\t' ? 0 : column;
        const QList<quint32> glyph =
            rawFont_.isValid() ? rawFont_.glyphIndexesForString(QString(UnicodeOf(c))) : QList<quint32>();
        // Glyph 0 means the font has no single glyph for the character; paintEvent then draws it
        // with drawText instead.
        glyph_[i] = glyph.size() == 1 ? glyph.front() : 0;
    }
    horizontalScrollBar()->setSingleStep(column);
}

void RichTextView::changeEvent(QEvent* event) {
    // A font change changes every width, so the tables are rebuilt and all lines are measured
    // again.
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        measuredLines_ = 0;
        maxWidth_ = 0;
        Refresh();
    }
    QAbstractScrollArea::changeEvent(event);
}

// Returns the first explicit stop strictly right of x. Past the last stop, stops repeat every
// defaultTab_ counted from that stop. For example, with last stop 96 and x 96 or 100, the result
// is 96 + defaultTab_.
int RichTextView::NextTab(int x) const {
    for (int stop : tabStops_)
        if (stop > x) return stop;
    const int last = tabStops_.empty() ? 0 : tabStops_.back();
    return last + ((x - last) / defaultTab_ + 1) * defaultTab_;
}

int RichTextView::XInLine(std::size_t line, std::size_t position) const {
    const std::string& text = doc_->Text();
    int x = 0;
    // Positions past the line break are clamped to the line end. doc_ must be set.
    const std::size_t end = std::min(position, doc_->LineEnd(line));
    for (std::size_t i = doc_->LineStart(line); i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        x = c == '\t' ? NextTab(x) : x + advance_[c];
    }
    return x;
}

void RichTextView::MeasureNewLines() {
    const std::size_t count = doc_->LineCount();
    // The last two lines measured before may have grown (records get their count fields late).
    // The new text is walked once, line after line.
    const std::string& text = doc_->Text();
    // maxWidth_ only grows, so walking the two re-measured lines again cannot shrink it.
    const std::size_t first = measuredLines_ > 2 ? measuredLines_ - 2 : 0;
    int x = 0;
    // When there are no lines to measure, starting at text.size() skips the loop.
    for (std::size_t i = first < count ? doc_->LineStart(first) : text.size(); i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            maxWidth_ = std::max(maxWidth_, x);
            x = 0;
        } else if (c == '\t') {
            x = NextTab(x);
        } else if (c != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') {
            x += advance_[c];
        }
    }
    // Covers the last line when it has no newline.
    maxWidth_ = std::max(maxWidth_, x);
    measuredLines_ = count;
}

std::size_t RichTextView::VisibleLineCount() const {
    // Only whole lines count, and the result is at least 1.
    return static_cast<std::size_t>(std::max(1, viewport()->height() / lineHeight_));
}

std::size_t RichTextView::FirstVisibleLine() const {
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

void RichTextView::UpdateScrollBars() {
    const std::size_t lines = doc_ ? doc_->LineCount() : 0;
    const std::size_t page = VisibleLineCount();
    // The vertical value is the first visible line, so its maximum leaves the last line at the
    // bottom: 100 lines with a 30-line page give 0..70.
    const int maxFirst = static_cast<int>(std::min<std::size_t>(lines > page ? lines - page : 0, INT32_MAX));
    verticalScrollBar()->setRange(0, maxFirst);
    verticalScrollBar()->setPageStep(static_cast<int>(page));
    verticalScrollBar()->setSingleStep(1);
    // Horizontal range: the widest line plus both margins and 8 px of slack, less the viewport
    // width.
    horizontalScrollBar()->setRange(0, std::max(0, maxWidth_ + 2 * kMargin + 8 - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void RichTextView::Refresh() {
    if (!doc_) {
        UpdateScrollBars();
        viewport()->update();
        return;
    }
    // A changed clear count or a shorter text means the text was replaced, so measurement,
    // selection and scrolling start over.
    if (doc_->Clears() != seenClears_ || doc_->Length() < seenLength_) {
        seenClears_ = doc_->Clears();
        measuredLines_ = 0;
        maxWidth_ = 0;
        anchor_ = cursor_ = 0;
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    QScrollBar* bar = verticalScrollBar();
    // Read before measuring and resizing the range, so a view that sat at the bottom follows the
    // new text.
    const bool atEnd = bar->value() >= bar->maximum();
    MeasureNewLines();
    seenLength_ = doc_->Length();
    // Keeps the selection inside the current text.
    anchor_ = std::min(anchor_, seenLength_);
    cursor_ = std::min(cursor_, seenLength_);
    UpdateScrollBars();
    if (atEnd) bar->setValue(bar->maximum());
    viewport()->update();
}

void RichTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    QScrollBar* bar = verticalScrollBar();
    // Needs a maximum above 0, so a text that fully fitted stays at the top instead of being
    // pinned to the end.
    const bool atEnd = bar->value() >= bar->maximum() && bar->maximum() > 0;
    UpdateScrollBars();
    if (atEnd) bar->setValue(bar->maximum());
    PlaceFindBar();
}

void RichTextView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    if (!doc_) return;
    p.setFont(font());
    const std::string& text = doc_->Text();
    const std::size_t runs = doc_->RunCount();
    const int left = kMargin - horizontalScrollBar()->value();
    const std::size_t first = FirstVisibleLine();
    // One extra line covers the partly visible row at the bottom.
    const std::size_t last = std::min(doc_->LineCount(), first + VisibleLineCount() + 1);
    const std::size_t selStart = SelectionStart(), selEnd = SelectionEnd();
    const QColor highlight = pal.color(QPalette::Highlight);
    const QColor highlighted = pal.color(QPalette::HighlightedText);
    // Glyphs of one colour are drawn together, each at its own column: a run or the selection
    // never moves a character.
    QList<quint32> glyphs;
    QList<QPointF> positions;

    for (std::size_t line = first; line < last; ++line) {
        const int top = static_cast<int>(line - first) * lineHeight_;
        const int baseline = top + ascent_;
        const std::size_t start = doc_->LineStart(line), end = doc_->LineEnd(line);
        // The selection's background, to the end of the line when it runs on past the line break.
        if (selStart < selEnd && selStart <= end && selEnd > start) {
            // 0 when the selection starts on an earlier line.
            const int x0 = selStart <= start ? 0 : XInLine(line, selStart);
            int x1 = XInLine(line, std::min(selEnd, end));
            // Adds one space width to mark the selected line break.
            if (selEnd > end) x1 += advance_[' '];
            p.fillRect(QRect(left + x0, top, x1 - x0, lineHeight_), highlight);
        }
        // k follows the run that contains i, moving forward as i passes each run start.
        std::size_t k = doc_->RunAt(start);
        int x = 0;
        QColor pieceColor;
        auto flush = [&] {
            if (glyphs.isEmpty()) return;
            QGlyphRun run;
            run.setRawFont(rawFont_);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            p.setPen(pieceColor);
            p.drawGlyphRun(QPointF(left, baseline), run);
            glyphs.clear();
            positions.clear();
        };
        for (std::size_t i = start; i < end; ++i) {
            while (k + 1 < runs && doc_->RunStart(k + 1) <= i) ++k;
            const auto c = static_cast<unsigned char>(text[i]);
            QColor color;
            // Selected text takes the highlight colour over its run colour; a document with no
            // runs is drawn black.
            if (i >= selStart && i < selEnd) {
                color = highlighted;
            } else if (runs == 0) {
                color = Qt::black;
            } else {
                const richtext::Rgb rgb = doc_->RunColor(k);
                color = QColor(rgb.R, rgb.G, rgb.B);
            }
            // Tabs and control characters only move x and do not split the current piece of
            // colour.
            if (c == '\t' || Invisible(c)) {
                x = c == '\t' ? NextTab(x) : x;
                continue;
            }
            // A colour change draws the pending glyphs first, in the old colour.
            if (color != pieceColor) {
                flush();
                pieceColor = color;
            }
            if (const quint32 glyph = glyph_[c]; glyph != 0) {
                glyphs.append(glyph);
                // Positions are relative to (left, baseline), which flush passes to drawGlyphRun.
                positions.append(QPointF(x, 0));
            } else if (c != ' ') {
                // A character the font lacks comes from a fallback font, still in its column.
                p.setPen(color);
                p.drawText(left + x, baseline, QString(UnicodeOf(c)));
            }
            x += advance_[c];
            if (left + x > viewport()->width() + 64) break;  // the rest of the line is off screen
        }
        flush();
        // The 1 px caret is drawn only with focus; cursor_ equal to end puts it after the last
        // character.
        if (hasFocus() && isEnabled() && cursor_ >= start && cursor_ <= end) {
            const int cx = left + XInLine(line, cursor_);
            p.fillRect(QRect(cx, top, 1, lineHeight_), pal.color(QPalette::Text));
        }
    }
}

// Gives the top-left corner of the column in viewport coordinates; y is negative above the first
// visible line.
QPoint RichTextView::PointOf(std::size_t position) const {
    if (!doc_) return {};
    const std::size_t line = doc_->LineOf(position);
    const int y = (static_cast<int>(line) - static_cast<int>(FirstVisibleLine())) * lineHeight_;
    return {kMargin - horizontalScrollBar()->value() + XInLine(line, position), y};
}

std::size_t RichTextView::PositionAt(QPoint point) const {
    if (!doc_) return 0;
    // A point above the viewport counts as one line above the first visible line. Rows before 0
    // give 0, and rows past the last line give Length().
    const long row = static_cast<long>(FirstVisibleLine()) + (point.y() < 0 ? -1 : point.y() / lineHeight_);
    if (row < 0) return 0;
    if (static_cast<std::size_t>(row) >= doc_->LineCount()) return doc_->Length();
    const auto line = static_cast<std::size_t>(row);
    const int target = point.x() - kMargin + horizontalScrollBar()->value();
    const std::string& text = doc_->Text();
    int x = 0;
    const std::size_t end = doc_->LineEnd(line);
    for (std::size_t i = doc_->LineStart(line); i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int next = c == '\t' ? NextTab(x) : x + advance_[c];
        // A click in the left half of a character lands before it. With x 0 and next 8, the split
        // is (0+8+1)/2 = 4: target 3 returns i, and target 4 moves on.
        if (target < (x + next + 1) / 2) return i;
        x = next;
    }
    return end;
}

void RichTextView::SetSelection(std::size_t anchor, std::size_t cursor) {
    const std::size_t length = doc_ ? doc_->Length() : 0;
    anchor_ = std::min(anchor, length);
    cursor_ = std::min(cursor, length);
    viewport()->update();
}

void RichTextView::SelectAll() {
    if (doc_) SetSelection(0, doc_->Length());
}

QString RichTextView::SelectedText() const {
    QString out;
    if (!doc_) return out;
    const std::string& text = doc_->Text();
    for (std::size_t i = SelectionStart(); i < SelectionEnd(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        // A CRLF pair and a lone CR both become one "\n".
        out.append(c == '\r' ? QChar(u'\n') : UnicodeOf(c));
    }
    return out;
}

void RichTextView::Copy() const {
    if (SelectionStart() < SelectionEnd()) QApplication::clipboard()->setText(SelectedText());
}

void RichTextView::EnsureVisible(std::size_t position) {
    if (!doc_) return;
    const std::size_t line = doc_->LineOf(std::min(position, doc_->Length()));
    const std::size_t first = FirstVisibleLine(), page = VisibleLineCount();
    // Scrolls vertically only as far as needed.
    if (line < first) {
        verticalScrollBar()->setValue(static_cast<int>(line));
    } else if (line >= first + page) {
        verticalScrollBar()->setValue(static_cast<int>(line - page + 1));
    }
    const int x = XInLine(line, position);
    QScrollBar* h = horizontalScrollBar();
    // Leaves 32 px of context on the left, or puts the column 40 px from the right edge.
    if (x < h->value()) {
        h->setValue(std::max(0, x - 32));
    } else if (x + kMargin + 8 > h->value() + viewport()->width()) {
        h->setValue(x + kMargin + 40 - viewport()->width());
    }
}

void RichTextView::MoveCursor(std::size_t position, bool extend) {
    cursor_ = std::min(position, doc_ ? doc_->Length() : 0);
    // Without extend the anchor follows the cursor, which collapses the selection.
    if (!extend) anchor_ = cursor_;
    EnsureVisible(cursor_);
    viewport()->update();
}

bool RichTextView::find(const QString& needleText, bool backward) {
    findText_ = needleText;
    if (findStatus_) findStatus_->clear();
    std::string needle;
    // A needle that cannot be encoded in Windows-1252 cannot occur in the text; it returns false
    // without a "Not found" status.
    if (!doc_ || needleText.isEmpty() || !ToCp1252(needleText, needle)) return false;
    for (char& c : needle) c = LowerAscii(c);
    const std::string& text = doc_->Text();
    const std::size_t n = needle.size();
    if (n > text.size()) {
        if (findStatus_) findStatus_->setText(tr("Not found"));
        return false;
    }
    auto matchesAt = [&](std::size_t i) {
        for (std::size_t j = 0; j < n; ++j)
            if (LowerAscii(text[i + j]) != needle[j]) return false;
        return true;
    };
    // lastStart is the last index where a match can begin; total is the number of possible starts.
    const std::size_t lastStart = text.size() - n;
    const std::size_t total = lastStart + 1;
    std::size_t from;
    if (backward) {
        // Backward search starts just before the selection and wraps to lastStart when the
        // selection starts at 0.
        from = SelectionStart() == 0 ? lastStart : std::min(SelectionStart() - 1, lastStart);
    } else {
        // Forward search starts one past the current selection's start, so the match already
        // selected is not found again.
        from = SelectionStart() < SelectionEnd() ? SelectionStart() + 1 : cursor_;
        if (from > lastStart) from = 0;
    }
    for (std::size_t step = 0; step < total; ++step) {
        // The modulo walk visits every start once and wraps around the end or the beginning.
        const std::size_t i = backward ? (from + total - step) % total : (from + step) % total;
        if (matchesAt(i)) {
            anchor_ = i;
            cursor_ = i + n;
            // The end is shown first and then the start, so the start stays in view when the match
            // is wider than the viewport.
            EnsureVisible(i + n);
            EnsureVisible(i);
            viewport()->update();
            return true;
        }
    }
    if (findStatus_) findStatus_->setText(tr("Not found"));
    return false;
}

void RichTextView::PlaceFindBar() {
    if (!findBar_ || !findBar_->isVisible()) return;
    const QRect v = viewport()->geometry();
    // Fills the bottom margin just below the viewport.
    findBar_->setGeometry(v.left(), v.bottom() + 1, v.width(), findBar_->sizeHint().height());
}

void RichTextView::ShowFindBar() {
    // The margin is reserved before the bar is placed, so the viewport shrinks first.
    setViewportMargins(0, 0, 0, findBar_->sizeHint().height());
    findBar_->show();
    PlaceFindBar();
    const QString selected = SelectedText();
    // Only a single-line selection is copied into the field.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n'))) findEdit_->setText(selected);
    findEdit_->selectAll();
    findEdit_->setFocus();
}

void RichTextView::HideFindBar() {
    findBar_->hide();
    setViewportMargins(0, 0, 0, 0);
    setFocus();
}

// Esc closes an open find bar before any Esc shortcut of the window sees it.
static bool EscapeForFindBar(QEvent* event, const QWidget* bar) {
    return event->type() == QEvent::ShortcutOverride && bar->isVisible() &&
           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

bool RichTextView::event(QEvent* event) {
    // Accepting ShortcutOverride makes Qt deliver Esc as a KeyPress, which keyPressEvent uses to
    // hide the bar.
    if (EscapeForFindBar(event, findBar_)) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool RichTextView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == findEdit_ && EscapeForFindBar(event, findBar_)) {
        event->accept();
        return true;
    }
    // Esc and F3 typed in the find field are taken here and never reach the QLineEdit.
    if (watched == findEdit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            HideFindBar();
            return true;
        }
        if (key->key() == Qt::Key_F3) {
            find(findEdit_->text(), key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void RichTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !doc_) return QAbstractScrollArea::mousePressEvent(event);
    // Shift+click extends the selection from the existing anchor.
    MoveCursor(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
}

void RichTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton) || !doc_) return;
    MoveCursor(PositionAt(event->position().toPoint()), true);
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

void RichTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !doc_) return;
    // Selects the word under the pointer: a run of characters other than blanks and tabs.
    const std::string& text = doc_->Text();
    const std::size_t at = PositionAt(event->position().toPoint());
    // Bytes above the space other than ',' count as part of a word; spaces, control bytes, line
    // breaks and commas end it.
    auto word = [&](std::size_t i) {
        const auto c = static_cast<unsigned char>(text[i]);
        return c > ' ' && c != ',';
    };
    std::size_t a = at, b = at;
    while (a > 0 && word(a - 1)) --a;
    while (b < text.size() && word(b)) ++b;
    SetSelection(a, b);
}

void RichTextView::keyPressEvent(QKeyEvent* event) {
    if (!doc_) return QAbstractScrollArea::keyPressEvent(event);
    if (event->matches(QKeySequence::Copy)) return Copy();
    if (event->matches(QKeySequence::SelectAll)) return SelectAll();
    if (event->matches(QKeySequence::Find)) return ShowFindBar();
    if (event->key() == Qt::Key_F3) {
        // F3 before any search opens the find bar instead.
        if (findText_.isEmpty()) return ShowFindBar();
        (event->modifiers() & Qt::ShiftModifier) ? FindPrevious() : FindNext();
        return;
    }
    if (event->key() == Qt::Key_Escape && findBar_->isVisible()) return HideFindBar();
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const std::size_t line = doc_->LineOf(cursor_);
    const std::size_t lines = doc_->LineCount();
    // Uses y one pixel inside the target row so PositionAt lands on that row.
    auto column = [&](std::size_t toLine) {
        // Keeps the pixel column when moving up or down.
        const int x = XInLine(line, cursor_);
        const QPoint at(kMargin - horizontalScrollBar()->value() + x,
                        (static_cast<int>(toLine) - static_cast<int>(FirstVisibleLine())) * lineHeight_ + 1);
        return PositionAt(at);
    };
    const std::size_t page = VisibleLineCount();
    switch (event->key()) {
        case Qt::Key_Left:
            // With a selection and no Shift, Left collapses the selection to its start.
            if (!extend && SelectionStart() < SelectionEnd()) return MoveCursor(SelectionStart(), false);
            // Steps over a CRLF pair as one character.
            return MoveCursor(cursor_ == 0 ? 0
                                           : cursor_ - 1 -
                                                 (cursor_ >= 2 && doc_->Text()[cursor_ - 1] == '\n' &&
                                                  doc_->Text()[cursor_ - 2] == '\r'),
                              extend);
        case Qt::Key_Right:
            if (!extend && SelectionStart() < SelectionEnd()) return MoveCursor(SelectionEnd(), false);
            // At the end of a line, Right jumps past the line-break bytes to the next line's
            // start.
            if (cursor_ == doc_->LineEnd(line) && line + 1 < lines)
                return MoveCursor(doc_->LineStart(line + 1), extend);
            return MoveCursor(cursor_ + 1, extend);
        case Qt::Key_Up:
            if (line == 0) return MoveCursor(0, extend);
            // Scrolls before column() runs, because column() reads FirstVisibleLine and needs the
            // final value.
            EnsureVisible(doc_->LineStart(line - 1));
            return MoveCursor(column(line - 1), extend);
        case Qt::Key_Down:
            if (line + 1 >= lines) return MoveCursor(doc_->Length(), extend);
            EnsureVisible(doc_->LineStart(line + 1));
            return MoveCursor(column(line + 1), extend);
        case Qt::Key_PageUp: {
            const std::size_t to = line > page ? line - page : 0;
            // Moves the view and the cursor by a page each, keeping the cursor's pixel column.
            verticalScrollBar()->setValue(verticalScrollBar()->value() - static_cast<int>(page));
            EnsureVisible(doc_->LineStart(to));
            return MoveCursor(column(to), extend);
        }
        case Qt::Key_PageDown: {
            const std::size_t to = std::min(lines - 1, line + page);
            verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(page));
            EnsureVisible(doc_->LineStart(to));
            return MoveCursor(column(to), extend);
        }
        case Qt::Key_Home:
            // Ctrl+Home goes to the start of the document; Home alone goes to the start of the
            // line.
            return MoveCursor(ctrl ? 0 : doc_->LineStart(line), extend);
        case Qt::Key_End:
            return MoveCursor(ctrl ? doc_->Length() : doc_->LineEnd(line), extend);
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

void RichTextView::focusInEvent(QFocusEvent* event) {
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void RichTextView::focusOutEvent(QFocusEvent* event) {
    // Losing focus ends any drag, so a later mouse move cannot extend the selection.
    dragging_ = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

}  // namespace richtext_qt
