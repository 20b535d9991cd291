// The assembler window on Qt's offscreen platform, with scripted dialogs: controls and their start
// state, the minimum size, the commands, Stop and closing during a run, sources that cannot be read,
// the save presets and names, the keyboard, and the saved outputs against anvil-cli's, also when
// one run follows another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "richtext/writers.h"
#include "window/frm_assembler.h"

// QString in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using anvil::frmAssembler;
using richtext_qt::FileAnswer;
using richtext_qt::ScriptedDialogs;

namespace {

// Creates the single QApplication shared by every test in this binary. The function can be called
// from each fixture and settings test: the static pointer is built on the first call and never
// deleted, so the application outlives every window. argc and argv are static because QApplication
// keeps references to them for as long as it lives.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "anvil_window_tests";
    static char* argv[] = {name, nullptr};
    // The platform plugin is picked when QApplication is constructed, so the variable must be set
    // before the next line. An explicitly chosen platform wins over offscreen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// Reads the whole file in binary mode, so CR LF pairs and RTF bytes compare exactly. A file that
// cannot be opened yields an empty string rather than an error, and several tests check for that.
std::string Slurp(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Directory of the built tools, taken from KIT_BIN_DIR. If the variable is unset this returns an
// empty string, and the paths built from it become root-relative, such as "/OpTable.def".
QString BinDir() {
    const char* bin = std::getenv("KIT_BIN_DIR");
    return QString::fromLocal8Bit(bin ? bin : "");
}

// KIT_SOURCE_DIR is a string-literal macro, so the path is joined at compile time. Several tests
// check this source's statistics: lowest 0100, size 002C, 1 error, 4 warnings.
const QString kGolden = QStringLiteral(KIT_SOURCE_DIR "/anvil/tests/golden/golden.asm");

// Fixture giving each test a fresh, shown and active window with scripted dialogs. Members are
// destroyed in reverse order, so the window goes before the dialogs it refers to, and the
// temporary folder goes last.
class Window : public ::testing::Test {
  protected:
    // pumpInterval is how often the window processes events during a run. The default is 16 ms;
    // WindowRun passes zero so events come after every statement.
    explicit Window(std::chrono::nanoseconds pumpInterval = std::chrono::milliseconds(16)) {
        EnsureApp();
        // Any dialog the window opens without a queued answer fails the test instead of blocking
        // it.
        dialogs_.Unexpected = [](const QString& what) {
            ADD_FAILURE() << "unexpected " << what.toStdString();
        };
        frmAssembler::Options o;
        // Keeps these windows away from the user's stored settings. Only the WindowSettings tests
        // use settings, and they point them at a temporary folder.
        o.UseSettings = false;
        o.PumpInterval = pumpInterval;
        o.OpTablePath = BinDir() + QStringLiteral("/OpTable.def");
        w_ = std::make_unique<frmAssembler>(dialogs_, o);
        w_->show();
        // Waits up to 2000 ms for activation, because shortcut tests such as F5, Ctrl+S and F8
        // need the window to be active.
        w_->activateWindow();  // the shortcuts act in the active window
        EXPECT_TRUE(QTest::qWaitForWindowActive(w_.get(), 2000));
    }
    // Runs before the members are destroyed, so it sees every answer a test queued. One left over
    // means the window never asked for it.
    ~Window() override { EXPECT_FALSE(dialogs_.AnswersLeft()) << "a queued answer was never asked for"; }

    // A source of `lines` statements with forward references, so that it takes several passes.
    QString BigSource(int lines) {
        // Writes CR LF lines: a forward "jmp later" at 100h, then one nop per statement, with a
        // label every 100th (for 3000 lines that is l0 to l2900, 30 labels). The forward jump is
        // what needs several passes. With a 3-byte jmp, statement i sits at 103h+i, so a location
        // counter above 200h is first reached at statement 253 (200h-103h = FDh = 253).
        const QString path = dir_.filePath(QStringLiteral("big.asm"));
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << "\torg 100h\r\n\tjmp later\r\n";
        for (int i = 0; i < lines; ++i) {
            if (i % 100 == 0) out << "l" << i << ":";
            out << "\tnop\t; statement " << i << "\r\n";
        }
        out << "later:\tret\r\n\tend\r\n";
        return path;
    }
    // Runs `action` once, from the event processing of a running assembly, when `when` holds.
    void During(std::function<bool()> when, std::function<void()> action) {
        // The timer is parented to the window, so it is deleted with it. An interval of 0 fires on
        // every pass of the event loop, and during a run that loop only turns when the window
        // pumps events.
        auto* t = new QTimer(w_.get());
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, w_.get(), [t, when, action] {
            // The condition is polled until it holds. The timer is then stopped before the action,
            // so the action runs at most once, even if it processes events itself.
            if (!when()) return;
            t->stop();
            action();
        });
        t->start();
    }
    QString WriteFile(const QString& name, const std::string& text) {
        const QString path = dir_.filePath(name);
        // Binary mode writes the text byte for byte, so CR LF endings stay as given. The path is
        // returned for use as a source or settings file.
        std::ofstream(path.toStdString(), std::ios::binary) << text;
        return path;
    }

    // Every save the window offers for what it shows: the four views as text and as RTF, and the
    // binary image, each through the Save command. Keyed by the extension ("ls", "ls.rtf", "bin").
    std::map<std::string, std::string> SaveEverything() {
        // One entry per save the window offers: a view option, a format option, and the key that
        // is both the file extension and the map key used by CliOutputs.
        struct Save {
            QRadioButton* View;
            QRadioButton* Format;
            const char* Key;
        };
        const Save saves[] = {
            {w_->optList, w_->optText, "ls"},   {w_->optList, w_->optRtf, "ls.rtf"},
            {w_->optSrec, w_->optText, "mx"},   {w_->optSrec, w_->optRtf, "mx.rtf"},
            {w_->optHex, w_->optText, "hex"},   {w_->optHex, w_->optRtf, "hex.rtf"},
            {w_->optSDE, w_->optText, "txt"},   {w_->optSDE, w_->optRtf, "txt.rtf"},
            {w_->optBin, w_->optBinary, "bin"},
        };
        std::map<std::string, std::string> out;
        for (const Save& s : saves) {
            // A press on the debugger option while its view is shown would change the dialect.
            if (!s.View->isChecked()) QTest::mouseClick(s.View, Qt::LeftButton);
            // Selecting a view presets the format option, so the format is clicked afterwards to
            // override that preset.
            QTest::mouseClick(s.Format, Qt::LeftButton);
            const QString path = dir_.filePath(QStringLiteral("window.") + QString::fromLatin1(s.Key));
            // The answer is queued before the click because the Save command asks its dialog
            // within click().
            dialogs_.QueueFile(FileAnswer::Chosen(path));
            w_->cmdSave->click();
            // The file is read at once: the click returns only after the save, as the immediate
            // Slurp depends on.
            out[s.Key] = Slurp(path);
        }
        // Ends on the listing view, so the dialect logic in EveryRunStartsAfresh always finds the
        // debugger view unselected.
        QTest::mouseClick(w_->optList, Qt::LeftButton);
        return out;
    }
    // The same outputs made by anvil-cli from `source`, with the window's dialect and boxes.
    std::map<std::string, std::string> CliOutputs(const QString& source) {
        // Mirrors the window's state as flags: the debug dialect and the three boxes. It then runs
        // the command-line assembler twice in the cli folder, once for the text forms and the
        // binary and once with --rtf, naming the outputs by the same keys as SaveEverything.
        const QString out = dir_.filePath(QStringLiteral("cli"));
        QDir().mkpath(out);
        std::string flags;
        if (w_->Engine().Writers.DebugTextKind == "sde") flags += " --sde";
        if (w_->chkz180->isChecked()) flags += " --z180";
        if (w_->chkZ80->isChecked()) flags += " --z80";
        if (w_->chkAllPasses->isChecked()) flags += " --all-passes";
        const std::string cli = "'" + BinDir().toStdString() + "/anvil-cli'" + flags;
        const std::string cmd =
            "cd '" + out.toStdString() + "' && " + cli + " -l ls -s mx -x hex -d txt -b bin '" +
            source.toStdString() + "' >/dev/null 2>&1; " + cli +
            " --rtf -l ls.rtf -s mx.rtf -x hex.rtf -d txt.rtf '" + source.toStdString() + "' >/dev/null 2>&1";
        // system returns -1 only when no shell could be started. A nonzero exit from the tool is
        // accepted because a source with errors still writes its outputs.
        EXPECT_NE(std::system(cmd.c_str()), -1);
        std::map<std::string, std::string> files;
        // A missing output reads as empty, so a form one side failed to write still compares.
        for (const char* key : {"ls", "ls.rtf", "mx", "mx.rtf", "hex", "hex.rtf", "txt", "txt.rtf", "bin"})
            files[key] = Slurp(out + QLatin1Char('/') + QLatin1String(key));
        return files;
    }

    // Temporary folder for the sources and saves of one test, removed with the fixture.
    QTemporaryDir dir_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<frmAssembler> w_;
};

// Events processed after every statement, so that a test acts at a statement of its choice.
class WindowRun : public Window {
  protected:
    // Zero interval: events are processed after each statement, so During can act at a chosen
    // location counter.
    WindowRun() : Window(std::chrono::nanoseconds(0)) {}
};

}  // namespace

