// RichTextView: a read-only view of a richtext::Document, painted line by line straight from the
// model. Only the lines on screen are laid out, so a 60,000-line listing costs no more to show than
// a short one, and nothing of the text is held twice.
//
//   richtext::Document listing;
//   richtext_qt::RichTextView view;
//   view.SetDocument(&listing);
//   view.SetTabStopsTwips(richtext::TabStopsInM({0, 7, 21, 28, 35, 49, 56, 63, 70, 77}));
//   engine.Assemble(...);      // fills `listing`
//   view.Refresh();            // after a batch of changes, never per line
//
// The text is Windows-1252, shown as Unicode, in the runs' colours, on a grid of columns as wide as
// the letter "M": every character stands in its column whatever the runs and the selection. The
// view scrolls (wheel, keys, bars), follows new text while it is scrolled to the end, selects with
// mouse and keyboard, copies (Ctrl+C, Ctrl+A) and finds text (Ctrl+F opens a find bar, F3 and
// Shift+F3 find again).
#pragma once

#include <QAbstractScrollArea>
#include <QRawFont>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "richtext/document.h"

class QLineEdit;
class QLabel;
class QFrame;

namespace richtext_qt {

// "Courier New" at 9.75 points, or Liberation Mono where Courier New is not installed.
QFont ViewFont();

class RichTextView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit RichTextView(QWidget* parent = nullptr);

    // The document stays owned by the caller and must outlive the view (or be unset first).
    void SetDocument(const richtext::Document* document);
    const richtext::Document* Document() const { return doc_; }

    // Left tab stops in twips (15 to a pixel); behind the last one tabs advance by half an inch.
    void SetTabStopsTwips(const std::vector<int>& twips);
    const std::vector<int>& TabStopsPixels() const { return tabStops_; }

    // Call after a batch of changes to the document: scroll ranges, following the end, repaint.
    void Refresh();
    void DocumentChanged() { Refresh(); }

    // Selection as character positions of the document; anchor may lie behind the cursor.
    void SetSelection(std::size_t anchor, std::size_t cursor);
    std::size_t SelectionStart() const { return std::min(anchor_, cursor_); }
    std::size_t SelectionEnd() const { return std::max(anchor_, cursor_); }
    std::size_t CursorPosition() const { return cursor_; }
    // The selected text as Unicode, with line breaks as "\n".
    QString SelectedText() const;
    void SelectAll();
    void Copy() const;

    // Case-insensitive search from the selection on, wrapping around; selects and shows the match.
    bool find(const QString& text, bool backward = false);
    bool FindNext() { return find(findText_, false); }
    bool FindPrevious() { return find(findText_, true); }
    void ShowFindBar();
    QString FindText() const { return findText_; }

    // Scrolls so that the position's line is on screen.
    void EnsureVisible(std::size_t position);
    std::size_t FirstVisibleLine() const;
    std::size_t VisibleLineCount() const;
    int LineHeight() const { return lineHeight_; }
    // Viewport point of a character position (top left of its cell) and the reverse.
    QPoint PointOf(std::size_t position) const;
    std::size_t PositionAt(QPoint viewportPoint) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void UpdateMetrics();
    void UpdateScrollBars();
    void MeasureNewLines();
    int NextTab(int x) const;
    int XInLine(std::size_t line, std::size_t position) const;
    void MoveCursor(std::size_t position, bool extend);
    void PlaceFindBar();
    void HideFindBar();

    const richtext::Document* doc_ = nullptr;
    std::vector<int> tabStops_;  // pixels
    QRawFont rawFont_;
    std::array<int, 256> advance_{};    // pixels: a column for every visible character
    std::array<quint32, 256> glyph_{};  // the font's glyph of each character, 0 when it has none
    int lineHeight_ = 16;
    int ascent_ = 12;
    int defaultTab_ = 48;
    static constexpr int kMargin = 2;

    // What Refresh() has seen of the document.
    std::uint64_t seenClears_ = 0;
    std::size_t seenLength_ = 0;
    std::size_t measuredLines_ = 0;
    int maxWidth_ = 0;

    std::size_t anchor_ = 0, cursor_ = 0;
    bool dragging_ = false;

    QFrame* findBar_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* findStatus_ = nullptr;
    QString findText_;
};

}  // namespace richtext_qt
