// The CPU window offscreen: its commands in the menus with shortcuts that leave the board's keys alone and
// their enabled rules; "Listing laden..." with files that are no listing; a listing flagged until the
// program in memory matches it; stepping through examples/counter.asm with its listing (a breakpoint set
// by a click on a source line's margin, step into the monitor, step out, step over, a register edited,
// step back, the stack's return address named, changed registers and memory bytes marked); and
// `kestrel --listing FILE PROGRAM.hex` run as a program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "codepane.h"
#include "cpuwindow.h"
#include "debugger.h"
#include "dialogs.h"
#include "kestrelview.h"
#include "mainfrm.h"
#include "memdump.h"
#include "richtext_qt/dialogs.h"
#include "sound.h"
#include "ui_test_util.h"

namespace kestrel {

namespace {

using richtext_qt::ScriptedDialogs;

class CpuWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QSettings().clear();
        const char* bin = std::getenv("KIT_BIN_DIR");
        const char* source = std::getenv("KIT_SOURCE_DIR");
        ASSERT_TRUE(bin && source);
        bin_ = bin;
        source_ = source;
        KestrelEnvironment environment;
        dialogs_.Unexpected = [](const QString&) {};  // unscripted: cancelled, or answered OK
        environment.Dialogs = &dialogs_;
        environment.Sound = std::make_unique<CountingSoundDevice>();
        environment.LowestPriority = false;  // tests share a busy host
        environment.KeyPhaseInstructions = 6000;
        environment.ProgramPath = bin_ + "/kestrel";  // the decoder's page files beside it
        frame_ = std::make_unique<CMainFrame>(std::move(environment));
        frame_->show();
    }
    void TearDown() override {
        if (frame_) frame_->close();
        frame_.reset();
    }

