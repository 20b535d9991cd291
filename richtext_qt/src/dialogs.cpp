/*
 * Puts file dialogs, message boxes and print dialogs behind one set of calls that has two
 * providers: QtDialogs shows real Qt dialogs, while ScriptedDialogs answers the same calls from
 * answers queued in advance and records each question in asked_ so it can be checked afterwards. A
 * file dialog returns a FileAnswer that is chosen, cancelled or failed. AskOpenFile and
 * AskSaveFile turn that answer into an optional path, and on failure they show an error box
 * through the same Dialogs object, so a scripted run sees that box as one more queued message.
 * Filter strings of the form "description|patterns|…" are converted to Qt name filters before a
 * file dialog opens.
 */
#include "richtext_qt/dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace richtext_qt {

// Title is the bare file name: "/tmp/a.rtf" gives "a.rtf".
FileAnswer FileAnswer::Chosen(const QString& path) {
    FileAnswer a;
    a.Status = Outcome::Chosen;
    a.Path = path;
    a.Title = QFileInfo(path).fileName();
    return a;
}

// Keeps the error number, source and text for ShowErrorBox; Path and Title keep their default
// values.
FileAnswer FileAnswer::Failed(int number, const QString& source, const QString& description) {
    FileAnswer a;
    a.Status = Outcome::Failed;
    a.ErrorNumber = number;
    a.ErrorSource = source;
    a.ErrorDescription = description;
    return a;
}

// Turns pairs of "description|patterns" into Qt filters. For example, "Rich Text (*.rtf)|*.rtf|All
// Files (*.*)|*.*" gives "Rich Text (*.rtf)" and "All Files (*)".
QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read two at a time, so a trailing description without a pattern part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // A trailing "(…)" is stripped because the patterns are appended again below; without this
        // they would appear twice.
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // As a Qt glob "*.*" needs a dot in the name, so it becomes "*" to also match files
        // without an extension.
        for (QString& p : patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

namespace {

// Save mode accepts any name, including a new file, while open mode requires an existing file.
// qtOwn switches to Qt's own widget dialog instead of the platform's one.
FileAnswer RunFileDialog(QWidget* parent, const FileRequest& request, bool save, bool qtOwn) {
    QFileDialog dialog(parent, request.Title, request.Folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, qtOwn);
    const QStringList filters = QtNameFilters(request.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1; 0 or an out-of-range value leaves Qt's default, the first filter.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    // The default extension is added when a name is typed without an extension.
    dialog.setDefaultSuffix(request.DefaultExtension);
    if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
    // Both closing the dialog and an empty selection count as Cancelled; this path never returns
    // Failed.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FileAnswer::Cancelled();
    return FileAnswer::Chosen(dialog.selectedFiles().first());
}

}  // namespace

FileAnswer QtDialogs::OpenFile(QWidget* parent, const FileRequest& request) {
    return RunFileDialog(parent, request, false, kind_ == FileDialogKind::QtOwn);
}

FileAnswer QtDialogs::SaveFile(QWidget* parent, const FileRequest& request) {
    return RunFileDialog(parent, request, true, kind_ == FileDialogKind::QtOwn);
}

// kIcons is indexed by the integer value of request.Icon, so its order must follow the order of
// MessageIcon.
MessageButton QtDialogs::Message(QWidget* parent, const MessageRequest& request) {
    static const QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                               QMessageBox::Warning, QMessageBox::Critical,
                                               QMessageBox::Question};
    QMessageBox::StandardButtons buttons;
    // request.Buttons is a set of MessageButton bit flags; each flag is mapped to its Qt standard
    // button.
    if (request.Buttons & Ok) buttons |= QMessageBox::Ok;
    if (request.Buttons & Cancel) buttons |= QMessageBox::Cancel;
    if (request.Buttons & Yes) buttons |= QMessageBox::Yes;
    if (request.Buttons & No) buttons |= QMessageBox::No;
    if (request.Buttons & Abort) buttons |= QMessageBox::Abort;
    if (request.Buttons & Retry) buttons |= QMessageBox::Retry;
    if (request.Buttons & Ignore) buttons |= QMessageBox::Ignore;
    QMessageBox box(kIcons[static_cast<int>(request.Icon)], request.Title, request.Text, buttons, parent);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Yes;
        case QMessageBox::No:
            return No;
        case QMessageBox::Cancel:
            return Cancel;
        case QMessageBox::Abort:
            return Abort;
        case QMessageBox::Retry:
            return Retry;
        case QMessageBox::Ignore:
            return Ignore;
        // Ok, and any result not listed above, is reported as Ok.
        default:
            return Ok;
    }
}

// Blocks in the dialog's own event loop until the dialog is closed.
void QtDialogs::ShowModal(QDialog& dialog) {
    dialog.exec();
}

bool QtDialogs::PrintDialog(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// The lambda captures paint by reference; this is valid only because exec() returns before this
// function does.
void QtDialogs::PrintPreview(QWidget* parent, QPrinter& printer, std::function<void(QPrinter*)> paint) {
    QPrintPreviewDialog dialog(&printer, parent);
    // An empty previewTitle_ keeps Qt's default window title.
    if (!previewTitle_.isEmpty()) dialog.setWindowTitle(previewTitle_);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) { paint(p); });
    dialog.exec();
}

void QtDialogs::PrintSetup(QWidget* parent, QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent);
    dialog.exec();
}

// Drops both answer queues and the record of questions asked.
void ScriptedDialogs::Clear() {
    files_.clear();
    buttons_.clear();
    asked_.clear();
}

