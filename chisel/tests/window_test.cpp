// The Chisel window on Qt's offscreen platform, driven through its real controls with scripted
// dialogs: layout and start state, the offset filter, the views and the summary, runs stopped or
// closed halfway, the save names and saves byte for byte against chisel-cli.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "process.h"
#include "richtext_qt/dialogs.h"
#include "richtext_qt/rich_text_view.h"
#include "richtext_qt/twips.h"
#include "tables/text_helpers.h"
#include "window/frm_disassembler.h"
#include "window/offset_box.h"

// Failures show QStrings as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace chisel::window {
namespace {

using richtext_qt::FileAnswer;
using richtext_qt::ScriptedDialogs;
using testing::ScratchFolder;

// Builds the one application of the process on its first call; later calls only point the settings
// at the test's folder again and return the same object.
QApplication& App() {
    static int argc = 1;
    static char name[] = "chisel_window_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's exit handlers and the test's devices do not outlive it in order.
    static QApplication* app = new QApplication(argc, argv);
    // Settings go to a folder of the test's own, never to the user's.
    static QTemporaryDir settings;
    // Both storage formats are pointed at the temporary folder, so any QSettings the window builds
    // lands there; the organization and application names then pick the file inside it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Larkspur_Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Chisel"));
    return *app;
}

// Converts from standard strings, which the scratch folder and the helpers hand back, into the
// QStrings that the window's controls take.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The five bytes of the worked example: mvi a,05 and jmp 0100.
const std::string kExample("\x3E\x05\xC3\x00\x01", 5);

// Every opcode of page 0 once, then prefixed forms of every page, relative jumps and an indexed
// bit instruction: blue lines, labels, EQUs of every kind.
std::string MixedCode() {
    // The result is the 256 byte values in order, then the extra bytes, then zeros.
    std::string bytes;
    // Each byte value from 0 to 255 appears once, in ascending order, so every opcode of the first
    // page is decoded.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const unsigned char more[] = {0xED, 0x43, 0x34, 0x12, 0xDD, 0xCB, 0x05, 0x06, 0xFD, 0xCB, 0x05, 0x06,
                                  0xDD, 0x7E, 0x05, 0xFD, 0x21, 0x00, 0x01, 0xCB, 0x07, 0x18, 0xFE, 0x10,
                                  0x05, 0x21, 0x41, 0x42, 0xC3, 0x00, 0x01, 0x3E, 0x80, 0x00};
    // The extra bytes are appended as they stand; sizeof gives their count of 34.
    bytes.append(reinterpret_cast<const char*>(more), sizeof more);
    // The size is rounded up to a multiple of 16 with zeros: 256 + 34 = 290 bytes becomes (290 +
    // 15) / 16 * 16 = 304.
    bytes.resize((bytes.size() + 15) / 16 * 16, '\0');  // whole lines in the hex view
    return bytes;
}

// Each test gets a fresh, shown window over the page files of the source tree, with every dialog
// answered from a script; a dialog the test did not queue an answer for fails the test in
// TearDown.
class ChiselWindow : public ::testing::Test {
  protected:
    // The application has to exist before any widget is built, so it is made once for the whole
    // suite.
    static void SetUpTestSuite() { App(); }

    void SetUp() override {
        // Every dialog that is asked with no queued answer is recorded here, one per line, so
        // TearDown can report them all.
        dialogs_.Unexpected = [this](const QString& what) { unexpected_ += what + QLatin1Char('\n'); };
        // The window is handed the tables folder of the source tree and the scripted dialogs, so
        // none of its dialogs ever opens on screen.
        w_ = std::make_unique<frmDisAssembler>(Q(testing::SourceDir() + "/chisel/tables"), &dialogs_);
        w_->show();
    }
    // An empty text means every dialog the test caused had been scripted.
    void TearDown() override { EXPECT_EQ(unexpected_, QString()) << "dialogs nobody scripted"; }

    // Writes `bytes` into the scratch folder and disassembles it as a typed path.
    void RunFile(const std::string& name, const std::string& bytes,
                 const QString& offset = QStringLiteral("0100")) {
        // The file is written first, so the run reads what this call passed in and not what an
        // earlier test left behind.
        scratch_.Write(name, bytes);
        // The offset is set before the click because the engine reads the box when the run starts.
        w_->txtOffset->setText(offset);
        w_->txtInFile->setText(Q(scratch_ / name));
        // The run finishes inside the click, so callers can check the views, labels and status
        // line straight afterwards.
        w_->cmdDisAssemble->click();
    }

    // Chooses `name` of the scratch folder in the open dialog.
    void OpenThroughDialog(const std::string& name) {
        // The answer is queued before the click because the scripted dialog takes it from the
        // queue at the moment it is asked.
        dialogs_.QueueFile(FileAnswer::Chosen(Q(scratch_ / name)));
        w_->cmdOpen->click();
    }

    // Saves the selected view, answering the save dialog with `target` (or cancelling for an empty
    // one); returns what the dialog was asked.
    richtext_qt::FileRequest SaveAs(const QString& target) {
        // An empty target queues a cancel, so the dialog is still asked and its request can be
        // checked while nothing gets written.
        dialogs_.QueueFile(target.isEmpty() ? FileAnswer::Cancelled() : FileAnswer::Chosen(target));
        // Counting the questions before the click picks out the one this save asked, even when
        // earlier questions are still on the list.
        const std::size_t before = dialogs_.Asked().size();
        w_->cmdSave->click();
        EXPECT_GT(dialogs_.Asked().size(), before) << "no save dialog";
        // When no dialog was asked, a default request comes back, so the caller's field checks
        // fail instead of reading past the end of the list.
        return dialogs_.Asked().size() > before ? dialogs_.Asked()[before].File : richtext_qt::FileRequest{};
    }

    // The status text is the first label found among the status bar's children.
    QString StatusText() const { return w_->statusBar()->findChild<QLabel*>()->text(); }

    // Only message boxes are returned, each as "Title: Text"; file dialogs on the same list are
    // skipped.
    std::vector<QString> Messages() const {
        std::vector<QString> texts;
        for (const auto& q : dialogs_.Asked())
            if (q.Kind == ScriptedDialogs::QuestionKind::Message)
                texts.push_back(q.Message.Title + ": " + q.Message.Text);
        return texts;
    }

    // Each test has its own scratch folder, so files written by one test never reach another.
    ScratchFolder scratch_;
    ScriptedDialogs dialogs_;
    QString unexpected_;
    std::unique_ptr<frmDisAssembler> w_;
};

