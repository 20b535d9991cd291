// CodePane: the CPU window's code around PC, painted row by row from a list of rows (only the rows on
// screen are drawn). A row is a source line of the loaded listing (source line number, label,
// instruction, comment) or an instruction decoded from memory; both show the address and the bytes in
// memory. The current row (PC) is marked, breakpoints are red dots in the margin; a click in the margin
// asks to set or clear one, a click on a row makes it the cursor row, which "Ausführen bis hier" and F9
// act on.
//
//     CodePane pane;
//     pane.SetRows(rows, currentRow);            // after every stop
//     pane.SetBreakpoints({0x8013});
//     connect(&pane, &CodePane::MarginClicked, ...);
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <set>
#include <vector>

namespace kestrel {

struct CodeRow {
    bool HasCode = false;  // the row stands for bytes at Address (a breakpoint can go on it)
    uint16_t Address = 0;
    QString Bytes;       // "21 F8 83"
    QString SourceLine;  // the listing's line number, empty for decoded rows
    QString Label;
    QString Instruction;
    QString Comment;
    bool Skipped = false;  // a listed statement that was not assembled
};

class CodePane : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static const QColor kCurrentColour, kCursorColour, kBreakpointColour, kSkippedColour;

    explicit CodePane(QWidget* parent = nullptr);

    // The rows and the row PC is on (-1: none); scrolls the current row into view.
    void SetRows(std::vector<CodeRow> rows, int current);
    void SetBreakpoints(std::set<uint16_t> addresses);
    const std::vector<CodeRow>& Rows() const { return rows_; }
    int CurrentRow() const { return current_; }
    int CursorRow() const { return cursor_; }
    void SetCursorRow(int row);
    int RowHeight() const;
    int MarginWidth() const { return margin_; }
    // The row at a point of the viewport, -1 below the last.
    int RowAt(QPoint point) const;
    // The viewport's rectangle of a row (for tests that click on it).
    QRect RowRect(int row) const;

  signals:
    void MarginClicked(int row);
    void RunToRowRequested(int row);
    void BreakpointRequested(int row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void UpdateScrollBar();
    void EnsureVisible(int row, bool centre);

    std::vector<CodeRow> rows_;
    std::set<uint16_t> breakpoints_;
    int current_ = -1;
    int cursor_ = -1;
    int margin_ = 18;
};

}  // namespace kestrel
