// Dialogs: the file dialogs, message boxes, modal dialogs and print dialogs of the kit's three
// windows behind one interface. QtDialogs shows the real ones; ScriptedDialogs answers from a queue
// the test filled and records every question, so a window test never waits on a person.
//
//   richtext_qt::ScriptedDialogs dialogs;
//   dialogs.QueueFile(richtext_qt::FileAnswer::Chosen("/tmp/prog.asm"));
//   anvil::frmAssembler window(dialogs);
//   ... click Open ...
//   EXPECT_EQ(dialogs.Asked().at(0).File.Title, "Input File");
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QDialog;
class QPrinter;
class QWidget;

namespace richtext_qt {

// What a file dialog is asked, in the terms of the system's common dialog.
struct FileRequest {
    QString Title;
    QString Filter;            // "Description|patterns|Description|patterns...", patterns separated by ";"
    int FilterIndex = 1;       // the entry selected at start, counted from 1
    QString Folder;            // initial folder
    QString FileName;          // initial file name (or path)
    QString DefaultExtension;  // without the dot; added to a name typed without one
};

struct FileAnswer {
    enum class Outcome { Chosen, Cancelled, Failed };
    Outcome Status = Outcome::Cancelled;
    QString Path;   // the chosen file
    QString Title;  // its name without the folder
    // For Failed: what the error box shows.
    int ErrorNumber = 0;
    QString ErrorSource;
    QString ErrorDescription;

    static FileAnswer Chosen(const QString& path);
    static FileAnswer Cancelled() { return {}; }
    static FileAnswer Failed(int number, const QString& source, const QString& description);
};

enum class MessageIcon { None, Information, Warning, Critical, Question };

// The buttons of a message box, combinable; the box returns the one pressed.
enum MessageButton : int { Ok = 1, Cancel = 2, Yes = 4, No = 8, Abort = 16, Retry = 32, Ignore = 64 };

struct MessageRequest {
    QString Title;
    QString Text;  // line breaks as "\n"
    MessageIcon Icon = MessageIcon::None;
    int Buttons = Ok;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Open asks for an existing file; Save asks before a file is replaced.
    virtual FileAnswer OpenFile(QWidget* parent, const FileRequest& request) = 0;
    virtual FileAnswer SaveFile(QWidget* parent, const FileRequest& request) = 0;
    virtual MessageButton Message(QWidget* parent, const MessageRequest& request) = 0;
    // A modal dialog of the program's own (an about box).
    virtual void ShowModal(QDialog& dialog) = 0;
    // Printing: the print dialog (false: cancelled), the preview that paints its pages through
    // `paint`, and the page set-up.
    virtual bool PrintDialog(QWidget* parent, QPrinter& printer) = 0;
    virtual void PrintPreview(QWidget* parent, QPrinter& printer, std::function<void(QPrinter*)> paint) = 0;
    virtual void PrintSetup(QWidget* parent, QPrinter& printer) = 0;
};

// The real dialogs: QFileDialog, QMessageBox, QPrintDialog, QPrintPreviewDialog, QPageSetupDialog.
class QtDialogs final : public Dialogs {
  public:
    // Which file dialog: the desktop's own where the platform offers one (else Qt's), or always Qt's,
    // which speaks the program's language (Qt's translation) whatever the desktop speaks.
    enum class FileDialogKind { Desktop, QtOwn };
    explicit QtDialogs(FileDialogKind kind = FileDialogKind::Desktop, QString previewTitle = QString())
        : kind_(kind), previewTitle_(std::move(previewTitle)) {}

    FileAnswer OpenFile(QWidget* parent, const FileRequest& request) override;
    FileAnswer SaveFile(QWidget* parent, const FileRequest& request) override;
    MessageButton Message(QWidget* parent, const MessageRequest& request) override;
    void ShowModal(QDialog& dialog) override;
    bool PrintDialog(QWidget* parent, QPrinter& printer) override;
    void PrintPreview(QWidget* parent, QPrinter& printer, std::function<void(QPrinter*)> paint) override;
    void PrintSetup(QWidget* parent, QPrinter& printer) override;

  private:
    FileDialogKind kind_;
    QString previewTitle_;  // the preview window's title; empty: Qt's
};

// Answers queued by a test, in order; every question is recorded. A question without a queued
// answer is a fault of the test: it goes to `Unexpected` (by default a fatal error that names the
// question), never to a person; when Unexpected returns, a file dialog is cancelled and a message
// box answered OK. A modal dialog is shown and closed at once (its contents can
// still be checked); the print dialog answers PrintAnswer, the preview paints its pages once.
class ScriptedDialogs : public Dialogs {
  public:
    enum class QuestionKind { Open, Save, Message, Modal };
    struct Question {
        QuestionKind Kind;
        FileRequest File;
        MessageRequest Message;  // for Modal: the dialog's title as Message.Title
    };

    void QueueFile(const FileAnswer& answer) { files_.push_back(answer); }
    void QueueMessage(MessageButton button) { buttons_.push_back(button); }
    const std::vector<Question>& Asked() const { return asked_; }
    // The questions of one kind, in order.
    std::vector<MessageRequest> Messages() const;
    std::vector<FileRequest> FileRequests() const;  // open and save
    QStringList ModalTitles() const;
    bool AnswersLeft() const { return !files_.empty() || !buttons_.empty(); }
    // Forgets the queued answers and the recorded questions (not Unexpected).
    void Clear();

    std::function<void(const QString& what)> Unexpected;
    bool PrintAnswer = false;
    int PrintPreviews = 0;

    FileAnswer OpenFile(QWidget* parent, const FileRequest& request) override;
    FileAnswer SaveFile(QWidget* parent, const FileRequest& request) override;
    MessageButton Message(QWidget* parent, const MessageRequest& request) override;
    void ShowModal(QDialog& dialog) override;
    bool PrintDialog(QWidget* parent, QPrinter& printer) override;
    void PrintPreview(QWidget* parent, QPrinter& printer, std::function<void(QPrinter*)> paint) override;
    void PrintSetup(QWidget* parent, QPrinter& printer) override;

  private:
    FileAnswer NextFile(QuestionKind kind, const FileRequest& request);
    void Fail(const QString& what);

    std::deque<FileAnswer> files_;
    std::deque<MessageButton> buttons_;
    std::vector<Question> asked_;
};

// The error box the windows share: title "Error", one OK button, and the text
// "Error # <number> was generated by <component>" with the description on a line of its own.
QString ErrorBoxText(int number, const QString& component, const QString& description);
void ShowErrorBox(Dialogs& dialogs, QWidget* parent, int number, const QString& component,
                  const QString& description);

// The error box's number for a file that could not be read, by the reader's reason (the system's
// text, in the program's locale): 53 "File not found", 70 "Permission denied", 75 "Path/File access
// error" for anything else (a folder, a FIFO, a device).
int ReadErrorNumber(const std::string& reason);

// A file dialog's question with the windows' answer to a failure: the chosen path, or nothing when
// the dialog was cancelled or failed (a failure shown in the error box first).
std::optional<QString> AskOpenFile(Dialogs& dialogs, QWidget* parent, const FileRequest& request);
std::optional<QString> AskSaveFile(Dialogs& dialogs, QWidget* parent, const FileRequest& request);

// The Qt form of a filter list: "Text (*.txt)|*.txt|All Files (*.*)|*.*" gives
// {"Text (*.txt)", "All Files (*)"}.
QStringList QtNameFilters(const QString& filter);

}  // namespace richtext_qt
