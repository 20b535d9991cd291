// The files of the board's window: what a file opened any way in (command line, "Öffnen...", a drop,
// the recent list) becomes, that saving never empties a file that holds data, that every file is read
// through the checked reader (folders and FIFOs refused at once), and that the window speaks German,
// Qt's own dialogs and standard buttons included.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "dialogs.h"
#include "fileio/read.h"
#include "german.h"
#include "intelhex.h"
#include "mainfrm.h"
#include "sound.h"
#include "tapedialog.h"
#include "ui_test_util.h"

namespace kestrel {

namespace {

using richtext_qt::FileAnswer;
using richtext_qt::ScriptedDialogs;

const std::string kProgram = ":028000003E053B\n:00000001FF\n";  // 3E 05 at 8000

std::string Slurp(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const QString& path, const std::string& text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

class FrameFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        QSettings().clear();
        ASSERT_TRUE(dir_.isValid());
        // Every kind of file a user may hand the window.
        Write(Temp("prog.hex"), kProgram);
        Write(Temp("empty.kst"), "");
        Write(Temp("notes.txt"), "Kestrel-Notizen\n");
        Write(Temp("data.bin"), std::string("\x7F"
                                            "ELF\x02\x01\x01\x00\xFF\x00",
                                            10));
        Write(Temp("text.kst"), "whatever is in it");
        QDir(dir_.path()).mkdir("folder");
        ASSERT_EQ(::mkfifo(Temp("fifo.hex").toLocal8Bit().constData(), 0600), 0);
    }
    void MakeFrame() {
        frame_.reset();
        dialogs_.Clear();
        dialogs_.Unexpected = [](const QString&) {};  // unscripted: cancelled, or answered OK
        KestrelEnvironment environment;
        environment.Dialogs = &dialogs_;
        environment.Sound = std::make_unique<CountingSoundDevice>();
        environment.LowestPriority = false;  // tests share a busy host
        environment.KeyPhaseInstructions = 6000;
        frame_ = std::make_unique<CMainFrame>(std::move(environment));
        frame_->show();
    }
    QString Temp(const QString& name) const { return dir_.filePath(name); }
    // The contents of every regular file in the folder, to see that none has changed.
    std::map<QString, std::string> Contents() const {
        std::map<QString, std::string> files;
        for (const QFileInfo& info : QDir(dir_.path()).entryInfoList(QDir::Files | QDir::System))
            if (info.isFile()) files[info.fileName()] = Slurp(info.filePath());
        return files;
    }
    QAction* RecentAction(int index) const {
        QMenu* file = frame_->menuBar()->actions()[0]->menu();
        for (QAction* a : file->actions())
            if (a->data().toInt() == ID_FILE_MRU_FILE1 + index && a != frame_->Action(ID_FILE_MRU_FILE1))
                return a;
        return nullptr;
    }
    void Drop(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame_.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame_.get(), &drop);
    }
    // Strg+S as the user presses it.
    void PressCtrlS() {
        frame_->activateWindow();
        QApplication::setActiveWindow(frame_.get());
        QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier);
    }
    bool WaitTyped() {
        return Eventually([&] { return !frame_->IsTyping(); }, 60000);
    }

    QTemporaryDir dir_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<CMainFrame> frame_;
};