// Each control is checked for its object name, its caption and its place, with the places given in
// twips as in the design.
TEST_F(ChiselWindow, ControlsSitAtTheirDesignPlacesWithTheirCaptions) {
    EXPECT_EQ(w_->windowTitle(), "Chisel");
    struct Case {
        QWidget* Control;
        const char* Name;
        QString Caption;
        QRect Twips;
    };
    // Captions are read from whichever of button, group box, label or line edit the control is.
    const Case cases[] = {
        {w_->Frame1, "Frame1", "View", {120, 0, 1335, 1095}},
        {w_->optList, "optList", "Listing", {120, 240, 1000, 195}},
        {w_->optBin, "optBin", "Binary", {120, 840, 735, 195}},
        {w_->cmdOpen, "cmdOpen", "Open", {1680, 120, 1095, 255}},
        {w_->cmdDisAssemble, "cmdDisAssemble", "DisAssemble", {1680, 480, 1095, 255}},
        {w_->cmdSave, "cmdSave", "Save", {1680, 840, 1095, 255}},
        {w_->Frame2, "Frame2", "Save Format", {3000, 0, 1335, 975}},
        {w_->optRTF, "optRTF", "RTF", {120, 480, 975, 255}},
        {w_->chkGenAscii, "chkGenAscii", "Gen Ascii", {4440, 120, 1695, 255}},
        {w_->chkAsmComp, "chkAsmComp", "ASM Compatable", {4440, 840, 1815, 255}},
        {w_->chkAll16Add, "chkAll16Add", "All 16 bit EQUs as Address", {6240, 360, 2295, 255}},
        {w_->Label1, "Label1", "Offset", {8835, 120, 420, 195}},
        {w_->txtOffset, "txtOffset", "0100", {9360, 120, 615, 285}},
        {w_->cmdAbort, "cmdAbort", "Stop", {8760, 480, 1335, 375}},
        {w_->Label4, "Label4", "Size in Bytes", {4200, 2280, 1215, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Control->objectName(), c.Name);
        QString caption;
        if (auto* b = qobject_cast<QAbstractButton*>(c.Control)) caption = b->text();
        if (auto* g = qobject_cast<QGroupBox*>(c.Control)) caption = g->title();
        if (auto* l = qobject_cast<QLabel*>(c.Control)) caption = l->text();
        if (auto* e = qobject_cast<QLineEdit*>(c.Control)) caption = e->text();
        EXPECT_EQ(caption, c.Caption);
        const QRect px = c.Control->geometry();
        // Twips become pixels at 15 to a pixel, rounded to the nearest: cmdOpen at 1680, 120 lands
        // at (1687 / 15, 127 / 15) = (112, 8).
        EXPECT_EQ(px.topLeft(), QPoint((c.Twips.x() + 7) / 15, (c.Twips.y() + 7) / 15));
        EXPECT_EQ(px.height(), (c.Twips.height() + 7) / 15);
        // The width is checked only from below, because a caption that needs more room widens its
        // control.
        EXPECT_GE(px.width(), (c.Twips.width() + 7) / 15);  // a caption that needs more grows to the right
    }
    EXPECT_EQ(w_->txtInFile->toolTip(), "Double click for Open Dialog");
    EXPECT_EQ(w_->txtOffset->toolTip(), "Offset for disassembly of binary file");
    EXPECT_EQ(w_->chkAll8Byte->toolTip(), "Don't differenciate 8 bit displacments from 8 bit data");
    EXPECT_EQ(w_->chkPrintEQUs16->toolTip(), "Create EQUs for all 16 bit values");
}

// The window starts on the listing view with RTF chosen, the Binary format disabled, and only the
// address summary showing.
TEST_F(ChiselWindow, StartsWithTheSummaryAndTheFlagsAtTheirStartStates) {
    EXPECT_TRUE(w_->optList->isChecked());
    EXPECT_TRUE(w_->optRTF->isChecked());
    EXPECT_FALSE(w_->optBinary->isEnabled());
    EXPECT_FALSE(w_->rtbListing->isVisible());
    EXPECT_FALSE(w_->rtbSource->isVisible());
    EXPECT_FALSE(w_->rtbHex->isVisible());
    EXPECT_TRUE(w_->Label2->isVisible());
    EXPECT_TRUE(w_->lblSize->isVisible());
    EXPECT_EQ(w_->txtInFile->text(), "");
    // A default-built Options holds the start values, so the box is compared against it and not
    // against a fixed truth value.
    const Options start;
    // A reference to the engine's options, so the flag checks below see each change the clicks
    // make.
    const Options& opt = w_->Engine().Opt;
    EXPECT_EQ(w_->chkGenAscii->isChecked(), start.AsciiColumn);
    EXPECT_TRUE(w_->chkPrintEQUs16->isChecked() && w_->chkPrintEQUs8->isChecked() &&
                w_->chkAsmComp->isChecked());
    EXPECT_FALSE(w_->chkAllPasses->isChecked() || w_->chkAll16Add->isChecked() ||
                 w_->chkAll8Byte->isChecked());
    // Every box mirrors its flag.
    w_->chkGenAscii->click();
    w_->chkPrintEQUs8->click();
    w_->chkAll8Byte->click();
    EXPECT_TRUE(opt.AsciiColumn);
    EXPECT_FALSE(opt.Write8BitEqus);
    EXPECT_TRUE(opt.All8BitEqusAsByte);
    // Tab stops at 0, 7, 21, 28 ... 70 widths of "M" in the window's font.
    const int m = QFontMetrics(w_->Label1->font()).horizontalAdvance(QLatin1Char('M'));
    const std::vector<int> stops{0, 7 * m, 21 * m, 28 * m, 35 * m, 42 * m, 49 * m, 56 * m, 63 * m, 70 * m};
    EXPECT_EQ(w_->rtbListing->TabStopsPixels(), stops);
    EXPECT_EQ(w_->rtbSource->TabStopsPixels(), stops);
}

// Every usual edit reaches any text of up to four hexadecimal digits; an edit whose result is no
// such text is refused whole.
TEST_F(ChiselWindow, OffsetBoxTakesEveryEditThatLeavesFourHexDigitsAtMost) {
    // Each case sets a start text and a selection, plays its steps through the real keys,
    // clipboard and menu, and then compares the final text.
    enum class Do { Type, Key, Paste, MenuPaste, Cut, Undo, Redo };
    struct Step {
        Do What;
        // Used by the typing and both paste steps; ignored by the others.
        QString Text = {};  // typed or pasted
        // Used only by the key step.
        Qt::Key Key = Qt::Key_unknown;
    };
    auto type = [](const char* t) { return Step{Do::Type, QString::fromLatin1(t)}; };
    auto key = [](Qt::Key k) { return Step{Do::Key, {}, k}; };
    auto paste = [](const char* t) { return Step{Do::Paste, QString::fromLatin1(t)}; };
    struct Case {
        const char* Start;
        // The selection: when Length is 0, the cursor goes to From instead, and -1 stands for the
        // end of the text.
        int From, Length;  // the selection; length 0: the cursor at `from` (-1: at the end)
        std::vector<Step> Steps;
        const char* Result;
    };
    const Case cases[] = {
        // Typing: digits and A-F, a-f as capitals; nothing else, nothing past four.
        {"01", -1, 0, {type("a")}, "01A"},
        {"01", -1, 0, {type("g")}, "01"},
        {"01", -1, 0, {type(" ")}, "01"},
        {"01", -1, 0, {type("F9")}, "01F9"},
        {"", -1, 0, {type("xb-0")}, "B0"},
        {"0100", -1, 0, {type("5")}, "0100"},
        {"01", -1, 0, {key(Qt::Key_Left), type("2")}, "021"},
        // Backspace and Delete.
        {"0100", -1, 0, {key(Qt::Key_Backspace)}, "010"},
        {"0100", -1, 0, {key(Qt::Key_Backspace), type("f")}, "010F"},
        {"0100", 0, 0, {key(Qt::Key_Delete)}, "100"},
        {"0100", 0, 0, {key(Qt::Key_Delete), type("c")}, "C100"},
        {"01", -1, 0, {key(Qt::Key_Home), key(Qt::Key_Delete), key(Qt::Key_End), type("e")}, "1E"},
        {"0100", 0, 4, {key(Qt::Key_Backspace)}, ""},
        // Typing over a selection.
        {"0100", 0, 4, {type("2")}, "2"},
        {"0100", 0, 4, {type("8000")}, "8000"},
        {"0100", 1, 2, {type("f")}, "0F0"},
        {"0100", 0, 4, {type("z")}, "0100"},
        // Paste, from the keys and from the context menu.
        {"", -1, 0, {paste("ab12")}, "AB12"},
        {"", -1, 0, {paste(" 8000\n")}, "8000"},
        {"", -1, 0, {Step{Do::MenuPaste, QStringLiteral("c0")}}, "C0"},
        {"0100", 0, 4, {paste("c0de")}, "C0DE"},
        {"0100", 2, 2, {paste("ff")}, "01FF"},
        {"01", -1, 0, {paste("zz")}, "01"},
        {"01", -1, 0, {paste("123")}, "01"},
        {"01", -1, 0, {paste("12 34")}, "01"},
        {"01", -1, 0, {Step{Do::MenuPaste, QStringLiteral("zz")}}, "01"},
        // Cut, undo, redo.
        {"0100", 0, 2, {Step{Do::Cut}}, "00"},
        {"0100", 0, 2, {Step{Do::Cut}, Step{Do::Undo}}, "0100"},
        {"01", -1, 0, {type("a"), Step{Do::Undo}}, "01"},
        {"01", -1, 0, {type("a"), Step{Do::Undo}, Step{Do::Redo}}, "01A"},
        {"", -1, 0, {paste("ab12"), Step{Do::Undo}}, ""},
        {"0100",
         -1,
         0,
         {key(Qt::Key_Backspace), key(Qt::Key_Backspace), Step{Do::Undo}},
         "0100"},  // one step
        {"01", -1, 0, {type("5g"), Step{Do::Undo}}, "01"},
    };
    // The same box serves every case; each case starts by replacing its text, which also sets a
    // new start point for undo.
    OffsetBox* box = w_->txtOffset;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.Start + "\" -> \"" + c.Result + "\"");
        box->setText(QString::fromLatin1(c.Start));
        // A selection replaces the cursor position; without one, -1 becomes the text length, so
        // "01" puts the cursor after the 1.
        if (c.Length > 0)
            box->setSelection(c.From, c.Length);
        else
            box->setCursorPosition(c.From < 0 ? static_cast<int>(box->text().size()) : c.From);
        for (const Step& step : c.Steps) {
            switch (step.What) {
                case Do::Type:
                    QTest::keyClicks(box, step.Text);
                    break;
                case Do::Key:
                    QTest::keyClick(box, step.Key);
                    break;
                case Do::Paste:
                    // Both kinds of paste go through the system clipboard, as a user's paste
                    // would.
                    QApplication::clipboard()->setText(step.Text);
                    QTest::keySequence(box, QKeySequence::Paste);
                    break;
                case Do::MenuPaste: {
                    QApplication::clipboard()->setText(step.Text);
                    // The caller owns the menu the box builds, so the unique_ptr deletes it when
                    // this step ends.
                    std::unique_ptr<QMenu> menu(box->CreateContextMenu());
                    QAction* pasteAction = nullptr;
                    for (QAction* a : menu->actions())
                        if (a->text().startsWith(QLineEdit::tr("&Paste"))) pasteAction = a;
                    // A missing Paste entry ends the test here, before a null action could be
                    // triggered.
                    ASSERT_NE(pasteAction, nullptr);
                    pasteAction->trigger();
                    break;
                }
                case Do::Cut:
                    QTest::keySequence(box, QKeySequence::Cut);
                    break;
                case Do::Undo:
                    QTest::keySequence(box, QKeySequence::Undo);
                    break;
                case Do::Redo:
                    QTest::keySequence(box, QKeySequence::Redo);
                    break;
            }
        }
        // One refused edit leaves the whole text unchanged, as the "5g" and "12 34" cases show.
        EXPECT_EQ(box->text(), c.Result);
    }
    // A cut puts the digits on the clipboard.
    box->setText(QStringLiteral("0100"));
    box->setSelection(0, 2);
    QTest::keySequence(box, QKeySequence::Cut);
    // Cutting the first two digits of "0100" leaves "00" in the box and puts "01" on the
    // clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), "01");
    // The engine reads the box.
    box->setText(QStringLiteral("8000"));
    // The engine's offset text follows the box as soon as it changes, before any run starts.
    EXPECT_EQ(w_->Engine().OffsetText, "8000");
}

