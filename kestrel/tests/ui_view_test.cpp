// The board view on its own: key hit tests, mouse and PC keyboard pressing keys through SetKey, the
// highlight and switch pictures, the digits, and the sounds' WAVE data.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <map>
#include <random>
#include <string>

#include "artwork.h"
#include "kestreldoc.h"
#include "kestrelview.h"
#include "monitor_rom.h"
#include "sound.h"
#include "ui_test_util.h"

namespace kestrel {

namespace {

KestrelSettings Stepped() {
    return {.MonitorImage = {}, .CpuThread = false, .TapeByteDelayMs = 0};
}

// The key rows as the board holds them: all FF except the pressed key's bit.
struct KeyRows {
    uint8_t R0, R1, R2;
    bool operator==(const KeyRows&) const = default;
};
KeyRows Rows(CKestrelDoc& doc) {
    return {doc.KeyRow(0), doc.KeyRow(1), doc.KeyRow(2)};
}
constexpr KeyRows kReleased{0xFF, 0xFF, 0xFF};

class ViewTest : public ::testing::Test {
  protected:
    CKestrelDoc doc_{Stepped()};
    CountingSoundDevice sound_;
    CKestrelView view_{doc_, sound_};
};

TEST(KeyHitTest, CornersGapsAndEveryCell) {
    struct Case {
        QPoint At;
        char Key;
    };
    for (const Case& c : {Case{{504, 185}, 'X'}, Case{{542, 185}, 0}, Case{{543, 200}, 0},
                          Case{{676, 357}, 'W'}, Case{{541, 222}, 'X'}, Case{{503, 185}, 0},
                          Case{{504, 184}, 0}, Case{{547, 228}, 'D'}, Case{{0, 0}, 0}}) {
        EXPECT_EQ(CKestrelView::HitTest(c.At).Key, c.Key) << c.At.x() << "," << c.At.y();
        EXPECT_EQ(CKestrelView::HitTest(c.At).Cell.isEmpty(), c.Key == 0);
    }
    const char* rows[5] = {"XRSLQ", "CDEF@", "89AB+", "4567-", "0123W"};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            const QPoint centre(504 + 43 * c + 19, 185 + 43 * r + 19);
            const auto hit = CKestrelView::HitTest(centre);
            EXPECT_EQ(hit.Key, rows[r][c]);
            EXPECT_EQ(hit.Cell, QRect(504 + 43 * c, 185 + 43 * r, 38, 38));
        }
}

TEST_F(ViewTest, MousePressesKeyFiveInvertedThenFramedAfterRelease) {
    view_.show();
    const QRect five = CKestrelView::CellOfKey('5');
    const QPoint inside = five.center();
    const QColor board = artwork::BoardPicture().pixelColor(five.left() + 3, five.top() + 12);

    QTest::mousePress(&view_, Qt::LeftButton, {}, inside);
    EXPECT_EQ(Rows(doc_), (KeyRows{0xDF, 0xFF, 0xFF}));  // row 0 bit 5
    EXPECT_TRUE(view_.IsPressed());
    QImage down = Picture(view_);
    EXPECT_EQ(Pixel(down, five.left() + 3, five.top() + 12), Inverted(board));

    QTest::mouseRelease(&view_, Qt::LeftButton, {}, inside);
    EXPECT_EQ(Rows(doc_), kReleased);
    QImage up = Picture(view_);
    EXPECT_EQ(Pixel(up, five.left() + 3, five.top() + 12), board);
    EXPECT_EQ(Pixel(up, five.left(), five.top() + 12), QColor(255, 85, 85));  // the frame
    EXPECT_EQ(Pixel(up, five.right(), five.bottom()), QColor(255, 85, 85));
}

TEST_F(ViewTest, FunctionKeysGoToTheirRowsAndResetReleases) {
    view_.show();
    QTest::mousePress(&view_, Qt::LeftButton, {}, CKestrelView::CellOfKey('L').center());
    EXPECT_EQ(Rows(doc_), (KeyRows{0xFF, 0xFF, 0x7F}));
    QTest::mouseRelease(&view_, Qt::LeftButton, {}, CKestrelView::CellOfKey('L').center());
    QTest::mousePress(&view_, Qt::LeftButton, {}, CKestrelView::CellOfKey('Q').center());
    EXPECT_EQ(Rows(doc_), kReleased);  // RESET is outside the matrix
    QTest::mouseRelease(&view_, Qt::LeftButton, {}, CKestrelView::CellOfKey('Q').center());
}

TEST_F(ViewTest, MovingOffTheKeypadClearsTheHighlight) {
    view_.show();
    QTest::mouseMove(&view_, CKestrelView::CellOfKey('A').center());
    EXPECT_EQ(view_.Highlight(), CKestrelView::CellOfKey('A'));
    QTest::mouseMove(&view_, QPoint(100, 100));
    EXPECT_TRUE(view_.Highlight().isEmpty());
    const QColor board = artwork::BoardPicture().pixelColor(CKestrelView::CellOfKey('A').topLeft());
    EXPECT_EQ(Pixel(Picture(view_), CKestrelView::CellOfKey('A').left(), CKestrelView::CellOfKey('A').top()),
              board);
}

TEST_F(ViewTest, ReleaseOutsideTheViewLeavesTheKeyDown) {
    view_.show();
    QTest::mousePress(&view_, Qt::LeftButton, {}, CKestrelView::CellOfKey('7').center());
    QTest::mouseRelease(&view_, Qt::LeftButton, {}, QPoint(900, 600));  // not captured: not ours
    EXPECT_EQ(Rows(doc_), (KeyRows{0x7F, 0xFF, 0xFF}));
    QTest::mousePress(&view_, Qt::LeftButton, {}, QPoint(100, 100));  // the next button event inside
    EXPECT_EQ(Rows(doc_), kReleased);
    QTest::mouseRelease(&view_, Qt::LeftButton, {}, QPoint(100, 100));
}

TEST_F(ViewTest, SwitchesToggleWithAClickEachTime) {
    view_.show();
    const QImage before = Picture(view_);
    QTest::mouseClick(&view_, Qt::LeftButton, {}, artwork::kSwitch1.center());
    EXPECT_TRUE(view_.SwitchOn(1));
    EXPECT_FALSE(view_.SwitchOn(2));
    const QImage on = Picture(view_);
    EXPECT_EQ(on.copy(artwork::kSwitch1), artwork::SwitchImage());
    EXPECT_NE(before.copy(artwork::kSwitch1), on.copy(artwork::kSwitch1));
    QTest::mouseClick(&view_, Qt::LeftButton, {}, artwork::kSwitch1.center());
    EXPECT_FALSE(view_.SwitchOn(1));
    EXPECT_EQ(Picture(view_).copy(artwork::kSwitch1), before.copy(artwork::kSwitch1));
    EXPECT_EQ(sound_.WaveCount(), 2);
    EXPECT_EQ(sound_.LastWave(), ClickWave());

    QTest::mouseClick(&view_, Qt::LeftButton, {}, artwork::kSwitch2.center());
    EXPECT_TRUE(view_.SwitchOn(2));
    EXPECT_EQ(Picture(view_).copy(artwork::kSwitch2), artwork::SwitchImage());
    EXPECT_EQ(Rows(doc_), kReleased);
}

TEST_F(ViewTest, DigitsLitFromTheDisplayBufferOnlyWhileRunning) {
    view_.show();
    // Segment d (bit 3) of the leftmost digit and the point (bit 7) of the rightmost.
    doc_.WriteMemory(0x83F8, 0x08);
    doc_.WriteMemory(0x83FF, 0x80);
    const QRect first(444, 30, 30, 47), last(697, 30, 30, 47);
    EXPECT_EQ(LedPixels(Picture(view_), artwork::kDisplayRect), 0);  // stopped: dark
    doc_.StartStop();
    const QImage lit = Picture(view_);
    // d runs from (L-2, B) to (R-2, B): L = 452, R = 466, B = 69.
    EXPECT_EQ(Pixel(lit, 458, 69), QColor(255, 85, 85));
    EXPECT_NE(Pixel(lit, 458, 38), QColor(255, 85, 85));  // a not lit
    EXPECT_GT(LedPixels(lit, first), 20);
    // The point at (R+3, B+3) of the last cell: R = 719, B = 69.
    EXPECT_EQ(Pixel(lit, 721, 72), QColor(255, 85, 85));
    EXPECT_LT(LedPixels(lit, last), 30);
    EXPECT_EQ(LedPixels(lit, QRect(478, 30, 30, 47)), 0);  // digit 2 is 00
    doc_.StartStop();
    EXPECT_EQ(LedPixels(Picture(view_), artwork::kDisplayRect), 0);
    EXPECT_TRUE(view_.TimerStarted());
}

TEST(DrawDigit, EverySegmentOnItsOwnLine) {
    // Each bit lights pixels on its own segment's line and nowhere else.
    const QRect cell(0, 0, 30, 47);  // L 8, T 8, R 22, B 39, M 23
    struct Case {
        int Bit;
        QPoint On;
    };
    for (const Case& c : {Case{0, {15, 8}}, Case{1, {23, 15}}, Case{2, {21, 31}}, Case{3, {14, 39}},
                          Case{4, {7, 31}}, Case{5, {9, 15}}, Case{6, {15, 23}}, Case{7, {24, 42}}}) {
        QImage image(40, 50, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        CKestrelView::DrawDigit(painter, cell, uint8_t(1u << c.Bit));
        painter.end();
        EXPECT_EQ(image.pixelColor(c.On), QColor(255, 85, 85)) << "bit " << c.Bit;
        for (const Case& other : {Case{0, {15, 8}}, Case{3, {14, 39}}, Case{6, {15, 23}}}) {
            if (other.Bit != c.Bit) {
                EXPECT_NE(image.pixelColor(other.On), QColor(255, 85, 85)) << c.Bit << " lit " << other.Bit;
            }
        }
    }
}

TEST_F(ViewTest, PcKeyboardHoldsTheKeypadKeyWhileDown) {
    struct Case {
        int QtKey;
        const char* Text;
        char Key;
    };
    for (const Case& c : {Case{Qt::Key_0, "0", '0'}, Case{Qt::Key_9, "9", '9'}, Case{Qt::Key_A, "a", 'A'},
                          Case{Qt::Key_F, "F", 'F'}, Case{Qt::Key_R, "r", 'R'}, Case{Qt::Key_X, "x", 'X'},
                          Case{Qt::Key_S, "s", 'S'}, Case{Qt::Key_L, "l", 'L'}, Case{Qt::Key_At, "@", '@'},
                          Case{Qt::Key_Plus, "+", '+'}, Case{Qt::Key_Minus, "-", '-'},
                          Case{Qt::Key_W, "w", 'W'}, Case{Qt::Key_Q, "q", 'Q'}, Case{Qt::Key_G, "g", 0},
                          Case{Qt::Key_Space, " ", 0}, Case{Qt::Key_F1, "", 0}})
        EXPECT_EQ(CKestrelView::KeyForKeyboard(c.QtKey, QString::fromLatin1(c.Text)), c.Key) << c.Text;

    view_.show();
    QTest::keyPress(&view_, Qt::Key_B, Qt::NoModifier);
    EXPECT_EQ(Rows(doc_), (KeyRows{0xFF, 0xF7, 0xFF}));
    EXPECT_EQ(view_.Highlight(), CKestrelView::CellOfKey('B'));
    const QRect b = CKestrelView::CellOfKey('B');
    EXPECT_EQ(Pixel(Picture(view_), b.left() + 3, b.top() + 12),
              Inverted(artwork::BoardPicture().pixelColor(b.left() + 3, b.top() + 12)));
    QTest::keyRelease(&view_, Qt::Key_B, Qt::NoModifier);
    EXPECT_EQ(Rows(doc_), kReleased);
    QTest::keyPress(&view_, Qt::Key_W, Qt::NoModifier);
    EXPECT_EQ(Rows(doc_), (KeyRows{0xFF, 0xFF, 0xDF}));
    QTest::keyRelease(&view_, Qt::Key_W, Qt::NoModifier);
    EXPECT_EQ(Rows(doc_), kReleased);
}

TEST_F(ViewTest, PrintingDrawsOnlyTheHighlightTheSwitchesAndTheDigits) {
    doc_.WriteMemory(0x83F8, 0x7F);
    doc_.StartStop();
    view_.show();
    QTest::mouseClick(&view_, Qt::LeftButton, {}, artwork::kSwitch2.center());
    QTest::mouseMove(&view_, CKestrelView::CellOfKey('C').center());
    QImage page(artwork::kBoardWidth, artwork::kBoardHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    view_.Draw(painter);
    painter.end();
    int other = 0;
    const QRect key = CKestrelView::CellOfKey('C');
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QPoint at(x, y);
            if (artwork::kSwitch2.contains(at) || QRect(444, 30, 30, 47).contains(at)) continue;
            if (page.pixelColor(at) != Qt::white &&
                !(key.contains(at) && !key.adjusted(1, 1, -1, -1).contains(at)))
                ++other;
        }
    EXPECT_EQ(other, 0);  // no board picture
    EXPECT_GT(LedPixels(page, QRect(444, 30, 30, 47)), 50);
    EXPECT_EQ(page.copy(artwork::kSwitch2), artwork::SwitchImage());
    EXPECT_EQ(page.pixelColor(key.topLeft()), QColor(255, 85, 85));
}

// A printed page at 192 dpi: the board's drawing at twice its size from the page rectangle's corner,
// each digit's segments lit exactly as the display buffer says, and nothing of the board picture.
TEST_F(ViewTest, PrintPageDrawsTheLitSegmentsScaledToThePage) {
    const uint8_t digits[8] = {0x7F, 0x00, 0x06, 0x5B, 0x80, 0x3F, 0x40, 0xFF};  // "8 12.0-8."
    for (int i = 0; i < 8; ++i) doc_.WriteMemory(uint16_t(CKestrelDoc::kDisplay + i), digits[i]);
    view_.show();
    constexpr double kDpi = 192, kScale = kDpi / 96;
    const QPoint corner(100, 60);
    auto print = [&] {
        QImage page(1700, 1000, QImage::Format_RGB32);
        page.setDotsPerMeterX(int(kDpi / 0.0254 + 0.5));
        page.setDotsPerMeterY(int(kDpi / 0.0254 + 0.5));
        page.fill(Qt::white);
        QPainter painter(&page);
        view_.PrintPage(painter, QRect(corner, QSize(1600, 900)));
        return page;
    };
    EXPECT_EQ(Around(print(), QColor(Qt::white)), QRect(0, 0, 1700, 1000)) << "stopped: a blank page";

    doc_.StartStop();
    const QImage page = print();
    auto onPage = [&](double x, double y) {
        return QPoint(corner.x() + int(x * kScale), corner.y() + int(y * kScale));
    };
    // Segment midpoints in a cell's own coordinates (L 8, T 8, R 22, B 39, M 23: the table of DrawDigit).
    const QPointF middles[8] = {{17, 8}, {23, 15.5}, {21, 31}, {15, 39},
                                {7, 31}, {9, 15.5},  {15, 23}, {24.5, 42}};
    const int cellLeft[8] = {444, 478, 512, 546, 595, 629, 663, 697};
    for (int digit = 0; digit < 8; ++digit)
        for (int bit = 0; bit < 8; ++bit) {
            const QPoint at = onPage(cellLeft[digit] + middles[bit].x(), 30 + middles[bit].y());
            EXPECT_EQ(page.pixelColor(at) == QColor(255, 85, 85), bool(digits[digit] & (1 << bit)))
                << "digit " << digit << " segment " << bit;
        }
    // Nothing but the digits: every pixel outside the display's cells is white.
    const QRect display(onPage(444, 30), onPage(727, 77));
    int outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!display.contains(x, y) && page.pixelColor(x, y) != Qt::white) ++outside;
    EXPECT_EQ(outside, 0);
    EXPECT_GT(LedPixels(page, display), 4 * LedPixels(Picture(view_), artwork::kDisplayRect) / 2);
}

TEST_F(ViewTest, KeyboardKeyLetGoWhenTheFocusLeaves) {
    view_.show();
    view_.setFocus();
    QTest::keyPress(&view_, Qt::Key_7, Qt::NoModifier);
    EXPECT_EQ(Rows(doc_), (KeyRows{0x7F, 0xFF, 0xFF}));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&view_, &out);
    EXPECT_EQ(Rows(doc_), kReleased);
    EXPECT_TRUE(view_.Highlight().isEmpty());
}

