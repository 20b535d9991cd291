// CKestrelView: the board picture, the LED digits, the keypad and the switches.
#include "kestrelview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cctype>
#include <cstdio>

#include "artwork.h"
#include "kestreldoc.h"
#include "sound.h"

namespace {

const QColor kLedRed(255, 85, 85);

}  // namespace

CKestrelView::CKestrelView(CKestrelDoc& doc, SoundDevice& sound, QWidget* parent)
    : QWidget(parent), Doc(doc), Sound(sound) {
    setFixedSize(artwork::kBoardWidth, artwork::kBoardHeight);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    DisplayTimer.setInterval(kTimerMs);
    // Every 250 ms the picture under the digits is repainted and the digits drawn anew from memory.
    connect(&DisplayTimer, &QTimer::timeout, this, [this] { update(artwork::kDisplayRect); });
}

QSize CKestrelView::sizeHint() const {
    return QSize(artwork::kBoardWidth, artwork::kBoardHeight);
}

CKestrelView::KeyHit CKestrelView::HitTest(QPoint point) {
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column) {
            const QRect cell = artwork::KeyCell(row, column);
            if (cell.contains(point)) return {artwork::kKeyRows[row][column], cell};
        }
    return {};
}

QRect CKestrelView::CellOfKey(char key) {
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            if (artwork::kKeyRows[row][column] == key) return artwork::KeyCell(row, column);
    return {};
}

char CKestrelView::KeyForKeyboard(int qtKey, const QString& text) {
    if (qtKey == Qt::Key_Plus) return '+';
    if (qtKey == Qt::Key_Minus) return '-';
    if (text.size() != 1) return 0;
    const char c = char(std::toupper(static_cast<unsigned char>(text[0].toLatin1())));
    if (c == 0) return 0;
    if (std::isxdigit(static_cast<unsigned char>(c))) return c;
    return QByteArrayView("RXSL@+-WQ").contains(c) ? c : 0;
}

void CKestrelView::DrawDigit(QPainter& painter, QRect cell, uint8_t segments) {
    const QPen previous = painter.pen();
    painter.setPen(QPen(kLedRed, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The cell shrunk by twice the pen width on every side (right and bottom as exclusive edges).
    const int L = cell.left() + 8, T = cell.top() + 8;
    const int R = cell.left() + cell.width() - 8, B = cell.top() + cell.height() - 8;
    const int H = (B - T) / 2, M = T + H;
    // Segments a-g and the point, bit 0 to 7; the small offsets slant the digit.
    const QLine lines[8] = {
        {L + 2, T, R + 2, T}, {R + 2, T, R, M}, {R, M, R - 2, B}, {L - 2, B, R - 2, B},
        {L, M, L - 2, B},     {L + 2, T, L, M}, {L, M, R, M},     {R + 3, B + 3, R + 2, B + 3}};
    for (int bit = 0; bit < 8; ++bit)
        if (segments & (1u << bit)) painter.drawLine(lines[bit]);
    painter.setPen(previous);
}

void CKestrelView::Draw(QPainter& painter) {
    if (!HighlightRect.isEmpty()) {
        if (IsPressed()) {
            // Inverted while the key is held down.
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_Difference);
            painter.fillRect(HighlightRect, Qt::white);
            painter.restore();
        } else {
            painter.save();
            painter.setPen(QPen(kLedRed, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(HighlightRect.adjusted(0, 0, -1, -1));
            painter.restore();
        }
    }
    if (Switch1On) painter.drawImage(artwork::kSwitch1.topLeft(), artwork::SwitchImage());
    if (Switch2On) painter.drawImage(artwork::kSwitch2.topLeft(), artwork::SwitchImage());
    if (Doc.IsRunning()) {
        QRect cell(444, 30, 30, 47);
        for (uint16_t address = CKestrelDoc::kDisplay; address <= 0x83FF; ++address) {
            DrawDigit(painter, cell, Doc.ReadMemory(address));
            cell.translate(address == 0x83FB ? 49 : 34, 0);
        }
    }
}

void CKestrelView::paintEvent(QPaintEvent* event) {
    if (!DisplayTimer.isActive()) DisplayTimer.start();
    QPainter painter(this);
    // The board picture is the background: what lies under the repainted area is blitted first.
    painter.drawImage(event->rect(), artwork::BoardPicture(), event->rect());
    Draw(painter);
}

void CKestrelView::PrintPage(QPainter& painter, QRect pageRect) {
    // One board pixel is drawn as 1/96 inch, at the page's top left.
    const double scale = painter.device()->logicalDpiX() / 96.0;
    painter.save();
    painter.translate(pageRect.topLeft());
    painter.scale(scale, painter.device()->logicalDpiY() / 96.0);
    Draw(painter);
    painter.restore();
}

void CKestrelView::SetHighlight(QRect rect) {
    if (!HighlightRect.isEmpty()) update(HighlightRect);
    HighlightRect = rect;
    if (!HighlightRect.isEmpty()) update(HighlightRect);
}

// The mouse is not captured: events outside the view are left alone, as if they went to another window,
// so a button released outside leaves the key down until the next button event inside.
void CKestrelView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!rect().contains(at)) return;
    LastMouse = at;
    if (KeyboardKey != 0) return;
    const KeyHit hit = HitTest(at);
    if (hit.Cell != HighlightRect) SetHighlight(hit.Cell);
}

void CKestrelView::leaveEvent(QEvent*) {
    LastMouse = QPoint(-1, -1);
}

void CKestrelView::ToggleSwitch(bool& on, QRect rect) {
    on = !on;
    update(rect);
    Sound.PlayWave(ClickWave());
}

void CKestrelView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (artwork::kSwitch1.contains(at)) ToggleSwitch(Switch1On, artwork::kSwitch1);
    if (artwork::kSwitch2.contains(at)) ToggleSwitch(Switch2On, artwork::kSwitch2);
    MouseDown = true;
    KeyboardKey = 0;  // the press lets go of a key held from the keyboard
    NewestPcKey = 0;
    const KeyHit hit = HitTest(at);
    SetHighlight(hit.Cell);
    MouseStroke = Doc.PressKey(hit.Key);  // no key: lets go of every key
}