TEST_F(ChiselWindow, EmptyOffsetBoxBecomesZerosWhenItLosesTheFocus) {
    w_->txtOffset->clear();
    // The focus-out event is sent straight to the box, so the box never has to hold the focus
    // first.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w_->txtOffset, &out);
    // Only an empty box is filled, with four zeros.
    EXPECT_EQ(w_->txtOffset->text(), "0000");
    w_->txtOffset->setText(QStringLiteral("12"));
    QApplication::sendEvent(w_->txtOffset, &out);
    // A short, non-empty text keeps its digits, with no padding.
    EXPECT_EQ(w_->txtOffset->text(), "12");
}

// Running the five example bytes at 0100 fills the summary: low 0100, high 0100 + 5 - 1 = 0104,
// size 5.
TEST_F(ChiselWindow, ViewChoicesShowOneViewOrTheSummary) {
    RunFile("prog.com", kExample);
    // The addresses show with an "&H" prefix and four hexadecimal digits.
    EXPECT_EQ(w_->lblLow->text(), "&H0100");
    EXPECT_EQ(w_->lblHi->text(), "&H0104");
    EXPECT_EQ(w_->lblSize->text(), "&H0005");
    EXPECT_EQ(w_->statusBar()->findChild<QLabel*>()->text(), "Done: 5 bytes read, 2 instructions decoded");

    w_->optSource->click();
    EXPECT_TRUE(w_->rtbSource->isVisible());
    EXPECT_FALSE(w_->rtbListing->isVisible() || w_->rtbHex->isVisible() || w_->Label2->isVisible());
    // Choosing the source view moves the save format to Text and keeps Binary disabled.
    EXPECT_TRUE(w_->optText->isChecked());
    EXPECT_FALSE(w_->optBinary->isEnabled());

    w_->optList->click();
    EXPECT_TRUE(w_->rtbListing->isVisible());
    // Going back to the listing view selects RTF again.
    EXPECT_TRUE(w_->optRTF->isChecked());

    w_->optHex->click();
    EXPECT_TRUE(w_->rtbHex->isVisible());
    EXPECT_TRUE(w_->optText->isChecked());

    // The Binary view hides all three text views, shows the address summary, and allows only the
    // Binary format.
    w_->optBin->click();
    EXPECT_FALSE(w_->rtbListing->isVisible() || w_->rtbSource->isVisible() || w_->rtbHex->isVisible());
    for (QLabel* l : {w_->Label2, w_->lblLow, w_->Label3, w_->lblHi, w_->Label4, w_->lblSize})
        EXPECT_TRUE(l->isVisible());
    EXPECT_EQ(w_->lblHi->text(), "&H0104");
    EXPECT_TRUE(w_->optBinary->isEnabled() && w_->optBinary->isChecked());
    EXPECT_FALSE(w_->optText->isEnabled() || w_->optRTF->isEnabled());

    // The source document ends every line with CR LF.
    EXPECT_EQ(w_->SourceDocument().Text(), "B_05\tequ\t005H\r\nL_0100\tmvi\ta,B_05\r\n\tjmp\tL_0100\r\n");
    // The views select and copy.
    w_->rtbSource->SelectAll();
    w_->rtbSource->Copy();
    // Copying from a view gives plain text with LF line ends, unlike the CR LF of the document.
    EXPECT_EQ(QApplication::clipboard()->text(), "B_05\tequ\t005H\nL_0100\tmvi\ta,B_05\n\tjmp\tL_0100\n");
}

// After a resize, the three views share one rectangle from y = 104 to the bottom of the client
// area, and the path box spans the full width at y = 80.
TEST_F(ChiselWindow, ResizedWindowGivesTheViewsTheClientAreaBelowTheTopRow) {
    w_->optList->click();
    w_->resize(900, 400);
    // Pending layout events are processed first, so the geometry checks see the new size.
    QApplication::processEvents();
    const QWidget* client = w_->centralWidget();
    for (auto* v : {w_->rtbListing, w_->rtbSource, w_->rtbHex})
        EXPECT_EQ(v->geometry(), QRect(0, 104, client->width(), client->height() - 104));
    EXPECT_EQ(w_->txtInFile->geometry(), QRect(0, 80, client->width(), 25));
}

// The window gets no smaller than its top strip: every control above the path box stays whole
// inside the client area, and the address summary below it too.
TEST_F(ChiselWindow, WindowKeepsItsTopStripWholeAtItsSmallestSize) {
    // Asking for 200 by 60 pixels is clamped to the window's minimum size, which the next check
    // expects.
    w_->optList->click();
    w_->resize(200, 60);
    QApplication::processEvents();
    const QWidget* client = w_->centralWidget();
    EXPECT_EQ(w_->size(), w_->minimumSize());
    for (const QWidget* c : std::initializer_list<const QWidget*>{
             w_->Frame1,      w_->cmdOpen,        w_->cmdDisAssemble, w_->cmdSave,    w_->Frame2,
             w_->chkGenAscii, w_->chkPrintEQUs16, w_->chkPrintEQUs8,  w_->chkAsmComp, w_->chkAllPasses,
             w_->chkAll16Add, w_->chkAll8Byte,    w_->Label1,         w_->txtOffset,  w_->cmdAbort,
             w_->Label2,      w_->lblLow,         w_->Label3,         w_->lblHi,      w_->Label4,
             w_->lblSize}) {
        SCOPED_TRACE(c->objectName().toStdString());
        // The streamed right edge and client width show by how much a control sticks out.
        EXPECT_TRUE(client->rect().contains(c->geometry()))
            << c->geometry().right() << " > " << client->width();
    }
    EXPECT_EQ(w_->txtInFile->width(), client->width());
    EXPECT_GT(w_->rtbListing->height(), 0);  // the views keep a few lines
    // The design's size is larger than the smallest.
    EXPECT_LT(w_->minimumWidth(), richtext_qt::TwipsToPixels(11595));
}

