// The board picture, the switch image, the toolbar images and the icon, all painted here.
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kestrel {

namespace artwork {
namespace {

// Shared with the switch image and the program icon, so a switch painted on its own blends into
// the board around it.
const QColor kBoardGreen(22, 92, 58);
const QColor kTrace(46, 134, 86);
const QColor kSilk(236, 236, 220);
const QColor kChip(28, 28, 30);
const QColor kPin(190, 190, 180);

// Sized in pixels, not points, so text keeps the same size in the painted images whatever the
// screen's resolution.
QFont SansFont(int pixelSize, bool bold = true) {
    QFont font("Liberation Sans");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A DIP chip: black body with its pins along the long edges and its name in light print.
void DrawChip(QPainter& p, QRect body, int pins, const QString& name) {
    p.setPen(Qt::NoPen);
    p.setBrush(kPin);
    // Each long edge gets half the pins, spread over the body width less 4 px at each end. For the
    // CPU (340 px, 40 pins): perSide = 20, step = 332 / 20 = 16.6, and pin 0 starts at x = 40 + 4
    // + int(8.3) - 2 = 50, a 4 px pin centred in its 16.6 px slot.
    const int perSide = pins / 2;
    const double step = double(body.width() - 8) / perSide;
    for (int i = 0; i < perSide; ++i) {
        int x = body.left() + 4 + int(i * step + step / 2) - 2;
        // The top pin reaches 1 px into the body; the bottom pin starts on the body's last row
        // (QRect::bottom is top + height - 1). The body painted next covers both inner ends.
        p.drawRect(x, body.top() - 4, 4, 5);
        p.drawRect(x, body.bottom(), 4, 5);
    }
    // The body is drawn after the pins so it hides their inner ends.
    p.setBrush(kChip);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(QColor(60, 60, 62));
    p.drawEllipse(QPoint(body.left() + 7, body.center().y()), 3, 3);  // pin-1 notch
    // A pen is set again because the shapes above use none. An empty name, as for the unnamed
    // 8-pin chip, prints nothing.
    p.setPen(QColor(200, 200, 190));
    p.setFont(SansFont(11));
    p.drawText(body, Qt::AlignCenter, name);
}

// A 30 px lead along the chosen axis, with a 16 px body from 7 to 23 px along it and one dark band
// 4 px in from the body's start.
void DrawResistor(QPainter& p, QPoint at, bool vertical) {
    p.setPen(QPen(kPin, 2));
    QPoint end = vertical ? at + QPoint(0, 30) : at + QPoint(30, 0);
    p.drawLine(at, end);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(205, 180, 130));
    QRect body = vertical ? QRect(at.x() - 4, at.y() + 7, 9, 16) : QRect(at.x() + 7, at.y() - 4, 16, 9);
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(QColor(150, 60, 40));
    if (vertical)
        p.drawRect(body.left(), body.top() + 4, body.width(), 2);
    else
        p.drawRect(body.left() + 4, body.top(), 2, body.height());
}

void DrawCapacitor(QPainter& p, QPoint centre) {
    // A round blue body with a light stripe 4 px left of centre, running its full height.
    p.setPen(QPen(QColor(20, 40, 90), 1));
    p.setBrush(QColor(40, 80, 170));
    p.drawEllipse(centre, 8, 8);
    p.setPen(QPen(QColor(200, 210, 230), 2));
    p.drawLine(centre + QPoint(-4, -8), centre + QPoint(-4, 8));
}

// A toggle switch: a metal plate with its lever towards the left (first position) or the right.
void DrawSwitch(QPainter& p, QRect r, bool right) {
    // The plate shades from light at the top to dark at the bottom. It is shrunk by 1 px on the
    // right and bottom so its outline stays inside r.
    p.setPen(QPen(QColor(40, 40, 40), 1));
    QLinearGradient plate(r.topLeft(), r.bottomLeft());
    plate.setColorAt(0, QColor(215, 215, 220));
    plate.setColorAt(1, QColor(140, 140, 148));
    p.setBrush(plate);
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 3, 3);
    p.setBrush(QColor(60, 60, 64));
    const QPoint pivot = r.center() + QPoint(1, 1);
    p.drawEllipse(pivot, 5, 5);
    // The lever is 12 px long in either direction. It is drawn as a dark 5 px stroke with a light
    // 2 px highlight 1 px above it.
    const QPoint tip = pivot + QPoint(right ? 12 : -12, 0);
    p.setPen(QPen(QColor(30, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pivot, tip);
    p.setPen(QPen(QColor(235, 235, 240), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pivot + QPoint(0, -1), tip + QPoint(0, -1));
}

// The unlit segments of a digit cell, so that the dark display shows where the digits are.
void DrawUnlitDigit(QPainter& p, QRect cell) {
    // Segment ends lie 8 px inside the cell, and m is the vertical middle. For the first display
    // cell (444, 30, 30 x 47): l = 452, t = 38, r = 466, b = 69, m = 53.
    const int l = cell.left() + 8, t = cell.top() + 8, r = cell.left() + cell.width() - 8,
              b = cell.top() + cell.height() - 8, m = t + (b - t) / 2;
    p.setPen(QPen(QColor(62, 18, 18), 4, Qt::SolidLine, Qt::RoundCap));
    // Top ends are shifted 2 px right and bottom ends 2 px left, so the digit leans to the right.
    // The entries run top, upper right, lower right, bottom, lower left, upper left, middle.
    const QLine segments[] = {{l + 2, t, r + 2, t}, {r + 2, t, r, m}, {r, m, r - 2, b}, {l - 2, b, r - 2, b},
                              {l, m, l - 2, b},     {l + 2, t, l, m}, {l, m, r, m}};
    for (const QLine& s : segments) p.drawLine(s);
}

QImage PaintBoard() {
    QImage image(kBoardWidth, kBoardHeight, QImage::Format_RGB32);
    // The same dark grey as the hole centres below, so the holes and the board's rounded corners
    // look open.
    image.fill(QColor(48, 48, 52));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The board itself, with mounting holes in its corners.
    p.setPen(QPen(QColor(12, 60, 36), 2));
    p.setBrush(kBoardGreen);
    // Inset 3 px so the 2 px outline stays inside the image.
    p.drawRoundedRect(QRectF(3, 3, kBoardWidth - 6, kBoardHeight - 6), 10, 10);
    for (QPoint hole : {QPoint(18, 18), QPoint(kBoardWidth - 18, 18), QPoint(18, kBoardHeight - 18),
                        QPoint(kBoardWidth - 18, kBoardHeight - 18)}) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 170, 80));
        p.drawEllipse(hole, 8, 8);
        p.setBrush(QColor(48, 48, 52));
        p.drawEllipse(hole, 4, 4);
    }

    // Copper traces between the parts (drawn first, the parts cover their ends).
    p.setPen(QPen(kTrace, 2));
    // Each pass draws one line of four 8-line buses. The spacing differs per bus: 18, 16, 10 and 4
    // px.
    for (int i = 0; i < 8; ++i) {
        p.drawLine(90 + 18 * i, 110, 90 + 18 * i, 150);    // CPU to the memories
        p.drawLine(250 + 16 * i, 110, 250 + 16 * i, 230);  // CPU to the interface
        p.drawLine(405, 240 + 10 * i, 494, 240 + 10 * i);  // interface to the keypad
        p.drawLine(390, 68 + 4 * i, 432, 68 + 4 * i);      // CPU to the display drivers
    }
    p.drawLine(40, 262, 40, 290);
    p.drawLine(40, 318, 40, 338);

    // Silkscreen title.
    p.setPen(kSilk);
    p.setFont(SansFont(20));
    // Both titles share the 28 px band at y = 14. The subtitle starts at x = 142, to the right of
    // the larger title.
    p.drawText(QRect(30, 14, 380, 28), Qt::AlignLeft | Qt::AlignVCenter, "KESTREL");
    p.setFont(SansFont(11, false));
    p.drawText(QRect(142, 14, 280, 28), Qt::AlignLeft | Qt::AlignVCenter, "8080 Lern- und Trainingssystem");

    // The processor, its clock crystal, the memories and the parallel interface.
    DrawChip(p, QRect(40, 56, 340, 44), 40, "CPU 8080A");
    // A rounded silver can with its frequency printed inside, beside the CPU.
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(QRect(386, 100, 36, 16), 7, 7);
    p.setPen(QColor(40, 40, 40));
    p.setFont(SansFont(8));
    p.drawText(QRect(386, 100, 36, 16), Qt::AlignCenter, "2 MHz");
    DrawChip(p, QRect(40, 150, 140, 30), 24, "ROM 768");
    DrawChip(p, QRect(40, 204, 110, 30), 16, "EEPROM 256");
    // An empty name leaves this chip without print.
    DrawChip(p, QRect(170, 204, 60, 30), 8, "");
    DrawChip(p, QRect(200, 150, 130, 30), 24, "RAM 1K");
    DrawChip(p, QRect(245, 240, 160, 40), 40, "PPI 8255");
    // Four upright resistors 28 px apart, and three capacitors 30 px apart in a row below the
    // memories.
    for (int i = 0; i < 4; ++i) DrawResistor(p, QPoint(260 + 28 * i, 310), true);
    for (int i = 0; i < 3; ++i) DrawCapacitor(p, QPoint(150 + 30 * i, 270));
    DrawCapacitor(p, QPoint(360, 140));

    // Tape connector and power jack along the bottom edge.
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(QRect(130, 392, 70, 34));
    p.drawRect(QRect(240, 392, 50, 34));
    p.setBrush(QColor(170, 150, 70));
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPoint(145 + 20 * i, 409), 5, 5);
    p.drawEllipse(QPoint(265, 409), 8, 8);
    p.setPen(kSilk);
    p.setFont(SansFont(10));
    p.drawText(QRect(120, 372, 90, 18), Qt::AlignCenter, "KASSETTE");
    p.drawText(QRect(225, 372, 80, 18), Qt::AlignCenter, "5 V");

    // The two toggle switches in their first position, with their names.
    p.setFont(SansFont(12));
    p.drawText(QRect(70, 297, 60, 18), Qt::AlignLeft | Qt::AlignVCenter, "S1");
    p.drawText(QRect(70, 340, 60, 18), Qt::AlignLeft | Qt::AlignVCenter, "S2");
    // The board picture always shows both switches to the left. A switch turned to the right is
    // shown with SwitchImage, which has the size of kSwitch1.
    DrawSwitch(p, kSwitch1, false);
    DrawSwitch(p, kSwitch2, false);

    // The display: a black bezel, the dark red window and the eight unlit digits.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(14, 14, 14));
    p.drawRoundedRect(QRect(432, 18, 308, 72), 6, 6);
    p.setBrush(QColor(38, 6, 8));
    p.drawRect(kDisplayRect);
    // The unlit segments are drawn without antialiasing. It is turned on again before the labels.
    p.setRenderHint(QPainter::Antialiasing, false);
    // The step is 34 px, and 49 after the fourth digit, which parts the address digits from the
    // data digits: x = 444, 478, 512, 546, then 595, 629, 663, 697. The ADRESSE and DATEN labels
    // below start at 444 and 595 to match.
    for (int i = 0, x = 444; i < 8; ++i) {
        DrawUnlitDigit(p, QRect(x, 30, 30, 47));
        x += i == 3 ? 49 : 34;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(kSilk);
    p.setFont(SansFont(10));
    p.drawText(QRect(444, 92, 132, 16), Qt::AlignCenter, "ADRESSE");
    p.drawText(QRect(595, 92, 132, 16), Qt::AlignCenter, "DATEN");

    // The keypad: a frame, then the 25 keys with their legends.
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.setBrush(QColor(36, 36, 38));
    p.drawRoundedRect(QRect(494, 175, 230, 230), 6, 6);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const QRect cell = KeyCell(row, column);
            const char key = kKeyRows[row][column];
            // The cast to unsigned char keeps std::isxdigit defined for any char value. Hex digit
            // keys get light caps, the 'Q' key red, and every other key blue.
            const bool hex = std::isxdigit(static_cast<unsigned char>(key)) != 0;
            QColor cap = hex          ? QColor(226, 224, 212)
                         : key == 'Q' ? QColor(196, 52, 44)
                                      : QColor(64, 104, 170);
            // Each cap shades from 18% lighter at the top to 18% darker at the bottom of its cell.
            QLinearGradient shade(cell.topLeft(), cell.bottomLeft());
            shade.setColorAt(0, cap.lighter(118));
            shade.setColorAt(1, cap.darker(118));
            p.setPen(QPen(QColor(12, 12, 12), 1));
            p.setBrush(shade);
            // Shrinking by half a pixel keeps the antialiased 1 px outline inside the 38 px cell.
            p.drawRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            p.setPen(hex ? QColor(20, 20, 20) : QColor(250, 250, 250));
            const QString legend = QString::fromLatin1(KeyLegend(row, column));
            // One-character legends use 18 px type. Longer ones, some split over two lines by
            // '\n', use 9 px.
            p.setFont(SansFont(legend.size() == 1 ? 18 : 9));
            p.drawText(cell, Qt::AlignCenter, legend);
        }
    }
    return image;
}

