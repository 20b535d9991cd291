// CToolWindow: where the board's two modeless tool windows (the memory browser and the recorder's
// window) open. The first time, beside the main window's board: inside the screen, clear of the board's
// display and keypad, and as far as the screen allows clear of the main window and of the other tool
// window. Afterwards where the user left them, kept in the settings (under "Larkspur_Software") for the
// next start, as long as that place still lies on a screen.
//
//     class CMemDump : public CToolWindow { ... };   // CToolWindow("Tool Windows/Memory Browser", frame)
//     ShowPlaced();                                   // instead of show()
#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>

namespace kestrel {

class CToolWindow : public QDialog {
    Q_OBJECT
  public:
    // settingsKey: where the window's position is kept. The parent is the main window with the board.
    CToolWindow(const QString& settingsKey, QWidget* parent);
    ~CToolWindow() override;  // keeps the position of a window still open

    // The place of a window of `size` (frame included) beside `board` (the main window's frame) on
    // `screen`: inside the screen, then covering as little as can be of `keep` (the display and
    // keypad), then of the windows in `avoid`, then of the board, and nearest the board's top right.
    static QPoint PlaceBeside(QRect screen, QRect board, QRect keep, const QList<QRect>& avoid, QSize size);

    // The board's display and keypad on the screen; empty without a board view.
    QRect BoardKeepArea() const;
    QString SettingsKey() const { return key_; }

  protected:
    // Shows the window where it was left, or the first time beside the board.
    void ShowPlaced();
    void hideEvent(QHideEvent* event) override;

  private:
    void SavePosition();
    QSize FrameSize() const;

    QString key_;
};

}  // namespace kestrel
