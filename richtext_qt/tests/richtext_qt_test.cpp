// The view of the rich-text model, the dialogs, saving and the windows' shared parts (control table,
// drop, settings, event pacer), on Qt's offscreen platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "richtext/writers.h"
#include "richtext_qt/dialogs.h"
#include "richtext_qt/event_pacer.h"
#include "richtext_qt/rich_text_view.h"
#include "richtext_qt/run_window.h"
#include "richtext_qt/save_file.h"
#include "richtext_qt/twips.h"
#include "richtext_qt/window_settings.h"

using richtext::Rgb;
using richtext_qt::RichTextView;

namespace {

// Makes the one QApplication for the whole test process on the first call and never deletes it.
// argc and argv are static because QApplication keeps referring to them.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "richtext_qt_tests";
    static char* argv[] = {name, nullptr};
    // The offscreen platform is chosen only when the environment picks none, and it has to be set
    // before the application is created.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// Members are built in the order they are declared, so app_ creates the QApplication before the
// view widget exists.
class RichTextViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed 400 by 200 size gives the pixel checks a known area to look at.
        view_.resize(400, 200);
        view_.SetDocument(&doc_);
    }
    struct App {
        App() { EnsureApp(); }
    } app_;  // before any widget
    richtext::Document doc_;
    RichTextView view_;
};

// Counts the pixels tinted like this colour (text is smoothed, so few pixels have it exactly):
// the colour's strongest channel clearly above the other two.
int CountColour(const QImage& image, QColor colour, QRect area) {
    // Sorts a colour by the channel that leads the other two by more than 50: (200,0,0) is 0,
    // (0,150,0) is 1, (0,0,200) is 2, and greys, black and white are -1.
    auto tint = [](QColor c) {
        const int r = c.red(), g = c.green(), b = c.blue();
        if (r > g + 50 && r > b + 50) return 0;
        if (g > r + 50 && g > b + 50) return 1;
        if (b > r + 50 && b > g + 50) return 2;
        return -1;
    };
    const int want = tint(colour);
    int n = 0;
    // The area's bottom and right edges are included, and the loops stop at the image's edge.
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            if (tint(image.pixelColor(x, y)) == want) ++n;
    return n;
}

}  // namespace

TEST_F(RichTextViewTest, PaintsEachRunInItsColourAtItsTabStop) {
    doc_.Append(Rgb{200, 0, 0}, "RED\t");
    doc_.Append(Rgb{0, 0, 200}, "BLUE\r\n");
    doc_.Append(Rgb{0, 150, 0}, "GREEN");
    // At 15 twips per pixel, the 1500-twip stop puts the second column at pixel 100.
    view_.SetTabStopsTwips({0, 100 * 15});  // the second column starts at 100 pixels
    view_.Refresh();
    const QImage image = view_.viewport()->grab().toImage();
    const int h = view_.LineHeight();
    // The tab after RED sends BLUE to the second stop, so the first 100 columns of the first line
    // hold only red.
    EXPECT_GT(CountColour(image, QColor(200, 0, 0), QRect(0, 0, 90, h)), 5);
    EXPECT_EQ(CountColour(image, QColor(0, 0, 200), QRect(0, 0, 100, h)), 0) << "blue before its tab stop";
    EXPECT_GT(CountColour(image, QColor(0, 0, 200), QRect(100, 0, 120, h)), 5);
    // The CRLF after BLUE ends the line, so GREEN starts the second line at x 0 and never appears
    // on the first.
    EXPECT_GT(CountColour(image, QColor(0, 150, 0), QRect(0, h, 100, h)), 5);
    EXPECT_EQ(CountColour(image, QColor(0, 150, 0), QRect(0, 0, 400, h)), 0);
}

namespace {

// Where the view put ink: the pixels that are neither the background nor the selection's.
std::vector<bool> InkOf(const QImage& image, const QPalette& palette) {
    // Compares exact RGB values, so smoothed edge pixels count as ink. The mask is stored row by
    // row, one entry per pixel, at index y * width + x.
    const QRgb base = palette.color(QPalette::Base).rgb(),
               highlight = palette.color(QPalette::Highlight).rgb();
    std::vector<bool> ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            ink.push_back(c != base && c != highlight);
        }
    return ink;
}