QImage PaintSwitch() {
    // Same size as kSwitch1 and filled with the board colour, so it can be laid over either switch
    // on the board picture.
    QImage image(kSwitch1.size(), QImage::Format_RGB32);
    image.fill(kBoardGreen);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSwitch(p, QRect(QPoint(0, 0), kSwitch1.size()), true);
    return image;
}

// Toolbar images: 16 x 15, a few strokes each on a transparent ground.
QPixmap PaintToolbarImage(int index) {
    // Any index outside 0 to 11 matches no case and yields a blank, fully transparent pixmap.
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QPen outline(QColor(40, 40, 40), 1);
    p.setPen(outline);
    switch (index) {
        case 0:  // New: a sheet with a folded corner
            p.setBrush(Qt::white);
            p.drawPolygon(
                QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
            p.drawLine(10, 1, 10, 4);
            p.drawLine(10, 4, 13, 4);
            break;
        case 1:  // Open: a yellow folder
            p.setBrush(QColor(235, 200, 80));
            p.drawPolygon(QPolygon(
                {QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(14, 5), QPoint(14, 13), QPoint(1, 13)}));
            p.setBrush(QColor(250, 225, 120));
            p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
            break;
        case 2:  // Save: a diskette
            p.setBrush(QColor(60, 80, 160));
            p.drawRect(1, 1, 13, 13);
            p.setBrush(Qt::white);
            p.drawRect(4, 1, 7, 5);
            p.setBrush(QColor(180, 180, 180));
            p.drawRect(4, 9, 7, 5);
            break;
        case 3:  // Cut: scissors
            p.drawLine(4, 1, 10, 9);
            p.drawLine(11, 1, 5, 9);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPoint(4, 11), 2, 2);
            p.drawEllipse(QPoint(11, 11), 2, 2);
            break;
        case 4:  // Copy: two sheets
            p.setBrush(Qt::white);
            p.drawRect(1, 1, 8, 9);
            p.drawRect(6, 5, 8, 9);
            break;
        case 5:  // Paste: a clipboard with a sheet
            p.setBrush(QColor(170, 120, 60));
            p.drawRect(1, 2, 10, 12);
            p.setBrush(QColor(120, 120, 120));
            p.drawRect(4, 0, 4, 3);
            p.setBrush(Qt::white);
            p.drawRect(7, 6, 7, 8);
            break;
        case 6:  // Print: a printer with its paper
            p.setBrush(Qt::white);
            p.drawRect(4, 1, 8, 5);
            p.setBrush(QColor(170, 170, 170));
            p.drawRect(1, 6, 14, 6);
            p.setBrush(Qt::white);
            p.drawRect(4, 10, 8, 4);
            break;
        case 7:  // About: a question mark in a bubble
            p.setBrush(QColor(255, 250, 200));
            p.drawEllipse(1, 0, 13, 13);
            // The question mark is drawn with the outline pen.
            p.setFont(SansFont(11));
            p.drawText(QRect(1, 0, 14, 14), Qt::AlignCenter, "?");
            break;
        case 8:  // CPU Start/Stop: a chip with a green run triangle
            p.setBrush(kChip);
            p.drawRect(2, 2, 11, 11);
            // The pen is turned off so the triangle has no outline.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 220, 90));
            p.drawPolygon(QPolygon({QPoint(5, 4), QPoint(11, 7), QPoint(5, 11)}));
            break;
        case 9:  // Memory browser: lines of a dump in the browser's three colours
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(170, 170, 255));
            p.drawRect(1, 1, 14, 4);
            p.setBrush(QColor(170, 255, 170));
            p.drawRect(1, 5, 14, 4);
            p.setBrush(QColor(255, 170, 170));
            p.drawRect(1, 9, 14, 5);
            p.setPen(QColor(30, 30, 30));
            // Three dark lines, one across each coloured band.
            for (int y : {3, 7, 11}) p.drawLine(3, y, 12, y);
            break;
        case 10:  // Tape: a cassette
            p.setBrush(QColor(70, 70, 75));
            // A white label window with two small reel holes.
            p.drawRoundedRect(0, 2, 15, 11, 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(2, 4, 11, 5);
            p.setBrush(QColor(70, 70, 75));
            p.drawEllipse(QPoint(5, 6), 1, 1);
            p.drawEllipse(QPoint(10, 6), 1, 1);
            break;
        case 11:  // CPU window: a chip under a magnifying glass
            p.setBrush(kChip);
            p.drawRect(1, 1, 9, 9);
            p.setBrush(QColor(220, 235, 255));
            p.drawEllipse(QPoint(9, 8), 4, 4);
            // The handle is drawn with a 2 px pen.
            p.setPen(QPen(QColor(40, 40, 40), 2));
            p.drawLine(12, 11, 15, 14);
            break;
    }
    return pixmap;
}

}  // namespace