// An input or page file that cannot be read: the error box with the file and the system's reason,
// and the window keeps the last run's views, summary, status line and save name.
TEST_F(ChiselWindow, UnreadableInputShowsTheErrorBoxAndKeepsTheLastRun) {
    // A good run comes first, so the failures below can be checked against views and labels that
    // already hold something.
    RunFile("prog.com", kExample);
    const std::string listing = w_->ListingDocument().Text(), hex = w_->HexDocument().Text();
    const QString status = StatusText();
    ASSERT_EQ(status, "Done: 5 bytes read, 2 instructions decoded");

    // A folder, a named pipe and an unreadable file are each used as input, alongside a name that
    // does not exist.
    std::filesystem::create_directory(scratch_ / "folder.bin");
    ASSERT_EQ(mkfifo((scratch_ / "fifo.bin").c_str(), 0600), 0);
    scratch_.Write("locked.bin", kExample);
    // With no permissions at all, the file cannot be opened for reading unless the process runs as
    // root.
    std::filesystem::permissions(scratch_ / "locked.bin", std::filesystem::perms::none);
    struct Case {
        std::string Name;
        int Number;
        const char* Reason;
    };
    std::vector<Case> cases = {
        {"nothing.com", 53, "No such file or directory"},
        {"folder.bin", 75, "Is a directory"},
        {"fifo.bin", 75, "Not a regular file"},  // refused at once: nobody ever writes to it
    };
    // Root can read the file regardless of its permissions, so this case is added only for other
    // users.
    if (geteuid() != 0) cases.push_back({"locked.bin", 70, "Permission denied"});  // root reads it anyway
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clearing the record of asked dialogs before each case makes the first message the one
        // this case caused.
        dialogs_.Clear();
        // Exactly one OK is queued: a second dialog would land in the unexpected list.
        dialogs_.QueueMessage(richtext_qt::Ok);
        w_->txtInFile->setText(Q(scratch_ / c.Name));
        w_->cmdDisAssemble->click();
        ASSERT_EQ(Messages().size(), 1u);
        // The message names the error number and the program, then the path and the system's
        // reason, on a second line.
        EXPECT_EQ(Messages()[0],
                  QStringLiteral("Error: Error # %1 was generated by prjChisel\n%2: cannot read: %3")
                      .arg(c.Number)
                      .arg(Q(scratch_ / c.Name), QLatin1String(c.Reason)));
        // The failed run leaves every earlier output in place, including the title that names the
        // saves.
        EXPECT_EQ(w_->ListingDocument().Text(), listing);
        EXPECT_EQ(w_->HexDocument().Text(), hex);
        EXPECT_EQ(w_->lblSize->text(), "&H0005");
        EXPECT_EQ(StatusText(), status);
        EXPECT_EQ(w_->InputTitle, "prog.com");
        EXPECT_TRUE(w_->cmdDisAssemble->isEnabled());
    }

    // An empty path box runs nothing and says nothing.
    dialogs_.Clear();
    // With an empty path, clicking DisAssemble asks nothing and leaves the listing as it was.
    w_->txtInFile->clear();
    w_->cmdDisAssemble->click();
    EXPECT_TRUE(dialogs_.Asked().empty());
    EXPECT_EQ(w_->ListingDocument().Text(), listing);
}

// Each spoilt page file must fail the run with one error box, while the views and summary of the
// last good run stay.
TEST_F(ChiselWindow, UnreadableOrFaultyPageFileStopsTheRunBeforeItEmptiesTheViews) {
    RunFile("prog.com", kExample);
    const std::string listing = w_->ListingDocument().Text();
    // A page folder of our own: the shipped pages, then one of them spoilt.
    const std::string pages = scratch_ / "pages";
    std::filesystem::create_directory(pages);
    for (const char* p : {"Page0.ops", "PageCB.ops", "PageDD.ops", "PageED.ops", "PageFD.ops"})
        std::filesystem::copy_file(testing::SourceDir() + "/chisel/tables/" + p, pages + "/" + p);
    // The engine's page folder is switched directly; the window's input stays the same example
    // file.
    w_->Engine().PageFolder = pages;
    struct Case {
        const char* What;
        std::function<void()> Spoil;
        QString Message;
    };
    // The cases in order: the ED page file is missing, a folder takes its name, then a file whose
    // second record has a key that is not hexadecimal.
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(pages + "/PageED.ops"); },
         QStringLiteral(
             "Error # 53 was generated by prjChisel\n%1/PageED.ops: cannot read: No such file or directory")
             .arg(Q(pages))},
        {"folder", [&] { std::filesystem::create_directory(pages + "/PageED.ops"); },
         QStringLiteral("Error # 75 was generated by prjChisel\n%1/PageED.ops: cannot read: Is a directory")
             .arg(Q(pages))},
        {"faulty record",
         [&] {
             std::filesystem::remove(pages + "/PageED.ops");
             std::ofstream(pages + "/PageED.ops", std::ios::binary)
                 << "43,sbcd,AAAA,bc\r\nXY,nop,NULL,NULL\r\n";
         },
         QStringLiteral("Error # 62 was generated by prjChisel\n%1/PageED.ops: record 2 (line 2): key \"XY\" "
                        "is not a byte value 00 to FF")
             .arg(Q(pages))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case begins with PageED.ops absent, because the previous case removed whatever it
        // had left there.
        c.Spoil();
        dialogs_.Clear();
        dialogs_.QueueMessage(richtext_qt::Ok);
        w_->txtInFile->setText(Q(scratch_ / "prog.com"));
        w_->cmdDisAssemble->click();
        ASSERT_EQ(Messages().size(), 1u);
        // Every case here carries a full message; an empty one would skip the exact comparison and
        // check only that the file is named.
        if (!c.Message.isEmpty()) {
            EXPECT_EQ(Messages()[0], "Error: " + c.Message);
        }
        EXPECT_TRUE(Messages()[0].contains(QLatin1String("PageED.ops"))) << Messages()[0].toStdString();
        EXPECT_EQ(w_->ListingDocument().Text(), listing);
        EXPECT_EQ(StatusText(), "Done: 5 bytes read, 2 instructions decoded");
        EXPECT_EQ(w_->lblSize->text(), "&H0005");
        EXPECT_EQ(w_->InputTitle, "prog.com");
        EXPECT_TRUE(w_->cmdDisAssemble->isEnabled());
        // remove_all takes away a file or a folder, so the folder case is undone as well.
        std::filesystem::remove_all(pages + "/PageED.ops");
    }
}

// A cancelled open dialog keeps the typed name, and the request shows the title, the filters and
// the start values it was given.
TEST_F(ChiselWindow, OpenDialogAsksForTheInputAndCancelKeepsTheName) {
    scratch_.Write("PROG.COM", kExample);
    w_->txtInFile->setText(QStringLiteral("typed.bin"));
    dialogs_.QueueFile(FileAnswer::Cancelled());
    w_->cmdOpen->click();
    EXPECT_EQ(w_->txtInFile->text(), "typed.bin");
    const richtext_qt::FileRequest& asked = dialogs_.Asked().at(0).File;
    EXPECT_EQ(asked.Title, "Input File");
    EXPECT_EQ(asked.Filter,
              "Text (*.txt)|*.txt|Dump (*.dump)|*.dump|Binary (*.bin)|*.bin|Command (*.com)|*.com|All Files "
              "(*.*)|*.*");
    // The index counts the filter pairs from 1, so 4 selects the Command (*.com) pair.
    EXPECT_EQ(asked.FilterIndex, 4);
    EXPECT_EQ(asked.FileName, "typed.bin");
    EXPECT_EQ(asked.DefaultExtension, "txt");
    // Choosing or typing a path never sets the title by itself; only a run does.
    EXPECT_EQ(w_->InputTitle, "");

    // A failed dialog supplies its own error number and source, which show up unchanged in the
    // error box.
    dialogs_.QueueFile(
        FileAnswer::Failed(32755, QStringLiteral("CommonDialog"), QStringLiteral("Dialog failed")));
    dialogs_.QueueMessage(richtext_qt::Ok);
    w_->cmdOpen->click();
    EXPECT_EQ(w_->txtInFile->text(), "typed.bin");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Error: Error # 32755 was generated by CommonDialog\nDialog failed");

    // A double click on the path box opens the dialog too.
    dialogs_.QueueFile(FileAnswer::Chosen(Q(scratch_ / "PROG.COM")));
    // A double click on the path box asks the same open dialog, answered here with a file that
    // exists.
    QTest::mouseDClick(w_->txtInFile, Qt::LeftButton);
    EXPECT_EQ(w_->txtInFile->text(), Q(scratch_ / "PROG.COM"));
    // The chosen file names the saves once its output is in the views.
    EXPECT_EQ(w_->InputTitle, "");
    w_->cmdDisAssemble->click();
    EXPECT_EQ(w_->InputTitle, "PROG.COM");
}