// The columns of the first pixel row with ink that differ between the two masks, for the message.
std::string FirstDifference(const std::vector<bool>& a, const std::vector<bool>& b, int width) {
    // Turns the flat index back into a position: with width 700, index 1405 is x 5, y 2. Equal
    // masks give an empty string.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "first at x " + std::to_string(static_cast<int>(i) % width) + ", y " +
                   std::to_string(static_cast<int>(i) / width);
    return {};
}

}  // namespace

TEST(RichTextViewGrid, EveryCharacterStandsInItsColumnWhateverTheRunsAndTheSelection) {
    EnsureApp();
    // An S-record, an Intel HEX record and a listing line with tabs, once in one colour and once in
    // a run per field (the object views' colours), with and without a selection across the runs.
    const std::vector<std::vector<std::pair<Rgb, const char*>>> lines = {
        {{{0, 128, 0}, "S1"},
         {{0, 160, 160}, "13"},
         {{0, 0, 0}, "8000"},
         {{0, 0, 160}, "21180011F8830"},
         {{0, 0, 160}, "6087E12231305C2"},
         {{0, 0, 160}, "0880"},
         {{160, 0, 0}, "0B"}},
        {{{0, 128, 0}, ":"},
         {{0, 160, 160}, "10"},
         {{0, 0, 0}, "8000"},
         {{160, 0, 0}, "00"},
         {{0, 0, 160}, "211800"},
         {{0, 0, 140}, "11F883"},
         {{160, 0, 0}, "A6"}},
        {{{0, 0, 0}, "8000"},
         {{0, 80, 80}, "\t210080"},
         {{0, 0, 0}, "\tstart:"},
         {{0, 80, 80}, "\tlxi"},
         {{0, 0, 160}, "\th,msg"},
         {{0, 160, 0}, "\t; from the message ..."}},
    };
    // At 15 twips per pixel these stops fall at pixels 0, 56, 168, 224, 280 and 392.
    const std::vector<int> tabs = {0, 7 * 8 * 15, 21 * 8 * 15, 28 * 8 * 15, 35 * 8 * 15, 49 * 8 * 15};
    // Each call builds a fresh document and view, so nothing carries over between cases. When not
    // coloured, every run gets the same blue.
    auto render = [&](bool coloured, std::size_t selectFrom, std::size_t selectTo) {
        richtext::Document doc;
        for (const auto& line : lines) {
            for (const auto& [colour, text] : line) doc.Append(coloured ? colour : Rgb{0, 0, 160}, text);
            doc.Append(richtext::kBlack, "\r\n");
        }
        RichTextView view;
        // Selected text in a colour of its own, so that its ink differs from the background's.
        QPalette palette = view.palette();
        palette.setColor(QPalette::HighlightedText, QColor(250, 250, 120));
        view.setPalette(palette);
        view.resize(700, 120);
        view.SetTabStopsTwips(tabs);
        view.SetDocument(&doc);
        view.SetSelection(selectFrom, selectTo);
        // The palette is returned with the image so that InkOf leaves out exactly this view's
        // background and highlight colours.
        return std::pair{view.viewport()->grab().toImage(), view.palette()};
    };
    // The reference is drawn in one colour with no selection.
    const auto [plain, palette] = render(false, 0, 0);
    const std::vector<bool> reference = InkOf(plain, palette);
    // Makes sure something was drawn; two blank images would otherwise match in every case.
    ASSERT_GT(std::count(reference.begin(), reference.end(), true), 100);
    struct Case {
        const char* What;
        bool Coloured;
        std::size_t From, To;
    };
    // From and To are character positions. The first record has 42 characters before its line
    // break, so 9 to 60 runs on into the Intel record. Position 70 already lies in the listing
    // line with the tabs.
    const Case cases[] = {{"a run per field", true, 0, 0},
                          {"a selection inside a line", false, 5, 19},
                          {"a selection across runs and lines", true, 9, 60},
                          {"a selection across the tabs", true, 70, 90}};
    for (const Case& c : cases) {
        const auto [image, pal] = render(c.Coloured, c.From, c.To);
        const std::vector<bool> ink = InkOf(image, pal);
        // Run colours and selection may only change colours, never where characters sit, so every
        // mask has to match the reference pixel for pixel.
        EXPECT_TRUE(ink == reference) << c.What << ": " << FirstDifference(ink, reference, image.width());
    }
}