// A key of a PC keyboard: its scan code and what it types plain, with Shift and with AltGr (a German
// layout's AltGr+Q is @). Modifier keys type nothing.
struct PcKey {
    quint32 Scan;
    int Plain;
    const char* PlainText;
    int Shifted = 0;
    const char* ShiftedText = "";
    int AltGr = 0;
    const char* AltGrText = "";
};
const PcKey kShift{50, Qt::Key_Shift, ""}, kAltGr{108, Qt::Key_AltGr, ""}, kControl{37, Qt::Key_Control, ""};
const PcKey kKey2{11, Qt::Key_2, "2", Qt::Key_At, "@", Qt::Key_twosuperior, "\u00b2"};
const PcKey kKeyEqual{21, Qt::Key_Equal, "=", Qt::Key_Plus, "+"};
const PcKey kKeyQ{24, Qt::Key_Q, "q", Qt::Key_Q, "Q", Qt::Key_At, "@"};
const PcKey kKeyMinus{20, Qt::Key_Minus, "-", Qt::Key_Underscore, "_", Qt::Key_Backslash, "\\"};
const PcKey kKey7{16, Qt::Key_7, "7", Qt::Key_Slash, "/", Qt::Key_BraceLeft, "{"};
const PcKey kKeyA{38, Qt::Key_A, "a", Qt::Key_A, "A"};
const PcKey kKeyW{25, Qt::Key_W, "w", Qt::Key_W, "W"};
const PcKey kKeyG{42, Qt::Key_G, "g", Qt::Key_G, "G"};

