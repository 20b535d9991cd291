// The main frame with the running board: menu, toolbar and status bar, the CPU command and the digits,
// the memory browser, the recorder's window with scripted file dialogs, documents, the clock setting,
// "Programm laden..." of an assembled example, and shutting down with everything running.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "artwork.h"
#include "dialogs.h"
#include "kestrelview.h"
#include "mainfrm.h"
#include "memdump.h"
#include "sound.h"
#include "tapedialog.h"
#include "toolwindow.h"
#include "ui_test_util.h"

namespace kestrel {

namespace {

using richtext_qt::FileAnswer;
using richtext_qt::ScriptedDialogs;

// What ends, in order: the board's threads (reported on themselves), the windows and the sound device.
class EndLog {
  public:
    // Locks because entries come from the ending CPU and beep threads through ThreadEnded as well
    // as from the GUI thread's destroyed handlers and the sound device's destructor; the order of
    // the entries is the order in which the Add calls took the lock.
    void Add(std::string_view what) {
        std::lock_guard lock(mutex_);
        entries_.emplace_back(what);
    }
    // Returns a copy made under the lock, so the caller can compare it while other threads may
    // still add.
    std::vector<std::string> Ended() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Scripted dialogs whose print preview is Qt's own preview widget, painted by the frame and grabbed,
// and whose print dialog sends the page to a PDF file.
class PrintingDialogs : public ScriptedDialogs {
  public:
    // The grabbed preview, converted to RGB32 so that pixelColor comparisons against opaque
    // colours such as Qt::white are exact; it is filled only by PrintPreview.
    QImage Preview;
    // Left empty, PrintDialog answers as if cancelled; set, it redirects printing to this PDF
    // path.
    QString PdfFile;

    // Counts the call, then shows a real preview widget for the frame's printer and lets it ask
    // the frame's paint callback for the page. The fixed 900x1200 size and zoom factor 1.0 keep
    // the page at its own size, which the test checks for (wider than 700 pixels). processEvents
    // lets the widget lay out and paint before it is grabbed.
    void PrintPreview(QWidget*, QPrinter& printer, std::function<void(QPrinter*)> paint) override {
        ++PrintPreviews;
        QPrintPreviewWidget preview(&printer);
        // The lambda captures paint by reference, which holds only because the preview widget is
        // destroyed when this function returns.
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { paint(p); });
        preview.resize(900, 1200);
        preview.setZoomMode(QPrintPreviewWidget::CustomZoom);
        preview.setZoomFactor(1.0);
        preview.show();
        preview.updatePreview();
        QCoreApplication::processEvents();
        Preview = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Returns true only when a PDF path was set, and then switches the printer to PDF output into
    // that file so the frame's printing can be read back.
    bool PrintDialog(QWidget*, QPrinter& printer) override {
        if (PdfFile.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PdfFile);
        return true;
    }
};

// Records "sound" in the shared log when the frame destroys it, so the closing test can check that
// the device outlives the beep thread and the windows.
class LoggedSoundDevice : public CountingSoundDevice {
  public:
    explicit LoggedSoundDevice(EndLog& log) : log_(log) {}
    ~LoggedSoundDevice() override { log_.Add("sound"); }

