// The board's pictures, drawn by our own code: the board (757 x 446 pixels, keypad cells and the dark
// display at the places the view hit-tests and lights), the toggle switch in its other position, the
// eleven toolbar images and the program icon.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>

namespace kestrel {

namespace artwork {

constexpr int kBoardWidth = 757;
constexpr int kBoardHeight = 446;

// Key cell in row r, column c (0-4): 38 x 38 pixels on a 43-pixel grid from (504, 185).
QRect KeyCell(int row, int column);
// The key characters by row, as CKestrelDoc::SetKey takes them.
constexpr const char* kKeyRows[5] = {"XRSLQ", "CDEF@", "89AB+", "4567-", "0123W"};
// The legends printed on the keys (two lines for the function keys, separated by '\n').
const char* KeyLegend(int row, int column);

constexpr QRect kDisplayRect{444, 30, 283, 47};  // (444, 30) to (727, 77)
constexpr QRect kSwitch1{27, 297, 35, 18};       // (27, 297) to (62, 315)
constexpr QRect kSwitch2{27, 340, 35, 18};       // (27, 340) to (62, 358)

// Resource 130: the board with its keypad, the dark display and both switches in their first position.
const QImage& BoardPicture();
// Resource 143: a toggle switch in its other position, 35 x 18 pixels.
const QImage& SwitchImage();

// Toolbar 128: eleven 16 x 15 images, in the toolbar's order: New, Open, Save, Cut, Copy, Paste, Print,
// About, CPU Start/Stop, memory browser, tape; and a twelfth of our own, the CPU window.
constexpr int kToolbarImages = 12;
QPixmap ToolbarImage(int index);

// The program's icon (a small board with its display), at a few sizes.
QIcon ProgramIcon();
QImage ProgramIconImage(int size);

}  // namespace artwork

}  // namespace kestrel