// The proposed save name is the title up to its first full stop, followed by the extension of the
// view being saved.
TEST_F(ChiselWindow, SaveProposesTheTitleBeforeItsFirstFullStop) {
    scratch_.Write("PROG.COM", kExample);
    OpenThroughDialog("PROG.COM");
    w_->cmdDisAssemble->click();
    w_->optSource->click();
    const richtext_qt::FileRequest asked = SaveAs(QString());
    EXPECT_EQ(asked.Title, "Save File");
    // "PROG.COM" loses everything from its first full stop and gets "ds", the source extension.
    EXPECT_EQ(asked.FileName, "PROG.ds");
    EXPECT_EQ(asked.DefaultExtension, "ds");
    // Source is the third filter pair; the pairs run Text, Listing, Source, Dump, Binary.
    EXPECT_EQ(asked.FilterIndex, 3);
    EXPECT_TRUE(asked.Filter.startsWith("Text (*.txt)|*.txt|DisAssembled Listing (*.dls)|*.dls|"));

    // With two full stops in "a.b.com", only the "a" before the first one is kept.
    scratch_.Write("a.b.com", kExample);
    OpenThroughDialog("a.b.com");
    w_->cmdDisAssemble->click();
    struct Case {
        QRadioButton* View;
        const char* Name;
        int Filter;
    };
    // Each view proposes its own extension and filter: source .ds (3), listing .dls (2), hex
    // .ddump (4) and binary .dbin (5).
    for (const Case& c : {Case{w_->optSource, "a.ds", 3}, Case{w_->optList, "a.dls", 2},
                          Case{w_->optHex, "a.ddump", 4}, Case{w_->optBin, "a.dbin", 5}}) {
        c.View->click();
        const richtext_qt::FileRequest r = SaveAs(QString());
        EXPECT_EQ(r.FileName, c.Name);
        EXPECT_EQ(r.FilterIndex, c.Filter);
    }
    EXPECT_EQ(w_->InputTitle, "a");
    // Every dialog was cancelled: nothing was written, anywhere.
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "a.ds"));
    // The working directory is checked as well, so a cancelled save is shown to write nowhere.
    EXPECT_FALSE(std::filesystem::exists("a.dbin"));
    EXPECT_TRUE(Messages().empty());
}

// Save names its files after the file whose output the views hold, however the path reached the
// path box: typed, chosen, dropped, or kept from the last session.
TEST_F(ChiselWindow, SaveProposesTheTitleOfTheFileWhoseOutputTheViewsHold) {
    // Nothing run yet: Save says so, and writes nothing.
    dialogs_.QueueMessage(richtext_qt::Ok);
    // With nothing run yet, Save shows a message box and no file dialog.
    w_->cmdSave->click();
    // A single question means the file dialog was never opened.
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(Messages().at(0), "Chisel: There is nothing to save yet: DisAssemble a file first.");

    RunFile("typed.bin", kExample);
    w_->optList->click();
    EXPECT_EQ(SaveAs(QString()).FileName, "typed.dls");

    // A file chosen in the open dialog but not yet run does not name the output of another.
    scratch_.Write("CHOSEN.COM", kExample);
    OpenThroughDialog("CHOSEN.COM");
    // The chosen file has not been run yet, so the name still comes from the run of "typed.bin".
    EXPECT_EQ(SaveAs(QString()).FileName, "typed.dls");
    w_->cmdDisAssemble->click();
    EXPECT_EQ(SaveAs(QString()).FileName, "CHOSEN.dls");
    // A path typed over the chosen one names the saves once it has run.
    w_->txtInFile->setText(Q(scratch_ / "typed.bin"));
    w_->cmdDisAssemble->click();
    EXPECT_EQ(SaveAs(QString()).FileName, "typed.dls");
    // Only the first message was shown; every later save went straight to its file dialog.
    EXPECT_TRUE(Messages().size() == 1u);
}

// After a restart the kept path comes back; once it has run, Save asks where to save it.
TEST_F(ChiselWindow, SaveWorksAfterARestart) {
    // The path is typed and the window closed without any run, so only the settings carry the path
    // into the next window.
    scratch_.Write("prog.com", kExample);
    w_->txtInFile->setText(Q(scratch_ / "prog.com"));
    // Closing writes the settings, which the second window then reads.
    w_->close();  // writes the settings

    // The second window uses the same scripted dialogs, so its questions are counted on the same
    // list.
    frmDisAssembler again(Q(testing::SourceDir() + "/chisel/tables"), &dialogs_);
    // Settings are read only when asked for, so the second window must call ReadSettings before it
    // is shown.
    again.ReadSettings();
    again.show();
    ASSERT_EQ(again.txtInFile->text(), Q(scratch_ / "prog.com"));
    again.cmdDisAssemble->click();
    again.optSource->click();
    dialogs_.QueueFile(FileAnswer::Chosen(Q(scratch_ / "prog.ds")));
    again.cmdSave->click();
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(dialogs_.Asked()[0].File.FileName, "prog.ds");
    // The save writes exactly the text of the source document.
    EXPECT_EQ(scratch_.Read("prog.ds"), again.SourceDocument().Text());
    // Clearing the stored settings keeps them out of the later tests.
    QSettings(QStringLiteral("Larkspur_Software"), QStringLiteral("Chisel")).clear();
}

// A run is stopped from inside the pacer's first callback; the window must then re-enable its
// controls and show the summary so far.
TEST_F(ChiselWindow, StopDuringARunEnablesTheControlsWithTheSummarySoFar) {
    std::string big;
    while (big.size() < 32768) big += MixedCode();
    // A zero interval makes the pacer due at every check, so the callback runs early in the first
    // pass.
    w_->Pacer().Interval = std::chrono::nanoseconds(0);
    int calls = 0;
    w_->Pacer().AfterEvents = [&] {
        // Only the first call checks the controls and clicks Stop; later calls return at once.
        if (++calls > 1) return;
        EXPECT_TRUE(w_->Running());
        // While running, the commands, the view choices, most option boxes and the views are
        // disabled.
        for (QWidget* off :
             std::initializer_list<QWidget*>{w_->cmdDisAssemble, w_->cmdOpen, w_->cmdSave, w_->optList,
                                             w_->chkGenAscii, w_->chkAllPasses, w_->rtbListing})
            EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
        // Stop, the offset and path boxes, the ASM Compatable box and the format choices stay
        // usable during the run.
        for (QWidget* on : std::initializer_list<QWidget*>{w_->cmdAbort, w_->txtOffset, w_->txtInFile,
                                                           w_->chkAsmComp, w_->optRTF})
            EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
        w_->cmdAbort->click();
    };
    RunFile("big.bin", big);
    EXPECT_FALSE(w_->Running());
    // The run stopped in pass 2, the pass in which the first callback came.
    EXPECT_EQ(w_->Engine().CurrentPass, 2);
    EXPECT_TRUE(w_->cmdDisAssemble->isEnabled() && w_->cmdSave->isEnabled() && w_->rtbListing->isEnabled());
    EXPECT_EQ(w_->lblLow->text(), "&H0100");
    // Only a few instructions were decoded before the stop, so the high address stays below 0110.
    EXPECT_LT(w_->Engine().HighAddress, 0x0110);  // a few instructions, not the input
    EXPECT_EQ(w_->lblHi->text(), "&H" + Q(Hex4(w_->Engine().HighAddress)));
    EXPECT_EQ(w_->ListingDocument().Length(), 0u);  // passes 1 and 0 never ran
    EXPECT_TRUE(w_->statusBar()->findChild<QLabel*>()->text().startsWith("Stopped in pass 2: "));

    // The next run starts afresh and runs through.
    w_->Pacer().AfterEvents = nullptr;
    w_->Pacer().Interval = richtext_qt::EventPacer::kInterval;
    w_->cmdDisAssemble->click();
    // A full run reports the whole input size in the summary.
    EXPECT_EQ(w_->lblSize->text(), "&H" + Q(Hex4(static_cast<std::int32_t>(big.size()))));
}

