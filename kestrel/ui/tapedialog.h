// The cassette recorder's window: CTapefileWnd shows the recorder's record lines (CTListeView) and
// drives the recorder with its four buttons "&OK Save", "&Load", "Lö&schen" and "Abbrechen". The
// recorder itself (CTapefile, its list CTListe with its lock, the beep thread) belongs to the board; the
// window only reads the list (it polls the list's revision) and calls the recorder's operations. It
// opens beside the board, or where the user left it (CToolWindow).
#pragma once

#include <QListWidget>
#include <QTimer>
#include <cstdint>

#include "toolwindow.h"

class QPushButton;

namespace richtext_qt {
class Dialogs;
}

namespace kestrel {

class CTapefile;

class CTListeView : public QListWidget {
    Q_OBJECT
  public:
    static const QColor kTextColour, kChecksumColour, kSelectedColour;

    explicit CTListeView(CTapefile& tape, QWidget* parent = nullptr);
    // Brings the shown lines up to the recorder's list (only the lines that differ change, so a
    // selection survives a growing recording).
    void Sync();

  private:
    CTapefile& tape_;
    uint64_t syncedRevision_ = ~uint64_t(0);
};

class CTapefileWnd : public CToolWindow {
    Q_OBJECT
  public:
    static constexpr int kPollMs = 30;

    CTapefileWnd(CTapefile& tape, richtext_qt::Dialogs& dialogs, QWidget* parent = nullptr);

    // Command 32775: show and enable the window.
    void ShowTape();
    CTListeView& List() { return *listView_; }

    void OnOkSave();
    void OnLoad();
    void OnClear();
    void reject() override;  // "Abbrechen", Escape and closing: clear the tape, then hide
    void accept() override;  // Enter: "OK Save"

  signals:
    void VisibilityChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void HideTape();

    CTapefile& tape_;
    richtext_qt::Dialogs& dialogs_;
    CTListeView* listView_ = nullptr;
    QTimer poll_;
};

}  // namespace kestrel