    QString Temp(const QString& name) { return dir_.filePath(name); }
    // counter.asm assembled by anvil-cli into Intel HEX and its listing (text, or RTF as the Anvil window
    // saves it by default).
    void Assemble(bool rtf = false) {
        const std::string cli = bin_.toStdString() + "/anvil-cli ";
        const std::string source = " '" + source_.toStdString() + "/examples/counter.asm' > '" +
                                   Temp("anvil.txt").toStdString() + "'";
        for (const std::string& command :
             {cli + "-x '" + Temp("counter.hex").toStdString() + "'" + source,
              cli + (rtf ? "--rtf " : "") + "-l '" + Temp("counter.ls").toStdString() + "'" + source})
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    bool WaitTyped() {
        return Eventually([&] { return !frame_->IsTyping(); }, 60000);
    }
    Debugger& Debug() { return frame_->Doc().Debug(); }
    CpuWindow& Cpu() { return frame_->CpuWnd(); }
    // Waits for the stop after a command (the window refreshed from the stop handler's queued call).
    bool WaitStop(uint64_t revisionBefore) {
        return Eventually([&] {
            return Debug().IsPaused() && Debug().Revision() > revisionBefore && Cpu().RefreshCount() > 0 &&
                   Cpu().Code().CurrentRow() >= 0 &&
                   Cpu().Code().Rows()[std::size_t(Cpu().Code().CurrentRow())].Address ==
                       Debug().Registers().PC;
        });
    }
    // A command's key pressed in the CPU window, then its stop awaited.
    bool Press(QKeySequence key) {
        const uint64_t before = Debug().Revision();
        Activate();
        QTest::keySequence(&Cpu(), key);
        return WaitStop(before);
    }
    // The CPU window active, as after a click on it: its commands' keys are its own.
    void Activate() {
        Cpu().activateWindow();
        Eventually([&] { return QApplication::activeWindow() == &Cpu(); }, 2000);
    }
    int RowOfSourceLine(int line) {
        const auto& rows = Cpu().Code().Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].SourceLine == QString::number(line)) return int(i);
        return -1;
    }
    const CodeRow& CurrentRow() { return Cpu().Code().Rows()[std::size_t(Cpu().Code().CurrentRow())]; }
    // The program typed in and its listing loaded, the CPU window open.
    void LoadCounter() {
        Assemble();
        ASSERT_TRUE(frame_->OnLoadProgram(Temp("counter.hex")));
        ASSERT_TRUE(WaitTyped());
        ASSERT_TRUE(frame_->OnLoadListing(Temp("counter.ls")));
        ASSERT_TRUE(Cpu().isVisible());
        ASSERT_TRUE(Cpu().ListingMatches()) << Cpu().ListingLabel().text().toStdString();
    }

    QString bin_, source_;
    ScriptedDialogs dialogs_;
    QTemporaryDir dir_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(CpuWindowTest, CommandsInTheMenusWithShortcutsThatLeaveTheBoardKeysAlone) {
    QMenu* debug = frame_->menuBar()->actions()[3]->menu();
    EXPECT_EQ(frame_->menuBar()->actions()[3]->text(), "&Debuggen");
    EXPECT_EQ(
        MenuTexts(debug),
        QStringList({"&Weiter\tF5", "&Anhalten\tPause", "-", "&Einzelschritt\tF11", "&Prozedurschritt\tF10",
                     QString::fromUtf8("Ausführen bis &Rücksprung\tUmschalt+F11"),
                     QString::fromUtf8("Ausführen bis &hier\tStrg+F10"),
                     QString::fromUtf8("Schritt &zurück\tUmschalt+F10"), "-", "&Haltepunkt ein/aus\tF9"}));
    const std::pair<int, const char*> keys[] = {
        {ID_DEBUG_CONTINUE, "F5"},           {ID_DEBUG_STEP_INTO, "F11"},       {ID_DEBUG_STEP_OVER, "F10"},
        {ID_DEBUG_STEP_OUT, "Shift+F11"},    {ID_DEBUG_STEP_BACK, "Shift+F10"}, {ID_DEBUG_BREAKPOINT, "F9"},
        {ID_DEBUG_RUN_TO_CURSOR, "Ctrl+F10"}};
    for (auto [id, key] : keys) {
        EXPECT_EQ(frame_->Action(id)->shortcut(), QKeySequence(key)) << key;
        // No key of the board's keypad on it.
        const QKeySequence sequence(key);
        EXPECT_EQ(CKestrelView::KeyForKeyboard(sequence[0].key(), QString()), 0) << key;
    }
    // Stopped board: a step starts it held; nothing to continue or halt.
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(ID_DEBUG_STEP_INTO)->isEnabled());
    EXPECT_FALSE(frame_->Action(ID_DEBUG_CONTINUE)->isEnabled());
    EXPECT_FALSE(frame_->Action(ID_DEBUG_PAUSE)->isEnabled());
    EXPECT_FALSE(frame_->Action(ID_DEBUG_STEP_BACK)->isEnabled());
    // Running: no stepping, halting is possible.
    frame_->OnCpuStartStop();
    frame_->UpdateCommandUi();
    for (int id :
         {ID_DEBUG_STEP_INTO, ID_DEBUG_STEP_OVER, ID_DEBUG_STEP_OUT, ID_DEBUG_STEP_BACK, ID_DEBUG_CONTINUE})
        EXPECT_FALSE(frame_->Action(id)->isEnabled()) << id;
    EXPECT_TRUE(frame_->Action(ID_DEBUG_PAUSE)->isEnabled());
    // The CPU window from the "Ansicht" menu and the toolbar, with the step-back note.
    EXPECT_EQ(MenuTexts(frame_->menuBar()->actions()[2]->menu()),
              QStringList({"&Symbolleiste", "S&tatusleiste", "-", "&CPU-Fenster"}));
    EXPECT_TRUE(frame_->ToolBar()->actions().contains(frame_->Action(ID_CPU_WINDOW)));
    frame_->Action(ID_CPU_WINDOW)->trigger();
    EXPECT_TRUE(Cpu().isVisible());
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->Action(ID_CPU_WINDOW)->isEnabled());
    EXPECT_TRUE(
        Cpu().NoteLabel().text().contains(QString::fromUtf8("Kassettenrekorder und das Tastenfeld werden "
                                                            "nicht zurückgespult")));
    EXPECT_EQ(Cpu().StopLabel().text(), QString::fromUtf8("Läuft"));
    EXPECT_TRUE(Cpu().RegisterBox("A")->isReadOnly());
}

