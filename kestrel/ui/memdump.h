// CMemDump: the memory browser, a modeless tool window with the board's whole physical memory (ROM,
// EEPROM, RAM) as 128 dump lines of 16 bytes, each area in its own colour. CMemListBox paints the lines
// straight from the board's memory whenever Qt repaints them (scrolling, uncovering, resizing) and when
// the CPU stops under the debugger (Refresh); then the bytes that changed since the stop before are marked
// in red. It opens beside the board, or where the user left it (CToolWindow); Enter,
// Escape and closing hide it.
#pragma once

#include <QColor>
#include <QListWidget>
#include <vector>

#include "toolwindow.h"

class QLabel;

namespace kestrel {

class CKestrelDoc;

class CMemListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit CMemListBox(QWidget* parent = nullptr);
    void SetDocument(CKestrelDoc* doc);
    CKestrelDoc* Document() const { return doc_; }
    // The text of a line: its label, the 16 bytes in hex and as characters.
    QString LineText(int row) const;
    QColor LineColour(int row) const;
    // The bytes of a line (0-15) that changed between the CPU's last two stops, while it is held.
    std::vector<int> ChangedBytes(int row) const;

  private:
    CKestrelDoc* doc_ = nullptr;
};

class CMemDump : public CToolWindow {
    Q_OBJECT
  public:
    static constexpr int kLines = 128;
    static const QColor kRomColour, kEepromColour, kRamColour, kSelectedColour;
    static const QColor kChangedColour, kChangedMarkColour;  // a changed byte's digits and their mark

    explicit CMemDump(QWidget* parent = nullptr);
    void SetDocument(CKestrelDoc* doc);
    // Command 32774: shows and enables the window and fills the list anew with the 128 labels.
    void ShowAndFill(CKestrelDoc* doc);
    CMemListBox& List() { return *listBox_; }
    // Paints the lines anew from memory (the CPU stopped).
    void Refresh();

    void done(int result) override;  // OK (Enter), Cancel (Escape): hide and disable

  signals:
    void VisibilityChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Enter is OK: the dialog has no OK button

  private:
    QLabel* caption_ = nullptr;
    CMemListBox* listBox_ = nullptr;
};

}  // namespace kestrel
