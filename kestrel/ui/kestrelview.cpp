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

namespace kestrel {

namespace {

const QColor kLedRed(255, 85, 85);

}  // namespace

CKestrelView::CKestrelView(CKestrelDoc& doc, SoundDevice& sound, QWidget* parent)
    : QWidget(parent), doc_(doc), sound_(sound) {
    setFixedSize(artwork::kBoardWidth, artwork::kBoardHeight);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    displayTimer_.setInterval(kTimerMs);
    // Every 250 ms the picture under the digits is repainted and the digits drawn anew from memory.
    connect(&displayTimer_, &QTimer::timeout, this, [this] { update(artwork::kDisplayRect); });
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
    const int l = cell.left() + 8, t = cell.top() + 8;
    const int r = cell.left() + cell.width() - 8, b = cell.top() + cell.height() - 8;
    const int h = (b - t) / 2, m = t + h;
    // Segments a-g and the point, bit 0 to 7; the small offsets slant the digit.
    const QLine lines[8] = {
        {l + 2, t, r + 2, t}, {r + 2, t, r, m}, {r, m, r - 2, b}, {l - 2, b, r - 2, b},
        {l, m, l - 2, b},     {l + 2, t, l, m}, {l, m, r, m},     {r + 3, b + 3, r + 2, b + 3}};
    for (int bit = 0; bit < 8; ++bit)
        if (segments & (1u << bit)) painter.drawLine(lines[bit]);
    painter.setPen(previous);
}

void CKestrelView::Draw(QPainter& painter) {
    if (!highlightRect_.isEmpty()) {
        if (IsPressed()) {
            // Inverted while the key is held down.
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_Difference);
            painter.fillRect(highlightRect_, Qt::white);
            painter.restore();
        } else {
            painter.save();
            painter.setPen(QPen(kLedRed, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(highlightRect_.adjusted(0, 0, -1, -1));
            painter.restore();
        }
    }
    if (switch1On_) painter.drawImage(artwork::kSwitch1.topLeft(), artwork::SwitchImage());
    if (switch2On_) painter.drawImage(artwork::kSwitch2.topLeft(), artwork::SwitchImage());
    if (doc_.IsRunning()) {
        QRect cell(444, 30, 30, 47);
        for (uint16_t address = CKestrelDoc::kDisplay; address <= 0x83FF; ++address) {
            DrawDigit(painter, cell, doc_.ReadMemory(address));
            cell.translate(address == 0x83FB ? 49 : 34, 0);
        }
    }
}

void CKestrelView::paintEvent(QPaintEvent* event) {
    if (!displayTimer_.isActive()) displayTimer_.start();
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
    if (!highlightRect_.isEmpty()) update(highlightRect_);
    highlightRect_ = rect;
    if (!highlightRect_.isEmpty()) update(highlightRect_);
}

// The mouse is not captured: events outside the view are left alone, as if they went to another window,
// so a button released outside leaves the key down until the next button event inside.
void CKestrelView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!rect().contains(at)) return;
    lastMouse_ = at;
    if (keyboardKey_ != 0) return;
    const KeyHit hit = HitTest(at);
    if (hit.Cell != highlightRect_) SetHighlight(hit.Cell);
}

void CKestrelView::leaveEvent(QEvent*) {
    lastMouse_ = QPoint(-1, -1);
}

void CKestrelView::ToggleSwitch(bool& on, QRect rect) {
    on = !on;
    update(rect);
    sound_.PlayWave(ClickWave());
}

void CKestrelView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (artwork::kSwitch1.contains(at)) ToggleSwitch(switch1On_, artwork::kSwitch1);
    if (artwork::kSwitch2.contains(at)) ToggleSwitch(switch2On_, artwork::kSwitch2);
    mouseDown_ = true;
    keyboardKey_ = 0;  // the press lets go of a key held from the keyboard
    newestPcKey_ = 0;
    const KeyHit hit = HitTest(at);
    SetHighlight(hit.Cell);
    mouseStroke_ = doc_.PressKey(hit.Key);  // no key: lets go of every key
}

void CKestrelView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (!rect().contains(at)) return;
    mouseDown_ = false;
    const KeyHit hit = HitTest(at);
    SetHighlight(hit.Cell);
    doc_.ReleaseKey(mouseStroke_);
    mouseStroke_ = 0;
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
    heldPcKeys_[physical] = {key, doc_.PressKey(key)};
    keyboardKey_ = key;
    newestPcKey_ = physical;
    SetHighlight(CellOfKey(key));
}

void CKestrelView::keyReleaseEvent(QKeyEvent* event) {
    const qint64 physical = PhysicalKey(*event);
    const auto held = heldPcKeys_.find(physical);
    if (held == heldPcKeys_.end()) {
        // Without scan codes a release may name another key than its press did (Shift let go before
        // the 2 of an @, or the = of a +): the release of any key with a text (not a modifier) then
        // lets go of every key held. Each stroke still has its minimum hold.
        if (event->nativeScanCode() == 0 && !event->isAutoRepeat() && !heldPcKeys_.empty() &&
            !event->text().isEmpty()) {
            LetGoOfKeyboard();
            SetHighlight(HitTest(lastMouse_).Cell);
            return;
        }
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (event->isAutoRepeat()) return;
    doc_.ReleaseKey(held->second.Stroke);
    heldPcKeys_.erase(held);
    if (physical == newestPcKey_) {
        keyboardKey_ = 0;
        newestPcKey_ = 0;
        SetHighlight(HitTest(lastMouse_).Cell);
    }
}

void CKestrelView::LetGoOfKeyboard() {
    for (const auto& [physical, held] : heldPcKeys_) doc_.ReleaseKey(held.Stroke);
    heldPcKeys_.clear();
    keyboardKey_ = 0;
    newestPcKey_ = 0;
}

// The keys held from the PC keyboard are let go when the keyboard goes to another window, which would
// otherwise keep their releases.
void CKestrelView::focusOutEvent(QFocusEvent* event) {
    if (!heldPcKeys_.empty() || keyboardKey_ != 0) {
        LetGoOfKeyboard();
        SetHighlight({});
    }
    QWidget::focusOutEvent(event);
}

bool CKestrelView::UpdateCounters() {
    const auto now = std::chrono::steady_clock::now();
    const uint64_t instructions = doc_.Instructions(), tstates = doc_.TStates();
    if (!countersStarted_) {
        countersStarted_ = true;
        countersSince_ = now;
        instructionsSince_ = instructions;
        tStatesSince_ = tstates;
        return false;
    }
    const double seconds = std::chrono::duration<double>(now - countersSince_).count();
    if (seconds < 1.0) return false;
    char text[40];
    std::snprintf(text, sizeof text, "%.8llu / %.8llu",
                  static_cast<unsigned long long>(double(instructions - instructionsSince_) / 1000 / seconds),
                  static_cast<unsigned long long>(double(tstates - tStatesSince_) / 1000 / seconds));
    countersSince_ = now;
    instructionsSince_ = instructions;
    tStatesSince_ = tstates;
    const bool changed = counters_ != QLatin1String(text);
    counters_ = QLatin1String(text);
    return changed;
}

}  // namespace kestrel