// Sends key events to a widget as a platform with scan codes does: the text and Qt key of each event
// follow the modifiers held at that moment, so a release can carry another text than its press.
class PcKeyboard {
  public:
    explicit PcKeyboard(QWidget& target) : target_(target) {}

    void Press(const PcKey& key, bool autoRepeat = false) { Send(QEvent::KeyPress, key, autoRepeat); }
    void Release(const PcKey& key, bool autoRepeat = false) { Send(QEvent::KeyRelease, key, autoRepeat); }
    bool IsDown(const PcKey& key) const { return down_.contains(key.Scan); }
    std::vector<const PcKey*> KeysDown() const {
        std::vector<const PcKey*> keys;
        for (const auto& [scan, key] : down_) keys.push_back(key);
        return keys;
    }

  private:
    void Send(QEvent::Type type, const PcKey& key, bool autoRepeat) {
        if (&key == &kShift) shift_ = type == QEvent::KeyPress;
        if (&key == &kAltGr) altGr_ = type == QEvent::KeyPress;
        if (&key == &kControl) control_ = type == QEvent::KeyPress;
        if (type == QEvent::KeyPress)
            down_[key.Scan] = &key;
        else if (!autoRepeat)
            down_.erase(key.Scan);
        int qtKey = key.Plain;
        const char* text = key.PlainText;
        if (altGr_ && key.AltGr) {
            qtKey = key.AltGr;
            text = key.AltGrText;
        } else if (shift_ && key.Shifted) {
            qtKey = key.Shifted;
            text = key.ShiftedText;
        }
        Qt::KeyboardModifiers modifiers;
        if (shift_) modifiers |= Qt::ShiftModifier;
        if (altGr_) modifiers |= Qt::GroupSwitchModifier;
        if (control_) modifiers |= Qt::ControlModifier;
        QKeyEvent event(type, qtKey, modifiers, key.Scan, 0, 0, QString::fromUtf8(text), autoRepeat);
        QCoreApplication::sendEvent(&target_, &event);
    }

