// The offset box of the Chisel window: four hexadecimal digits at most, typed or not at all.
//
// A key that produces a character is accepted only while the box holds fewer than four characters,
// and only when it is a digit 0-9 or a letter A-F (a-f become capitals); every other character is
// discarded, Backspace included. Keys that produce no character (Delete, the arrows, Home, End)
// edit the box as usual, and so do the shortcuts that take nothing in (copy, select all, undo).
// An empty box becomes "0000" when it loses the focus.
//
//   auto* txtOffset = new chisel::window::OffsetBox(parent);   // starts with "0100"
#pragma once

#include <QLineEdit>
#include <QValidator>

namespace chisel::window {

// What the offset filter does with a typed character: the character to insert (a capital for a-f),
// or a null character when the key is discarded.
QChar OffsetKeyResult(const QString& boxText, QChar typed);

// Text that reaches the box without being typed (a paste from the context menu, a drop) holds
// hexadecimal digits only, at most four, letters made capitals.
class OffsetValidator final : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

class OffsetBox final : public QLineEdit {
    Q_OBJECT

  public:
    explicit OffsetBox(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace chisel::window