// Checks each control's caption, tip and place against its design rectangle, then the start states
// and the listing's tab stops.
TEST_F(Window, ControlsHaveTheirCaptionsTipsPlacesAndStartStates) {
    EXPECT_EQ(w_->windowTitle(), QStringLiteral("Anvil"));
    struct Control {
        QWidget* Widget;
        const char* Caption;
        QRect Twips;
        const char* Tip;
    };
    // Reads the visible caption of a button, frame or label. Any other widget gives an empty
    // string.
    auto text = [](QWidget* x) -> QString {
        if (auto* b = qobject_cast<QAbstractButton*>(x)) return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(x)) return g->title();
        if (auto* l = qobject_cast<QLabel*>(x)) return l->text();
        return {};
    };
    const Control controls[] = {
        {w_->Frame1, "View", {120, 0, 1335, 1455}, ""},
        {w_->optList, "Listing", {240, 240, 765, 195}, ""},
        {w_->optSrec, "sRec", {240, 480, 765, 195}, ""},
        {w_->optHex, "iHex", {240, 720, 765, 195}, ""},
        {w_->optSDE, "DDT", {240, 960, 975, 195}, "Click to change type - SDE or DDT"},
        {w_->optBin, "Binary", {240, 1200, 735, 195}, ""},
        {w_->cmdOpen, "Open", {1560, 120, 975, 375}, ""},
        {w_->cmdAssemble, "Assemble", {1560, 600, 975, 375}, ""},
        {w_->cmdSave, "Save", {1560, 1080, 975, 375}, ""},
        {w_->Frame2, "Save Format", {2640, 0, 1215, 1095}, ""},
        {w_->optRtf, "RTF", {240, 240, 735, 195}, "Save in RTF format"},
        {w_->optText, "Text", {240, 480, 735, 195}, "Save in Plain Text Format"},
        {w_->optBinary, "Binary", {240, 720, 855, 195}, "Save in Binary File Format"},
        {w_->chkZ80, "Z80", {2640, 1200, 615, 255}, "Check to turn off Z80 warnings"},
        {w_->chkz180, "180", {3240, 1200, 615, 255}, ""},
        {w_->Frame3, "Statistics", {3960, 0, 2775, 1455}, ""},
        {w_->Label1, "Lowest Address", {120, 240, 1125, 195}, ""},
        {w_->lblMIN, "", {1800, 240, 735, 255}, ""},
        {w_->Label2, "Highest Address", {120, 480, 1155, 195}, ""},
        {w_->Label3, "Size in Bytes", {120, 720, 900, 195}, ""},
        {w_->Label4, "Errors", {120, 960, 615, 255}, ""},
        {w_->Label5, "Warnings", {120, 1200, 855, 195}, ""},
        {w_->lblWarnings, "", {1800, 1200, 735, 200}, ""},
        {w_->chkAllPasses, "List All Passes", {6960, 120, 1335, 255}, "For Testing Assembler"},
        {w_->cmdAbort, "Stop", {6960, 480, 1335, 855}, ""},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.Widget->objectName().toStdString());
        EXPECT_EQ(text(c.Widget), QString::fromUtf8(c.Caption));
        EXPECT_EQ(c.Widget->toolTip(), QString::fromUtf8(c.Tip));
        // Converts the design units to pixels by dividing by 15 and rounding to nearest. For
        // optSDE {240, 960, 975, 195}: (247/15, 967/15, 982/15, 202/15) gives (16, 64, 65, 13).
        const QRect px((c.Twips.x() + 7) / 15, (c.Twips.y() + 7) / 15, (c.Twips.width() + 7) / 15,
                       (c.Twips.height() + 7) / 15);
        // A caption wider than its design width grows to the right; nothing else moves.
        const QRect g = c.Widget->geometry();
        EXPECT_EQ(g.topLeft(), px.topLeft());
        EXPECT_EQ(g.height(), px.height());
        EXPECT_GE(g.width(), px.width());
        // Only radio and check boxes must be at least their size hint wide; push buttons keep
        // their design width.
        if (auto* b = qobject_cast<QAbstractButton*>(c.Widget); b && !qobject_cast<QPushButton*>(b)) {
            EXPECT_GE(g.width(), b->sizeHint().width()) << "the caption fits";
        }
    }
    EXPECT_EQ(w_->txtInFile->toolTip(), QStringLiteral("Double click to Open File"));
    EXPECT_TRUE(w_->optList->isChecked());
    EXPECT_TRUE(w_->optRtf->isChecked());
    EXPECT_FALSE(w_->optBinary->isEnabled());
    EXPECT_FALSE(w_->chkZ80->isChecked());
    EXPECT_FALSE(w_->chkz180->isChecked());
    EXPECT_FALSE(w_->chkAllPasses->isChecked());
    EXPECT_TRUE(w_->rtbListing->isVisible());
    EXPECT_FALSE(w_->rtbSRec->isVisible() || w_->rtbHex->isVisible() || w_->rtbSDe->isVisible());
    EXPECT_EQ(w_->Engine().Writers.DebugTextKind, "ddt");
    EXPECT_EQ(w_->InputTitle, QString());
    // The listing's tabs: 0, 7, 21, 28, 35, 49, 56, 63, 70, 77 times the letter M.
    const int m = QFontMetrics(w_->rtbListing->font()).horizontalAdvance(QLatin1Char('M'));
    std::vector<int> expected;
    for (int k : {0, 7, 21, 28, 35, 49, 56, 63, 70, 77}) expected.push_back(k * m);
    EXPECT_EQ(w_->rtbListing->TabStopsPixels(), expected);
}