    QWidget& target_;
    bool shift_ = false, altGr_ = false, control_ = false;
    std::map<quint32, const PcKey*> down_;
};

// The board with its monitor, stepped on this thread, "running" as far as the keys are concerned.
class MonitorViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        doc_.StartStop();
        Step(300000);  // the monitor is up and scans the keypad
        view_.show();
    }
    void Step(uint64_t instructions) {
        for (uint64_t n = 0; n < instructions; ++n) doc_.Step();
    }
    // Types the monitor's keys as a person on a PC keyboard does: @ as Shift+2 (or AltGr+Q) and + as
    // Shift+=, with the modifier let go before the key, each key held `holdSteps` instructions and
    // `gapSteps` before the next.
    void TypeWithModifierLetGoFirst(const std::string& keys, uint64_t holdSteps, uint64_t gapSteps,
                                    bool atWithAltGr = false) {
        static const PcKey kPlain[] = {
            {19, Qt::Key_0, "0"}, {12, Qt::Key_3, "3"}, {17, Qt::Key_8, "8"}, {26, Qt::Key_E, "E"}, kKeyW};
        for (char c : keys) {
            const PcKey* key = c == '@' ? (atWithAltGr ? &kKeyQ : &kKey2) : c == '+' ? &kKeyEqual : nullptr;
            const PcKey* modifier = c == '@' && atWithAltGr ? &kAltGr
                                    : c == '@' || c == '+'  ? &kShift
                                                            : nullptr;
            for (const PcKey& plain : kPlain)
                if (std::toupper(plain.PlainText[0]) == c) key = &plain;
            ASSERT_NE(key, nullptr) << c;
            if (modifier) keyboard_.Press(*modifier);
            keyboard_.Press(*key);
            Step(holdSteps);
            if (modifier) keyboard_.Release(*modifier);
            keyboard_.Release(*key);  // now "2", "=" or even "q" (RESET): another text than the press's
            Step(gapSteps);
        }
    }
    // Every key up for longer than a stroke and the gap after it: nothing is down or about to go down.
    bool SettlesUp(uint64_t limit) {
        uint64_t up = 0;
        for (uint64_t run = 0; run < limit; run += 500) {
            Step(500);
            up = Rows(doc_) == kReleased ? up + 500 : 0;
            if (up > 2 * kKeyHoldSteps) return true;
        }
        return false;
    }

    CKestrelDoc doc_{{.MonitorImage = MonitorRom(), .CpuThread = false, .TapeByteDelayMs = 0}};
    CountingSoundDevice sound_;
    CKestrelView view_{doc_, sound_};
    PcKeyboard keyboard_{view_};
};