  private:
    EndLog& log_;
};

// dialogs_, ends_ and dir_ are declared before frame_, and members are destroyed in reverse order,
// so the frame that points at the dialogs and reports into the log always goes first.
class FrameTest : public ::testing::Test {
  protected:
    // QSettings is cleared first so that clock choice, recent files and tool window positions
    // saved by earlier tests or by restarts within a test do not carry over.
    void SetUp() override {
        QSettings().clear();
        dialogs_.Unexpected = [](const QString&) {};  // unscripted: cancelled, or answered OK
        frame_ = MakeFrame();
    }
    // Can be called again after frame_.reset() to act as a restart; the new frame shares dialogs_
    // and ends_ but gets a fresh sound device, and sound_ is repointed at that device, which the
    // frame owns.
    std::unique_ptr<CMainFrame> MakeFrame() {
        KestrelEnvironment environment;
        environment.Dialogs = &dialogs_;
        auto sound = std::make_unique<LoggedSoundDevice>(ends_);
        sound_ = sound.get();
        environment.Sound = std::move(sound);
        environment.LowestPriority = false;  // tests share a busy host
        environment.KeyPhaseInstructions = 6000;
        // Called on the ending thread itself with its name, such as "cpu" or "beep"; EndLog does
        // its own locking.
        environment.ThreadEnded = [this](std::string_view thread) { ends_.Add(thread); };
        auto frame = std::make_unique<CMainFrame>(std::move(environment));
        frame->show();
        return frame;
    }
    // Paths inside the fixture's temporary directory, which is removed with the fixture.
    QString Temp(const QString& name) { return dir_.filePath(name); }
    // Reads the whole file in binary mode; a file that cannot be opened yields an empty string,
    // since nothing is copied from an unopened buffer.
    static std::string Slurp(const QString& path) {
        std::ifstream in(path.toStdString(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Binary mode keeps each "\n" as a single byte, so the sizes and contents compared later match
    // on every platform; an existing file is truncated.
    static void Write(const QString& path, const std::string& text) {
        std::ofstream(path.toStdString(), std::ios::binary) << text;
    }
    // True once the frame has stopped typing keys, within the 60000 limit passed to Eventually.
    bool WaitTyped() {
        return Eventually([&] { return !frame_->IsTyping(); }, 60000);
    }
    // Counts LED pixels in the display area of a fresh picture of the view; 0 means every digit is
    // dark.
    int Lit() { return LedPixels(Picture(frame_->View()), artwork::kDisplayRect); }

    PrintingDialogs dialogs_;
    EndLog ends_;
    // Not owning: the device belongs to the frame and goes away with it.
    CountingSoundDevice* sound_ = nullptr;
    QTemporaryDir dir_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FrameTest, MenusWithShortcutTextsAndDisabledEditCommands) {
    QStringList titles;
    for (QAction* a : frame_->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"&Datei", "&Bearbeiten", "&Ansicht", "&Debuggen", "&Takt", "&?"}));
    auto menu = [&](int i) { return frame_->menuBar()->actions()[i]->menu(); };
    EXPECT_EQ(MenuTexts(menu(0)),
              QStringList({"&Neu\tStrg+N", QString::fromUtf8("Ö&ffnen...\tStrg+O"), "S&peichern\tStrg+S",
                           "Speichern &unter...", "-", "&Programm laden...", "&Listing laden...", "-",
                           "&Drucken...\tStrg+P", "Sei&tenansicht", "Drucker&einrichtung...", "-",
                           "Letzte Datei", "-", "&Beenden"}));
    // With the settings cleared there is no recent file, so the first recent file entry starts
    // disabled.
    EXPECT_FALSE(frame_->Action(ID_FILE_MRU_FILE1)->isEnabled());
    EXPECT_EQ(MenuTexts(menu(1)),
              QStringList({QString::fromUtf8("&Rückgängig\tStrg+Z"), "-", "&Ausschneiden\tStrg+X",
                           "&Kopieren\tStrg+C", QString::fromUtf8("E&infügen\tStrg+V")}));
    // With no document content to edit, all four edit commands are disabled on a fresh frame.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        EXPECT_FALSE(frame_->Action(id)->isEnabled());
    EXPECT_EQ(MenuTexts(menu(2)), QStringList({"&Symbolleiste", "S&tatusleiste", "-", "&CPU-Fenster"}));
    EXPECT_EQ(MenuTexts(menu(5)), QStringList({"&Tastatur...", QString::fromUtf8("Inf&o über Kestrel...")}));
    EXPECT_EQ(frame_->Action(ID_FILE_NEW)->shortcut(), QKeySequence("Ctrl+N"));
    // shortcuts() keeps its order, so the primary key is expected first and the alternative
    // second.
    EXPECT_EQ(frame_->Action(ID_EDIT_UNDO)->shortcuts(),
              QList<QKeySequence>({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}));
    EXPECT_EQ(frame_->Action(ID_EDIT_CUT)->shortcuts(),
              QList<QKeySequence>({QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")}));
    EXPECT_EQ(frame_->Action(ID_NEXT_PANE)->shortcut(), QKeySequence(Qt::Key_F6));
    // Status tips are compared exactly, including the two trailing spaces; the recorder's command
    // has an empty tip.
    EXPECT_EQ(frame_->Action(ID_CPU_STARTSTOP)->statusTip(), "CPU Start / Stop  ");
    EXPECT_EQ(frame_->Action(ID_MEMORY_BROWSER)->statusTip(), "Memory browser");
    EXPECT_EQ(frame_->Action(ID_TAPE_FILE)->statusTip(), "");
}

// The startup wave is played when the frame is first shown; hiding and showing again must not play
// it a second time.
TEST_F(FrameTest, StartUpSoundPlaysOnce) {
    EXPECT_EQ(sound_->WaveCount(), 1);
    EXPECT_EQ(sound_->LastWave(), StartupWave());
    frame_->hide();
    frame_->show();
    EXPECT_EQ(sound_->WaveCount(), 1);
}

TEST_F(FrameTest, ToolbarStatusBarAndFixedFrameAtTopLeft) {
    QList<int> ids;
    // Separators are recorded as 0 and every other action by the command id stored in its data, so
    // both the order and the separator positions are checked.
    for (QAction* a : frame_->ToolBar()->actions()) ids << (a->isSeparator() ? 0 : a->data().toInt());
    EXPECT_EQ(ids, QList<int>({ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY,
                               ID_EDIT_PASTE, 0, ID_FILE_PRINT, 0, ID_APP_ABOUT, ID_CPU_STARTSTOP,
                               ID_MEMORY_BROWSER, ID_TAPE_FILE, ID_CPU_WINDOW}));
    for (QAction* a : frame_->ToolBar()->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->data().toInt();
        }
    }
    EXPECT_EQ(frame_->statusBar()->currentMessage(), "Bereit");
    EXPECT_EQ(frame_->Pane(ID_INDICATOR_CAPS)->text(), "UF");
    EXPECT_EQ(frame_->Pane(ID_INDICATOR_NUM)->text(), "NUM");
    EXPECT_EQ(frame_->Pane(ID_INDICATOR_SCRL)->text(), "RF");
    // Before the CPU has run, each of the two counters shows eight X characters.
    EXPECT_EQ(frame_->Pane(ID_INDICATOR_COUNTERS)->text(), "XXXXXXXX / XXXXXXXX");
    EXPECT_EQ(frame_->View().size(), QSize(757, 446));
    // Equal minimum and maximum sizes make the frame fixed; together with the missing maximize
    // button and the position at (0, 0), the board stays where the tool window placement expects
    // it.
    EXPECT_EQ(frame_->minimumSize(), frame_->maximumSize());
    EXPECT_FALSE(frame_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame_->pos(), QPoint(0, 0));
    EXPECT_EQ(frame_->windowTitle(), "Unbenannt - Kestrel");
    // Triggered twice to check that the same command both hides and shows the toolbar.
    frame_->Action(ID_VIEW_TOOLBAR)->trigger();
    EXPECT_FALSE(frame_->ToolBar()->isVisible());
    frame_->Action(ID_VIEW_TOOLBAR)->trigger();
    EXPECT_TRUE(frame_->ToolBar()->isVisible());
}

TEST_F(FrameTest, CpuStartLightsTheDigitsAndStopDarkensThem) {
    EXPECT_FALSE(frame_->Action(ID_CPU_STARTSTOP)->isChecked());
    EXPECT_EQ(Lit(), 0);
    // The checked state of the command follows the running CPU; more than 200 lit pixels means the
    // monitor's digits have come up.
    frame_->Action(ID_CPU_STARTSTOP)->trigger();
    EXPECT_TRUE(frame_->Action(ID_CPU_STARTSTOP)->isChecked());
    // The monitor shows "8000  00": four digits and two more.
    ASSERT_TRUE(Eventually([&] { return Lit() > 200; }));
    frame_->Action(ID_CPU_STARTSTOP)->trigger();
    EXPECT_FALSE(frame_->Action(ID_CPU_STARTSTOP)->isChecked());
    // Checked at once, without Eventually: stopping must darken the display before the trigger
    // returns.
    EXPECT_EQ(Lit(), 0);
    // Started again, it goes on where it stopped.
    frame_->Action(ID_CPU_STARTSTOP)->trigger();
    EXPECT_TRUE(Eventually([&] { return Lit() > 200; }));
}

// At "Takt > Echtzeit" a click or a key stroke that comes and goes within a millisecond (a touchpad
// tap) is held until the monitor has seen it: its digit comes up on the right.
TEST_F(FrameTest, QuickClicksAndKeyStrokesAreSeenAtTheBoardsClock) {
    // The realtime clock is chosen first, because the quick clicks this test sends are the case
    // that must be held until the slower board sees them.
    frame_->SetClock(true);
    frame_->OnCpuStartStop();
    ASSERT_TRUE(Eventually([&] { return Lit() > 200; }));  // the monitor shows "8000  00"
    CKestrelView& view = frame_->View();
    struct Case {
        char Key;
        uint8_t Digit;  // the segments of the key's digit
    };
    // Each key is pressed and released at once at the centre of its cell; the test then waits
    // until the rightmost digit at 0x83FF holds that key's segments.
    for (const Case& c : {Case{'5', 0x6D}, Case{'A', 0x77}, Case{'3', 0x4F}}) {
        QTest::mousePress(&view, Qt::LeftButton, {}, CKestrelView::CellOfKey(c.Key).center());
        QTest::mouseRelease(&view, Qt::LeftButton, {}, CKestrelView::CellOfKey(c.Key).center());
        ASSERT_TRUE(Eventually([&] { return frame_->Doc().ReadMemory(0x83FF) == c.Digit; })) << c.Key;
    }
    for (const Case& c : {Case{'7', 0x07}, Case{'C', 0x39}, Case{'1', 0x06}}) {
        // 'C' maps to Qt::Key_C and a digit n to Qt::Key_0 + n, since Qt numbers the digit keys
        // consecutively; for example '7' gives Qt::Key_7.
        QTest::keyClick(&view, c.Key == 'C' ? Qt::Key_C : Qt::Key(Qt::Key_0 + (c.Key - '0')));
        ASSERT_TRUE(Eventually([&] { return frame_->Doc().ReadMemory(0x83FF) == c.Digit; })) << c.Key;
    }
    // After the last key '1', the digit before it must hold the segments of 'C', the key typed
    // just before; a key counted twice would have left the segments of '1' there instead.
    EXPECT_EQ(frame_->Doc().ReadMemory(0x83FE), 0x39) << "the digit before: each key counted once";
}

TEST_F(FrameTest, CounterPaneShowsThousandsOfInstructionsAndCycles) {
    frame_->OnCpuStartStop();
    ASSERT_TRUE(
        Eventually([&] { return frame_->Pane(ID_INDICATOR_COUNTERS)->text() != "XXXXXXXX / XXXXXXXX"; }));
    // 19 characters are eight digits of thousands of instructions, " / " at positions 8 to 10, and
    // eight digits of thousands of cycles from position 11.
    const QString text = frame_->Pane(ID_INDICATOR_COUNTERS)->text();
    ASSERT_EQ(text.size(), 19);
    EXPECT_EQ(text.mid(8, 3), " / ");
    const unsigned long long kiloInstructions = text.left(8).toULongLong(),
                             kiloCycles = text.mid(11).toULongLong();
    EXPECT_GT(kiloInstructions, 0u);
    // The strict factor 3, below the smallest count of 4 cycles, leaves room for both counters
    // being rounded down to whole thousands.
    EXPECT_GT(kiloCycles, kiloInstructions * 3);  // 8080 instructions take 4 to 18 cycles
}

TEST_F(FrameTest, MemoryBrowserLinesColoursAndReopening) {
    frame_->Doc().WriteMemory(0x8000, 0x41);
    frame_->Doc().WriteMemory(0x8001, 0x7F);
    frame_->Doc().WriteMemory(0x8002, 0x20);
    frame_->Doc().WriteMemory(0x8003, 0x80);
    EXPECT_TRUE(frame_->Action(ID_MEMORY_BROWSER)->isEnabled());
    frame_->Action(ID_MEMORY_BROWSER)->trigger();
    CMemDump& browser = frame_->MemoryBrowser();
    EXPECT_TRUE(browser.isVisible());
    EXPECT_TRUE(browser.isEnabled());
    // While the browser is open its command is disabled, so it cannot be opened a second time.
    EXPECT_FALSE(frame_->Action(ID_MEMORY_BROWSER)->isEnabled());
    EXPECT_EQ(browser.windowTitle(), "Kestrel Memory Browser");
    CMemListBox& list = browser.List();
    ASSERT_EQ(list.count(), 128);
    EXPECT_EQ(list.item(0)->text(), "0000.ROM");
    EXPECT_EQ(list.item(47)->text(), "02F0.ROM");
    EXPECT_EQ(list.item(48)->text(), "0300.EEP");
    EXPECT_EQ(list.item(64)->text(), "8000.RAM");
    EXPECT_EQ(list.item(127)->text(), "83F0.RAM");
    EXPECT_EQ(list.LineColour(0), QColor(170, 170, 255));
    EXPECT_EQ(list.LineColour(48), QColor(170, 255, 170));
    EXPECT_EQ(list.LineColour(64), QColor(255, 170, 170));
    const QString line = list.LineText(64);
    // 73 characters: the 8-character address and kind, then 16 times a space and two hex digits
    // (48), then a space and 16 characters, one per byte.
    EXPECT_EQ(line.size(), 73);
    EXPECT_TRUE(line.startsWith("8000.RAM 41 7F 20 80 00")) << line.toStdString();
    // 0x41 shows as 'A' and 0x20 as a space, while 0x7F, 0x80 and each of the twelve zero bytes
    // show as '.'.
    EXPECT_TRUE(line.endsWith(" A. ............."));

    // Painted colours: an EEPROM line and, when selected, grey.
    list.scrollToItem(list.item(50), QAbstractItemView::PositionAtTop);
    const QRect eep = list.visualItemRect(list.item(50));
    QImage picture = Picture(*list.viewport());
    EXPECT_EQ(Pixel(picture, eep.right() - 2, eep.center().y()), QColor(170, 255, 170));
    list.item(50)->setSelected(true);
    picture = Picture(*list.viewport());
    EXPECT_EQ(Pixel(picture, eep.right() - 2, eep.center().y()), QColor(221, 221, 221));

    // Closing hides and disables; opening again shows 128 lines, not 256.
    browser.close();
    EXPECT_FALSE(browser.isVisible());
    EXPECT_FALSE(browser.isEnabled());
    EXPECT_TRUE(frame_->Action(ID_MEMORY_BROWSER)->isEnabled());
    frame_->OnMemoryBrowser();
    EXPECT_EQ(list.count(), 128);
    // Escape closes the browser as well.
    QTest::keyClick(&browser, Qt::Key_Escape);
    EXPECT_FALSE(browser.isVisible());
}

TEST_F(FrameTest, EnterClosesTheMemoryBrowser) {
    CMemDump& browser = frame_->MemoryBrowser();
    // Return and keypad Enter are both sent to the browser and to its list, and each must close
    // the browser the same way a close does; the keypad Enter needs Qt::KeypadModifier.
    for (QWidget* target : {static_cast<QWidget*>(&browser), static_cast<QWidget*>(&browser.List())}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            frame_->OnMemoryBrowser();
            ASSERT_TRUE(browser.isVisible());
            QTest::keyClick(target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_FALSE(browser.isVisible()) << key;
            EXPECT_FALSE(browser.isEnabled());
            EXPECT_TRUE(frame_->Action(ID_MEMORY_BROWSER)->isEnabled());
            EXPECT_EQ(browser.List().count(), 128) << "the list keeps its lines";
        }
    }
    // Other keys leave it open: they move through the list.
    frame_->OnMemoryBrowser();
    // Down and Shift+Return are both sent, and neither may close the browser.
    QTest::keyClick(&browser.List(), Qt::Key_Down);
    QTest::keyClick(&browser.List(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(browser.isVisible());
}

// The board's display and keypad on the screen.
QRect DisplayAndKeypad(CKestrelView& view) {
    const QRect area =
        artwork::kDisplayRect.united(CKestrelView::CellOfKey('X')).united(CKestrelView::CellOfKey('W'));
    return QRect(view.mapToGlobal(area.topLeft()), area.size());
}

// Opened tool windows must stay on the available screen, clear of the board's display and keypad,
// and clear of each other.
TEST_F(FrameTest, ToolWindowsOpenBesideTheBoardAndWhereTheyWereLeft) {
    const QRect screen = frame_->screen()->availableGeometry();
    const QRect keep = DisplayAndKeypad(frame_->View());
    ASSERT_TRUE(screen.contains(keep));
    frame_->OnMemoryBrowser();
    frame_->OnTapeFile();  // as STORE DATA opens it
    CMemDump& browser = frame_->MemoryBrowser();
    CTapefileWnd& tape = frame_->TapeWindow();
    for (QWidget* window : {static_cast<QWidget*>(&browser), static_cast<QWidget*>(&tape)}) {
        const QRect at = window->frameGeometry();
        EXPECT_FALSE(at.intersects(keep)) << window->windowTitle().toStdString();
        EXPECT_TRUE(screen.contains(at)) << window->windowTitle().toStdString();
    }
    EXPECT_FALSE(browser.frameGeometry().intersects(tape.frameGeometry()));

    // Moved by the user, closed and opened again: where it was left, also after a restart.
    browser.move(300, 450);
    tape.move(20, 560);
    browser.close();
    QTest::keyClick(&tape, Qt::Key_Escape);
    frame_->OnMemoryBrowser();
    EXPECT_EQ(browser.pos(), QPoint(300, 450));
    // Destroying the frame and building a new one acts as a restart; the positions must come back
    // from QSettings.
    frame_.reset();
    frame_ = MakeFrame();
    frame_->OnTapeFile();
    frame_->OnMemoryBrowser();
    EXPECT_EQ(frame_->MemoryBrowser().pos(), QPoint(300, 450)) << "left open at the end";
    EXPECT_EQ(frame_->TapeWindow().pos(), QPoint(20, 560));

    // A place no screen shows any more gives way to one beside the board.
    frame_->MemoryBrowser().close();
    // An off-screen position is written straight to the browser's settings key, so reopening has
    // to notice that no screen shows it and place the window again.
    QSettings().setValue(frame_->MemoryBrowser().SettingsKey(), QPoint(5000, 5000));
    frame_->OnMemoryBrowser();
    EXPECT_TRUE(screen.contains(frame_->MemoryBrowser().frameGeometry()));
}

// Tests the placement alone, without windows: screen, board, keep area, other open windows and
// size in, top left out.
TEST(ToolWindowPlace, BesideTheBoardOnScreensLargeAndSmall) {
    // The main window at the top left, its display and keypad at the right of the board.
    const QRect board(0, 0, 765, 560), keep(445, 80, 283, 371);
    // The sizes of the browser and the recorder window, which the cases below place.
    const QSize browser(640, 560), tape(450, 440);
    struct Case {
        QRect Screen;
        QSize Size;
        QList<QRect> Others;
        QPoint At;
    };
    for (const Case& c : {
             Case{{0, 0, 1920, 1080}, browser, {}, {765, 0}},                  // right of the board
             Case{{0, 0, 1920, 1080}, tape, {{765, 0, 640, 560}}, {1405, 0}},  // and of the other one
             Case{{0, 0, 1280, 1024}, tape, {}, {765, 0}},
             Case{{0, 0, 1280, 1024}, browser, {}, {640, 464}},  // below the keypad, in the corner
             Case{{0, 0, 1280, 1024}, browser, {{765, 0, 450, 440}}, {640, 464}},
             Case{{1280, 0, 1920, 1080}, tape, {}, {1280, 0}},  // the board on another screen
         }) {
        const QPoint at = CToolWindow::PlaceBeside(c.Screen, board, keep, c.Others, c.Size);
        EXPECT_EQ(at, c.At) << c.Screen.width() << "x" << c.Screen.height() << " " << c.Size.width();
        EXPECT_TRUE(c.Screen.contains(QRect(at, c.Size)));
    }
    // No place clear of the keypad: inside the screen, at the left edge where it covers least of it,
    // and as low as the screen allows.
    EXPECT_EQ(CToolWindow::PlaceBeside({0, 0, 1024, 768}, board, keep, {}, browser), QPoint(0, 208));
    EXPECT_EQ(CToolWindow::PlaceBeside({0, 0, 800, 600}, board, keep, {}, browser), QPoint(0, 40));
    // A window larger than the screen keeps its top left on it.
    EXPECT_EQ(CToolWindow::PlaceBeside({0, 0, 600, 400}, board, keep, {}, browser), QPoint(0, 0));
}

TEST_F(FrameTest, TapeLoadMarksChecksumErrorsAndSaveWritesTheLinesBack) {
    const QString in = Temp("in.hex"), out = Temp("out.hex");
    // Four input lines become three list lines: the line that is not Intel HEX is dropped.
    Write(in,
          ":028000003E053B\n"  // intact
          ":028002003E0500\n"  // wrong checksum
          "junk\n"
          ":058000010102030405ED7E\n");  // the recorder's last line with its stream checksum
    frame_->OnTapeFile();
    CTapefileWnd& tape = frame_->TapeWindow();
    EXPECT_TRUE(tape.isVisible());
    EXPECT_FALSE(frame_->Action(ID_TAPE_FILE)->isEnabled());
    EXPECT_EQ(tape.windowTitle(), "KestrelTape File im Intel HEX Format");
    dialogs_.QueueFile(FileAnswer::Chosen(in));
    // The button found by the object name "1005" asks for a file to load; the queued answer is
    // used by this single request.
    tape.findChild<QPushButton*>("1005")->click();
    ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
    EXPECT_EQ(dialogs_.FileRequests()[0].FileName, "KestrelTapeFile");
    // The filter is given as pairs of description and pattern separated by '|'.
    EXPECT_EQ(dialogs_.FileRequests()[0].Filter, "Intel Hex (*.hex)|*.hex|All Files (*.*)|*.*");
    ASSERT_EQ(tape.List().count(), 3);
    EXPECT_EQ(tape.List().item(0)->text(), ":028000003E05");
    // Shown lines leave out their two checksum digits; a line whose checksum does not match is
    // marked after its text.
    EXPECT_EQ(tape.List().item(1)->text(), ":028002003E05 Checksum ERROR");
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Text, "Chechsumerror in Intel Hex Data");
    EXPECT_EQ(dialogs_.Messages()[0].Icon, richtext_qt::MessageIcon::Critical);

    // Blue text, red checksum beside it.
    const QImage picture = Picture(*tape.List().viewport());
    const QRect first = tape.List().visualItemRect(tape.List().item(0));
    bool blue = false, red = false;
    for (int x = first.left(); x < first.right(); ++x)
        for (int y = first.top(); y <= first.bottom(); ++y) {
            blue |= picture.pixelColor(x, y) == QColor(0, 0, 255);
            red |= picture.pixelColor(x, y) == QColor(255, 0, 0);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(red);

    dialogs_.QueueFile(FileAnswer::Chosen(out));
    tape.findChild<QPushButton*>("IDOK")->click();
    // Saving writes the text of each line followed by two checksum digits, so the marked line
    // keeps its " Checksum ERROR" text before them.
    EXPECT_EQ(Slurp(out), ":028000003E053B\n:028002003E05 Checksum ERROR39\n:058000010102030405ED7E\n");
    EXPECT_FALSE(tape.isVisible());
    EXPECT_TRUE(frame_->Action(ID_TAPE_FILE)->isEnabled());
    // OK saves and hides the window but leaves the lines in the recorder's list.
    EXPECT_EQ(frame_->Doc().Tapefile.List.Count(), 3);  // the list keeps its lines

    // A cancelled save writes nothing and hides; Abbrechen empties the list.
    frame_->OnTapeFile();
    // No answer is queued here, so the save dialog is cancelled, and nothing is written to
    // out.hex.
    tape.findChild<QPushButton*>("IDOK")->click();
    EXPECT_FALSE(tape.isVisible());
    frame_->OnTapeFile();
    tape.findChild<QPushButton*>("IDCANCEL")->click();
    EXPECT_EQ(frame_->Doc().Tapefile.List.Count(), 0);
    EXPECT_FALSE(tape.isVisible());
}

// The keys are typed into the running monitor; the recorder window is shown by a call queued to
// the GUI thread, so the test waits until it is visible with one line and the byte counter back at
// 0.
TEST_F(FrameTest, StoreDataShowsTheRecorderThroughAQueuedCall) {
    frame_->TypeKeys("Q8000@3EW05W8000@8004S");
    ASSERT_TRUE(WaitTyped());
    ASSERT_TRUE(Eventually([&] {
        return frame_->TapeWindow().isVisible() && frame_->TapeWindow().List().count() == 1 &&
               frame_->Doc().Tapefile.ByteCounter() == 0;
    }));
    // Sync is called before the item is read, so the list shows the recorder's current lines.
    frame_->TapeWindow().List().Sync();
    EXPECT_EQ(frame_->TapeWindow().List().item(0)->text(), ":058000013E05000000B9");
}

TEST_F(FrameTest, DocumentsAreEmptyFilesAndLeaveTheBoardAlone) {
    frame_->Doc().WriteMemory(0x8010, 0x5A);
    const QString doc = Temp("board.kst");
    dialogs_.QueueFile(FileAnswer::Chosen(doc));
    // Saving an untitled document asks for a name through the queued answer and writes an empty
    // file.
    frame_->Action(ID_FILE_SAVE)->trigger();
    EXPECT_TRUE(QFileInfo::exists(doc));
    EXPECT_EQ(QFileInfo(doc).size(), 0);
    EXPECT_EQ(frame_->windowTitle(), "board.kst - Kestrel");
    EXPECT_EQ(frame_->RecentFiles(), QStringList({doc}));
    // The recent file list is stored in QSettings under "Recent File List", newest entry as File1.
    EXPECT_EQ(QSettings().value("Recent File List/File1").toString(), doc);
    frame_->Action(ID_FILE_NEW)->trigger();
    EXPECT_EQ(frame_->windowTitle(), "Unbenannt - Kestrel");
    Write(Temp("other.kst"), "");
    dialogs_.QueueFile(FileAnswer::Chosen(Temp("other.kst")));
    frame_->Action(ID_FILE_OPEN)->trigger();
    EXPECT_EQ(frame_->windowTitle(), "other.kst - Kestrel");
    EXPECT_EQ(frame_->RecentFiles(), QStringList({Temp("other.kst"), doc}));
    // Opening a document leaves memory as it was and does not start the CPU.
    EXPECT_EQ(frame_->Doc().ReadMemory(0x8010), 0x5A);
    EXPECT_FALSE(frame_->Doc().IsRunning());
    // A ".kst" that holds data is no board document: refused, and left as it is.
    Write(Temp("data.kst"), "whatever is in it");
    dialogs_.QueueFile(FileAnswer::Chosen(Temp("data.kst")));
    frame_->Action(ID_FILE_OPEN)->trigger();
    // A refused file changes neither the title nor the recent list.
    EXPECT_EQ(frame_->windowTitle(), "other.kst - Kestrel");
    EXPECT_EQ(frame_->RecentFiles(), QStringList({Temp("other.kst"), doc}));
    EXPECT_EQ(Slurp(Temp("data.kst")), "whatever is in it");

    // Four files at most, newest first, kept for the next start.
    for (const char* name : {"a.kst", "b.kst", "c.kst", "d.kst"}) {
        Write(Temp(name), "");
        frame_->OpenDocument(Temp(name));
    }
    // Opening four more files pushes other.kst and board.kst out of the four entries, newest
    // first.
    EXPECT_EQ(frame_->RecentFiles(),
              QStringList({Temp("d.kst"), Temp("c.kst"), Temp("b.kst"), Temp("a.kst")}));
    frame_.reset();
    frame_ = MakeFrame();
    EXPECT_EQ(frame_->RecentFiles().size(), 4);
    // The recent list is read back from QSettings by the new frame.
    EXPECT_FALSE(frame_->Action(ID_FILE_MRU_FILE1)->isVisible());
}

TEST_F(FrameTest, DroppedFileOpensAsTheDocument) {
    Write(Temp("dropped.kst"), "");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Temp("dropped.kst"))});
    // The enter event must be accepted, or no drop would follow; the drop carries the same local
    // file URL.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_.get(), &drop);
    EXPECT_EQ(frame_->windowTitle(), "dropped.kst - Kestrel");
    EXPECT_EQ(frame_->RecentFiles(), QStringList({Temp("dropped.kst")}));
}

TEST_F(FrameTest, ClockChoiceIsKeptInTheSettings) {
    // With settings cleared, the clock starts unlimited, shown as 0 Hz.
    EXPECT_TRUE(frame_->Action(ID_CLOCK_UNLIMITED)->isChecked());
    EXPECT_EQ(frame_->Doc().ClockHz(), 0u);
    // The realtime choice sets 2,000,000 Hz and is stored in QSettings, so the new frame built
    // after reset starts with it.
    frame_->Action(ID_CLOCK_REALTIME)->trigger();
    EXPECT_EQ(frame_->Doc().ClockHz(), 2'000'000u);
    frame_.reset();
    frame_ = MakeFrame();
    EXPECT_TRUE(frame_->Action(ID_CLOCK_REALTIME)->isChecked());
    EXPECT_EQ(frame_->Doc().ClockHz(), 2'000'000u);
}

TEST_F(FrameTest, AboutBoxAndKeyboardHelpListTheKeys) {
    // The about box goes through the scripted dialogs as a modal dialog and is recorded by its
    // title.
    frame_->Action(ID_APP_ABOUT)->trigger();
    EXPECT_EQ(dialogs_.ModalTitles(), QStringList({QString::fromUtf8("Info über Kestrel")}));
    frame_->Action(ID_HELP_KEYBOARD)->trigger();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    // The keyboard help is a message whose text must name each of these monitor keys.
    for (const char* key : {"ADRS SET", "WRITE INCR", "READ INCR", "READ DECR", "RUN", "RET", "STORE DATA",
                            "LOAD DATA", "RESET"})
        EXPECT_TRUE(dialogs_.Messages()[0].Text.contains(key)) << key;
}

TEST_F(FrameTest, LoadProgramRefusesOtherFiles) {
    // A file that is not Intel HEX is refused with a message saying so.
    Write(Temp("text.hex"), "hello\n");
    EXPECT_FALSE(frame_->OnLoadProgram(Temp("text.hex")));
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_TRUE(dialogs_.Messages()[0].Text.contains("keine Intel-HEX-Datei"))
        << dialogs_.Messages()[0].Text.toStdString();
    // Data that reaches into the ROM is refused, and the message names the start address 02FE.
    Write(Temp("rom.hex"), ":0302FE00010203F7\n:00000001FF\n");  // 02FE-0300: two bytes in the ROM
    EXPECT_FALSE(frame_->OnLoadProgram(Temp("rom.hex")));
    ASSERT_EQ(dialogs_.Messages().size(), 2u);
    EXPECT_TRUE(dialogs_.Messages()[1].Text.contains("02FE")) << dialogs_.Messages()[1].Text.toStdString();
    // A refused program starts no typing into the board.
    EXPECT_FALSE(frame_->IsTyping());
    // No answer queued: the dialog is cancelled.
    EXPECT_FALSE(frame_->OnLoadProgram());  // cancelled
}

TEST_F(FrameTest, LoadProgramOfTheCounterExampleThenRun) {
    // Both directories come from the environment; the example is assembled into Intel HEX in the
    // temporary directory, with the tool's output discarded.
    const char* bin = std::getenv("KIT_BIN_DIR");
    const char* source = std::getenv("KIT_SOURCE_DIR");
    ASSERT_TRUE(bin && source);
    const QString hex = Temp("counter.hex");
    const std::string command = std::string(bin) + "/anvil-cli -x " + hex.toStdString() + " " + source +
                                "/examples/counter.asm > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Loading a program starts the CPU and types the program into the board, so the test waits for
    // the typing to end before reading memory.
    ASSERT_TRUE(frame_->OnLoadProgram(hex));
    EXPECT_TRUE(frame_->Doc().IsRunning());
    ASSERT_TRUE(WaitTyped());
    // The bytes are in RAM as the file has them.
    std::ifstream in(hex.toStdString());
    std::string first;
    std::getline(in, first);
    // In an Intel HEX record the data starts at character 9, after ':' (1), byte count (2),
    // address (4) and record type (2); the first two data bytes must be at 0x8000 and 0x8001,
    // which assumes the first record loads at 0x8000.
    EXPECT_EQ(frame_->Doc().ReadMemory(0x8000), uint8_t(std::stoi(first.substr(9, 2), nullptr, 16)));
    EXPECT_EQ(frame_->Doc().ReadMemory(0x8001), uint8_t(std::stoi(first.substr(11, 2), nullptr, 16)));
    // Typed after loading so the example runs from 0x8000.
    frame_->TypeKeys("8000@R");
    ASSERT_TRUE(WaitTyped());
    // Digits 1-4 dark, digits 5-8 counting.
    ASSERT_TRUE(Eventually([&] {
        const QImage picture = Picture(frame_->View());
        return LedPixels(picture, QRect(444, 30, 132, 47)) == 0 &&
               LedPixels(picture, QRect(595, 30, 132, 47)) > 100;
    }));
    // The rightmost digit must change, which shows the counter is counting and not just lit.
    const uint8_t before = frame_->Doc().ReadMemory(0x83FF);
    EXPECT_TRUE(Eventually([&] { return frame_->Doc().ReadMemory(0x83FF) != before; }));
}

// The page of the print preview (Qt's preview widget, painted through the frame's printing) holds
// the lit digits exactly as the board shows them, and nothing else of the board: the picture is the
// window's background, not part of the drawing.
TEST_F(FrameTest, PrintPreviewPaintsOnlyWhatLiesOverTheBoard) {
    frame_->OnCpuStartStop();
    ASSERT_TRUE(Eventually([&] { return Lit() > 200; }));  // the monitor idles showing "8000  00"
    // The board's display area is kept as the reference for comparing the lit segments.
    const QImage board = Picture(frame_->View()).copy(artwork::kDisplayRect);
    frame_->Action(ID_FILE_PRINT_PREVIEW)->trigger();
    EXPECT_EQ(dialogs_.PrintPreviews, 1);
    const QImage& preview = dialogs_.Preview;
    const QColor led(255, 85, 85);

    // The box around the white pixels is taken as the page, and the box around the LED colour as
    // the digits on it.
    const QRect page = Around(preview, Qt::white);
    ASSERT_GT(page.width(), 700) << "a page at its size";
    const QRect digitsOnPage = Around(preview, led), digitsOnBoard = Around(board, led);
    ASSERT_TRUE(page.contains(digitsOnPage));
    // The digit boxes must match in size before the lit masks can be compared pixel for pixel.
    ASSERT_EQ(digitsOnPage.size(), digitsOnBoard.size());
    int lit = 0, other = 0, differing = 0;
    // Every page pixel that is neither white nor the LED colour would be a part of the board drawn
    // onto the page.
    for (int y = page.top(); y <= page.bottom(); ++y)
        for (int x = page.left(); x <= page.right(); ++x) {
            const QColor c = preview.pixelColor(x, y);
            if (c == led)
                ++lit;
            else if (c != Qt::white)
                ++other;
        }
    // Compares only whether each pixel is lit, at the same offset inside both digit boxes.
    for (int y = 0; y < digitsOnBoard.height(); ++y)
        for (int x = 0; x < digitsOnBoard.width(); ++x)
            differing += (board.pixelColor(digitsOnBoard.topLeft() + QPoint(x, y)) == led) !=
                         (preview.pixelColor(digitsOnPage.topLeft() + QPoint(x, y)) == led);
    EXPECT_GT(lit, 300);
    EXPECT_EQ(other, 0) << "nothing but the digits on the page";
    EXPECT_EQ(differing, 0) << "the segments as the board lights them";

    // Printing sends the same page to the printer (here a PDF file).
    dialogs_.PdfFile = Temp("board.pdf");
    frame_->Action(ID_FILE_PRINT)->trigger();
    const std::string pdf = Slurp(dialogs_.PdfFile);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // A page object in the file shows that a page was printed, not just an empty document.
    EXPECT_NE(pdf.find("/Type /Page\n"), std::string::npos);
}

TEST_F(FrameTest, ClosingWithEverythingRunningEndsAllThreads) {
    frame_->OnMemoryBrowser();
    frame_->OnTapeFile();
    // A long recording keeps the beep thread sounding while the frame closes; the test waits until
    // it runs.
    frame_->TypeKeys("Q8000@83BFS");  // a long recording, still sounding when the window closes
    ASSERT_TRUE(Eventually([&] { return frame_->Doc().Tapefile.BeepRunning(); }, 60000));
    EXPECT_TRUE(frame_->Doc().IsRunning());
    // Nothing may have ended before the close.
    EXPECT_TRUE(ends_.Ended().empty());
    // The three windows report their destruction into the same log, so their place in the order
    // can be checked against the threads and the sound device.
    for (QObject* window :
         {static_cast<QObject*>(&frame_->View()), static_cast<QObject*>(&frame_->TapeWindow()),
          static_cast<QObject*>(&frame_->MemoryBrowser())})
        QObject::connect(window, &QObject::destroyed, [this] { ends_.Add("window"); });
    // close() and reset() run the frame's whole shutdown with the CPU, the recording and both tool
    // windows still active.
    frame_->close();
    frame_.reset();  // ThreadSanitizer watches this too
    // Both threads had ended before the frame was gone, the CPU thread first (it feeds the
    // recorder), and both before the windows that show the board and the sound device the beep
    // thread played on.
    EXPECT_EQ(ends_.Ended(),
              (std::vector<std::string>{"cpu", "beep", "window", "window", "window", "sound"}));
}

}  // namespace

}  // namespace kestrel