// The box is unchecked from a pacer callback once pass 2 is reached, before any EQU line is
// written.
TEST_F(ChiselWindow, AsmCompatableIsReadAtEachEquLine) {
    w_->Pacer().Interval = std::chrono::nanoseconds(0);
    w_->Pacer().AfterEvents = [&] {
        // The check on isChecked keeps the click from toggling the box back on at a later
        // callback.
        if (w_->Engine().CurrentPass == 2 && w_->chkAsmComp->isChecked()) w_->chkAsmComp->click();
    };
    RunFile("prog.com", kExample);
    // The EQU line uses the "&H05" form instead of the "005H" form it has with the box on, so the
    // box was read when the line was written.
    EXPECT_EQ(w_->SourceDocument().Text().substr(0, 15), "B_05\tequ\t&H05\r\n");
}

// Closing from inside the run stops it first, then hides the window.
TEST_F(ChiselWindow, ClosingDuringARunStopsItAndThenCloses) {
    std::string big;
    while (big.size() < 16384) big += MixedCode();
    w_->Pacer().Interval = std::chrono::nanoseconds(0);
    // Every pacer callback asks to close; the window stops the run at the first one.
    w_->Pacer().AfterEvents = [&] { w_->close(); };
    RunFile("big.bin", big);
    EXPECT_FALSE(w_->Running());
    EXPECT_FALSE(w_->isVisible());
    // The run ends in pass 2, the pass it was in when the close came.
    EXPECT_EQ(w_->Engine().CurrentPass, 2);
}

// A save into a folder that does not exist shows error 76 and leaves the window ready for the next
// save.
TEST_F(ChiselWindow, FailedSaveShowsTheErrorBoxAndLeavesTheWindowUsable) {
    scratch_.Write("PROG.COM", kExample);
    OpenThroughDialog("PROG.COM");
    w_->cmdDisAssemble->click();
    w_->optSource->click();
    dialogs_.QueueMessage(richtext_qt::Ok);
    SaveAs(Q(scratch_ / "no-such-folder/PROG.ds"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].startsWith("Error: Error # 76 was generated by prjChisel\n"))
        << Messages()[0].toStdString();
    // The failed save does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "no-such-folder"));

    // A folder in the way of the Binary Dump: the error box, and the folder stays as it was.
    std::filesystem::create_directory(scratch_ / "PROG.dbin");
    scratch_.Write("PROG.dbin/keep", "kept");
    w_->optBin->click();
    dialogs_.QueueMessage(richtext_qt::Ok);
    SaveAs(Q(scratch_ / "PROG.dbin"));
    ASSERT_EQ(Messages().size(), 2u);
    // The file inside the folder keeps its contents, so the folder was not replaced or emptied.
    EXPECT_EQ(scratch_.Read("PROG.dbin/keep"), "kept");

    // The window goes on: the next save works and replaces the old file whole.
    scratch_.Write("PROG.ds", "old contents that are longer than the new ones\r\n");
    w_->optSource->click();
    SaveAs(Q(scratch_ / "PROG.ds"));
    EXPECT_EQ(scratch_.Read("PROG.ds"), w_->SourceDocument().Text());
    EXPECT_EQ(Messages().size(), 2u);
}

// The engine's own errors go through the same error box and the same status line as file errors.
TEST_F(ChiselWindow, EngineFaultsGoToTheErrorBox) {
    // A binary at FFFE runs past FFFF: the run shows it once and reads what fits.
    dialogs_.QueueMessage(richtext_qt::Ok);
    // At FFFE only FFFE and FFFF fit, so 2 of the 5 bytes are read and they make one instruction.
    RunFile("high.bin", kExample, QStringLiteral("FFFE"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].startsWith("Error: Error # 9 was generated by prjChisel\n"));
    EXPECT_EQ(w_->lblSize->text(), "&H0002");
    EXPECT_TRUE(w_->cmdDisAssemble->isEnabled());
    // The status line counts the error and still reports what was read and decoded.
    EXPECT_EQ(StatusText(), "Failed with 1 error: 2 bytes read, 1 instruction decoded");
}

// The status line counts the bytes taken from the input (a dump's byte fields, not its characters),
// in the singular for one, and says how the run ended.
TEST_F(ChiselWindow, StatusLineCountsBytesAndSaysHowTheRunEnded) {
    // Each line has an address, then sixteen byte fields.
    const std::string line1 = "0100 3E 05 C3 00 01 00 00 00 00 00 00 00 00 00 00 00\r\n";
    const std::string line2 = "0110 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n";
    // The ZZ field is the fifteenth on its line, so 14 byte fields come before it: 16 + 14 = 30
    // bytes read.
    const std::string badLine = "0120 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ZZ 00\r\n";
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Status;
        int Errors;
    };
    // In the first case, 32 bytes make 29 instructions: the five example bytes give two, and each
    // of the remaining 27 zero bytes gives one.
    const Case cases[] = {
        {"two.ddump", line1 + line2, "Done: 32 bytes read, 29 instructions decoded", 0},
        {"one.bin", std::string(1, '\0'), "Done: 1 byte read, 1 instruction decoded", 0},
        {"call.bin", "\xCD", "Done: 1 byte read, 1 instruction decoded", 0},  // cut short, written as data
        {"empty.bin", "", "Done: 0 bytes read, 0 instructions decoded", 0},
        {"bad.dump", line1 + badLine, "Failed with 1 error: 30 bytes read, 27 instructions decoded", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        dialogs_.Clear();
        // One OK is queued for each expected error box; none for the clean runs.
        for (int i = 0; i < c.Errors; ++i) dialogs_.QueueMessage(richtext_qt::Ok);
        RunFile(c.Name, c.Bytes);
        EXPECT_EQ(StatusText(), c.Status);
        EXPECT_EQ(Messages().size(), static_cast<std::size_t>(c.Errors));
    }
}

// A run that fills the operand table: the window shows chisel-cli's warning, word for word.
TEST_F(ChiselWindow, StatusLineShowsTheWarningsOfTheCommandLine) {
    // A fixed seed makes the same 64 KiB image on every run, so the table fills the same way each
    // time.
    std::mt19937 random(1);
    std::string image(65536, '\0');
    for (char& b : image) b = static_cast<char>(random() & 0xFF);
    // Offset 0000 lets all 65536 bytes fit in the address space.
    RunFile("random.bin", image, QStringLiteral("0000"));
    // The command line runs on the same file, so its warning can be compared with the window's
    // word for word.
    const auto cli = testing::RunCommand(
        scratch_, testing::BinDir() + "/chisel-cli --offset 0000 " + testing::Quote(scratch_ / "random.bin"));
    ASSERT_EQ(cli.Status, 0) << cli.Err;
    const std::string prefix = "chisel-cli: warning: ";
    const std::size_t at = cli.Err.find(prefix);
    ASSERT_NE(at, std::string::npos) << cli.Err;
    // The warning text runs from just after the prefix up to the end of that line.
    const std::string warning =
        cli.Err.substr(at + prefix.size(), cli.Err.find('\n', at) - at - prefix.size());
    EXPECT_TRUE(warning.starts_with("the table of 4097 operand values is full; ")) << warning;
    // With a warning, the status line has exactly two lines: the summary, then "Warning: " and the
    // text.
    const QStringList lines = StatusText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Done: 65536 bytes read, " + QString::number(w_->Engine().InstructionsDecoded) +
                            " instructions decoded");
    EXPECT_EQ(lines[1], "Warning: " + Q(warning));
    // The next run, without a full table, shows no warning.
    RunFile("prog.com", kExample);
    EXPECT_EQ(StatusText(), "Done: 5 bytes read, 2 instructions decoded");
}