TEST_F(MonitorViewTest, AKeyTypedWithAModifierIsLetGoWhenTheModifierGoesUpFirst) {
    // Held and spaced like a person typing at 2 MHz, and as quick clicks: every key counts once.
    struct Case {
        uint64_t Hold, Gap;
        bool AtWithAltGr;
    };
    for (const auto& [hold, gap, atWithAltGr] :
         {Case{60000, 60000, false}, Case{100, 100, false}, Case{60000, 60000, true}, Case{100, 100, true}}) {
        doc_.SetKey('Q');
        Step(300000);
        TypeWithModifierLetGoFirst("8000@3EW+3EW", hold, gap, atWithAltGr);
        ASSERT_TRUE(SettlesUp(50 * kKeyHoldSteps));
        EXPECT_EQ(doc_.ReadMemory(0x8000), 0x3E)
            << "hold " << hold << (atWithAltGr ? ", AltGr" : "");  // not 0E: the 3 was not swallowed
        EXPECT_EQ(doc_.ReadMemory(0x8001), 0x00) << "hold " << hold << (atWithAltGr ? ", AltGr" : "");
        EXPECT_EQ(doc_.ReadMemory(0x8002), 0x3E) << "hold " << hold << (atWithAltGr ? ", AltGr" : "");
        doc_.WriteMemory(0x8000, 0);
        doc_.WriteMemory(0x8002, 0);
    }
}