// Keys are 38 px square on a 43 px pitch, which leaves 5 px gaps. Row 0, column 0 gives (504, 185,
// 38, 38), and column 4 ends at x = 713, inside the frame that ends at 724.
QRect KeyCell(int row, int column) {
    return QRect(504 + 43 * column, 185 + 43 * row, 38, 38);
}

// Not bounds-checked: row and column must each be 0 to 4. The returned pointer is to static
// storage and stays valid.
const char* KeyLegend(int row, int column) {
    static const char* const kLegends[5][5] = {{"RET", "RUN", "STORE\nDATA", "LOAD\nDATA", "RESET"},
                                               {"C", "D", "E", "F", "ADRS\nSET"},
                                               {"8", "9", "A", "B", "READ\nINCR"},
                                               {"4", "5", "6", "7", "READ\nDECR"},
                                               {"0", "1", "2", "3", "WRITE\nINCR"}};
    return kLegends[row][column];
}

const QImage& BoardPicture() {
    // A function-local static, so the board is painted once, on the first call, and later calls
    // return the same image.
    static const QImage kBoard = PaintBoard();
    return kBoard;
}

const QImage& SwitchImage() {
    static const QImage kImage = PaintSwitch();
    return kImage;
}

QPixmap ToolbarImage(int index) {
    // Paints a new pixmap on every call; nothing is cached.
    return PaintToolbarImage(index);
}