TEST_F(RichTextViewTest, SelectsWithMouseAndKeysAndCopiesAsUnicode) {
    doc_.Append(richtext::kBlack, "caf\xE9 \x80 10\r\n");  // é and the euro sign in Windows-1252
    doc_.Append(Rgb{0, 0, 160}, "second line\r\n");
    view_.Refresh();
    view_.show();
    // Ctrl+A and Ctrl+C copy everything, with line breaks as LF.
    QTest::keyClick(&view_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
    // The Windows-1252 bytes E9 and 80 come back as é and €, and each CRLF becomes a single LF.
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("café € 10\nsecond line\n"));

    // Shift+End from the start of the second line, then Shift+Left twice.
    const std::size_t second = doc_.LineStart(1);
    // The small offset from PointOf keeps the click inside the character's cell, so the cursor
    // lands on position `second`.
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, view_.PointOf(second) + QPoint(1, 2));
    EXPECT_EQ(view_.CursorPosition(), second);
    QTest::keyClick(&view_, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&view_, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&view_, Qt::Key_Left, Qt::ShiftModifier);
    // End selects all 11 characters of "second line", and two Shift+Left steps leave 9 of them:
    // "second li".
    EXPECT_EQ(view_.SelectedText(), QStringLiteral("second li"));

    // A drag from the é across the line break.
    QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, view_.PointOf(3) + QPoint(1, 2));
    // A move event that carries the held left button, sent straight to the viewport, so the view
    // sees a drag between the press and the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(view_.PointOf(second + 6) + QPoint(1, 2)),
                     view_.viewport()->mapToGlobal(QPointF(view_.PointOf(second + 6) + QPoint(1, 2))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.viewport(), &move);
    QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, view_.PointOf(second + 6) + QPoint(1, 2));
    // The selection runs from position 3, the é, up to but not including second + 6, which ends it
    // after the six letters of "second".
    EXPECT_EQ(view_.SelectedText(), QString::fromUtf8("é € 10\nsecond"));
}