TEST_F(ChiselWindow, DroppedFileGoesIntoThePathBoxAndNamesTheSaves) {
    scratch_.Write("dropped.rom", kExample);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Q(scratch_ / "dropped.rom"))});
    // Enter and drop are sent as events built by hand, with one local file URL.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w_.get(), &enter);
    // The window accepts a drag that carries a file URL.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w_.get(), &drop);
    EXPECT_EQ(w_->txtInFile->text(), Q(scratch_ / "dropped.rom"));
    w_->cmdDisAssemble->click();
    // The dropped file names the saves only after it has been run.
    EXPECT_EQ(w_->InputTitle, "dropped.rom");
}

// A file dropped during a run is refused: the path box and the name of the saves stay with the run.
TEST_F(ChiselWindow, DropDuringARunIsRefused) {
    scratch_.Write("other.rom", kExample);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Q(scratch_ / "other.rom"))});
    bool enterAccepted = true, dropAccepted = true;
    // With a zero interval the first callback comes early in the run, while the drag events are
    // still refused.
    w_->Pacer().Interval = std::chrono::nanoseconds(0);
    int calls = 0;
    w_->Pacer().AfterEvents = [&] {
        if (++calls != 1) return;
        // The usual interval is restored after the first call, so the rest of the run goes on at
        // the normal pace.
        w_->Pacer().Interval = richtext_qt::EventPacer::kInterval;  // once is enough
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_.get(), &enter);
        enterAccepted = enter.isAccepted();
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // The drop is marked refused before it is sent, so it can only show as accepted if the
        // window accepts it.
        drop.setAccepted(false);
        QApplication::sendEvent(w_.get(), &drop);
        dropAccepted = drop.isAccepted();
    };
    RunFile("mixed.bin", MixedCode());
    // At least one callback must have run; without one, the two flags would keep their start value
    // of true.
    ASSERT_GE(calls, 1);
    EXPECT_FALSE(enterAccepted);
    EXPECT_FALSE(dropAccepted);
    // The path box still holds the path of the run.
    EXPECT_EQ(w_->txtInFile->text(), Q(scratch_ / "mixed.bin"));
    EXPECT_EQ(w_->InputTitle, "mixed.bin");
}

// Path, offset, option boxes and view survive a close and a new window that reads the settings.
TEST_F(ChiselWindow, SettingsKeepPathOffsetBoxesAndView) {
    w_->txtInFile->setText(QStringLiteral("/some/prog.com"));
    w_->txtOffset->setText(QStringLiteral("8000"));
    w_->chkGenAscii->click();
    w_->chkAsmComp->click();
    w_->optHex->click();
    w_->close();  // writes the settings

    frmDisAssembler again(Q(testing::SourceDir() + "/chisel/tables"), &dialogs_);
    again.ReadSettings();
    EXPECT_EQ(again.txtInFile->text(), "/some/prog.com");
    EXPECT_EQ(again.txtOffset->text(), "8000");
    EXPECT_TRUE(again.chkGenAscii->isChecked());
    EXPECT_TRUE(again.Engine().Opt.AsciiColumn);
    // The click turned off the box that starts checked, so the flag read back is false.
    EXPECT_FALSE(again.Engine().Opt.AsmCompatible);
    EXPECT_TRUE(again.optHex->isChecked());
    // The hex view comes back with the Text format that it selects.
    EXPECT_TRUE(again.optText->isChecked());
    EXPECT_EQ(again.Engine().OffsetText, "8000");
    QSettings(QStringLiteral("Larkspur_Software"), QStringLiteral("Chisel")).clear();
}

// Settings as earlier sessions stored them load, and closing writes the same keys in the same forms.
TEST_F(ChiselWindow, StoredSettingsLoadAndAreWrittenInTheirForms) {
    // A default-built QSettings uses the names that App set, so it points at the same file as the
    // window.
    QSettings stored;
    const QString file = stored.fileName();
    // The folder of the settings file may not exist yet in the fresh temporary folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    // The settings are written as text straight into the file, in the same form as an earlier
    // session would have stored them.
    std::ofstream(file.toStdString()) << "[General]\n"
                                         "format=optText\n"
                                         "offset=C000\n"
                                         "path=/some/old.bin\n"
                                         "view=optSource\n"
                                         "\n"
                                         "[options]\n"
                                         "chkAll16Add=true\n"
                                         "chkAll8Byte=false\n"
                                         "chkAllPasses=true\n"
                                         "chkAsmComp=false\n"
                                         "chkGenAscii=true\n"
                                         "chkPrintEQUs16=false\n"
                                         "chkPrintEQUs8=true\n";
    // Syncing reloads the object from the file just written, so the later sync and key list start
    // from it.
    stored.sync();
    {
        frmDisAssembler w(Q(testing::SourceDir() + "/chisel/tables"), &dialogs_);
        w.ReadSettings();
        EXPECT_EQ(w.txtInFile->text(), "/some/old.bin");
        EXPECT_EQ(w.txtOffset->text(), "C000");
        EXPECT_TRUE(w.optSource->isChecked());
        EXPECT_TRUE(w.optText->isChecked());
        EXPECT_TRUE(w.chkAll16Add->isChecked() && w.chkAllPasses->isChecked() && w.chkGenAscii->isChecked() &&
                    w.chkPrintEQUs8->isChecked());
        EXPECT_FALSE(w.chkAll8Byte->isChecked() || w.chkAsmComp->isChecked() ||
                     w.chkPrintEQUs16->isChecked());
        w.close();
    }
    stored.sync();
    QStringList keys = stored.allKeys();
    keys.sort();
    // Sorted, the keys must be exactly these; geometry is new, written by the close, and the
    // others keep their names.
    EXPECT_EQ(keys, (QStringList{"format", "geometry", "offset", "options/chkAll16Add", "options/chkAll8Byte",
                                 "options/chkAllPasses", "options/chkAsmComp", "options/chkGenAscii",
                                 "options/chkPrintEQUs16", "options/chkPrintEQUs8", "path", "view"}));
    std::ifstream in(file.toStdString());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Values keep their text forms, and the geometry is written as a byte array.
    for (const char* line : {"format=optText\n", "offset=C000\n", "path=/some/old.bin\n", "view=optSource\n",
                             "chkAll16Add=true\n", "chkAsmComp=false\n", "geometry=@ByteArray("})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    stored.clear();
}