TEST_F(MonitorViewTest, AQuickClickOfTheMouseIsSeenByTheMonitor) {
    // Pressed and released within a hundred instructions (50 us at 2 MHz): the digit still comes up.
    for (char key : {'5', 'A', '7'}) {
        QTest::mousePress(&view_, Qt::LeftButton, {}, CKestrelView::CellOfKey(key).center());
        Step(100);
        QTest::mouseRelease(&view_, Qt::LeftButton, {}, CKestrelView::CellOfKey(key).center());
        ASSERT_TRUE(SettlesUp(10 * kKeyHoldSteps));
        const uint8_t shown[] = {0x6D, 0x77, 0x07};
        EXPECT_EQ(doc_.ReadMemory(0x83FF), shown[key == '5' ? 0 : key == 'A' ? 1 : 2]) << key;
    }
}

// Whatever a person does on the PC keyboard (keys held together, modifiers let go first or last,
// auto-repeat, Ctrl combinations, the CPU stopped and started in between), once every PC key is up no
// board key stays down.
TEST_F(MonitorViewTest, NoSequenceOfPcKeysLeavesABoardKeyDown) {
    const PcKey* keys[] = {&kShift,    &kAltGr, &kControl, &kKey2, &kKeyEqual, &kKeyQ,
                           &kKeyMinus, &kKey7,  &kKeyA,    &kKeyW, &kKeyG};
    const uint64_t pauses[] = {0, 0, 40, 3000, 25000};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](size_t n) { return size_t(random() % n); };
        for (int event = 0; event < 150; ++event) {
            const PcKey& key = *keys[pick(std::size(keys))];
            if (!keyboard_.IsDown(key)) {
                keyboard_.Press(key);
            } else if (pick(4) == 0) {
                keyboard_.Release(key, true);  // auto-repeat, as X11 sends it
                keyboard_.Press(key, true);
            } else {
                keyboard_.Release(key);
            }
            if (pick(30) == 0) doc_.StartStop();
            Step(pauses[pick(std::size(pauses))]);
        }
        std::vector<const PcKey*> held = keyboard_.KeysDown();
        std::shuffle(held.begin(), held.end(), random);
        for (const PcKey* key : held) keyboard_.Release(*key);
        if (!doc_.IsRunning()) {
            EXPECT_EQ(Rows(doc_), kReleased) << "seed " << seed << ", stopped";
            doc_.StartStop();
        }
        EXPECT_TRUE(SettlesUp(200 * kKeyHoldSteps)) << "seed " << seed;
        EXPECT_FALSE(view_.IsPressed()) << "seed " << seed;
    }
}