TEST_F(CpuWindowTest, FilesThatAreNoListingAreRefusedWithTheirReason) {
    std::ofstream(Temp("source.asm").toStdString()) << "        org 8000h\n        mvi a,5\n";
    std::ofstream(Temp("empty.ls").toStdString()) << "";
    const struct {
        QString Path;
        const char* Expected;
    } cases[] = {
        {Temp("source.asm"), "ist kein Anvil-Listing: Zeile 1 passt nicht dazu"},
        {Temp("empty.ls"), "enthält keine Zeile eines Anvil-Listings"},
        {Temp("missing.ls"), "kann nicht gelesen werden"},
        {dir_.path(), "Ist ein Verzeichnis"},
    };
    for (const auto& c : cases) {
        dialogs_.Clear();
        EXPECT_FALSE(frame_->OnLoadListing(c.Path));
        const auto messages = dialogs_.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Title, "Listing laden");
        EXPECT_TRUE(messages[0].Text.contains(QString::fromUtf8(c.Expected)))
            << messages[0].Text.toStdString();
        EXPECT_FALSE(Cpu().HasListing());
    }
    dialogs_.Clear();
    dialogs_.QueueFile(richtext_qt::FileAnswer::Cancelled());
    EXPECT_FALSE(frame_->OnLoadListing());  // the file dialog cancelled
    EXPECT_TRUE(dialogs_.Messages().empty());
    ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
    EXPECT_EQ(dialogs_.FileRequests()[0].Title, "Listing laden");
}

// A listing loaded before its program is flagged and not shown; once the program is typed in it matches
// and its source lines fill the code pane (RTF as the Anvil window saves it).
TEST_F(CpuWindowTest, ListingIsFlaggedUntilMemoryMatchesIt) {
    Assemble(true);
    ASSERT_TRUE(frame_->OnLoadListing(Temp("counter.ls")));
    EXPECT_TRUE(Cpu().isVisible());
    EXPECT_FALSE(Cpu().ListingMatches());
    EXPECT_TRUE(Cpu().ListingLabel().text().contains("passt nicht zum Speicher: 16 Anweisungen weichen ab"))
        << Cpu().ListingLabel().text().toStdString();
    for (const CodeRow& row : Cpu().Code().Rows())
        EXPECT_TRUE(row.SourceLine.isEmpty());  // decoded code only
    ASSERT_TRUE(frame_->OnLoadProgram(Temp("counter.hex")));
    ASSERT_TRUE(WaitTyped());
    ASSERT_TRUE(Eventually([&] { return Cpu().ListingMatches(); }));  // the frame's status timer
    EXPECT_TRUE(Cpu().ListingLabel().text().contains("passt zum Speicher"));
    const auto& rows = Cpu().Code().Rows();
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[15].Label, "start");
    EXPECT_EQ(rows[15].Instruction, "lxi h,DISP");
    EXPECT_EQ(rows[15].Bytes, "21 F8 83");
    EXPECT_EQ(rows[15].SourceLine, "16");
    EXPECT_EQ(rows[15].Address, 0x8000);
    // A byte changed in memory: flagged again, by its line.
    frame_->Doc().WriteMemory(0x8014, 0x99);
    Cpu().Refresh();
    EXPECT_FALSE(Cpu().ListingMatches());
    EXPECT_TRUE(Cpu().ListingLabel().text().contains("die erste in Zeile 25 bei 8013"))
        << Cpu().ListingLabel().text().toStdString();
}