// Each way in, each kind of file, then Strg+S. Only an empty file becomes the document (and Strg+S
// writes it empty again); an Intel HEX file, whatever its name, is typed in as a program and the
// document stays untitled; anything else, and whatever cannot be read, is refused with a message that
// names the file and why, and does not stay on the recent list. No file that held data changes.
TEST_F(FrameFiles, EveryWayInEveryKindOfFileAndStrgSNeverEmptiesAFile) {
    enum class Becomes { Document, Program, Refused };
    const struct {
        const char* Name;
        Becomes Result;
        const char* Because;  // for a refusal: part of the message
    } kinds[] = {
        {"prog.hex", Becomes::Program, ""},
        {"empty.kst", Becomes::Document, ""},
        {"notes.txt", Becomes::Refused,
         "weder ein Kestrel-Dokument (eine leere Datei) noch eine Intel-HEX-Datei"},
        {"data.bin", Becomes::Refused,
         "weder ein Kestrel-Dokument (eine leere Datei) noch eine Intel-HEX-Datei"},
        {"text.kst", Becomes::Refused,
         "weder ein Kestrel-Dokument (eine leere Datei) noch eine Intel-HEX-Datei"},
        {"missing.kst", Becomes::Refused,
         "kann nicht gelesen werden:\nDatei oder Verzeichnis nicht gefunden."},
        {"folder", Becomes::Refused, "kann nicht gelesen werden:\nIst ein Verzeichnis."},
        {"fifo.hex", Becomes::Refused, "kann nicht gelesen werden:\nKeine gewöhnliche Datei."},
    };
    const std::map<QString, std::function<void(const QString&)>> ways = {
        // kestrel FILE: the program's main hands the file to OpenDocument before the window shows.
        {"command line", [&](const QString& path) { frame_->OpenDocument(path); }},
        {"Öffnen",
         [&](const QString& path) {
             dialogs_.QueueFile(FileAnswer::Chosen(path));
             frame_->Action(ID_FILE_OPEN)->trigger();
         }},
        {"drop", [&](const QString& path) { Drop(path); }},
        {"recent list",
         [&](const QString& path) {
             QSettings().setValue("Recent File List/File1", path);
             MakeFrame();  // reads the list
             ASSERT_EQ(frame_->RecentFiles(), QStringList({path}));
             QAction* recent = RecentAction(0);
             ASSERT_NE(recent, nullptr);
             recent->trigger();
         }},
    };
    const std::map<QString, std::string> before = Contents();
    for (const auto& [way, open] : ways) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(way.toStdString() + ", " + kind.Name);
            const QString path = Temp(kind.Name);
            QSettings().clear();
            MakeFrame();
            open(path);
            if (kind.Result == Becomes::Document) {
                EXPECT_EQ(frame_->windowTitle(), QString(kind.Name) + " - Kestrel");
                EXPECT_EQ(frame_->DocumentPath(), path);
                EXPECT_EQ(frame_->RecentFiles(), QStringList({path}));
                EXPECT_TRUE(dialogs_.Messages().empty());
            } else if (kind.Result == Becomes::Program) {
                EXPECT_EQ(frame_->windowTitle(), "Unbenannt - Kestrel");
                EXPECT_EQ(frame_->DocumentPath(), "");
                EXPECT_EQ(frame_->RecentFiles(), QStringList({path}));
                EXPECT_TRUE(dialogs_.Messages().empty());
                ASSERT_TRUE(WaitTyped());
                EXPECT_EQ(frame_->Doc().ReadMemory(0x8000), 0x3E);
                EXPECT_EQ(frame_->Doc().ReadMemory(0x8001), 0x05);
            } else {
                EXPECT_EQ(frame_->windowTitle(), "Unbenannt - Kestrel");
                EXPECT_TRUE(frame_->RecentFiles().isEmpty());
                EXPECT_FALSE(QSettings().contains("Recent File List/File1"));
                ASSERT_EQ(dialogs_.Messages().size(), 1u);
                EXPECT_TRUE(dialogs_.Messages()[0].Text.contains(QDir::toNativeSeparators(path)))
                    << dialogs_.Messages()[0].Text.toStdString();
                EXPECT_TRUE(dialogs_.Messages()[0].Text.contains(QString::fromUtf8(kind.Because)))
                    << dialogs_.Messages()[0].Text.toStdString();
                EXPECT_FALSE(frame_->IsTyping());
            }
            const size_t asked = dialogs_.FileRequests().size();
            PressCtrlS();
            // An untitled document asks for a name (the script cancels); the document saves in place.
            EXPECT_EQ(dialogs_.FileRequests().size(), asked + (kind.Result == Becomes::Document ? 0 : 1));
            EXPECT_EQ(Contents(), before);
            EXPECT_FALSE(QFileInfo::exists(Temp("missing.kst")));
        }
    }
}