TEST_F(RichTextViewTest, FindsForwardAndBackwardWrappingAroundIgnoringCase) {
    for (int i = 0; i < 300; ++i) doc_.Append(richtext::kBlack, "\tnop\r\n");
    doc_.Append(Rgb{160, 0, 0}, "-Bad register - q\r\n");
    for (int i = 0; i < 300; ++i) doc_.Append(richtext::kBlack, "\tnop\r\n");
    doc_.Append(Rgb{160, 0, 0}, "-Bad Register - r\r\n");
    view_.Refresh();
    view_.verticalScrollBar()->setValue(0);
    // The search starts from the top and ignores case, so it stops on the first match, "Bad
    // register".
    ASSERT_TRUE(view_.find(QStringLiteral("bad register")));
    EXPECT_EQ(doc_.LineOf(view_.SelectionStart()), 300u);
    EXPECT_EQ(view_.SelectedText(), QStringLiteral("Bad register"));
    const std::size_t line = doc_.LineOf(view_.SelectionStart());
    EXPECT_LE(view_.FirstVisibleLine(), line);
    EXPECT_LT(line, view_.FirstVisibleLine() + view_.VisibleLineCount()) << "the match is scrolled into view";
    // F3 goes to the next match, which differs in case ("Register") and is still found.
    QTest::keyClick(&view_, Qt::Key_F3);
    EXPECT_EQ(doc_.LineOf(view_.SelectionStart()), 601u);
    QTest::keyClick(&view_, Qt::Key_F3);  // wraps to the first again
    EXPECT_EQ(doc_.LineOf(view_.SelectionStart()), 300u);
    QTest::keyClick(&view_, Qt::Key_F3, Qt::ShiftModifier);  // and back
    EXPECT_EQ(doc_.LineOf(view_.SelectionStart()), 601u);
    // Text that is not in the document gives false.
    EXPECT_FALSE(view_.find(QStringLiteral("jr")));
    EXPECT_FALSE(view_.find(QString::fromUtf8("\u4e2d")));  // not in Windows-1252

    // Ctrl+F opens the find bar; typing and Enter finds.
    view_.show();
    // The window has to be active for the Ctrl+F shortcut to reach the view.
    view_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view_));
    QTest::keyClick(&view_, Qt::Key_F, Qt::ControlModifier);
    // The find bar's line edit is taken to be the view's only QLineEdit child.
    auto* edit = view_.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    QTest::keyClicks(edit, QStringLiteral("- q"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(view_.SelectedText(), QStringLiteral("- q"));

    // Esc closes the bar, even where the window has an Esc shortcut of its own.
    QAction stop(&view_);
    stop.setShortcut(Qt::Key_Escape);
    view_.addAction(&stop);
    int stops = 0;
    QObject::connect(&stop, &QAction::triggered, [&] { ++stops; });
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(stops, 0);
}

TEST_F(RichTextViewTest, FollowsTheEndWhileFillingUnlessScrolledAway) {
    for (int i = 0; i < 100; ++i) doc_.Append(richtext::kBlack, "line\r\n");
    view_.Refresh();
    QScrollBar* bar = view_.verticalScrollBar();
    // After the first fill the view sits at the end.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);
    // Scrolling away from the end stops the view from following, so more lines leave the position
    // at 10.
    bar->setValue(10);
    for (int i = 0; i < 100; ++i) doc_.Append(richtext::kBlack, "more\r\n");
    view_.Refresh();
    EXPECT_EQ(bar->value(), 10);
    // Clearing the document resets the scroll to 0, and the view follows the end again on the next
    // fill.
    doc_.Clear();
    view_.Refresh();
    EXPECT_EQ(bar->value(), 0);
    for (int i = 0; i < 100; ++i) doc_.Append(richtext::kBlack, "again\r\n");
    view_.Refresh();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsTheQuestions) {
    EnsureApp();
    richtext_qt::ScriptedDialogs d;
    // Answers are used up in queue order: the chosen file answers OpenFile, the cancel answers
    // SaveFile, and Ok answers the error box.
    d.QueueFile(richtext_qt::FileAnswer::Chosen(QStringLiteral("/tmp/x/demo.rev.asm")));
    d.QueueFile(richtext_qt::FileAnswer::Cancelled());
    d.QueueMessage(richtext_qt::Ok);
    richtext_qt::FileRequest r;
    r.Title = QStringLiteral("Input File");
    const auto a = d.OpenFile(nullptr, r);
    EXPECT_EQ(a.Status, richtext_qt::FileAnswer::Outcome::Chosen);
    // A chosen answer's Title is the file-name part of its path.
    EXPECT_EQ(a.Title, QStringLiteral("demo.rev.asm"));
    EXPECT_EQ(d.SaveFile(nullptr, r).Status, richtext_qt::FileAnswer::Outcome::Cancelled);
    // The error box is titled "Error", has only OK, and reads "Error # N was generated by SOURCE"
    // followed by the text on a new line.
    richtext_qt::ShowErrorBox(d, nullptr, 75, QStringLiteral("prjAnvil"),
                              QStringLiteral("Path/File access error"));
    ASSERT_EQ(d.Asked().size(), 3u);
    EXPECT_EQ(d.Asked()[1].Kind, richtext_qt::ScriptedDialogs::QuestionKind::Save);
    EXPECT_EQ(d.Asked()[2].Message.Title, QStringLiteral("Error"));
    EXPECT_EQ(d.Asked()[2].Message.Text,
              QStringLiteral("Error # 75 was generated by prjAnvil\nPath/File access error"));
    EXPECT_EQ(d.Asked()[2].Message.Buttons, richtext_qt::Ok);
    // All three queued answers have been used.
    EXPECT_FALSE(d.AnswersLeft());

    QStringList unexpected;
    // A question asked with an empty queue goes to Unexpected, with text that names the request's
    // title.
    d.Unexpected = [&](const QString& what) { unexpected << what; };
    d.OpenFile(nullptr, r);
    ASSERT_EQ(unexpected.size(), 1);
    EXPECT_TRUE(unexpected[0].contains(QStringLiteral("Input File")));
}

TEST(ScriptedDialogs, FilterListsBecomeQtNameFilters) {
    EXPECT_EQ(
        richtext_qt::QtNameFilters(QStringLiteral("All Assembler (*.s;*.sa;*.asm)|*.s;*.sa;*.asm|"
                                                  "All Files (*.*)|*.*")),
        (QStringList{QStringLiteral("All Assembler (*.s *.sa *.asm)"), QStringLiteral("All Files (*)")}));
}

TEST(SaveWhole, ReplacesTheFileOnlyWhenAllWasWritten) {
    EnsureApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.ls"));
    {
        // An existing file with different content shows that the save replaces the file rather
        // than appending to it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    auto r = richtext_qt::SaveWhole(path, [](std::ostream& out) { out << "new\r\n"; });
    EXPECT_TRUE(r.Ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new\r\n"));
    f.close();

    // A stream that fails leaves the file as it was.
    r = richtext_qt::SaveWhole(path, [](std::ostream& out) { out.setstate(std::ios::badbit); });
    EXPECT_FALSE(r.Ok);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new\r\n"));

    // The folder is missing, so the open fails and SaveFailure gives the missing-folder access
    // number.
    r = richtext_qt::SaveWhole(dir.filePath(QStringLiteral("no/such/folder/x.bin")), [](std::ostream&) {});
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.ErrorNumber, 0);
    EXPECT_FALSE(r.Description.isEmpty());
}

// The error box's number and text for each way a save fails, in the words the windows have always used.
TEST(SaveWhole, FailuresGiveTheErrorBoxNumberAndText) {
    EnsureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bin")));
    const auto fails = [](std::ostream& out) { out.setstate(std::ios::badbit); };
    const auto writes = [](std::ostream& out) { out << "x"; };
    const struct {
        QString Path;
        std::function<void(std::ostream&)> Write;
        int Number;
        QString Description;
    } cases[] = {
        {dir.filePath(QStringLiteral("folder.bin")), writes, 57,
         "folder.bin: Filename refers to a directory"},
        {dir.filePath(QStringLiteral("no/such/x.bin")), writes, 76, "x.bin: No such file or directory"},
        {dir.filePath(QStringLiteral("made.bin")), fails, 75, "made.bin: Unknown error"},
    };
    for (const auto& c : cases) {
        const richtext_qt::SaveResult r = richtext_qt::SaveWhole(c.Path, c.Write);
        EXPECT_FALSE(r.Ok) << c.Path.toStdString();
        EXPECT_EQ(r.ErrorNumber, c.Number) << c.Path.toStdString();
        EXPECT_EQ(r.Description.toStdString(), c.Description.toStdString());
    }
    // A failed save leaves neither the target nor any temporary file; hidden entries are listed
    // too, so leftovers would show.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("made.bin"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("folder.bin")});

    // A file this program may not write is refused and kept, as the save dialog refuses it.
    const richtext_qt::SaveResult readOnly = richtext_qt::SaveFailure(
        dir.filePath(QStringLiteral("x.bin")), {std::strerror(EACCES), EACCES, fileio::WriteStage::Open});
    EXPECT_EQ(readOnly.ErrorNumber, 75);
    // Root can write read-only files, so this part only runs for other users.
    if (::geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked.bin"));
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // An existing file that is not writable fails at open and gives 57, with the reason naming
        // the full path.
        f.setPermissions(QFileDevice::ReadOwner);
        const richtext_qt::SaveResult r = richtext_qt::SaveWhole(locked, writes);
        EXPECT_EQ(r.ErrorNumber, 57);
        EXPECT_EQ(r.Description, QStringLiteral("locked.bin: Existing file %1 is not writable").arg(locked));
    }
}

TEST_F(RichTextViewTest, KeysMoveTheCursorByLinePageAndDocumentKeepingItOnScreen) {
    for (int i = 0; i < 200; ++i) doc_.Append(richtext::kBlack, "0123456789\r\n");
    view_.Refresh();
    view_.show();
    view_.SetSelection(0, 0);
    view_.verticalScrollBar()->setValue(0);
    // A page is as many lines as fit on the screen.
    const std::size_t page = view_.VisibleLineCount();
    struct Step {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::size_t Line, Column;
    };
    const Step steps[] = {
        {Qt::Key_End, Qt::NoModifier, 0, 10},
        {Qt::Key_Down, Qt::NoModifier, 1, 10},
        {Qt::Key_Home, Qt::NoModifier, 1, 0},
        {Qt::Key_Right, Qt::NoModifier, 1, 1},
        {Qt::Key_PageDown, Qt::NoModifier, 1 + page, 1},
        {Qt::Key_Up, Qt::NoModifier, page, 1},
        {Qt::Key_End, Qt::ControlModifier, 200, 0},
        {Qt::Key_Left, Qt::NoModifier, 199, 10},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&view_, s.Key, s.Modifiers);
        const std::size_t line = doc_.LineOf(view_.CursorPosition());
        EXPECT_EQ(line, s.Line) << s.Key;
        EXPECT_EQ(view_.CursorPosition() - doc_.LineStart(line), s.Column) << s.Key;
        EXPECT_LE(view_.FirstVisibleLine(), line) << s.Key;
        // The cursor's line stays on screen, with one extra line allowed for a row that is only
        // partly visible.
        EXPECT_LT(line, view_.FirstVisibleLine() + page + 1) << s.Key;
    }
    // Shift extends: Shift+Down from the start selects the first line with its line break.
    QTest::keyClick(&view_, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view_.SelectedText(), QStringLiteral("0123456789\n"));
}

TEST(ScriptedDialogs, ModalPrintingAndTheQuestionsByKind) {
    EnsureApp();
    richtext_qt::ScriptedDialogs d;
    QDialog about;
    about.setWindowTitle(QStringLiteral("About"));
    // ShowModal records the dialog's title without showing it.
    d.ShowModal(about);
    EXPECT_FALSE(about.isVisible());
    QPrinter printer;
    // PrintDialog answers PrintAnswer, which is false until it is set.
    EXPECT_FALSE(d.PrintDialog(nullptr, printer));
    d.PrintAnswer = true;
    EXPECT_TRUE(d.PrintDialog(nullptr, printer));
    int painted = 0;
    // The preview calls the paint callback once with the same printer and counts the preview.
    d.PrintPreview(nullptr, printer, [&](QPrinter* p) { painted += p == &printer; });
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(d.PrintPreviews, 1);

    // Unscripted questions go to Unexpected; when it returns, a file dialog is cancelled and a message
    // box answered OK.
    QStringList unexpected;
    d.Unexpected = [&](const QString& what) { unexpected << what; };
    richtext_qt::FileRequest r;
    r.Title = QStringLiteral("Open");
    // With nothing queued, a file question is cancelled (no path) and a message box answers Ok,
    // each after one call to Unexpected.
    EXPECT_EQ(richtext_qt::AskOpenFile(d, nullptr, r), std::nullopt);
    EXPECT_EQ(d.Message(nullptr, {QStringLiteral("T"), QStringLiteral("text"),
                                  richtext_qt::MessageIcon::Warning, richtext_qt::Ok | richtext_qt::Cancel}),
              richtext_qt::Ok);
    EXPECT_EQ(unexpected.size(), 2);
    // Questions are also recorded by kind: modal titles, file requests and messages.
    EXPECT_EQ(d.ModalTitles(), QStringList{QStringLiteral("About")});
    ASSERT_EQ(d.FileRequests().size(), 1u);
    EXPECT_EQ(d.FileRequests()[0].Title, QStringLiteral("Open"));
    ASSERT_EQ(d.Messages().size(), 1u);
    EXPECT_EQ(d.Messages()[0].Icon, richtext_qt::MessageIcon::Warning);
    d.Clear();
    EXPECT_TRUE(d.Asked().empty());
}

// A dialog that fails shows the error box and chooses nothing; a chosen file is the answer.
TEST(ScriptedDialogs, AskFileShowsAFailureInTheErrorBox) {
    EnsureApp();
    richtext_qt::ScriptedDialogs d;
    // A failed file answer shows the error box, which uses up the queued Ok, and gives no path.
    // The next call gets the chosen file.
    d.QueueFile(richtext_qt::FileAnswer::Failed(76, QStringLiteral("CommonDialog"),
                                                QStringLiteral("Path not found")));
    d.QueueMessage(richtext_qt::Ok);
    d.QueueFile(richtext_qt::FileAnswer::Chosen(QStringLiteral("/tmp/a.ls")));
    EXPECT_EQ(richtext_qt::AskSaveFile(d, nullptr, {}), std::nullopt);
    ASSERT_EQ(d.Messages().size(), 1u);
    EXPECT_EQ(d.Messages()[0].Text,
              QStringLiteral("Error # 76 was generated by CommonDialog\nPath not found"));
    EXPECT_EQ(richtext_qt::AskSaveFile(d, nullptr, {}), QStringLiteral("/tmp/a.ls"));
    EXPECT_FALSE(d.AnswersLeft());
}

TEST(RunWindow, ADropTakesExactlyOneLocalFile) {
    EnsureApp();
    const struct {
        QList<QUrl> Urls;
        std::optional<QString> File;
    } cases[] = {
        {{QUrl::fromLocalFile(QStringLiteral("/tmp/prog.asm"))}, QStringLiteral("/tmp/prog.asm")},
        {{}, std::nullopt},
        {{QUrl::fromLocalFile(QStringLiteral("/tmp/a")), QUrl::fromLocalFile(QStringLiteral("/tmp/b"))},
         std::nullopt},
        {{QUrl(QStringLiteral("https://example.com/prog.asm"))}, std::nullopt},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setUrls(c.Urls);
        EXPECT_EQ(richtext_qt::DroppedFile(&data), c.File) << c.Urls.size();
    }
    // Text without URLs is not taken as a file, even when it looks like a path.
    QMimeData text;
    text.setText(QStringLiteral("/tmp/prog.asm"));
    EXPECT_EQ(richtext_qt::DroppedFile(&text), std::nullopt);
}

TEST(PlaceControls, MakesTheTableInOrderInsideItsFrames) {
    EnsureApp();
    QWidget client;
    QGroupBox* frame = nullptr;
    QRadioButton* option = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* path = nullptr;
    // Each row gives the pointer to fill, the object name, the caption, the rectangle in twips
    // and, optionally, the frame's name.
    richtext_qt::PlaceControls(&client, {
                                            {frame, "Frame1", "View", {120, 0, 1335, 1455}},
                                            {option, "optList", "Listing", {240, 240, 765, 195}, "Frame1"},
                                            {button, "cmdOpen", "Open", {1560, 120, 975, 375}},
                                            {path, "txtInFile", "", {0, 1560, 7215, 375}},
                                        });
    ASSERT_TRUE(frame && option && button && path);
    EXPECT_EQ(option->parentWidget(), frame);
    EXPECT_EQ(button->parentWidget(), &client);
    EXPECT_EQ(option->objectName(), QStringLiteral("optList"));
    EXPECT_EQ(option->text(), QStringLiteral("Listing"));
    EXPECT_EQ(frame->title(), QStringLiteral("View"));
    // 15 twips per pixel: 1560, 120, 975 and 375 twips become 104, 8, 65 and 25 pixels.
    EXPECT_EQ(button->geometry(), QRect(104, 8, 65, 25));
    // The option's 240, 240, 765, 195 twips become 16, 16, 51, 13 pixels, measured inside the
    // frame because the frame is its parent.
    EXPECT_EQ(option->geometry(), QRect(16, 16, 51, 13));
    EXPECT_EQ(path->text(), QString());
    EXPECT_EQ(client.children().indexOf(frame), 0);  // made in the table's order
    EXPECT_LT(client.children().indexOf(button), client.children().indexOf(path));
}

// What a session finds stored, and what it writes: the fields' keys, defaults kept for what is not
// stored, no format written while none is chosen, the keys of earlier versions removed.
TEST(WindowSettings, LoadsWhatIsStoredAndKeepsTheDefaultsOfTheRest) {
    EnsureApp();
    QTemporaryDir dir;
    // Points user settings files at the temporary folder, so the test never touches the user's
    // real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    // These names choose the default QSettings store that WindowSettings reads and writes.
    QCoreApplication::setOrganizationName(QString::fromLatin1(richtext_qt::kSettingsOrganization));
    QCoreApplication::setApplicationName(QStringLiteral("SettingsTest"));
    {
        QSettings s;
        s.setValue(QStringLiteral("path"), QStringLiteral("/src/a.asm"));
        s.setValue(QStringLiteral("z80"), true);
        s.setValue(QStringLiteral("format"), QStringLiteral("optText"));
        s.setValue(QStringLiteral("inputTitle"), QStringLiteral("a.asm"));
    }
    richtext_qt::WindowSettings w;
    w.Path = QStringLiteral("default");
    w.View = QStringLiteral("optList");
    // z80 is stored as true and overrides its false default; offset is not stored and keeps
    // "0100".
    w.Own = {{QStringLiteral("z80"), false}, {QStringLiteral("offset"), QStringLiteral("0100")}};
    w.Load();
    EXPECT_EQ(w.Path, QStringLiteral("/src/a.asm"));
    EXPECT_TRUE(w.Own[QStringLiteral("z80")].toBool());
    EXPECT_EQ(w.Own[QStringLiteral("offset")].toString(), QStringLiteral("0100"));
    // Unlike Path, View does not keep its default when nothing is stored.
    EXPECT_EQ(w.View, QString());  // not stored
    EXPECT_EQ(w.Format, QStringLiteral("optText"));
    EXPECT_TRUE(w.Geometry.isEmpty());

    // Clearing Format means Save does not write it, so the stored "optText" stays.
    w.Format.clear();
    w.View = QStringLiteral("optHex");
    w.Dropped = {QStringLiteral("inputTitle")};
    w.Save();
    QSettings s;
    EXPECT_EQ(s.value(QStringLiteral("format")).toString(), QStringLiteral("optText"));  // kept as it was
    EXPECT_EQ(s.value(QStringLiteral("view")).toString(), QStringLiteral("optHex"));
    EXPECT_EQ(s.value(QStringLiteral("offset")).toString(), QStringLiteral("0100"));
    EXPECT_FALSE(s.contains(QStringLiteral("inputTitle")));
    // Clears the store and resets the names so that later tests start without these settings.
    s.clear();
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
}

TEST(EventPacer, LetsEventsThroughWhenDueAndMeasuresTheRun) {
    EnsureApp();
    richtext_qt::EventPacer pacer;
    pacer.Interval = std::chrono::hours(1);
    // Due becomes true once the time since Start reaches Interval: not within an hour, but at once
    // with an interval of zero.
    pacer.Start();
    EXPECT_FALSE(pacer.Due());
    pacer.Interval = std::chrono::nanoseconds(0);
    EXPECT_TRUE(pacer.Due());

    QTimer posted;
    bool delivered = false;
    QObject::connect(&posted, &QTimer::timeout, [&] { delivered = true; });
    posted.setSingleShot(true);
    // A zero-timeout single-shot timer puts one event in the queue; ProcessEvents gets up to three
    // tries to deliver it.
    posted.start(0);
    int after = 0;
    // AfterEvents runs after event processing; it counts only the calls made once the timer has
    // fired.
    pacer.AfterEvents = [&] { after += delivered; };
    for (int i = 0; i < 3 && !delivered; ++i) pacer.ProcessEvents();
    EXPECT_TRUE(delivered);
    EXPECT_GE(after, 1);
    pacer.Finish();
    EXPECT_GE(pacer.Last().Calls, 1);
    // Finish fixes the measures of the run: at least one call, and no gap longer than the whole
    // run.
    EXPECT_LE(pacer.Last().LongestGap, pacer.Last().RunTime);
    // Start begins a new measure, whose call count starts at zero.
    pacer.Start();
    EXPECT_EQ(pacer.Last().Calls, 0);
}
