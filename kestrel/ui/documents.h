// Documents: the files of Kestrel's main frame: the ".kst" document, the recent-file list, and every
// file that comes in.
//
// A board document is an empty file: the board keeps nothing in it, so New, Open and Save never touch
// the board, and a file that holds data is never taken as a document nor overwritten by one. What a file
// holds decides what it is, whichever way it comes in (the command line, "Öffnen...", a drop, the recent
// list): an empty file becomes the document, an Intel HEX program is typed into the board as
// "Programm laden..." does (ProgramLoader) and the document stays what it was, anything else is refused
// with a message. Every file is read through the kit's checked reader (fileio), so a folder, a FIFO or a
// device is refused at once, never waited on. The window's title names the document.
//
// The recent list keeps four files, newest first, in the settings ("Recent File List/File1" ...) and in
// the "Datei" menu in place of "Letzte Datei", which shows greyed while the list is empty; a file that
// fails to open leaves the list.
//
// "Listing laden..." reads an Anvil listing (plain text or RTF) for the CPU window; a file that is no
// listing is refused with a message naming the line.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "listing.h"

class QAction;
class QMainWindow;
class QMenu;

namespace richtext_qt {
class Dialogs;
}

namespace kestrel {

class ProgramLoader;

class Documents : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRecentFiles = 4;

    // Reads the recent list from the settings and names the untitled document in the frame's title.
    Documents(QMainWindow& frame, richtext_qt::Dialogs& dialogs, ProgramLoader& programs);

    // The recent files go into menu before separator, in place of placeholder ("Letzte Datei").
    void ShowRecentIn(QMenu* menu, QAction* placeholder, QAction* separator);

    QString Path() const { return path_; }  // the document's absolute path; empty: untitled
    QStringList Recent() const { return recent_; }

    void New();
    void Open();  // "Öffnen...": a file dialog, then Take
    bool Save();
    bool SaveAs();
    // Every way a file comes in. Returns false when nothing was opened or loaded.
    bool Take(const QString& path);
    // "Programm laden...": with a path, no file dialog. Returns false when the file is refused.
    bool LoadProgram(const QString& path = {});
    // "Listing laden...": with a path, no file dialog. The listing read, or nothing (cancelled, or
    // refused with a message); `path` gets the file's name.
    std::optional<Listing> ReadListingFile(const QString& chosen, QString* path);

  private:
    void SetPath(const QString& path);
    bool Write(const QString& path);
    void Warn(const QString& text);
    void Remember(const QString& path);
    void Forget(const QString& path);
    void WriteRecent();
    void RebuildRecentMenu();

    QMainWindow& frame_;
    richtext_qt::Dialogs& dialogs_;
    ProgramLoader& programs_;
    QString path_;
    QStringList recent_;
    QMenu* menu_ = nullptr;
    QAction* placeholder_ = nullptr;
    QAction* separator_ = nullptr;
    QList<QAction*> recentActions_;
};

}  // namespace kestrel
