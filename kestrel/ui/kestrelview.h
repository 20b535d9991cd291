// CKestrelView: the board on screen. It paints the board picture, lights the eight LED digits from the
// display buffer 83F8-83FF every 250 ms while the CPU runs, presses keypad keys (mouse, or the PC
// keyboard), flips the two toggle switches, and counts the board's speed for the status bar's counter
// pane. It reads the board only through its atomics (ReadMemory, IsRunning, the core's counters) and
// writes it only through the board's PressKey and ReleaseKey, which hold each stroke long enough for the
// monitor to see it.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <map>

class QKeyEvent;
class QPainter;

namespace kestrel {

class CKestrelDoc;
class SoundDevice;

class CKestrelView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kTimerMs = 250;

    CKestrelView(CKestrelDoc& doc, SoundDevice& sound, QWidget* parent = nullptr);

    struct KeyHit {
        char Key = 0;  // as SetKey takes it; 0 for no key
        QRect Cell;    // empty for no key
    };
    // The key under a point of the board picture (rows 0-4, then columns 0-4; the first hit counts).
    static KeyHit HitTest(QPoint point);
    // The keypad character for a key of the PC keyboard, 0 when it is none of the board's keys:
    // 0-9 and A-F, R RUN, X RET, S STORE DATA, L LOAD DATA, @ ADRS SET, + READ INCR, - READ DECR,
    // W WRITE INCR, Q RESET.
    static char KeyForKeyboard(int qtKey, const QString& text);
    // The cell of a key character, empty when it has none.
    static QRect CellOfKey(char key);

    // The segments of one digit: a slanted seven-segment figure with a point, in a 4-pixel pen.
    static void DrawDigit(QPainter& painter, QRect cell, uint8_t segments);

    void SetHighlight(QRect rect);
    QRect Highlight() const { return highlightRect_; }
    bool SwitchOn(int which) const { return which == 1 ? switch1On_ : switch2On_; }
    bool IsPressed() const { return mouseDown_ || keyboardKey_ != 0; }
    bool TimerStarted() const { return displayTimer_.isActive(); }

    // What a printout and the print preview show: the highlight, the switches and the lit digits (the
    // board picture is the window's background, not part of the drawing).
    void Draw(QPainter& painter);
    void PrintPage(QPainter& painter, QRect pageRect);

    // Status pane 61446: called on every status update; once a second it gives the emulated speed over
    // the second past, "KKKKKKKK / CCCCCCCC": thousands of instructions and of clock cycles per second.
    // Returns true when the text changed.
    bool UpdateCounters();
    QString CountersText() const { return counters_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void ToggleSwitch(bool& on, QRect rect);
    // The physical key of an event: its native scan code, or where the platform gives none, its Qt key.
    static qint64 PhysicalKey(const QKeyEvent& event);
    void LetGoOfKeyboard();

    CKestrelDoc& doc_;
    SoundDevice& sound_;
    QTimer displayTimer_;
    QRect highlightRect_;
    bool switch1On_ = false;
    bool switch2On_ = false;
    bool mouseDown_ = false;    // the left button went down in the view and has not come up
    uint64_t mouseStroke_ = 0;  // the board's stroke of the last button press
    char keyboardKey_ = 0;      // the keypad key of the newest PC key held down
    qint64 newestPcKey_ = 0;    // its physical key; 0 for none
    struct HeldPcKey {
        char Key;
        uint64_t Stroke;
    };
    std::map<qint64, HeldPcKey> heldPcKeys_;  // PC keys down, by physical key: a release is matched to
                                              // its press by the key, not by its text (Shift let go first)
    QPoint lastMouse_{-1, -1};

    // Counter pane state.
    QString counters_ = "XXXXXXXX / XXXXXXXX";
    bool countersStarted_ = false;
    std::chrono::steady_clock::time_point countersSince_;
    uint64_t instructionsSince_ = 0;
    uint64_t tStatesSince_ = 0;
};

}  // namespace kestrel