// Strg+S and "Speichern unter..." leave a file that holds data as it is, also when another program
// wrote into the document after it was opened, and never replace a folder or a FIFO.
TEST_F(FrameFiles, SavingNeverOverwritesAFileThatHoldsData) {
    MakeFrame();
    ASSERT_TRUE(frame_->OpenDocument(Temp("empty.kst")));
    Write(Temp("empty.kst"), "written later by another program");
    frame_->Action(ID_FILE_SAVE)->trigger();
    EXPECT_EQ(Slurp(Temp("empty.kst")), "written later by another program");
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Text,
              QString::fromUtf8("Die Datei %1 enthält Daten und ist kein Kestrel-Dokument; sie wird nicht "
                                "überschrieben.")
                  .arg(Temp("empty.kst")));

    dialogs_.QueueFile(FileAnswer::Chosen(Temp("prog.hex")));
    dialogs_.QueueFile(FileAnswer::Chosen(Temp("folder")));
    dialogs_.QueueFile(FileAnswer::Chosen(Temp("fifo.hex")));
    for (int i = 0; i < 3; ++i) frame_->Action(ID_FILE_SAVE_AS)->trigger();
    EXPECT_EQ(Slurp(Temp("prog.hex")), kProgram);
    EXPECT_TRUE(QFileInfo(Temp("folder")).isDir());
    ASSERT_EQ(dialogs_.Messages().size(), 4u);
    EXPECT_TRUE(dialogs_.Messages()[1].Text.contains("enthält Daten"))
        << dialogs_.Messages()[1].Text.toStdString();
    EXPECT_EQ(dialogs_.Messages()[2].Text,
              QString::fromUtf8("%1 ist keine gewöhnliche Datei und wird nicht überschrieben.")
                  .arg(Temp("folder")));
    EXPECT_TRUE(dialogs_.Messages()[3].Text.contains("keine gewöhnliche Datei"));
    struct stat fifo {};
    ASSERT_EQ(::stat(Temp("fifo.hex").toLocal8Bit().constData(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
    EXPECT_EQ(frame_->DocumentPath(), Temp("empty.kst"));

    // A new name, or an empty file, takes the document.
    dialogs_.QueueFile(FileAnswer::Chosen(Temp("new.kst")));
    EXPECT_TRUE(frame_->OnFileSaveAs());
    EXPECT_TRUE(QFileInfo::exists(Temp("new.kst")));
    EXPECT_EQ(Slurp(Temp("new.kst")), "");
    EXPECT_EQ(frame_->windowTitle(), "new.kst - Kestrel");
    EXPECT_TRUE(frame_->OnFileSave());
}

// A program opened while another is being typed is refused for now, and stays on the recent list.
TEST_F(FrameFiles, AProgramWhileAnotherIsTypedIsRefusedForNow) {
    MakeFrame();
    ASSERT_TRUE(frame_->OpenDocument(Temp("prog.hex")));
    ASSERT_TRUE(frame_->IsTyping());
    EXPECT_FALSE(frame_->OpenDocument(Temp("prog.hex")));
    EXPECT_FALSE(frame_->OnLoadProgram(Temp("prog.hex")));
    ASSERT_EQ(dialogs_.Messages().size(), 2u);
    for (const auto& shown : dialogs_.Messages())
        EXPECT_EQ(shown.Text, "Es wird schon ein Programm geladen.");
    EXPECT_EQ(frame_->RecentFiles(), QStringList({Temp("prog.hex")}));
    ASSERT_TRUE(WaitTyped());
    EXPECT_EQ(frame_->Doc().ReadMemory(0x8000), 0x3E);
}

// "Programm laden..." and the recorder's "Load" read through the checked reader too: a missing file, a
// folder and a FIFO without a writer are refused at once, with the file and the reason.
TEST_F(FrameFiles, LoadProgramAndTapeLoadRefuseWhatCannotBeRead) {
    MakeFrame();
    frame_->OnTapeFile();
    CTapefileWnd& tape = frame_->TapeWindow();
    frame_->Doc().Tapefile.List.AddLine("kept");
    const struct {
        const char* Name;
        const char* Reason;
    } cases[] = {
        {"missing.hex", "Datei oder Verzeichnis nicht gefunden"},
        {"folder", "Ist ein Verzeichnis"},
        {"fifo.hex", "Keine gewöhnliche Datei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Temp(c.Name);
        const QString expected = QString::fromUtf8("Die Datei %1 kann nicht gelesen werden:\n%2.")
                                     .arg(QDir::toNativeSeparators(path), QString::fromUtf8(c.Reason));
        dialogs_.Clear();
        EXPECT_FALSE(frame_->OnLoadProgram(path));
        EXPECT_FALSE(frame_->IsTyping());
        dialogs_.QueueFile(FileAnswer::Chosen(path));
        tape.findChild<QPushButton*>("1005")->click();
        ASSERT_EQ(dialogs_.Messages().size(), 2u);
        EXPECT_EQ(dialogs_.Messages()[0].Title, "Programm laden");
        EXPECT_EQ(dialogs_.Messages()[0].Text, expected);
        EXPECT_EQ(dialogs_.Messages()[1].Text, expected);
        EXPECT_EQ(frame_->Doc().Tapefile.List.Lines(), std::vector<std::string>{"kept"});
    }
}

// The window's own messages, word for word.
TEST_F(FrameFiles, OwnMessagesAreGerman) {
    Write(Temp("checksum.hex"), ":028000003E053B\n:028002003E0500\n");
    Write(Temp("type.hex"), ":020000040000FA\n");
    Write(Temp("rom.hex"), ":0302FE00010203F7\n:00000001FF\n");
    Write(Temp("nodata.hex"), ":00000001FF\n");
    MakeFrame();
    const struct {
        std::function<void()> Action;
        QString Text;
    } cases[] = {
        {[&] { frame_->OnLoadProgram(Temp("checksum.hex")); },
         QString::fromUtf8("checksum.hex ist keine Intel-HEX-Datei (Zeile 2: Prüfsummenfehler).")},
        {[&] { frame_->OnLoadProgram(Temp("type.hex")); },
         QString::fromUtf8(
             "type.hex ist keine Intel-HEX-Datei (Zeile 1: Satztyp 04 wird nicht unterstützt).")},
        {[&] { frame_->OnLoadProgram(Temp("notes.txt")); },
         "notes.txt ist keine Intel-HEX-Datei (Zeile 1: kein Intel-HEX-Datensatz)."},
        {[&] { frame_->OnLoadProgram(Temp("nodata.hex")); },
         QString::fromUtf8("nodata.hex enthält keine Daten.")},
        {[&] { frame_->OnLoadProgram(Temp("rom.hex")); },
         "rom.hex: Die Adresse 02FE liegt weder im RAM (8000-83FF) noch im EEPROM (0300-03FF)."},
        {[&] { frame_->OpenDocument(Temp("notes.txt")); },
         QString::fromUtf8("Die Datei %1 ist weder ein Kestrel-Dokument (eine leere Datei) noch eine "
                           "Intel-HEX-Datei und wird nicht geöffnet.")
             .arg(Temp("notes.txt"))},
        {[&] {
             frame_->Doc().Tapefile.List.AddLine(":00000001");
             frame_->OnTapeFile();
             dialogs_.QueueFile(FileAnswer::Chosen(Temp("nowhere/KestrelTapeFile.hex")));
             frame_->TapeWindow().findChild<QPushButton*>("IDOK")->click();
         },
         QString::fromUtf8(
             "Die Datei %1 kann nicht gespeichert werden:\nDatei oder Verzeichnis nicht gefunden.")
             .arg(Temp("nowhere/KestrelTapeFile.hex"))},
        // The text the recorder's Load shows for a damaged record is the board's own, kept as it is.
        {[&] {
             frame_->OnTapeFile();
             dialogs_.QueueFile(FileAnswer::Chosen(Temp("checksum.hex")));
             frame_->TapeWindow().findChild<QPushButton*>("1005")->click();
         },
         "Chechsumerror in Intel Hex Data"},
    };
    for (const auto& c : cases) {
        dialogs_.Clear();
        c.Action();
        ASSERT_EQ(dialogs_.Messages().size(), 1u) << c.Text.toStdString();
        EXPECT_EQ(dialogs_.Messages()[0].Text, c.Text);
    }
}

TEST(GermanTexts, FileReasonsAndRecordProblems) {
    const std::pair<std::string, const char*> reasons[] = {
        {std::strerror(ENOENT), "Datei oder Verzeichnis nicht gefunden"},
        {std::strerror(EISDIR), "Ist ein Verzeichnis"},
        {std::strerror(EACCES), "Keine Berechtigung"},
        {std::strerror(ENOSPC), "Auf dem Gerät ist kein Speicherplatz mehr frei"},
        {fileio::kNotRegularFile, "Keine gewöhnliche Datei"},
        {"a reason nobody knows", "a reason nobody knows"},  // as given
    };
    for (const auto& [reason, german] : reasons)
        EXPECT_EQ(GermanFileReason(reason), QString::fromUtf8(german));

    const std::pair<IntelHexError, const char*> problems[] = {
        {IntelHexError(3, IntelHexProblem::NotARecord), "Zeile 3: kein Intel-HEX-Datensatz"},
        {IntelHexError(1, IntelHexProblem::BadDigits), "Zeile 1: ein Zeichen ist keine Hexadezimalziffer"},
        {IntelHexError(2, IntelHexProblem::WrongLength), "Zeile 2: falsche Satzlänge"},
        {IntelHexError(2, IntelHexProblem::ChecksumError), "Zeile 2: Prüfsummenfehler"},
        {IntelHexError(7, IntelHexProblem::UnsupportedType, 0x0A),
         "Zeile 7: Satztyp 0A wird nicht unterstützt"},
    };
    for (const auto& [error, german] : problems)
        EXPECT_EQ(GermanHexProblem(error), QString::fromUtf8(german));
}

// Runs `run` with the modal dialog that the next exec() opens, then closes it (and any other modal
// window, so that nothing can wait on a person).
void WithNextModal(const std::function<void(QWidget*)>& run) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, run, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (!modal) return;
        run(modal);
        while (QWidget* open = QApplication::activeModalWidget()) open->close();
    });
    timer->start();
}

