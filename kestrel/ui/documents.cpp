// Documents: opening, saving, the files that come in, and the recent-file list.
#include "documents.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>

#include "commands.h"
#include "dialogs.h"
#include "fileio/read.h"
#include "fileio/write.h"
#include "german.h"
#include "intelhex.h"
#include "programload.h"
#include "richtext_qt/save_file.h"

namespace kestrel {

namespace {

const char* const kDocumentFilter = "Dateityp Kestrel (*.kst)|*.kst|Alle Dateien (*.*)|*.*";
const char* const kHexFilter = "Intel Hex (*.hex)|*.hex|Alle Dateien (*.*)|*.*";
const char* const kUntitled = "Unbenannt";
const char* const kLoadProgramTitle = "Programm laden";
const char* const kLoadListingTitle = "Listing laden";
const char* const kListingFilter =
    "Anvil-Listing (*.ls, *.lst, *.rtf, *.txt)|*.ls;*.lst;*.rtf;*.txt|Alle Dateien (*.*)|*.*";

// Reads a file the user named through the kit's checked reader: folders, FIFOs and devices are refused
// at once with the system's reason, so that no file can block the window.
fileio::ReadResult ReadUserFile(const QString& path) {
    return fileio::ReadFile(QFile::encodeName(path).toStdString());
}

}  // namespace

Documents::Documents(QMainWindow& frame, richtext_qt::Dialogs& dialogs, ProgramLoader& programs)
    : frame_(frame), dialogs_(dialogs), programs_(programs) {
    QSettings settings;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString file = settings.value(QString("Recent File List/File%1").arg(i)).toString();
        if (!file.isEmpty()) recent_ << file;
    }
    SetPath({});
}

void Documents::ShowRecentIn(QMenu* menu, QAction* placeholder, QAction* separator) {
    menu_ = menu;
    placeholder_ = placeholder;
    separator_ = separator;
    RebuildRecentMenu();
}

void Documents::Warn(const QString& text) {
    dialogs_.Message(&frame_, {"Kestrel", text, richtext_qt::MessageIcon::Warning, richtext_qt::Ok});
}

void Documents::SetPath(const QString& path) {
    path_ = path;
    frame_.setWindowTitle((path.isEmpty() ? QString(kUntitled) : QFileInfo(path).fileName()) + " - Kestrel");
}

void Documents::New() {
    SetPath({});
}

void Documents::Open() {
    const std::optional<QString> path = richtext_qt::AskOpenFile(
        dialogs_, &frame_, FileQuestion(QString::fromUtf8("Öffnen"), kDocumentFilter, {}, "kst"));
    if (path) Take(*path);
}

// What the file holds decides what it is, not its name: a board document is an empty file, so only an
// empty file becomes the document that "Speichern" writes; an Intel HEX program is typed into the board
// and the document stays what it was; anything else is refused.
bool Documents::Take(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const fileio::ReadResult file = ReadUserFile(path);
    if (!file) {
        Warn(GermanCannotRead(path, file.Reason));
        Forget(absolute);
        return false;
    }
    if (file.Text.empty()) {
        SetPath(absolute);
        Remember(absolute);
        return true;
    }
    if (LooksLikeIntelHex(file.Text)) {
        switch (programs_.Load(path, file.Text, "Kestrel")) {
            case ProgramLoader::Result::Typing:
                Remember(absolute);
                return true;
            case ProgramLoader::Result::Busy:  // the file is fine; the board is busy with another one
                return false;
            case ProgramLoader::Result::Refused:
                Forget(absolute);
                return false;
        }
    }
    Warn(QString::fromUtf8("Die Datei %1 ist weder ein Kestrel-Dokument (eine leere Datei) noch eine "
                           "Intel-HEX-Datei und wird nicht geöffnet.")
             .arg(QDir::toNativeSeparators(path)));
    Forget(absolute);
    return false;
}

bool Documents::LoadProgram(const QString& chosen) {
    QString path = chosen;
    if (path.isEmpty())
        path = richtext_qt::AskOpenFile(dialogs_, &frame_,
                                        FileQuestion(kLoadProgramTitle, kHexFilter, {}, "hex"))
                   .value_or(QString());
    if (path.isEmpty()) return false;
    const fileio::ReadResult file = ReadUserFile(path);
    if (!file) {
        dialogs_.Message(&frame_, {kLoadProgramTitle, GermanCannotRead(path, file.Reason),
                                   richtext_qt::MessageIcon::Warning, richtext_qt::Ok});
        return false;
    }
    return programs_.Load(path, file.Text, kLoadProgramTitle) == ProgramLoader::Result::Typing;
}

