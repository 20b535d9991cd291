// The file dialogs, message boxes and print dialogs of the Kestrel window, behind one interface so that
// tests script the answers instead of waiting on a person (ScriptedDialogs).
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPrinter;
class QWidget;
class QDialog;

namespace kestrel {

struct FileDialogRequest {
    QString Title;
    QString Filter;         // Qt form: "Intel Hex (*.hex);;All Files (*.*)"
    QString InitialName;    // file name or path the dialog starts with
    QString DefaultSuffix;  // appended when the user types a name without one ("hex")
};

class KestrelDialogs {
  public:
    virtual ~KestrelDialogs() = default;
    // The chosen file, or an empty string when the dialog was cancelled. Open asks for an existing file;
    // Save asks before overwriting.
    virtual QString OpenFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QString SaveFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    // A message box; returns the button pressed.
    virtual QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons) = 0;
    // A modal dialog of the program's own (the about box).
    virtual void ShowModal(QDialog& dialog) = 0;
    // Printing: the print dialog (false: cancelled), the preview that paints pages through `paint`,
    // and the printer set-up.
    virtual bool PrintDialog(QWidget* parent, QPrinter& printer) = 0;
    virtual void PrintPreview(QWidget* parent, QPrinter& printer, std::function<void(QPrinter*)> paint) = 0;
    virtual void PrintSetup(QWidget* parent, QPrinter& printer) = 0;
};

// The real dialogs: QFileDialog, QMessageBox, QPrintDialog, QPrintPreviewDialog, QPageSetupDialog. The
// file dialog is Qt's own, never the desktop's, so that it speaks the program's language (UseGerman).
class QtDialogs : public KestrelDialogs {
  public:
    QString OpenFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString SaveFileName(QWidget* parent, const FileDialogRequest& request) override;
    QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons) override;
    void ShowModal(QDialog& dialog) override;
    bool PrintDialog(QWidget* parent, QPrinter& printer) override;
    void PrintPreview(QWidget* parent, QPrinter& printer, std::function<void(QPrinter*)> paint) override;
    void PrintSetup(QWidget* parent, QPrinter& printer) override;
};

// Answers from a script, for tests: file names are taken in order (an empty one, or none left, is a
// cancel); every request and message is recorded.
class ScriptedDialogs : public KestrelDialogs {
  public:
    struct Shown {
        QMessageBox::Icon Icon;
        QString Title;
        QString Text;
    };
    QStringList FileAnswers;
    std::vector<FileDialogRequest> FileRequests;
    std::vector<Shown> Messages;
    QStringList ModalTitles;
    int PrintPreviews = 0;
    bool PrintAnswer = false;  // the print dialog's answer

    QString OpenFileName(QWidget*, const FileDialogRequest& request) override { return Next(request); }
    QString SaveFileName(QWidget*, const FileDialogRequest& request) override { return Next(request); }
    QMessageBox::StandardButton Message(QWidget*, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons) override {
        Messages.push_back({icon, title, text});
        return QMessageBox::Ok;
    }
    void ShowModal(QDialog& dialog) override;
    bool PrintDialog(QWidget*, QPrinter&) override { return PrintAnswer; }
    void PrintPreview(QWidget*, QPrinter& printer, std::function<void(QPrinter*)> paint) override {
        ++PrintPreviews;
        paint(&printer);
    }
    void PrintSetup(QWidget*, QPrinter&) override {}

  private:
    QString Next(const FileDialogRequest& request) {
        FileRequests.push_back(request);
        return FileAnswers.isEmpty() ? QString() : FileAnswers.takeFirst();
    }
};

}  // namespace kestrel