// In a 900x500 client the four views start at y 128 and take the rest of the height, 500 - 128 =
// 372. The path box sits at y 104 with height 25.
TEST_F(Window, ViewsFillTheClientBelowThePathBoxAndNeverGetANegativeHeight) {
    QWidget* client = w_->centralWidget();
    client->resize(900, 500);
    for (auto* v : {w_->rtbListing, w_->rtbSRec, w_->rtbHex, w_->rtbSDe})
        EXPECT_EQ(v->geometry(), QRect(0, 128, 900, 372));
    EXPECT_EQ(w_->txtInFile->geometry(), QRect(0, 104, 900, 25));
    // A client shorter than 128 would give a negative view height; max(0, ...) states the expected
    // floor. In practice the window's minimum keeps the client larger than this request.
    client->resize(300, 90);  // held at the window's minimum, which keeps the strip whole
    for (auto* v : {w_->rtbListing, w_->rtbSRec, w_->rtbHex, w_->rtbSDe})
        EXPECT_EQ(v->geometry(), QRect(0, 128, client->width(), std::max(0, client->height() - 128)));
    // From design units {6960, 480, 1335, 855}: 6967/15 = 464, 487/15 = 32, 1342/15 = 89, 862/15 =
    // 57.
    EXPECT_EQ(w_->cmdAbort->geometry(), QRect(464, 32, 89, 57)) << "the strip keeps its places";
}

TEST_F(Window, TheWindowCannotBeMadeSmallerThanItsTopStripAndPathBox) {
    QWidget* client = w_->centralWidget();
    const std::vector<QWidget*> controls = {
        w_->Frame1,    w_->optList,     w_->optSrec,      w_->optHex,       w_->optSDE,   w_->optBin,
        w_->cmdOpen,   w_->cmdAssemble, w_->cmdSave,      w_->Frame2,       w_->optRtf,   w_->optText,
        w_->optBinary, w_->chkZ80,      w_->chkz180,      w_->Frame3,       w_->Label1,   w_->lblMIN,
        w_->Label2,    w_->lblMAX,      w_->Label3,       w_->lblSizeBytes, w_->Label4,   w_->lblErrors,
        w_->Label5,    w_->lblWarnings, w_->chkAllPasses, w_->cmdAbort,     w_->txtInFile};
    // Covers a size below the minimum in both directions, one too narrow, and one too short.
    for (const QSize tried : {QSize(100, 60), QSize(540, 400), QSize(900, 100)}) {
        SCOPED_TRACE(std::to_string(tried.width()) + "x" + std::to_string(tried.height()));
        // The window is resized, not the client, and events are processed so its minimum size and
        // layout take effect before anything is measured.
        w_->resize(tried);  // as a user drags the frame
        QCoreApplication::processEvents();
        const QRect area(QPoint(0, 0), client->size());
        int right = 0;
        for (QWidget* c : controls) {
            SCOPED_TRACE(c->objectName().toStdString());
            // Maps each control into client coordinates, because controls inside frames report
            // geometry relative to their frame.
            const QRect place(c->mapTo(client, QPoint(0, 0)), c->size());
            EXPECT_TRUE(c->isVisible());
            EXPECT_TRUE(area.contains(place))
                << "at " << place.x() << "," << place.y() << " size " << place.width() << "x"
                << place.height() << " in " << area.width() << "x" << area.height();
            if (auto* frame = qobject_cast<QGroupBox*>(c->parentWidget())) {
                EXPECT_TRUE(frame->rect().contains(c->geometry())) << "whole inside its frame";
            }
            // The path box spans the full client width, so it is left out when finding the strip's
            // rightmost edge.
            if (c != w_->txtInFile) right = std::max(right, place.right() + 1);
        }
        // Not held wider than the strip needs: its rightmost control and a margin.
        EXPECT_LE(w_->minimumWidth(), right + 16);
    }
}

TEST_F(Window, AssembleWithAnEmptyPathChangesNothing) {
    // A good run first, so there is output that the empty-path click could wrongly clear.
    w_->txtInFile->setText(kGolden);
    w_->cmdAssemble->click();
    const std::string listing = w_->Listing().Text();
    ASSERT_FALSE(listing.empty());
    w_->txtInFile->setText(QString());
    w_->cmdAssemble->click();
    EXPECT_EQ(w_->Listing().Text(), listing);
    EXPECT_EQ(w_->lblMIN->text(), QStringLiteral("&H0100"));
    // No dialog of any kind: the empty path is ignored silently, and an unexpected dialog would
    // also have failed through Unexpected.
    EXPECT_TRUE(dialogs_.Asked().empty());
}

TEST_F(Window, ASourceThatCannotBeReadKeepsTheLastRunAndShowsTheReason) {
    w_->txtInFile->setText(kGolden);
    w_->cmdAssemble->click();
    const std::string listing = w_->Listing().Text(), srec = w_->SRecords().Text();
    const QString status = w_->StatusText();
    ASSERT_FALSE(listing.empty());

    // Four ways for the source to be unreadable: missing, a folder, a FIFO, and a file without
    // read permission. Each expects its own error number and reason.
    const QString folder = dir_.filePath(QStringLiteral("folder.asm"));
    QDir().mkpath(folder);
    const QString fifo = dir_.filePath(QStringLiteral("fifo.asm"));
    // A FIFO would block an open for reading until a writer appears, so the window must reject it
    // before reading.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);  // opening it must not wait for a writer
    const QString locked = WriteFile(QStringLiteral("locked.asm"), "\tnop\r\n");
    // Write permission only, so reading is denied for any user but root.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    struct Case {
        QString Path;
        int Number;
        const char* Reason;
    };
    std::vector<Case> cases = {
        {dir_.filePath(QStringLiteral("missing.asm")), 53, "No such file or directory"},
        {folder, 75, "Is a directory"},
        {fifo, 75, "Not a regular file"}};
    // Root bypasses file permissions, so that case is only added for other users.
    if (::geteuid() != 0) cases.push_back({locked, 70, "Permission denied"});  // root reads it anyway
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        w_->txtInFile->setText(c.Path);
        // The error box's answer is queued before the click, because the box is shown during
        // Assemble.
        dialogs_.QueueMessage(richtext_qt::Ok);
        const std::size_t asked = dialogs_.Asked().size();
        w_->cmdAssemble->click();
        ASSERT_EQ(dialogs_.Asked().size(), asked + 1) << "the error box";
        const auto& box = dialogs_.Asked().back().Message;
        EXPECT_EQ(box.Title, QStringLiteral("Error"));
        EXPECT_EQ(box.Text, QStringLiteral("Error # %1 was generated by prjAnvil\n%2: cannot read: %3")
                                .arg(c.Number)
                                .arg(c.Path, QString::fromLatin1(c.Reason)));
        EXPECT_EQ(box.Buttons, richtext_qt::Ok);
        // The last good run stays: views, statistics, status line and the proposed name.
        EXPECT_EQ(w_->Listing().Text(), listing);
        EXPECT_EQ(w_->SRecords().Text(), srec);
        EXPECT_EQ(w_->lblMIN->text(), QStringLiteral("&H0100"));
        EXPECT_EQ(w_->lblSizeBytes->text(), QStringLiteral("&H002C"));
        EXPECT_EQ(w_->lblErrors->text(), QStringLiteral("1"));
        EXPECT_EQ(w_->lblWarnings->text(), QStringLiteral("4"));
        EXPECT_EQ(w_->StatusText(), status);
        EXPECT_TRUE(w_->cmdAssemble->isEnabled());
        // A cancelled save still records the dialog, so the proposed name can be read without
        // writing anything. "golden.ls" shows the last good run still names the output.
        dialogs_.QueueFile(FileAnswer::Cancelled());
        w_->cmdSave->click();
        EXPECT_EQ(dialogs_.Asked().back().File.FileName, QStringLiteral("golden.ls"));
    }
}