std::optional<Listing> Documents::ReadListingFile(const QString& chosen, QString* path) {
    QString name = chosen;
    if (name.isEmpty())
        name = richtext_qt::AskOpenFile(dialogs_, &frame_,
                                        FileQuestion(kLoadListingTitle, kListingFilter, {}, {}))
                   .value_or(QString());
    if (name.isEmpty()) return std::nullopt;
    if (path) *path = name;
    const fileio::ReadResult file = ReadUserFile(name);
    QString problem;
    if (!file) {
        problem = GermanCannotRead(name, file.Reason);
    } else {
        ListingResult read = ParseListing(file.Text);
        if (read) return std::move(read.Listing);
        problem = GermanListingProblem(QDir::toNativeSeparators(name), read);
    }
    dialogs_.Message(&frame_,
                     {kLoadListingTitle, problem, richtext_qt::MessageIcon::Warning, richtext_qt::Ok});
    return std::nullopt;
}

bool Documents::Save() {
    if (path_.isEmpty()) return SaveAs();
    return Write(path_);
}

bool Documents::SaveAs() {
    const QString initial = path_.isEmpty() ? QString(kUntitled) + ".kst" : path_;
    const std::optional<QString> path = richtext_qt::AskSaveFile(
        dialogs_, &frame_, FileQuestion("Speichern unter", kDocumentFilter, initial, "kst"));
    if (!path) return false;
    return Write(*path);
}

// A document is an empty file, so writing one over a file that holds data would destroy the data for
// nothing: such a file is left as it is, and so is anything that is no regular file (a folder, a FIFO).
// The check comes at the moment of saving, since another program may have written into the document.
bool Documents::Write(const QString& path) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        Warn(QString::fromUtf8("%1 ist keine gewöhnliche Datei und wird nicht überschrieben.")
                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (target.exists() && target.size() > 0) {
        Warn(QString::fromUtf8("Die Datei %1 enthält Daten und ist kein Kestrel-Dokument; sie wird "
                               "nicht überschrieben.")
                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Written whole as every file of the kit; a read-only file is left as it is.
    const fileio::WriteResult written = fileio::WriteWholeFile(QFile::encodeName(path).toStdString(),
                                                               std::string_view(), {.KeepReadOnly = true});
    if (!written) {
        Warn(QString("Die Datei %1 kann nicht gespeichert werden:\n%2.")
                 .arg(QDir::toNativeSeparators(path),
                      GermanFileReason(
                          richtext_qt::SaveFailureReason(path, written).toLocal8Bit().toStdString())));
        return false;
    }
    SetPath(QFileInfo(path).absoluteFilePath());
    Remember(path);
    return true;
}

void Documents::Remember(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent_.removeAll(absolute);
    recent_.prepend(absolute);
    while (recent_.size() > kRecentFiles) recent_.removeLast();
    WriteRecent();
    RebuildRecentMenu();
}

// A file that failed to open leaves the list, in the settings too.
void Documents::Forget(const QString& path) {
    if (recent_.removeAll(QFileInfo(path).absoluteFilePath()) == 0) return;
    WriteRecent();
    RebuildRecentMenu();
}

void Documents::WriteRecent() {
    QSettings settings;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString key = QString("Recent File List/File%1").arg(i);
        if (i <= recent_.size())
            settings.setValue(key, recent_[i - 1]);
        else
            settings.remove(key);
    }
}

// The recent files take the place of "Letzte Datei", which shows greyed while the list is empty.
void Documents::RebuildRecentMenu() {
    if (!menu_) return;
    for (QAction* a : recentActions_) {
        menu_->removeAction(a);
        a->deleteLater();  // the list is rebuilt from inside one of these actions' triggered signal
    }
    recentActions_.clear();
    placeholder_->setVisible(recent_.isEmpty());
    for (int i = 0; i < recent_.size(); ++i) {
        auto* a = new QAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(recent_[i]).fileName()), this);
        a->setStatusTip(QString::fromUtf8("Öffnet dieses Dokument"));
        a->setData(ID_FILE_MRU_FILE1 + i);
        const QString path = recent_[i];
        connect(a, &QAction::triggered, this, [this, path] { Take(path); });
        menu_->insertAction(separator_, a);
        recentActions_ << a;
    }
}

}  // namespace kestrel