TEST_F(CpuWindowTest, SteppingThroughTheCounterWithItsListing) {
    LoadCounter();
    // A breakpoint on source line 25 ("call HEX2" at 8013) by a click in its margin.
    const int callRow = RowOfSourceLine(25);
    ASSERT_GE(callRow, 0);
    CodePane& code = Cpu().Code();
    code.SetCursorRow(callRow);
    const QRect rect = code.RowRect(callRow);
    QTest::mouseClick(code.viewport(), Qt::LeftButton, {}, QPoint(code.MarginWidth() / 2, rect.center().y()));
    EXPECT_TRUE(Debug().HasBreakpoint(0x8013));
    EXPECT_GT(Around(Picture(*code.viewport()), CodePane::kBreakpointColour).width(), 3);

    uint64_t before = Debug().Revision();
    frame_->TypeKeys("8000@R");
    ASSERT_TRUE(WaitStop(before));
    EXPECT_EQ(Debug().Registers().PC, 0x8013);
    EXPECT_EQ(code.CurrentRow(), callRow);
    EXPECT_EQ(Cpu().StopLabel().text().left(20), "Haltepunkt bei 8013 ");
    EXPECT_EQ(Cpu().RegisterBox("PC")->text(), "8013");
    EXPECT_FALSE(Cpu().RegisterBox("PC")->isReadOnly());
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(ID_DEBUG_STEP_INTO)->isEnabled());
    EXPECT_TRUE(frame_->Action(ID_DEBUG_CONTINUE)->isEnabled());

    // F11 into the monitor's HEX2: decoded code, the return address on the stack named by the listing.
    ASSERT_TRUE(Press(QKeySequence("F11")));
    EXPECT_EQ(Debug().Registers().PC, 0x001C);
    EXPECT_TRUE(CurrentRow().SourceLine.isEmpty());
    EXPECT_FALSE(CurrentRow().Instruction.isEmpty());
    ASSERT_GE(Cpu().Stack().count(), 1);
    EXPECT_TRUE(Cpu().Stack().item(0)->text().contains(QString::fromUtf8("8016  ← count+7")))
        << Cpu().Stack().item(0)->text().toStdString();
    // SP changed: its box is red, A's is not.
    EXPECT_EQ(Cpu().RegisterBox("SP")->palette().color(QPalette::Text), CpuWindow::kChangedColour);
    EXPECT_NE(Cpu().RegisterBox("A")->palette().color(QPalette::Text), CpuWindow::kChangedColour);

    // The memory browser marks the bytes the CALL pushed.
    frame_->OnMemoryBrowser();
    const uint16_t sp = Debug().Registers().SP;
    const int stackLine = [&] {
        const QString label = QString("%1").arg(sp & 0xFFF0, 4, 16, QChar('0')).toUpper();
        for (int i = 0; i < frame_->MemoryBrowser().List().count(); ++i)
            if (frame_->MemoryBrowser().List().item(i)->text().startsWith(label)) return i;
        return -1;
    }();
    ASSERT_GE(stackLine, 0);
    const std::vector<int> changed = frame_->MemoryBrowser().List().ChangedBytes(stackLine);
    EXPECT_NE(std::find(changed.begin(), changed.end(), sp & 15), changed.end());
    frame_->MemoryBrowser().List().scrollToItem(frame_->MemoryBrowser().List().item(stackLine));
    EXPECT_GT(
        Around(Picture(*frame_->MemoryBrowser().List().viewport()), CMemDump::kChangedMarkColour).width(), 3);

    // Shift+F11 back to the caller, on its source line.
    ASSERT_TRUE(Press(QKeySequence("Shift+F11")));
    EXPECT_EQ(Debug().Registers().PC, 0x8016);
    EXPECT_EQ(CurrentRow().SourceLine, "26");

    // F10 over "mov a,e" and over the second call, which runs whole.
    ASSERT_TRUE(Press(QKeySequence("F10")));
    EXPECT_EQ(Debug().Registers().PC, 0x8017);
    ASSERT_TRUE(Press(QKeySequence("F10")));
    EXPECT_EQ(Debug().Registers().PC, 0x801A);
    EXPECT_EQ(CurrentRow().Instruction, "inx d");

    // A register typed into its box goes into the CPU.
    QLineEdit* a = Cpu().RegisterBox("A");
    a->setFocus();
    a->selectAll();
    QTest::keyClicks(a, "42");
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(Debug().Registers().A(), 0x42);
    EXPECT_TRUE(Cpu().isVisible());  // Enter does not close the window
    QCheckBox* carry = Cpu().FlagBox("CY");
    const bool wasCarry = Debug().Registers().Flag(CpuRegisters::kFlagC);
    carry->click();
    EXPECT_EQ(Debug().Registers().Flag(CpuRegisters::kFlagC), !wasCarry);

    // One step on, and back: the step undone, the edit before it kept.
    const CpuRegisters edited = Debug().Registers();
    ASSERT_TRUE(Press(QKeySequence("F11")));
    EXPECT_EQ(Debug().Registers().PC, 0x801B);
    EXPECT_EQ(Debug().Registers().DE, uint16_t(edited.DE + 1));
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(ID_DEBUG_STEP_BACK)->isEnabled());
    ASSERT_TRUE(Press(QKeySequence("Shift+F10")));
    EXPECT_EQ(Debug().Registers(), edited);
    EXPECT_EQ(CurrentRow().Instruction, "inx d");
    EXPECT_TRUE(Cpu().StopLabel().text().startsWith(QString::fromUtf8("Schritt zurück: bei 801A")))
        << Cpu().StopLabel().text().toStdString();

    // F9 on the cursor row clears the breakpoint; F5 runs on, Anhalten holds it again.
    code.SetCursorRow(callRow);
    Activate();
    QTest::keySequence(&Cpu(), QKeySequence("F9"));
    EXPECT_FALSE(Debug().HasBreakpoint(0x8013));
    QTest::keySequence(&Cpu(), QKeySequence("F5"));
    ASSERT_TRUE(Eventually([&] { return !Debug().IsPaused(); }));
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->Action(ID_DEBUG_STEP_INTO)->isEnabled());
    const uint64_t running = Debug().Revision();
    QTest::keySequence(&Cpu(), QKeySequence("F11"));  // disabled while running: nothing happens
    EXPECT_EQ(Debug().Revision(), running);
    before = Debug().Revision();
    frame_->Action(ID_DEBUG_PAUSE)->trigger();
    ASSERT_TRUE(WaitStop(before));
}