// The table is read, as the source is, before the run clears anything: a table that cannot be read
// or holds a field that cannot be read as its type keeps the last run and says why in the error box.
TEST_F(Window, AnOpTableThatCannotBeUsedKeepsTheLastRunAndShowsTheReason) {
    w_->txtInFile->setText(kGolden);
    w_->cmdAssemble->click();
    const std::string listing = w_->Listing().Text(), hex = w_->IntelHex().Text();
    const QString status = w_->StatusText();
    ASSERT_FALSE(listing.empty());
    // Kept so that the final run can restore the real table and compare against the first listing.
    const std::string kitTable = w_->Engine().OpTablePath;

    const QString folder = dir_.filePath(QStringLiteral("folder.def"));
    QDir().mkpath(folder);
    const QString faulty =
        WriteFile(QStringLiteral("faulty.def"), "nop,0,0,blank,NO,8080\nmvi,300,0,regormemdata,NO,8080\n");
    struct Case {
        QString Path;
        int Number;
        QString Text;
    };
    const Case cases[] = {
        {dir_.filePath(QStringLiteral("missing.def")), 53,
         dir_.filePath(QStringLiteral("missing.def: cannot read: No such file or directory"))},
        {folder, 75, folder + QStringLiteral(": cannot read: Is a directory")},
        // A faulty record is named by the file's name and its line.
        {faulty, 13, QStringLiteral("faulty.def line 2: opcode \"300\" is not a number from 0 to 255")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number);
        // The table path is set on the engine directly; the engine reads it at the next Assemble.
        w_->Engine().OpTablePath = c.Path.toStdString();
        dialogs_.QueueMessage(richtext_qt::Ok);
        const std::size_t asked = dialogs_.Asked().size();
        w_->cmdAssemble->click();
        ASSERT_EQ(dialogs_.Asked().size(), asked + 1) << "the error box";
        const auto& box = dialogs_.Asked().back().Message;
        EXPECT_EQ(box.Title, QStringLiteral("Error"));
        // Unlike the source case, the text after the header is the whole reason, either a file
        // error or a record error.
        EXPECT_EQ(box.Text, QStringLiteral("Error # %1 was generated by prjAnvil\n").arg(c.Number) + c.Text);
        EXPECT_EQ(w_->Listing().Text(), listing);
        EXPECT_EQ(w_->IntelHex().Text(), hex);
        EXPECT_EQ(w_->lblMIN->text(), QStringLiteral("&H0100"));
        EXPECT_EQ(w_->lblSizeBytes->text(), QStringLiteral("&H002C"));
        EXPECT_EQ(w_->lblErrors->text(), QStringLiteral("1"));
        EXPECT_EQ(w_->StatusText(), status);
        EXPECT_TRUE(w_->cmdAssemble->isEnabled());
    }
    // With the table back, the same run gives the same output.
    w_->Engine().OpTablePath = kitTable;
    w_->cmdAssemble->click();
    EXPECT_EQ(w_->Listing().Text(), listing);
}

TEST_F(Window, ViewOptionsShowTheirViewAndPresetTheSaveFormat) {
    struct Case {
        QRadioButton* Option;
        richtext_qt::RichTextView* View;  // none for Binary
        QRadioButton* Format;
    };
    // The listing comes last so the loop ends in the start state, with RTF preset. Each view
    // presets Text except Binary, which presets Binary, and the listing, which presets RTF.
    const Case cases[] = {{w_->optSrec, w_->rtbSRec, w_->optText},
                          {w_->optHex, w_->rtbHex, w_->optText},
                          {w_->optSDE, w_->rtbSDe, w_->optText},
                          {w_->optBin, nullptr, w_->optBinary},
                          {w_->optList, w_->rtbListing, w_->optRtf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Option->objectName().toStdString());
        QTest::mouseClick(c.Option, Qt::LeftButton);
        for (auto* v : {w_->rtbListing, w_->rtbSRec, w_->rtbHex, w_->rtbSDe})
            EXPECT_EQ(v->isVisible(), v == c.View);
        EXPECT_TRUE(c.Format->isChecked());
        // Binary has no text view; only while it is selected is the Binary format enabled and the
        // other two disabled.
        const bool binary = c.View == nullptr;
        EXPECT_EQ(w_->optBinary->isEnabled(), binary);
        EXPECT_EQ(w_->optText->isEnabled(), !binary);
        EXPECT_EQ(w_->optRtf->isEnabled(), !binary);
    }
    // The user may change between Text and RTF afterwards.
    QTest::mouseClick(w_->optText, Qt::LeftButton);
    EXPECT_TRUE(w_->optText->isChecked());
}

TEST_F(Window, PressingTheDebuggerOptionSelectsItFirstThenTogglesTheDialect) {
    // First press on the unselected debugger option only selects its view; the dialect stays
    // "ddt".
    QTest::mouseClick(w_->optSDE, Qt::LeftButton);
    EXPECT_TRUE(w_->rtbSDe->isVisible());
    EXPECT_EQ(w_->optSDE->text(), QStringLiteral("DDT"));
    EXPECT_EQ(w_->Engine().Writers.DebugTextKind, "ddt");
    QTest::mouseClick(w_->optSDE, Qt::LeftButton);
    EXPECT_EQ(w_->optSDE->text(), QStringLiteral("SDE"));
    EXPECT_EQ(w_->Engine().Writers.DebugTextKind, "sde");
    // A right-button press toggles too, and the toggle happens on the press. The release is sent
    // separately so the button is not left pressed.
    QTest::mousePress(w_->optSDE, Qt::RightButton);  // any button
    EXPECT_EQ(w_->optSDE->text(), QStringLiteral("DDT"));
    EXPECT_EQ(w_->Engine().Writers.DebugTextKind, "ddt");
    QTest::mouseRelease(w_->optSDE, Qt::RightButton);

    // The next assembly writes the new dialect.
    QTest::mouseClick(w_->optSDE, Qt::LeftButton);
    w_->txtInFile->setText(kGolden);
    w_->cmdAssemble->click();
    EXPECT_EQ(richtext::ToRtf(w_->DebugText(), richtext::RtfStyle{}),
              Slurp(QStringLiteral(KIT_SOURCE_DIR "/anvil/tests/golden/golden.sde")));
}

TEST_F(Window, SpaceOnTheFocusedDebuggerOptionActsAsAClick) {
    // Keyboard only: the arrow keys move through the view options to the debugger option and select
    // its view; Space then toggles the dialect, as a further click would.
    w_->optList->setFocus();
    // From the listing, three Down presses move through sRec, iHex and the debugger option. Each
    // one checks its option in the exclusive group, so the debugger view ends up selected.
    for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), w_->optSDE);
    EXPECT_TRUE(w_->rtbSDe->isVisible());
    // Selecting the debugger view presets Text, as a mouse selection does.
    EXPECT_TRUE(w_->optText->isChecked());
    EXPECT_EQ(w_->optSDE->text(), QStringLiteral("DDT"));
    QTest::keyClick(w_->optSDE, Qt::Key_Space);
    EXPECT_EQ(w_->optSDE->text(), QStringLiteral("SDE"));
    EXPECT_EQ(w_->Engine().Writers.DebugTextKind, "sde");
    QTest::keyClick(w_->optSDE, Qt::Key_Space);
    EXPECT_EQ(w_->optSDE->text(), QStringLiteral("DDT"));
    EXPECT_EQ(w_->Engine().Writers.DebugTextKind, "ddt");
    EXPECT_TRUE(w_->optSDE->isChecked());

    // A held Space toggles once, not with every repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(w_->optSDE, &repeat);
    EXPECT_EQ(w_->optSDE->text(), QStringLiteral("DDT"));

    // While another view is shown, Space on the option selects it without toggling.
    QTest::mouseClick(w_->optHex, Qt::LeftButton);
    w_->optSDE->setFocus();
    QTest::keyClick(w_->optSDE, Qt::Key_Space);
    EXPECT_TRUE(w_->rtbSDe->isVisible());
    EXPECT_EQ(w_->optSDE->text(), QStringLiteral("DDT"));
    QTest::keyClick(w_->optSDE, Qt::Key_Space);
    EXPECT_EQ(w_->optSDE->text(), QStringLiteral("SDE"));
}