// If Unexpected is set, it handles the problem and returns, and the caller then goes on with a
// fallback answer. Otherwise the run is stopped with a message on stderr.
void ScriptedDialogs::Fail(const QString& what) {
    if (Unexpected) return Unexpected(what);
    std::fprintf(stderr, "ScriptedDialogs: unexpected %s\n", qPrintable(what));
    std::abort();
}

// Open and save dialogs share one FIFO queue of answers. The question is recorded before the queue
// is checked, so FileRequests also lists an unanswered question.
FileAnswer ScriptedDialogs::NextFile(QuestionKind kind, const FileRequest& request) {
    asked_.push_back({kind, request, {}});
    if (files_.empty()) {
        Fail(QStringLiteral("%1 dialog \"%2\" (no answer queued)")
                 .arg(kind == QuestionKind::Open ? QStringLiteral("open") : QStringLiteral("save"),
                      request.Title));
        // Reached only when Unexpected returned instead of aborting.
        return FileAnswer::Cancelled();
    }
    FileAnswer a = files_.front();
    files_.pop_front();
    return a;
}

FileAnswer ScriptedDialogs::OpenFile(QWidget*, const FileRequest& request) {
    return NextFile(QuestionKind::Open, request);
}

FileAnswer ScriptedDialogs::SaveFile(QWidget*, const FileRequest& request) {
    return NextFile(QuestionKind::Save, request);
}

// Message boxes use their own queue, buttons_; the fallback answer when nothing is queued is Ok.
MessageButton ScriptedDialogs::Message(QWidget*, const MessageRequest& request) {
    asked_.push_back({QuestionKind::Message, {}, request});
    if (buttons_.empty()) {
        Fail(QStringLiteral("message box \"%1\": %2 (no answer queued)").arg(request.Title, request.Text));
        return Ok;
    }
    const MessageButton b = buttons_.front();
    buttons_.pop_front();
    return b;
}

// A scripted modal dialog is shown and closed at once, so its contents can still be checked.
void ScriptedDialogs::ShowModal(QDialog& dialog) {
    // The dialog's title is stored in a MessageRequest so that ModalTitles can read it back from
    // asked_.
    MessageRequest title;
    title.Title = dialog.windowTitle();
    asked_.push_back({QuestionKind::Modal, {}, title});
    dialog.show();
    dialog.close();
}

// No dialog is shown; the preset PrintAnswer stands in for the user's choice.
bool ScriptedDialogs::PrintDialog(QWidget*, QPrinter&) {
    return PrintAnswer;
}

// Counts the preview and paints into the given printer once, directly.
void ScriptedDialogs::PrintPreview(QWidget*, QPrinter& printer, std::function<void(QPrinter*)> paint) {
    ++PrintPreviews;
    paint(&printer);
}

void ScriptedDialogs::PrintSetup(QWidget*, QPrinter&) {}

// Lists the message questions in the order they were asked.
std::vector<MessageRequest> ScriptedDialogs::Messages() const {
    std::vector<MessageRequest> out;
    for (const Question& q : asked_)
        if (q.Kind == QuestionKind::Message) out.push_back(q.Message);
    return out;
}

std::vector<FileRequest> ScriptedDialogs::FileRequests() const {
    std::vector<FileRequest> out;
    for (const Question& q : asked_)
        if (q.Kind == QuestionKind::Open || q.Kind == QuestionKind::Save) out.push_back(q.File);
    return out;
}

QStringList ScriptedDialogs::ModalTitles() const {
    QStringList out;
    for (const Question& q : asked_)
        if (q.Kind == QuestionKind::Modal) out << q.Message.Title;
    return out;
}

namespace {

// A failure is shown as an error box before nullopt is returned, so callers only see either a path
// or nothing.
std::optional<QString> Chosen(Dialogs& dialogs, QWidget* parent, const FileAnswer& answer) {
    switch (answer.Status) {
        case FileAnswer::Outcome::Chosen:
            return answer.Path;
        case FileAnswer::Outcome::Failed:
            ShowErrorBox(dialogs, parent, answer.ErrorNumber, answer.ErrorSource, answer.ErrorDescription);
            break;
        case FileAnswer::Outcome::Cancelled:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> AskOpenFile(Dialogs& dialogs, QWidget* parent, const FileRequest& request) {
    return Chosen(dialogs, parent, dialogs.OpenFile(parent, request));
}

std::optional<QString> AskSaveFile(Dialogs& dialogs, QWidget* parent, const FileRequest& request) {
    return Chosen(dialogs, parent, dialogs.SaveFile(parent, request));
}

// For example, (53, "Open", "File not found") gives "Error # 53 was generated by Open\nFile not
// found". The two-argument arg fills %2 and %3 together.
QString ErrorBoxText(int number, const QString& component, const QString& description) {
    return QStringLiteral("Error # %1 was generated by %2\n%3").arg(number).arg(component, description);
}

// Always uses the Critical icon with a single Ok button; the button pressed is ignored.
void ShowErrorBox(Dialogs& dialogs, QWidget* parent, int number, const QString& component,
                  const QString& description) {
    MessageRequest r;
    r.Title = QStringLiteral("Error");
    r.Text = ErrorBoxText(number, component, description);
    r.Icon = MessageIcon::Critical;
    r.Buttons = Ok;
    dialogs.Message(parent, r);
}

// Compares the reason against the C library's own strerror text, so only a reason produced by
// strerror on the same platform and locale can match; every other text gives 75.
int ReadErrorNumber(const std::string& reason) {
    if (reason == std::strerror(ENOENT)) return 53;
    if (reason == std::strerror(EACCES)) return 70;
    return 75;
}

}  // namespace richtext_qt
