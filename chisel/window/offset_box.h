// The offset box of the Chisel window: at most four hexadecimal digits, the letters as capitals.
//
// Every usual edit of a line edit works (typing, Backspace, Delete, typing over a selection, cut,
// paste, undo, redo) as long as its result is such a text; an edit whose result is not one (a fifth
// digit, a "g", a pasted "zz") is refused as a whole and the box keeps what it held. A typed or
// pasted a-f becomes A-F before the edit is checked, so the edit stays one step that undo takes
// back. An empty box becomes "0000" when it loses the focus.
//
//   auto* txtOffset = new chisel::window::OffsetBox(parent);   // starts with "0100"
#pragma once

#include <QLineEdit>
#include <QValidator>

class QMenu;

namespace chisel::window {

// The texts the box may hold: up to four hexadecimal digits. Letters a-f are made capitals.
class OffsetValidator final : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

class OffsetBox final : public QLineEdit {
    Q_OBJECT

  public:
    explicit OffsetBox(QWidget* parent = nullptr);

    // Paste, from the keys and the context menu: the clipboard's text without the blanks and line
    // ends around it, letters made capitals, in place of the selection; refused unless the result
    // is four hexadecimal digits or fewer.
    void PasteOffset();
    // The line edit's context menu with its Paste going through PasteOffset; the caller owns it.
    QMenu* CreateContextMenu();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace chisel::window