TEST_F(MonitorViewTest, WithoutScanCodesAReleaseOfAnotherTextStillLetsGo) {
    // Platforms that give no scan codes: Shift+= typed "+", the release after Shift says "=".
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier, "+");
    QCoreApplication::sendEvent(&view_, &press);
    Step(5000);
    EXPECT_NE(Rows(doc_), kReleased);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(&view_, &shiftUp);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Equal, Qt::NoModifier, "=");
    QCoreApplication::sendEvent(&view_, &release);
    EXPECT_TRUE(SettlesUp(10 * kKeyHoldSteps));
    EXPECT_FALSE(view_.IsPressed());
}

TEST(Sounds, WithoutADeviceEverythingStaysSilentAndTonesKeepTheirTime) {
    QtSoundDevice sound{QAudioDevice()};
    EXPECT_TRUE(sound.IsSilent());
    sound.PlayWave(StartupWave());
    sound.PlayWave(ClickWave());
    sound.PlayWave(QByteArray("not a wave"));
    const auto start = std::chrono::steady_clock::now();
    sound.Tone(1200, 20);
    sound.Tone(1500, 20);
    // Each tone takes its length even without sound: the recorder's beep thread keeps its pace.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    EXPECT_EQ(sound.QueuedSamples(), 0u) << "nothing mixed for a device that is not there";
}

TEST(Sounds, TheHostsOutputTakesWhatIsPlayedOrStaysSilent) {
    QtSoundDevice sound;  // the test host may or may not have an audio output; neither may block
    sound.PlayWave(ClickWave());
    sound.Tone(1200, 20);
    if (sound.IsSilent()) {
        EXPECT_EQ(sound.QueuedSamples(), 0u);
        return;
    }
    // A device pulls the mixed samples (and silence after them).
    EXPECT_TRUE(Eventually([&] { return sound.QueuedSamples() == 0; }));
}

TEST(Sounds, WaveFilesOfTheClickAndTheStartUp) {
    const WaveData click = ReadWave(ClickWave());
    EXPECT_EQ(click.SampleRate, 22050);
    EXPECT_EQ(click.BitsPerSample, 16);
    EXPECT_EQ(click.Channels, 1);
    EXPECT_GT(click.Samples.size(), 100u);
    const WaveData startup = ReadWave(StartupWave());
    EXPECT_EQ(startup.SampleRate, 11025);
    EXPECT_EQ(startup.BitsPerSample, 8);
    EXPECT_EQ(startup.Channels, 1);
    EXPECT_NEAR(double(startup.Samples.size()) / 11025, 4.3, 0.01);
    EXPECT_TRUE(ReadWave(QByteArray("RIFF0000WAVEjunk")).Samples.empty());
}

}  // namespace

}  // namespace kestrel