QStringList Texts(QWidget* widget) {
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>()) texts << label->text();
    for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) texts << button->text();
    return texts;
}

// Qt's own dialogs and buttons come out German (the tests start the application as the program does).
TEST(GermanTexts, QtsOwnDialogsSpeakGerman) {
    richtext_qt::QtDialogs dialogs = GermanDialogs();
    QStringList buttons;
    WithNextModal([&](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        for (auto which : {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore})
            buttons << message->button(which)->text();
    });
    dialogs.Message(nullptr,
                    {"Kestrel", "Chechsumerror in Intel Hex Data", richtext_qt::MessageIcon::Critical,
                     richtext_qt::Abort | richtext_qt::Retry | richtext_qt::Ignore});
    EXPECT_EQ(buttons, QStringList({"Abbrechen", "Wiederholen", "Ignorieren"}));

    QStringList open;
    WithNextModal([&](QWidget* dialog) {
        EXPECT_NE(qobject_cast<QFileDialog*>(dialog), nullptr);
        open = Texts(dialog);
    });
    EXPECT_EQ(
        richtext_qt::AskOpenFile(
            dialogs, nullptr, FileQuestion(QString::fromUtf8("Öffnen"), "Intel Hex (*.hex)|*.hex", {}, "hex"))
            .value_or(""),
        "");
    for (const char* text : {"Suchen in:", "Datei&name:", "Dateien des Typs:", "&Öffnen", "Abbrechen"})
        EXPECT_TRUE(open.contains(QString::fromUtf8(text))) << text << " in " << open.join('|').toStdString();

    QStringList save;
    WithNextModal([&](QWidget* dialog) { save = Texts(dialog); });
    EXPECT_EQ(richtext_qt::AskSaveFile(
                  dialogs, nullptr,
                  FileQuestion("Speichern unter", "Intel Hex (*.hex)|*.hex", "KestrelTapeFile", "hex"))
                  .value_or(""),
              "");
    EXPECT_TRUE(save.contains("S&peichern")) << save.join('|').toStdString();
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
              QString::fromUtf8("Die Datei %1 existiert bereits.\nSoll sie überschrieben werden?"));

    QPrinter printer;
    QStringList print;
    WithNextModal([&](QWidget* dialog) { print = Texts(dialog); });
    EXPECT_FALSE(dialogs.PrintDialog(nullptr, printer));
    for (const char* text : {"&Drucken", "Alles drucken", "Anzahl Exemplare:", "Abbrechen"})
        EXPECT_TRUE(print.contains(QString::fromUtf8(text)))
            << text << " in " << print.join('|').toStdString();
    // The page set-up dialog opens only for a real printer, which the test machine need not have: its
    // texts come from the same translation.
    EXPECT_EQ(QCoreApplication::translate("QPageSetupWidget", "Portrait"), "Hochformat");
    EXPECT_EQ(QCoreApplication::translate("QPageSetupWidget", "Margins"), QString::fromUtf8("Ränder"));
}

// Without the translation the program goes on in English; nothing fails.
TEST(GermanTexts, WithoutTheTranslationNothingFails) {
    QTemporaryDir empty;
    QCoreApplication* app = QCoreApplication::instance();
    EXPECT_FALSE(UseGerman(*app, empty.path()));
    EXPECT_EQ(QLocale().language(), QLocale::German);
}

// kestrel itself starts in German: its --help comes from Qt's translated parser texts.
TEST(GermanTexts, KestrelHelpIsGerman) {
    const char* bin = std::getenv("KIT_BIN_DIR");
    ASSERT_TRUE(bin);
    QProcess kestrel;
    kestrel.setProcessEnvironment([] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LANG", "C");
        environment.insert("LC_ALL", "C");
        return environment;
    }());
    kestrel.start(QString(bin) + "/kestrel", {"--help"});
    ASSERT_TRUE(kestrel.waitForFinished(60000));
    const QString help = QString::fromUtf8(kestrel.readAllStandardOutput());
    EXPECT_EQ(kestrel.exitCode(), 0);
    EXPECT_TRUE(help.contains("Optionen:")) << help.toStdString();
    EXPECT_TRUE(help.contains("Argumente:")) << help.toStdString();
}

}  // namespace

}  // namespace kestrel
