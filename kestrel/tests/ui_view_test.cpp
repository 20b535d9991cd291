// The board view on its own: key hit tests, mouse and PC keyboard pressing keys through SetKey, the
// highlight and switch pictures, the digits, and the sounds' WAVE data.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "artwork.h"
#include "kestreldoc.h"
#include "kestrelview.h"
#include "sound.h"
#include "ui_test_util.h"

namespace {

KestrelSettings Stepped() {
    return {.MonitorImage = {}, .CpuThread = false, .TapeByteDelayMs = 0};
}

// The key rows as the board holds them: all FF except the pressed key's bit.
struct KeyRows {
    uint8_t r0, r1, r2;
    bool operator==(const KeyRows&) const = default;
};
KeyRows Rows(CKestrelDoc& doc) {
    return {doc.KeyRow(0), doc.KeyRow(1), doc.KeyRow(2)};
}
constexpr KeyRows kReleased{0xFF, 0xFF, 0xFF};

class ViewTest : public ::testing::Test {
  protected:
    CKestrelDoc Doc{Stepped()};
    CountingSoundDevice Sound;
    CKestrelView View{Doc, Sound};
};

TEST(KeyHitTest, CornersGapsAndEveryCell) {
    struct Case {
        QPoint at;
        char key;
    };
    for (const Case& c : {Case{{504, 185}, 'X'}, Case{{542, 185}, 0}, Case{{543, 200}, 0},
                          Case{{676, 357}, 'W'}, Case{{541, 222}, 'X'}, Case{{503, 185}, 0},
                          Case{{504, 184}, 0}, Case{{547, 228}, 'D'}, Case{{0, 0}, 0}}) {
        EXPECT_EQ(CKestrelView::HitTest(c.at).Key, c.key) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(CKestrelView::HitTest(c.at).Cell.isEmpty(), c.key == 0);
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
    View.show();
    const QRect five = CKestrelView::CellOfKey('5');
    const QPoint inside = five.center();
    const QColor board = artwork::BoardPicture().pixelColor(five.left() + 3, five.top() + 12);

    QTest::mousePress(&View, Qt::LeftButton, {}, inside);
    EXPECT_EQ(Rows(Doc), (KeyRows{0xDF, 0xFF, 0xFF}));  // row 0 bit 5
    EXPECT_TRUE(View.IsPressed());
    QImage down = Picture(View);
    EXPECT_EQ(Pixel(down, five.left() + 3, five.top() + 12), Inverted(board));

    QTest::mouseRelease(&View, Qt::LeftButton, {}, inside);
    EXPECT_EQ(Rows(Doc), kReleased);
    QImage up = Picture(View);
    EXPECT_EQ(Pixel(up, five.left() + 3, five.top() + 12), board);
    EXPECT_EQ(Pixel(up, five.left(), five.top() + 12), QColor(255, 85, 85));  // the frame
    EXPECT_EQ(Pixel(up, five.right(), five.bottom()), QColor(255, 85, 85));
}

TEST_F(ViewTest, FunctionKeysGoToTheirRowsAndResetReleases) {
    View.show();
    QTest::mousePress(&View, Qt::LeftButton, {}, CKestrelView::CellOfKey('L').center());
    EXPECT_EQ(Rows(Doc), (KeyRows{0xFF, 0xFF, 0x7F}));
    QTest::mouseRelease(&View, Qt::LeftButton, {}, CKestrelView::CellOfKey('L').center());
    QTest::mousePress(&View, Qt::LeftButton, {}, CKestrelView::CellOfKey('Q').center());
    EXPECT_EQ(Rows(Doc), kReleased);  // RESET is outside the matrix
    QTest::mouseRelease(&View, Qt::LeftButton, {}, CKestrelView::CellOfKey('Q').center());
}

TEST_F(ViewTest, MovingOffTheKeypadClearsTheHighlight) {
    View.show();
    QTest::mouseMove(&View, CKestrelView::CellOfKey('A').center());
    EXPECT_EQ(View.Highlight(), CKestrelView::CellOfKey('A'));
    QTest::mouseMove(&View, QPoint(100, 100));
    EXPECT_TRUE(View.Highlight().isEmpty());
    const QColor board = artwork::BoardPicture().pixelColor(CKestrelView::CellOfKey('A').topLeft());
    EXPECT_EQ(Pixel(Picture(View), CKestrelView::CellOfKey('A').left(), CKestrelView::CellOfKey('A').top()),
              board);
}

TEST_F(ViewTest, ReleaseOutsideTheViewLeavesTheKeyDown) {
    View.show();
    QTest::mousePress(&View, Qt::LeftButton, {}, CKestrelView::CellOfKey('7').center());
    QTest::mouseRelease(&View, Qt::LeftButton, {}, QPoint(900, 600));  // not captured: not ours
    EXPECT_EQ(Rows(Doc), (KeyRows{0x7F, 0xFF, 0xFF}));
    QTest::mousePress(&View, Qt::LeftButton, {}, QPoint(100, 100));  // the next button event inside
    EXPECT_EQ(Rows(Doc), kReleased);
    QTest::mouseRelease(&View, Qt::LeftButton, {}, QPoint(100, 100));
}

TEST_F(ViewTest, SwitchesToggleWithAClickEachTime) {
    View.show();
    const QImage before = Picture(View);
    QTest::mouseClick(&View, Qt::LeftButton, {}, artwork::kSwitch1.center());
    EXPECT_TRUE(View.SwitchOn(1));
    EXPECT_FALSE(View.SwitchOn(2));
    const QImage on = Picture(View);
    EXPECT_EQ(on.copy(artwork::kSwitch1), artwork::SwitchImage());
    EXPECT_NE(before.copy(artwork::kSwitch1), on.copy(artwork::kSwitch1));
    QTest::mouseClick(&View, Qt::LeftButton, {}, artwork::kSwitch1.center());
    EXPECT_FALSE(View.SwitchOn(1));
    EXPECT_EQ(Picture(View).copy(artwork::kSwitch1), before.copy(artwork::kSwitch1));
    EXPECT_EQ(Sound.WaveCount(), 2);
    EXPECT_EQ(Sound.LastWave(), ClickWave());

    QTest::mouseClick(&View, Qt::LeftButton, {}, artwork::kSwitch2.center());
    EXPECT_TRUE(View.SwitchOn(2));
    EXPECT_EQ(Picture(View).copy(artwork::kSwitch2), artwork::SwitchImage());
    EXPECT_EQ(Rows(Doc), kReleased);
}

TEST_F(ViewTest, DigitsLitFromTheDisplayBufferOnlyWhileRunning) {
    View.show();
    // Segment d (bit 3) of the leftmost digit and the point (bit 7) of the rightmost.
    Doc.WriteMemory(0x83F8, 0x08);
    Doc.WriteMemory(0x83FF, 0x80);
    const QRect first(444, 30, 30, 47), last(697, 30, 30, 47);
    EXPECT_EQ(LedPixels(Picture(View), artwork::kDisplayRect), 0);  // stopped: dark
    Doc.OnCpuStartStop();
    const QImage lit = Picture(View);
    // d runs from (L-2, B) to (R-2, B): L = 452, R = 466, B = 69.
    EXPECT_EQ(Pixel(lit, 458, 69), QColor(255, 85, 85));
    EXPECT_NE(Pixel(lit, 458, 38), QColor(255, 85, 85));  // a not lit
    EXPECT_GT(LedPixels(lit, first), 20);
    // The point at (R+3, B+3) of the last cell: R = 719, B = 69.
    EXPECT_EQ(Pixel(lit, 721, 72), QColor(255, 85, 85));
    EXPECT_LT(LedPixels(lit, last), 30);
    EXPECT_EQ(LedPixels(lit, QRect(478, 30, 30, 47)), 0);  // digit 2 is 00
    Doc.OnCpuStartStop();
    EXPECT_EQ(LedPixels(Picture(View), artwork::kDisplayRect), 0);
    EXPECT_TRUE(View.TimerStarted());
}

TEST(DrawDigit, EverySegmentOnItsOwnLine) {
    // Each bit lights pixels on its own segment's line and nowhere else.
    const QRect cell(0, 0, 30, 47);  // L 8, T 8, R 22, B 39, M 23
    struct Case {
        int bit;
        QPoint on;
    };
    for (const Case& c : {Case{0, {15, 8}}, Case{1, {23, 15}}, Case{2, {21, 31}}, Case{3, {14, 39}},
                          Case{4, {7, 31}}, Case{5, {9, 15}}, Case{6, {15, 23}}, Case{7, {24, 42}}}) {
        QImage image(40, 50, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        CKestrelView::DrawDigit(painter, cell, uint8_t(1u << c.bit));
        painter.end();
        EXPECT_EQ(image.pixelColor(c.on), QColor(255, 85, 85)) << "bit " << c.bit;
        for (const Case& other : {Case{0, {15, 8}}, Case{3, {14, 39}}, Case{6, {15, 23}}}) {
            if (other.bit != c.bit) {
                EXPECT_NE(image.pixelColor(other.on), QColor(255, 85, 85)) << c.bit << " lit " << other.bit;
            }
        }
    }
}

TEST_F(ViewTest, PcKeyboardHoldsTheKeypadKeyWhileDown) {
    struct Case {
        int qtKey;
        const char* text;
        char key;
    };
    for (const Case& c : {Case{Qt::Key_0, "0", '0'}, Case{Qt::Key_9, "9", '9'}, Case{Qt::Key_A, "a", 'A'},
                          Case{Qt::Key_F, "F", 'F'}, Case{Qt::Key_R, "r", 'R'}, Case{Qt::Key_X, "x", 'X'},
                          Case{Qt::Key_S, "s", 'S'}, Case{Qt::Key_L, "l", 'L'}, Case{Qt::Key_At, "@", '@'},
                          Case{Qt::Key_Plus, "+", '+'}, Case{Qt::Key_Minus, "-", '-'},
                          Case{Qt::Key_W, "w", 'W'}, Case{Qt::Key_Q, "q", 'Q'}, Case{Qt::Key_G, "g", 0},
                          Case{Qt::Key_Space, " ", 0}, Case{Qt::Key_F1, "", 0}})
        EXPECT_EQ(CKestrelView::KeyForKeyboard(c.qtKey, QString::fromLatin1(c.text)), c.key) << c.text;

    View.show();
    QTest::keyPress(&View, Qt::Key_B, Qt::NoModifier);
    EXPECT_EQ(Rows(Doc), (KeyRows{0xFF, 0xF7, 0xFF}));
    EXPECT_EQ(View.Highlight(), CKestrelView::CellOfKey('B'));
    const QRect b = CKestrelView::CellOfKey('B');
    EXPECT_EQ(Pixel(Picture(View), b.left() + 3, b.top() + 12),
              Inverted(artwork::BoardPicture().pixelColor(b.left() + 3, b.top() + 12)));
    QTest::keyRelease(&View, Qt::Key_B, Qt::NoModifier);
    EXPECT_EQ(Rows(Doc), kReleased);
    QTest::keyPress(&View, Qt::Key_W, Qt::NoModifier);
    EXPECT_EQ(Rows(Doc), (KeyRows{0xFF, 0xFF, 0xDF}));
    QTest::keyRelease(&View, Qt::Key_W, Qt::NoModifier);
    EXPECT_EQ(Rows(Doc), kReleased);
}

TEST_F(ViewTest, PrintingDrawsOnlyTheHighlightTheSwitchesAndTheDigits) {
    Doc.WriteMemory(0x83F8, 0x7F);
    Doc.OnCpuStartStop();
    View.show();
    QTest::mouseClick(&View, Qt::LeftButton, {}, artwork::kSwitch2.center());
    QTest::mouseMove(&View, CKestrelView::CellOfKey('C').center());
    QImage page(artwork::kBoardWidth, artwork::kBoardHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    View.Draw(painter);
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

TEST_F(ViewTest, KeyboardKeyLetGoWhenTheFocusLeaves) {
    View.show();
    View.setFocus();
    QTest::keyPress(&View, Qt::Key_7, Qt::NoModifier);
    EXPECT_EQ(Rows(Doc), (KeyRows{0x7F, 0xFF, 0xFF}));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&View, &out);
    EXPECT_EQ(Rows(Doc), kReleased);
    EXPECT_TRUE(View.Highlight().isEmpty());
}

TEST(Sounds, WithoutADeviceEverythingStaysSilentAndReturns) {
    QtSoundDevice sound;  // the test host may or may not have an audio output; neither may block
    sound.PlayWave(StartupWave());
    sound.PlayWave(ClickWave());
    sound.PlayWave(QByteArray("not a wave"));
    sound.Tone(1200, 20);
    sound.Tone(1500, 20);
    SUCCEED();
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