// F11 held down as a keyboard holds it: the first press and 999 repeats through the window system, the
// events processed after each as the event loop would, then the release. Every press is one step, also
// one that comes while the step before it is still under way on the CPU thread: none lost, none doubled,
// and once the events are processed the window shows where the last one stopped.
TEST_F(CpuWindowTest, HoldingF11StepsOncePerPress) {
    frame_->Action(ID_CPU_WINDOW)->trigger();
    ASSERT_TRUE(Press(QKeySequence("F11")));  // the board starts held, one step from RESET
    const uint64_t instructions = frame_->Doc().Instructions();
    const uint64_t undoable = Debug().UndoableSteps();
    QWindow* window = Cpu().windowHandle();
    ASSERT_NE(window, nullptr);
    constexpr int kPresses = 1000;
    for (int i = 0; i < kPresses; ++i) {
        QTest::simulateEvent(window, true, Qt::Key_F11, Qt::NoModifier, QString(), i > 0);
        QCoreApplication::processEvents();  // the commands' update rules get their turn between repeats
    }
    QTest::simulateEvent(window, false, Qt::Key_F11, Qt::NoModifier, QString(), false);
    ASSERT_TRUE(Eventually([&] {
        return Debug().IsPaused() &&
               Cpu().RegisterBox("PC")->text() ==
                   QString("%1").arg(Debug().Registers().PC, 4, 16, QChar('0')).toUpper();
    }));
    EXPECT_EQ(frame_->Doc().Instructions() - instructions, uint64_t(kPresses));
    EXPECT_EQ(Debug().UndoableSteps() - undoable, uint64_t(kPresses));
    EXPECT_EQ(Debug().LastStop().Kind, StopKind::StepDone);
    EXPECT_EQ(CurrentRow().Address, Debug().Registers().PC);
}