TEST_F(Window, TheProcessorBoxesStayConsistentAndFollowTheCpuDirectives) {
    // Checking 180 forces Z80 on, and unchecking 180 leaves Z80 as it was.
    QTest::mouseClick(w_->chkz180, Qt::LeftButton);
    EXPECT_TRUE(w_->chkZ80->isChecked());
    EXPECT_TRUE(w_->Engine().Z180Enabled);
    QTest::mouseClick(w_->chkz180, Qt::LeftButton);  // unchecking 180 leaves Z80
    EXPECT_TRUE(w_->chkZ80->isChecked());
    EXPECT_FALSE(w_->chkz180->isChecked());
    QTest::mouseClick(w_->chkz180, Qt::LeftButton);
    QTest::mouseClick(w_->chkZ80, Qt::LeftButton);  // unchecking Z80 unchecks 180
    EXPECT_FALSE(w_->chkZ80->isChecked());
    EXPECT_FALSE(w_->chkz180->isChecked());
    EXPECT_FALSE(w_->Engine().Z80Enabled);

    // After a run the boxes follow the CPU directive met in the source: z180 checks both, i8080
    // clears both.
    w_->txtInFile->setText(WriteFile(QStringLiteral("cpu.asm"), "\tz180\r\n\tnop\r\n"));
    w_->cmdAssemble->click();
    EXPECT_TRUE(w_->chkZ80->isChecked());
    EXPECT_TRUE(w_->chkz180->isChecked());
    w_->txtInFile->setText(WriteFile(QStringLiteral("cpu2.asm"), "\ti8080\r\n\tnop\r\n"));
    w_->cmdAssemble->click();
    EXPECT_FALSE(w_->chkZ80->isChecked());
    EXPECT_FALSE(w_->chkz180->isChecked());
}

TEST_F(Window, SavedOutputsAreByteForByteThoseOfAnvilCli) {
    const QString cliDir = dir_.filePath(QStringLiteral("cli"));
    QDir().mkpath(cliDir);
    // Two runs of the command-line assembler: the text forms and the binary with plain names, then
    // an RTF listing as out.rtf. Its exit code is ignored because the golden source has an error.
    const std::string cmd = "cd '" + cliDir.toStdString() + "' && '" + BinDir().toStdString() +
                            "/anvil-cli' -l out.ls -s out.mx -x out.hex -d out.txt -b out.bin '" +
                            kGolden.toStdString() + "' 2>/dev/null; '" + BinDir().toStdString() +
                            "/anvil-cli' --rtf -l out.rtf '" + kGolden.toStdString() + "' 2>/dev/null";
    ASSERT_NE(std::system(cmd.c_str()), -1);

    // The Open dialog's answer fills the path box but does not assemble; InputTitle stays empty
    // until F5.
    dialogs_.QueueFile(FileAnswer::Chosen(kGolden));
    QTest::mouseClick(w_->cmdOpen, Qt::LeftButton);
    EXPECT_EQ(w_->txtInFile->text(), kGolden);
    EXPECT_EQ(w_->InputTitle, QString()) << "named after the file once it is assembled";
    const auto& open = dialogs_.Asked().at(0).File;
    EXPECT_EQ(open.Title, QStringLiteral("Input File"));
    // The dialog opens with the third filter selected and "s" as its default extension.
    EXPECT_EQ(open.FilterIndex, 3);
    EXPECT_EQ(open.DefaultExtension, QStringLiteral("s"));
    EXPECT_TRUE(
        open.Filter.startsWith(QStringLiteral("Text (*.txt)|*.txt|Assembler (*.sa)|*.sa|All Assembler")));

    // F5 is the Assemble shortcut. It only reaches the window because the fixture activated it.
    QTest::keyClick(w_.get(), Qt::Key_F5);
    EXPECT_EQ(w_->InputTitle, QStringLiteral("golden.asm"));
    EXPECT_EQ(w_->lblMIN->text(), QStringLiteral("&H0100"));
    EXPECT_EQ(w_->lblMAX->text(), QStringLiteral("&H012B"));
    EXPECT_EQ(w_->lblSizeBytes->text(), QStringLiteral("&H002C"));
    EXPECT_EQ(w_->lblErrors->text(), QStringLiteral("1"));
    EXPECT_EQ(w_->lblWarnings->text(), QStringLiteral("4"));
    EXPECT_EQ(w_->StatusText(), QStringLiteral("1 errors, 4 warnings, lowest 0100, highest 012B, size 002C"));
    EXPECT_TRUE(w_->cmdAssemble->isEnabled());
    EXPECT_EQ(w_->cursor().shape(), Qt::ArrowCursor);

    struct Case {
        QRadioButton* View;
        QRadioButton* Format;
        const char* Proposed;
        int FilterIndex;
        const char* CliFile;
    };
    const Case cases[] = {
        {w_->optList, w_->optText, "golden.ls", 2, "out.ls"},
        {w_->optList, w_->optRtf, "golden.ls", 2, "out.rtf"},
        {w_->optSrec, w_->optText, "golden.mx", 3, "out.mx"},
        {w_->optHex, w_->optText, "golden.hex", 4, "out.hex"},
        {w_->optSDE, w_->optText, "golden.txt", 1, "out.txt"},
        {w_->optBin, w_->optBinary, "golden.bin", 5, "out.bin"},
    };
    // Each save goes to a fresh name, so a failed save cannot leave an earlier file behind to
    // compare.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.CliFile);
        QTest::mouseClick(c.View, Qt::LeftButton);
        QTest::mouseClick(c.Format, Qt::LeftButton);
        const QString path = dir_.filePath(QStringLiteral("saved%1").arg(n++));
        dialogs_.QueueFile(FileAnswer::Chosen(path));
        // Ctrl+S is the Save shortcut. The proposed name and filter index follow the selected
        // view; the Text and RTF listings both propose "golden.ls".
        QTest::keyClick(w_.get(), Qt::Key_S, Qt::ControlModifier);
        const auto& asked = dialogs_.Asked().back().File;
        EXPECT_EQ(asked.Title, QStringLiteral("Save File"));
        EXPECT_EQ(asked.FileName, QString::fromLatin1(c.Proposed));
        EXPECT_EQ(asked.FilterIndex, c.FilterIndex);
        const std::string saved = Slurp(path);
        EXPECT_FALSE(saved.empty());
        EXPECT_EQ(saved, Slurp(cliDir + QLatin1Char('/') + QLatin1String(c.CliFile)));
    }
    EXPECT_EQ(w_->InputTitle, QStringLiteral("golden")) << "the save cut the title at its dot";
}