// F5 runs, Ctrl+O opens, Esc stops a run, and Ctrl+S saves.
TEST_F(ChiselWindow, ShortcutsRunTheCommands) {
    w_->activateWindow();
    // Key shortcuts reach the window only while it is active, so the test waits for that before
    // sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w_.get()));
    scratch_.Write("prog.com", kExample);
    w_->txtInFile->setText(Q(scratch_ / "prog.com"));
    QTest::keyClick(w_.get(), Qt::Key_F5);
    // The high address proves that F5 ran the example file.
    EXPECT_EQ(w_->lblHi->text(), "&H0104");
    dialogs_.QueueFile(FileAnswer::Cancelled());
    QTest::keyClick(w_.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(dialogs_.Asked()[0].File.Title, "Input File");

    // Esc stops a run, and only a run.
    std::string big;
    while (big.size() < 16384) big += MixedCode();
    scratch_.Write("big.bin", big);
    w_->txtInFile->setText(Q(scratch_ / "big.bin"));
    w_->Pacer().Interval = std::chrono::nanoseconds(0);
    int calls = 0;
    w_->Pacer().AfterEvents = [&] {
        // Esc is sent only at the first callback; the run then stops in pass 2.
        if (++calls == 1) QTest::keyClick(w_.get(), Qt::Key_Escape);
    };
    QTest::keyClick(w_.get(), Qt::Key_F5);
    EXPECT_EQ(w_->Engine().CurrentPass, 2);
    EXPECT_TRUE(w_->statusBar()->findChild<QLabel*>()->text().startsWith("Stopped in pass 2"));

    // The title is set directly, so the save name can be checked without another run.
    w_->InputTitle = QStringLiteral("prog.com");
    w_->optSource->click();
    dialogs_.QueueFile(FileAnswer::Cancelled());
    QTest::keyClick(w_.get(), Qt::Key_S, Qt::ControlModifier);
    // The Ctrl+O dialog came first; the save dialog is the second question.
    ASSERT_EQ(dialogs_.Asked().size(), 2u);
    EXPECT_EQ(dialogs_.Asked()[1].File.FileName, "prog.ds");
}

// The window saves exactly what chisel-cli writes for the same input and options.
TEST_F(ChiselWindow, SavedFormsAreByteIdenticalToTheCommandLine) {
    const std::string code = MixedCode();
    scratch_.Write("mixed.com", code);
    OpenThroughDialog("mixed.com");
    // The three clicks turn on Gen Ascii and All 16 bit EQUs as Address and turn off 8-bit EQUs,
    // matching --gen-ascii, --all16-address and --no-equ8 below.
    w_->chkGenAscii->click();
    w_->chkAll16Add->click();
    w_->chkPrintEQUs8->click();  // off
    w_->txtOffset->setText(QStringLiteral("0100"));
    w_->cmdDisAssemble->click();

    struct Save {
        QRadioButton* View;
        QRadioButton* Format;
        const char* Name;
    };
    const Save saves[] = {
        {w_->optList, w_->optText, "w.dls"},     {w_->optSource, w_->optText, "w.ds"},
        {w_->optHex, w_->optText, "w.ddump"},    {w_->optList, w_->optRTF, "w-rtf.dls"},
        {w_->optSource, w_->optRTF, "w-rtf.ds"}, {w_->optHex, w_->optRTF, "w-rtf.ddump"},
        {w_->optBin, w_->optBinary, "w.dbin"},
    };
    for (const Save& s : saves) {
        s.View->click();
        // The format is set on the radio button directly, after the view click, which would
        // otherwise choose its own format.
        s.Format->setChecked(true);
        SaveAs(Q(scratch_ / s.Name));
    }
    const std::string cli =
        testing::BinDir() + "/chisel-cli --gen-ascii --all16-address --no-equ8 --offset 0100 ";
    const std::string in = testing::Quote(scratch_ / "mixed.com");
    auto outputs = [&](const std::string& stem) {
        return " -l " + testing::Quote(scratch_ / (stem + ".dls")) + " -s " +
               testing::Quote(scratch_ / (stem + ".ds")) + " -x " +
               testing::Quote(scratch_ / (stem + ".ddump")) + " ";
    };
    // One command-line run writes the three text forms and the binary dump; a second one with
    // --rtf writes the RTF forms.
    const auto text = testing::RunCommand(
        scratch_, cli + outputs("c") + "-b " + testing::Quote(scratch_ / "c.dbin") + " " + in);
    ASSERT_EQ(text.Status, 0) << text.Err;
    const auto rtf = testing::RunCommand(scratch_, cli + "--rtf" + outputs("c-rtf") + in);
    ASSERT_EQ(rtf.Status, 0) << rtf.Err;
    for (const char* form : {"dls", "ds", "ddump"}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(scratch_.Read(std::string("w.") + form), scratch_.Read(std::string("c.") + form));
        EXPECT_EQ(scratch_.Read(std::string("w-rtf.") + form), scratch_.Read(std::string("c-rtf.") + form));
        // The RTF files begin with the RTF header, so the Text and RTF comparisons cover different
        // contents.
        EXPECT_TRUE(scratch_.Read(std::string("w-rtf.") + form).starts_with("{\\rtf1"));
    }
    // The binary dump is the input bytes, unchanged.
    EXPECT_EQ(scratch_.Read("w.dbin"), code);
    EXPECT_EQ(scratch_.Read("w.dbin"), scratch_.Read("c.dbin"));
    // With 8-bit EQUs off, EQU lines remain in the listing.
    EXPECT_NE(scratch_.Read("w.dls").find("\tequ\t"), std::string::npos);

    // The saved dump read back as a dump input: the same again.
    OpenThroughDialog("w.ddump");
    w_->cmdDisAssemble->click();
    w_->optList->click();
    w_->optText->setChecked(true);
    SaveAs(Q(scratch_ / "dump.dls"));
    ASSERT_EQ(testing::RunCommand(scratch_, cli + "-l " + testing::Quote(scratch_ / "cdump.dls") + " " +
                                                testing::Quote(scratch_ / "w.ddump"))
                  .Status,
              0);
    EXPECT_EQ(scratch_.Read("dump.dls"), scratch_.Read("cdump.dls"));
    EXPECT_EQ(scratch_.Read("dump.dls"), scratch_.Read("w.dls"));
}

}  // namespace
}  // namespace chisel::window

namespace chisel {
namespace {

// The engine's side of the window's pacing: ProcessEvents only when EventsDue says so, with every
// line written so far in the views at each call, and the counters of the status line.
TEST(EngineHooksForTheWindow, EventsDueDecidesWhenTextAndEventsGoThrough) {
    // A bench engine over in-memory files with the shipped page files; its hooks stand in for the
    // window's.
    testing::Bench bench;
    int asked = 0, calls = 0;
    std::vector<std::size_t> listingAtCall;
    // EventsDue answers yes at every fifth question and no otherwise.
    bench.Engine.Hooks.EventsDue = [&] { return ++asked % 5 == 0; };
    // Each call records the listing's length so far and checks that the text ends on a whole line.
    bench.Engine.Hooks.ProcessEvents = [&] {
        ++calls;
        listingAtCall.push_back(bench.Listing.Length());
        EXPECT_TRUE(bench.Listing.Text().empty() || bench.Listing.Text().ends_with("\r\n"));
    };
    std::string code;
    // Forty copies of six bytes, 240 in all; with 120 instructions expected, each copy gives
    // three.
    for (int i = 0; i < 40; ++i) code += std::string("\x3E\x05\xC3\x00\x01\x00", 6);
    ASSERT_EQ(bench.RunBinary(code), RunResult::Done);
    // ProcessEvents runs exactly when EventsDue answers yes, once for every five questions.
    EXPECT_EQ(calls, asked / 5);
    EXPECT_GT(calls, 5);
    // The listing grew during the output pass: some calls saw part of it.
    EXPECT_TRUE(std::any_of(listingAtCall.begin(), listingAtCall.end(),
                            [&](std::size_t n) { return n > 0 && n < bench.Listing.Length(); }));
    EXPECT_EQ(bench.Engine.InstructionsDecoded, 120);
    EXPECT_EQ(bench.Engine.BytesRead, code.size());
    // A dump counts its byte fields, not its characters, at every call and at the end.
    testing::Bench dump;
    std::vector<std::size_t> bytesAtCall;
    dump.Engine.Hooks.ProcessEvents = [&] { bytesAtCall.push_back(dump.Engine.BytesRead); };
    // The title line and the trailing "ascii" text count for nothing; only the 32 byte fields do.
    dump.Files.Files["in.ddump"] =
        "title\r\n0100 3E 05 C3 00 01 00 00 00 00 00 00 00 00 00 00 00\r\n"
        "0110 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ascii\r\n";
    ASSERT_EQ(dump.Engine.Run("in.ddump"), RunResult::Done);
    EXPECT_EQ(dump.Engine.BytesRead, 32u);
    EXPECT_EQ(dump.Engine.InstructionsDecoded, 29);
    ASSERT_FALSE(bytesAtCall.empty());
    // The byte count never goes above the byte fields of the dump, and it ends at 32.
    EXPECT_TRUE(std::all_of(bytesAtCall.begin(), bytesAtCall.end(), [](std::size_t n) { return n <= 32; }));
    EXPECT_EQ(bytesAtCall.back(), 32u);

    // Never due: no call, the same text.
    testing::Bench quiet;
    int quietCalls = 0;
    // When events are never due, ProcessEvents is never called and the output is unchanged.
    quiet.Engine.Hooks.EventsDue = [] { return false; };
    quiet.Engine.Hooks.ProcessEvents = [&] { ++quietCalls; };
    ASSERT_EQ(quiet.RunBinary(code), RunResult::Done);
    EXPECT_EQ(quietCalls, 0);
    EXPECT_EQ(quiet.Listing.Text(), bench.Listing.Text());
    EXPECT_EQ(quiet.Hex.Text(), bench.Hex.Text());
}

}  // namespace
}  // namespace chisel