// The program typed in and started with a breakpoint early in it, as `kestrel --break 800F counter.hex
// --keys 8000@R` does: the CPU stops while RUN is still held (keys are timed in instructions), so the
// typing waits. Its dialog steps aside meanwhile, so the CPU window takes commands, and the typing ends
// once the CPU runs on.
TEST_F(CpuWindowTest, TypingHeldByABreakpointLeavesTheCpuWindowUsable) {
    Assemble();
    frame_->Action(ID_CPU_WINDOW)->trigger();
    Debug().ToggleBreakpoint(0x800F);
    ASSERT_TRUE(frame_->OnLoadProgram(Temp("counter.hex")));
    frame_->TypeKeys("8000@R");
    ASSERT_TRUE(Eventually(
        [&] { return Debug().IsPaused() && Debug().LastStop().Kind == StopKind::Breakpoint; }, 60000));
    EXPECT_EQ(Debug().Registers().PC, 0x800F);
    EXPECT_TRUE(frame_->IsTyping());
    const QString waiting = "Das Eintippen wartet, bis die CPU weiterläuft";
    ASSERT_TRUE(Eventually([&] { return frame_->statusBar()->currentMessage() == waiting; }, 2000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    frame_->statusBar()->clearMessage();  // as the pointer leaving a command does
    EXPECT_EQ(frame_->statusBar()->currentMessage(), waiting);
    ASSERT_TRUE(Press(QKeySequence("F11")));
    EXPECT_EQ(Debug().Registers().PC, 0x8012);
    Debug().ToggleBreakpoint(0x800F);
    Activate();
    QTest::keySequence(&Cpu(), QKeySequence("F5"));
    EXPECT_TRUE(WaitTyped());
    EXPECT_FALSE(Debug().IsPaused());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The program ends while a register box holds an edit not yet written: the board goes before the CPU
// window, whose box then loses the focus; the edit is dropped, not written into a board that is gone.
TEST_F(CpuWindowTest, EndingWithAnEditInARegisterBox) {
    frame_->Action(ID_CPU_WINDOW)->trigger();
    ASSERT_TRUE(Press(QKeySequence("F11")));
    QLineEdit* a = Cpu().RegisterBox("A");
    a->setFocus();
    a->selectAll();
    QTest::keyClicks(a, "4");
    ASSERT_TRUE(a->isModified());
    ASSERT_EQ(QApplication::focusWidget(), a);
    frame_.reset();  // as the program's end destroys the frame, without closing its windows first
}

// "Ausführen bis hier" on a source line.
TEST_F(CpuWindowTest, RunToCursorStopsOnTheChosenLine) {
    LoadCounter();
    ASSERT_GE(RowOfSourceLine(29), 0);  // lxi b,TICKS at 801B
    frame_->TypeKeys("8000@R");
    ASSERT_TRUE(WaitTyped());
    // Not while the program runs; from a halt.
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->Action(ID_DEBUG_RUN_TO_CURSOR)->isEnabled());
    uint64_t before = Debug().Revision();
    frame_->Action(ID_DEBUG_PAUSE)->trigger();
    ASSERT_TRUE(WaitStop(before));
    Cpu().Code().SetCursorRow(RowOfSourceLine(29));  // the code pane may show the monitor's code now
    if (Cpu().Code().CursorRow() < 0) {
        ASSERT_TRUE(Press(QKeySequence("Shift+F11")));  // out of the monitor's DELAY, back to the listing
        Cpu().Code().SetCursorRow(RowOfSourceLine(29));
    }
    frame_->UpdateCommandUi();
    ASSERT_TRUE(frame_->Action(ID_DEBUG_RUN_TO_CURSOR)->isEnabled());
    before = Debug().Revision();
    frame_->Action(ID_DEBUG_RUN_TO_CURSOR)->trigger();
    ASSERT_TRUE(WaitStop(before));
    const int row = RowOfSourceLine(29);
    EXPECT_EQ(Debug().Registers().PC, 0x801B);
    EXPECT_EQ(Cpu().Code().CurrentRow(), row);
}

// The program as a student starts it: kestrel --listing FILE PROGRAM.hex, here stopped at a breakpoint,
// stepped and pictured by its script options.
TEST_F(CpuWindowTest, KestrelStartsWithProgramAndListing) {
    Assemble();
    QProcess kestrel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", Temp("config"));
    kestrel.setProcessEnvironment(environment);
    kestrel.start(bin_ + "/kestrel",
                  {"--silent", "--listing", Temp("counter.ls"), "--break", "8013", Temp("counter.hex"),
                   "--keys", "8000@R", "--step", "2", "--set", "A=42", "--screenshot-cpu", Temp("cpu.png")});
    ASSERT_TRUE(kestrel.waitForFinished(60000));
    EXPECT_EQ(kestrel.exitCode(), 0) << kestrel.readAllStandardError().toStdString();
    const QImage picture(Temp("cpu.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(Around(picture, CodePane::kCurrentColour).width(), 100);  // the current line marked
}

}  // namespace

}  // namespace kestrel