void CKestrelView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (!rect().contains(at)) return;
    MouseDown = false;
    const KeyHit hit = HitTest(at);
    SetHighlight(hit.Cell);
    Doc.ReleaseKey(MouseStroke);
    MouseStroke = 0;
}

qint64 CKestrelView::PhysicalKey(const QKeyEvent& event) {
    if (event.nativeScanCode() != 0) return qint64(event.nativeScanCode());
    return (qint64(1) << 32) | qint64(uint32_t(event.key()));
}

// The PC keyboard holds a keypad key down while its key is down; repeats are ignored. The key is the
// one the press's text names (Shift+2 is @ on most layouts); its release is found by the physical key,
// whatever the release's text is after a modifier was let go first.
void CKestrelView::keyPressEvent(QKeyEvent* event) {
    const char key = KeyForKeyboard(event->key(), event->text());
    if (key == 0 || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->isAutoRepeat()) return;
    // A second press of a key held (its release went to another window) is a new stroke too.
    const qint64 physical = PhysicalKey(*event);
    HeldPcKeys[physical] = {key, Doc.PressKey(key)};
    KeyboardKey = key;
    NewestPcKey = physical;
    SetHighlight(CellOfKey(key));
}

void CKestrelView::keyReleaseEvent(QKeyEvent* event) {
    const qint64 physical = PhysicalKey(*event);
    const auto held = HeldPcKeys.find(physical);
    if (held == HeldPcKeys.end()) {
        // Without scan codes a release may name another key than its press did (Shift let go before
        // the 2 of an @, or the = of a +): the release of any key with a text (not a modifier) then
        // lets go of every key held. Each stroke still has its minimum hold.
        if (event->nativeScanCode() == 0 && !event->isAutoRepeat() && !HeldPcKeys.empty() &&
            !event->text().isEmpty()) {
            LetGoOfKeyboard();
            SetHighlight(HitTest(LastMouse).Cell);
            return;
        }
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (event->isAutoRepeat()) return;
    Doc.ReleaseKey(held->second.Stroke);
    HeldPcKeys.erase(held);
    if (physical == NewestPcKey) {
        KeyboardKey = 0;
        NewestPcKey = 0;
        SetHighlight(HitTest(LastMouse).Cell);
    }
}

void CKestrelView::LetGoOfKeyboard() {
    for (const auto& [physical, held] : HeldPcKeys) Doc.ReleaseKey(held.Stroke);
    HeldPcKeys.clear();
    KeyboardKey = 0;
    NewestPcKey = 0;
}

// The keys held from the PC keyboard are let go when the keyboard goes to another window, which would
// otherwise keep their releases.
void CKestrelView::focusOutEvent(QFocusEvent* event) {
    if (!HeldPcKeys.empty() || KeyboardKey != 0) {
        LetGoOfKeyboard();
        SetHighlight({});
    }
    QWidget::focusOutEvent(event);
}

bool CKestrelView::UpdateCounters() {
    const auto now = std::chrono::steady_clock::now();
    const uint64_t instructions = Doc.Instructions(), tstates = Doc.Tstates();
    if (!CountersStarted) {
        CountersStarted = true;
        CountersSince = now;
        InstructionsSince = instructions;
        TStatesSince = tstates;
        return false;
    }
    const double seconds = std::chrono::duration<double>(now - CountersSince).count();
    if (seconds < 1.0) return false;
    char text[40];
    std::snprintf(text, sizeof text, "%.8llu / %.8llu",
                  static_cast<unsigned long long>(double(instructions - InstructionsSince) / 1000 / seconds),
                  static_cast<unsigned long long>(double(tstates - TStatesSince) / 1000 / seconds));
    CountersSince = now;
    InstructionsSince = instructions;
    TStatesSince = tstates;
    const bool changed = Counters != QLatin1String(text);
    Counters = QLatin1String(text);
    return changed;
}
