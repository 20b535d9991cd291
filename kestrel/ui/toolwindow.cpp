// CToolWindow: the tool windows' place beside the board, and their positions kept in the settings.
#include "toolwindow.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <tuple>

#include "artwork.h"
#include "kestrelview.h"

namespace kestrel {

CToolWindow::CToolWindow(const QString& settingsKey, QWidget* parent) : QDialog(parent), key_(settingsKey) {}

CToolWindow::~CToolWindow() {
    if (isVisible()) SavePosition();
}

QPoint CToolWindow::PlaceBeside(QRect screen, QRect board, QRect keep, const QList<QRect>& avoid,
                                QSize size) {
    const int w = size.width(), h = size.height();
    // Edges worth trying: beside the board, beside the display and keypad, beside the other windows,
    // and the screen's own.
    QList<int> xs{board.right() + 1, board.left() - w, keep.right() + 1,      keep.left() - w,
                  board.left(),      screen.left(),    screen.right() + 1 - w};
    QList<int> ys{board.top(),    board.bottom() + 1, board.top() - h,        keep.bottom() + 1,
                  keep.top() - h, screen.top(),       screen.bottom() + 1 - h};
    for (const QRect& other : avoid) {
        xs << other.right() + 1 << other.left() - w;
        ys << other.bottom() + 1 << other.top() - h;
    }
    auto covered = [](QRect a, QRect b) {
        const QRect both = a.intersected(b);
        return qint64(both.width()) * both.height();
    };
    // Covered keep area, covered other windows, covered board, then: right of the board rather than
    // elsewhere, level with its top, close to it.
    using Score = std::tuple<qint64, qint64, qint64, bool, int, int>;
    Score best{};
    QPoint place = screen.topLeft();
    bool first = true;
    for (int x : xs)
        for (int y : ys) {
            // Inside the screen (its top left first, when the window is larger than the screen).
            const QRect r(QPoint(std::max(screen.left(), std::min(x, screen.right() + 1 - w)),
                                 std::max(screen.top(), std::min(y, screen.bottom() + 1 - h))),
                          size);
            qint64 others = 0;
            for (const QRect& other : avoid) others += covered(r, other);
            const Score score{covered(r, keep),
                              others,
                              covered(r, board),
                              r.left() <= board.right(),
                              std::abs(r.top() - board.top()),
                              std::abs(r.left() - (board.right() + 1))};
            if (first || score < best) {
                best = score;
                place = r.topLeft();
                first = false;
            }
        }
    return place;
}

QRect CToolWindow::BoardKeepArea() const {
    const QWidget* frame = parentWidget();
    const CKestrelView* view = frame ? frame->findChild<CKestrelView*>() : nullptr;
    if (view == nullptr) return {};
    const QRect area = artwork::kDisplayRect.united(artwork::KeyCell(0, 0)).united(artwork::KeyCell(4, 4));
    return QRect(view->mapToGlobal(area.topLeft()), area.size());
}

// The window's size with its frame: known once it has been shown, else as the main window's frame
// adds to it.
QSize CToolWindow::FrameSize() const {
    if (testAttribute(Qt::WA_WState_Created) && frameGeometry().size() != size())
        return frameGeometry().size();
    const QWidget* frame = parentWidget() ? parentWidget()->window() : nullptr;
    if (frame == nullptr) return size();
    return size() + frame->frameGeometry().size() - frame->geometry().size();
}

void CToolWindow::ShowPlaced() {
    if (!isVisible()) {
        const QSize size = FrameSize();
        const QVariant saved = QSettings().value(key_);
        bool onScreen = false;
        if (saved.canConvert<QPoint>() && saved.isValid()) {
            const QRect where(saved.toPoint(), size);
            for (const QScreen* screen : QGuiApplication::screens())
                onScreen |= screen->availableGeometry().contains(where);
        }
        if (onScreen) {
            move(saved.toPoint());
        } else {
            const QWidget* frame = parentWidget() ? parentWidget()->window() : nullptr;
            const QScreen* screen = frame ? frame->screen() : QGuiApplication::primaryScreen();
            QList<QRect> others;
            if (frame != nullptr)
                for (const CToolWindow* other : frame->findChildren<CToolWindow*>())
                    if (other != this && other->isVisible()) others << other->frameGeometry();
            move(PlaceBeside(screen->availableGeometry(), frame ? frame->frameGeometry() : QRect(),
                             BoardKeepArea(), others, size));
        }
    }
    show();
}

void CToolWindow::hideEvent(QHideEvent* event) {
    SavePosition();
    QDialog::hideEvent(event);
}

void CToolWindow::SavePosition() {
    QSettings().setValue(key_, pos());
}

}  // namespace kestrel