TEST_F(Window, EveryRunStartsAfreshWhateverRanBefore) {
    // Sources one after another in one window, each saved in every form and compared with what
    // anvil-cli makes of it alone: nothing of a run (view colours, insertion points, writer and
    // engine state) carries over into the next. The empty source's final "." is written in the
    // view's colour, and a run ending on the engine's terminal stop leaves a record open.
    const QString hello = QStringLiteral(KIT_SOURCE_DIR "/examples/hello.asm");
    const QString counter = QStringLiteral(KIT_SOURCE_DIR "/examples/counter.asm");
    const QString empty = WriteFile(QStringLiteral("empty.asm"), "; nothing here\r\n");
    const QString terminal = WriteFile(QStringLiteral("past.asm"), "\torg 0FFFEh\r\n\tdb 1,2,3\r\n\tnop\r\n");
    struct Step {
        QString Source;
        bool Sde;
    };
    const Step steps[] = {{hello, false},   {empty, false}, {kGolden, false}, {terminal, false},
                          {hello, false},   {empty, true},  {counter, true},  {empty, true},
                          {terminal, true}, {kGolden, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Source.toStdString() + (step.Sde ? " (SDE)" : " (DDT)"));
        // Toggling needs the debugger view selected. If the first click only selected it, a second
        // click toggles. The listing is then re-selected so the next save starts from a known
        // view.
        if ((w_->Engine().Writers.DebugTextKind == "sde") != step.Sde) {
            QTest::mouseClick(w_->optSDE, Qt::LeftButton);
            if (!w_->rtbSDe->isVisible()) QTest::mouseClick(w_->optSDE, Qt::LeftButton);
            QTest::mouseClick(w_->optList, Qt::LeftButton);
        }
        w_->txtInFile->setText(step.Source);
        w_->cmdAssemble->click();
        const auto saved = SaveEverything();
        const auto expected = CliOutputs(step.Source);
        // at() throws if the window offered no save for a key, so a missing form fails loudly
        // rather than comparing as empty.
        for (const auto& [key, text] : expected) EXPECT_EQ(saved.at(key), text) << key;
    }
}

TEST_F(Window, ProposedNamesComeFromTheFileWhoseOutputTheViewsHold) {
    const QString demo = WriteFile(QStringLiteral("demo.rev.asm"), "\torg 100h\r\n\tnop\r\n");
    const QString other = WriteFile(QStringLiteral("other.asm"), "\torg 200h\r\n\tnop\r\n");
    const QString hidden = WriteFile(QStringLiteral(".hidden.asm"), "\tnop\r\n");
    // Selects the view if needed and cancels the Save dialog, returning the name the window
    // proposed. Nothing is written.
    auto proposed = [&](QRadioButton* view) {
        if (!view->isChecked()) QTest::mouseClick(view, Qt::LeftButton);
        dialogs_.QueueFile(FileAnswer::Cancelled());
        w_->cmdSave->click();
        return dialogs_.Asked().back().File.FileName;
    };
    // Nothing assembled yet: no name is proposed (the user types one), never a bare ".ls".
    EXPECT_EQ(proposed(w_->optList), QString());

    // A typed path names the output once it is assembled; the title is cut at its first dot.
    w_->txtInFile->setText(demo);
    w_->cmdAssemble->click();
    EXPECT_EQ(proposed(w_->optHex), QStringLiteral("demo.hex"));
    EXPECT_EQ(dialogs_.Asked().back().File.DefaultExtension, QStringLiteral("hex"));
    EXPECT_EQ(w_->InputTitle, QStringLiteral("demo")) << "the save keeps the cut title";

    // A file picked in the Open dialog (here through a double-click on the path box) but not yet
    // assembled changes nothing: the views still hold demo's output.
    dialogs_.QueueFile(FileAnswer::Chosen(other));
    // A double-click on the path box opens the same Open dialog as the button.
    QTest::mouseDClick(w_->txtInFile, Qt::LeftButton);
    EXPECT_EQ(w_->txtInFile->text(), other);
    EXPECT_EQ(proposed(w_->optList), QStringLiteral("demo.ls"));
    w_->cmdAssemble->click();
    EXPECT_EQ(proposed(w_->optList), QStringLiteral("other.ls"));

    // Picked demo.rev.asm, then typed another path and assembled that one.
    dialogs_.QueueFile(FileAnswer::Chosen(demo));
    w_->cmdOpen->click();
    w_->txtInFile->setText(other);
    w_->cmdAssemble->click();
    EXPECT_EQ(proposed(w_->optList), QStringLiteral("other.ls"));

    // The leading dot of a hidden file's name is part of the name, not the place of the cut.
    w_->txtInFile->setText(hidden);
    w_->cmdAssemble->click();
    EXPECT_EQ(proposed(w_->optSrec), QStringLiteral(".hidden.mx"));

    // Cancelled open leaves the path; the cancelled saves wrote nothing anywhere.
    dialogs_.QueueFile(FileAnswer::Cancelled());
    w_->cmdOpen->click();
    EXPECT_EQ(w_->txtInFile->text(), hidden);
    // Three files: demo.rev.asm, other.asm and .hidden.asm. QDir::Hidden is needed for the last
    // one to be counted.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    // Checks that the cancelled saves left no .hex or .ls file in the working folder either.
    EXPECT_EQ(QDir::current().entryList({QStringLiteral("*.hex"), QStringLiteral("*.ls")}, QDir::Files),
              QStringList{});
}

TEST(CutAtFirstDot, KeepsThePartBeforeTheFirstDotAfterTheLeadingOnes) {
    // Leading dots are kept and skipped, and the cut is at the first dot after them. So
    // "..two.asm" gives "..two", a trailing dot is dropped, and an empty title stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"demo.rev.asm", "demo"}, {"demo", "demo"},       {"demo.", "demo"}, {".hidden.asm", ".hidden"},
        {".hidden", ".hidden"},   {"..two.asm", "..two"}, {"", ""},
    };
    for (const auto& [title, base] : cases)
        EXPECT_EQ(anvil::CutAtFirstDot(QString::fromLatin1(title)), QString::fromLatin1(base)) << title;
}

TEST_F(Window, FailedSavesAndDialogsShowTheErrorBoxAndWriteNothing) {
    w_->txtInFile->setText(kGolden);
    w_->cmdAssemble->click();
    // The folder does not exist, so opening the file fails and the error box is shown.
    const QString target = dir_.filePath(QStringLiteral("no/such/folder/out.ls"));
    dialogs_.QueueFile(FileAnswer::Chosen(target));
    dialogs_.QueueMessage(richtext_qt::Ok);
    w_->cmdSave->click();
    const auto& box = dialogs_.Asked().back().Message;
    EXPECT_EQ(box.Title, QStringLiteral("Error"));
    EXPECT_TRUE(box.Text.startsWith(QStringLiteral("Error # "))) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains(QStringLiteral(" was generated by prjAnvil\n"))) << box.Text.toStdString();
    EXPECT_EQ(box.Buttons, richtext_qt::Ok);
    EXPECT_FALSE(QFileInfo::exists(target));

    // A dialog that fails reports its own number and source in the error box, instead of
    // "prjAnvil".
    dialogs_.QueueFile(
        FileAnswer::Failed(32755, QStringLiteral("CommonDialog"), QStringLiteral("Dialog failed")));
    dialogs_.QueueMessage(richtext_qt::Ok);
    w_->cmdSave->click();
    EXPECT_EQ(dialogs_.Asked().back().Message.Text,
              QStringLiteral("Error # 32755 was generated by CommonDialog\nDialog failed"));
    // Neither failure leaves Save disabled.
    EXPECT_TRUE(w_->cmdSave->isEnabled());
}