QImage ProgramIconImage(int size) {
    // ARGB32 filled with transparency, so everything outside the rounded board stays clear.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in a 64 x 64 space scaled to the requested size; for size 16 the
    // scale is 0.25.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(QColor(12, 60, 36), 2));
    p.setBrush(kBoardGreen);
    p.drawRoundedRect(QRectF(2, 6, 60, 52), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(14, 14, 14));
    p.drawRect(QRectF(8, 12, 48, 16));
    p.setPen(QPen(QColor(255, 85, 85), 2.2, Qt::SolidLine, Qt::RoundCap));
    // Four digits 11 units apart, leaning like the display: the top runs from x + 1 to x + 6, and
    // the bottom from x to x + 5.
    for (int i = 0; i < 4; ++i) {  // "8" shapes
        double x = 12 + 11 * i;
        p.drawLine(QPointF(x + 1, 15), QPointF(x + 6, 15));
        p.drawLine(QPointF(x + 6, 15), QPointF(x + 5.5, 20));
        p.drawLine(QPointF(x + 5.5, 20), QPointF(x + 5, 25));
        p.drawLine(QPointF(x, 25), QPointF(x + 5, 25));
        p.drawLine(QPointF(x + 1, 15), QPointF(x + 0.5, 20));
        p.drawLine(QPointF(x + 0.5, 20), QPointF(x, 25));
        p.drawLine(QPointF(x + 0.5, 20), QPointF(x + 5.5, 20));
    }
    p.setPen(Qt::NoPen);
    // Three rows of five keys, with the last column blue like the function keys on the board.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            p.setBrush(c == 4 ? QColor(64, 104, 170) : QColor(226, 224, 212));
            p.drawRoundedRect(QRectF(9 + 9.6 * c, 33 + 8 * r, 7, 6), 1.5, 1.5);
        }
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    // One pixmap per size, so the icon can offer each of the five sizes.
    for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

}  // namespace artwork

}  // namespace kestrel