TEST_F(WindowRun, StopDuringAResolvingPassEndsTheRunWithinAFewStatements) {
    // 3000 statements make the first pass long enough to stop in the middle of it.
    w_->txtInFile->setText(BigSource(3000));
    std::int32_t counterAtStop = -1;
    bool disabledDuringRun = false, busyPointer = false;
    During(
        [&] {
            // Status "pass 1" with the counter past 200h, that is from statement 253 on, places
            // the stop well inside a resolving pass.
            return w_->StatusText() == QStringLiteral("Assembling pass 1...") &&
                   w_->Engine().LocationCounter > 0x200;
        },
        [&] {
            // During a run, Assemble, the view options, Save and the listing are disabled. Stop,
            // the Z80 box and the Text option stay enabled.
            disabledDuringRun = !w_->cmdAssemble->isEnabled() && !w_->optHex->isEnabled() &&
                                !w_->cmdSave->isEnabled() && !w_->rtbListing->isEnabled() &&
                                w_->cmdAbort->isEnabled() && w_->chkZ80->isEnabled() &&
                                w_->optText->isEnabled();
            busyPointer = w_->cursor().shape() == Qt::WaitCursor;
            EXPECT_EQ(w_->StatusText(), QStringLiteral("Assembling pass 1..."));
            // A second Assemble, a Save or a view switch cannot start now.
            QTest::keyClick(w_.get(), Qt::Key_F5);
            w_->Assemble();
            w_->Save();
            QTest::keyClick(w_.get(), Qt::Key_S, Qt::ControlModifier);
            counterAtStop = w_->Engine().LocationCounter;
            QTest::mouseClick(w_->cmdAbort, Qt::LeftButton);
        });
    w_->cmdAssemble->click();
    EXPECT_TRUE(disabledDuringRun);
    EXPECT_TRUE(busyPointer);
    ASSERT_GT(counterAtStop, 0);
    // Each nop is one byte, so the counter's growth after Stop is the number of statements run: at
    // most 2.
    EXPECT_LE(w_->Engine().LocationCounter - counterAtStop, 2) << "statements run after Stop";
    // A stop in a resolving pass shows no partial output: the views and statistics are empty.
    EXPECT_TRUE(w_->Listing().Text().empty());
    EXPECT_TRUE(w_->SRecords().Text().empty());
    EXPECT_TRUE(w_->IntelHex().Text().empty());
    EXPECT_TRUE(w_->lblMIN->text().isEmpty());
    EXPECT_TRUE(w_->lblSizeBytes->text().isEmpty());
    EXPECT_TRUE(w_->cmdAssemble->isEnabled());
    EXPECT_EQ(w_->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(dialogs_.Asked().empty());
}

TEST_F(WindowRun, ASourceThatGoesAwayBetweenThePassesEndsTheRunWithTheReason) {
    const QString path = BigSource(1000);
    w_->txtInFile->setText(path);
    // The file is removed while engine pass 1 is running, so the run cannot read the source for
    // the following pass. The error box shows the missing-file reason, and the status line names
    // the pass where the run ended.
    During([&] { return w_->Engine().PassNumber == 1 && w_->Engine().LocationCounter > 0x200; },
           [&] { QFile::remove(path); });
    dialogs_.QueueMessage(richtext_qt::Ok);
    w_->cmdAssemble->click();
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(
        dialogs_.Asked().back().Message.Text,
        QStringLiteral("Error # 53 was generated by prjAnvil\n%1: cannot read: No such file or directory")
            .arg(path));
    EXPECT_EQ(w_->StatusText(), QStringLiteral("Ended in pass 2: the source could not be read"));
    EXPECT_TRUE(w_->lblMIN->text().isEmpty());
    EXPECT_TRUE(w_->cmdAssemble->isEnabled());
}

TEST_F(WindowRun, StopDuringTheFinalPassKeepsCompleteRecordsAndFillsTheLabels) {
    w_->txtInFile->setText(BigSource(3000));
    // PassNumber 0 is the final, writing pass here. Counter above 400h means statement 765 or
    // later (400h - 103h = 2FDh = 765), so "statement 700" is already listed while the listing is
    // still short of 3000 lines.
    During([&] { return w_->Engine().PassNumber == 0 && w_->Engine().LocationCounter > 0x400; },
           [&] { w_->Stop(); });
    w_->cmdAssemble->click();
    EXPECT_EQ(w_->lblMIN->text(), QStringLiteral("&H0100"));
    EXPECT_FALSE(w_->lblMAX->text().isEmpty());
    const std::string& srec = w_->SRecords().Text();
    ASSERT_FALSE(srec.empty());
    // The search starts before the text's final line end so it finds the start of the last record.
    // That record must be the S9 end record.
    EXPECT_EQ(srec.substr(srec.rfind('\n', srec.size() - 3) + 1, 2), "S9")
        << "the end record closes the text";
    EXPECT_LT(w_->Listing().LineCount(), 3000u);
    EXPECT_NE(w_->Listing().Text().find("statement 700"), std::string::npos);
}

TEST_F(WindowRun, ClosingDuringARunStopsItAndClosesAfterwards) {
    w_->txtInFile->setText(BigSource(3000));
    // Closing during a run must not end it at once: the close requests a stop and is completed
    // after the run returns.
    During([&] { return w_->Engine().LocationCounter > 0x200; }, [&] { w_->close(); });
    w_->cmdAssemble->click();
    EXPECT_TRUE(w_->Engine().AbortRequested);
    // Lets the pending close run, after the run has returned.
    QTest::qWait(20);
    EXPECT_FALSE(w_->isVisible());
}

TEST_F(Window, F8WalksTheErrorAndWarningLinesOfTheListing) {
    w_->txtInFile->setText(kGolden);
    w_->cmdAssemble->click();
    const richtext::Document& doc = w_->Listing();
    std::vector<std::size_t> diagnostics;
    // Diagnostic lines start with a single '-'. Lines starting with "--" are skipped.
    for (std::size_t line = 0; line < doc.LineCount(); ++line)
        if (doc.Text().compare(doc.LineStart(line), 2, "--") != 0 && doc.Text()[doc.LineStart(line)] == '-')
            diagnostics.push_back(line);
    ASSERT_EQ(diagnostics.size(), 5u);  // one error, four warnings
    // Leaves the listing hidden so F8 must bring it back, and puts the caret at the start so the
    // first F8 finds the first diagnostic.
    QTest::mouseClick(w_->optHex, Qt::LeftButton);
    w_->rtbListing->SetSelection(0, 0);
    QTest::keyClick(w_.get(), Qt::Key_F8);
    EXPECT_TRUE(w_->rtbListing->isVisible()) << "F8 brings the listing back";
    EXPECT_EQ(doc.LineOf(w_->rtbListing->SelectionStart()), diagnostics[0]);
    EXPECT_EQ(w_->rtbListing->SelectedText().toStdString(),
              doc.Text().substr(doc.LineStart(diagnostics[0]),
                                doc.LineEnd(diagnostics[0]) - doc.LineStart(diagnostics[0])));
    QTest::keyClick(w_.get(), Qt::Key_F8);
    EXPECT_EQ(doc.LineOf(w_->rtbListing->SelectionStart()), diagnostics[1]);
    QTest::keyClick(w_.get(), Qt::Key_F8, Qt::ShiftModifier);
    // From the second diagnostic, Shift+F8 steps back to the first, then wraps to the last.
    QTest::keyClick(w_.get(), Qt::Key_F8, Qt::ShiftModifier);  // wraps to the last
    EXPECT_EQ(doc.LineOf(w_->rtbListing->SelectionStart()), diagnostics[4]);
}

TEST_F(Window, ASourceWithoutBytesShowsTheEmptyBoundsAndSizeZero) {
    w_->txtInFile->setText(WriteFile(QStringLiteral("empty.asm"), "; nothing\r\nx equ 5\r\n"));
    w_->cmdAssemble->click();
    // With no bytes emitted, lowest is FFFF, highest 0000 and the size 0.
    EXPECT_EQ(w_->lblMIN->text(), QStringLiteral("&HFFFF"));
    EXPECT_EQ(w_->lblMAX->text(), QStringLiteral("&H0000"));
    EXPECT_EQ(w_->lblSizeBytes->text(), QStringLiteral("&H0000"));
}

namespace {
// Drags `path` onto the window and drops it there; true when the window took the drag.
bool DropOnto(QWidget* window, const QString& path) {
    // A drag-enter followed by a drop carrying one local file URL. The drop is sent even when the
    // enter is refused, so a window that ignored the refusal would still change the path box.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return enter.isAccepted();
}
}  // namespace

TEST_F(Window, ADroppedFileGoesIntoThePathBox) {
    const QString source = WriteFile(QStringLiteral("drop.asm"), "\tnop\r\n");
    EXPECT_TRUE(DropOnto(w_.get(), source));
    EXPECT_EQ(w_->txtInFile->text(), source);
    EXPECT_EQ(w_->InputTitle, QString()) << "the output is named after it once it is assembled";
    w_->cmdAssemble->click();
    // Assembling takes the file's full name as the title; only a save cuts it at the dot.
    EXPECT_EQ(w_->InputTitle, QStringLiteral("drop.asm"));
}

TEST_F(WindowRun, ADropDuringARunIsRefused) {
    const QString running = BigSource(1000);
    const QString dropped = WriteFile(QStringLiteral("dropped.asm"), "\tnop\r\n");
    w_->txtInFile->setText(running);
    bool accepted = true;
    // Drops in the final pass, after statement 253 (counter above 200h).
    During([&] { return w_->Engine().PassNumber == 0 && w_->Engine().LocationCounter > 0x200; },
           [&] { accepted = DropOnto(w_.get(), dropped); });
    w_->cmdAssemble->click();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(w_->txtInFile->text(), running);
    // The refused drop changed neither the path box nor the title of the running source.
    EXPECT_EQ(w_->InputTitle, QStringLiteral("big.asm"));
    EXPECT_TRUE(DropOnto(w_.get(), dropped)) << "taken again once the run is over";
    EXPECT_EQ(w_->txtInFile->text(), dropped);
}

namespace {

// The application's settings as the program keeps them, in an INI file inside `folder`.
void UseSettingsIn(const QTemporaryDir& folder) {
    // INI files at user scope under the given folder. With the organization and application names
    // set, QSettings places the file at folder/<organization>/<application>.ini, which the tests
    // below open directly.
    EnsureApp();
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Larkspur_Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Anvil"));
}

}  // namespace

// Options leave UseSettings at its default here, so the window reads and writes the settings in
// the temporary folder.
TEST(WindowSettings, ThePathAndTheChoicesComeBackInTheNextSession) {
    QTemporaryDir settingsDir;
    UseSettingsIn(settingsDir);
    ScriptedDialogs dialogs;
    frmAssembler::Options o;
    o.OpTablePath = BinDir() + QStringLiteral("/OpTable.def");
    {
        frmAssembler w(dialogs, o);
        w.show();
        dialogs.QueueFile(FileAnswer::Chosen(kGolden));
        w.cmdOpen->click();
        w.cmdAssemble->click();
        // The typed path is stored as it stands even though it was never assembled.
        w.txtInFile->setText(QStringLiteral(KIT_SOURCE_DIR "/examples/hello.asm"));  // typed, not run
        QTest::mouseClick(w.chkz180, Qt::LeftButton);
        QTest::mouseClick(w.optHex, Qt::LeftButton);
        QTest::mouseClick(w.optRtf, Qt::LeftButton);
        QTest::mouseClick(w.optSDE, Qt::LeftButton);
        // The second click toggles, because the first one selected the view.
        QTest::mouseClick(w.optSDE, Qt::LeftButton);  // SDE
        // Selecting sRec presets Text over the earlier RTF click, so Text is what the next session
        // restores.
        QTest::mouseClick(w.optSrec, Qt::LeftButton);
        // Closing writes the settings; the check below expects the INI file to exist afterwards.
        w.close();
    }
    EXPECT_TRUE(QFileInfo::exists(settingsDir.filePath(QStringLiteral("Larkspur_Software/Anvil.ini"))));
    // A second window on the same settings restores the path, boxes, view, format and dialect.
    frmAssembler w(dialogs, o);
    EXPECT_EQ(w.txtInFile->text(), QStringLiteral(KIT_SOURCE_DIR "/examples/hello.asm"));
    // The new session shows no run's output, so no title of another file than the path comes back.
    EXPECT_EQ(w.InputTitle, QString());
    EXPECT_TRUE(w.chkZ80->isChecked());
    EXPECT_TRUE(w.chkz180->isChecked());
    EXPECT_TRUE(w.Engine().Z180Enabled);
    EXPECT_TRUE(w.optSrec->isChecked());
    EXPECT_TRUE(w.optText->isChecked());
    EXPECT_EQ(w.optSDE->text(), QStringLiteral("SDE"));
    EXPECT_EQ(w.Engine().Writers.DebugTextKind, "sde");
    // The names are cleared so later tests do not pick up this test's settings location.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
}

// Settings as earlier sessions stored them load, and a session writes the same keys in the same forms.
TEST(WindowSettings, StoredSettingsLoadAndAreWrittenInTheirForms) {
    QTemporaryDir settingsDir;
    UseSettingsIn(settingsDir);
    const QString file = settingsDir.filePath(QStringLiteral("Larkspur_Software/Anvil.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    // Keys as a stored session holds them, including an inputTitle that the window must not
    // restore or write back.
    std::ofstream(file.toStdString()) << "[General]\n"
                                         "allPasses=true\n"
                                         "debugTextKind=sde\n"
                                         "format=optText\n"
                                         "inputTitle=old.asm\n"
                                         "path=/src/prog.asm\n"
                                         "view=optHex\n"
                                         "z180=true\n"
                                         "z80=true\n";
    ScriptedDialogs dialogs;
    frmAssembler::Options o;
    o.OpTablePath = BinDir() + QStringLiteral("/OpTable.def");
    {
        frmAssembler w(dialogs, o);
        EXPECT_EQ(w.txtInFile->text(), QStringLiteral("/src/prog.asm"));
        EXPECT_TRUE(w.chkZ80->isChecked() && w.chkz180->isChecked() && w.chkAllPasses->isChecked());
        EXPECT_TRUE(w.optHex->isChecked());
        EXPECT_TRUE(w.optText->isChecked());
        EXPECT_EQ(w.optSDE->text(), QStringLiteral("SDE"));
        w.close();
    }
    // The default constructor uses the organization, application and INI format set by
    // UseSettingsIn, so it reads the same file.
    QSettings stored;
    QStringList keys = stored.allKeys();
    keys.sort();
    // The key set after closing: the stored keys less inputTitle, plus geometry, which the window
    // adds.
    EXPECT_EQ(keys, (QStringList{"allPasses", "debugTextKind", "format", "geometry", "path", "view", "z180",
                                 "z80"}));
    EXPECT_EQ(Slurp(file).find("inputTitle"), std::string::npos);
    // Each value must be written back in the form it was read, and geometry as a byte array.
    for (const char* line :
         {"allPasses=true\n", "debugTextKind=sde\n", "format=optText\n", "path=/src/prog.asm\n",
          "view=optHex\n", "z180=true\n", "z80=true\n", "geometry=@ByteArray("})
        EXPECT_NE(Slurp(file).find(line), std::string::npos) << line;
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
}
