/*
 * Builds and lays out a window's controls from rows given in twips. Each row's maker creates the
 * widget and fills the row's member; the row also names the widget and places it. PlaceControls
 * makes the rows in table order, so a frame has to come before the controls it holds.
 * FillClientBelow stretches the views below a given top to the client's width, and FarCorner
 * measures how far a group of controls reaches.
 */
#include "richtext_qt/twips.h"

#include <cstring>
#include <utility>
#include <vector>

namespace richtext_qt {

QWidget* ControlPlace::MakeIn(QWidget* parent) const {
    QWidget* w = make_(member_, QString::fromUtf8(caption_), parent);
    w->setObjectName(QString::fromUtf8(name_));
    PlaceTwips(w, place_);
    return w;
}

void PlaceControls(QWidget* client, std::initializer_list<ControlPlace> table) {
    std::vector<std::pair<const char*, QWidget*>> made;
    made.reserve(table.size());
    // A row is parented to the client unless it names a frame, which is looked up by name among
    // the rows made so far; a name made twice resolves to the first of them.
    for (const ControlPlace& row : table) {
        QWidget* parent = client;
        if (row.Frame()) {
            const auto frame = std::find_if(made.begin(), made.end(), [&](const auto& m) {
                return std::strcmp(m.first, row.Frame()) == 0;
            });
            Q_ASSERT_X(frame != made.end(), "PlaceControls", "a frame comes before the controls inside it");
            // In release builds a frame that was not made earlier leaves the control on the client
            // instead of failing.
            if (frame != made.end()) parent = frame->second;
        }
        made.emplace_back(row.Name(), row.MakeIn(parent));
    }
}

void FillClientBelow(QWidget* client, int viewsTopTwips, std::initializer_list<QWidget*> views,
                     QWidget* pathBox) {
    const int width = client->width();
    const int top = TwipsToPixels(viewsTopTwips);
    // Clamped so that a client shorter than the views' top gives the views zero height rather than
    // a negative one.
    const int height = std::max(0, client->height() - top);
    for (QWidget* v : views) v->setGeometry(0, top, width, height);
    // The path box keeps its own top and height and only takes the client's width.
    pathBox->setGeometry(0, pathBox->y(), width, pathBox->height());
}

QPoint FarCorner(std::initializer_list<const QWidget*> controls) {
    // Starts at (0, 0), so an empty list gives (0, 0) and controls that lie entirely at negative
    // coordinates cannot pull the corner below zero.
    QPoint corner(0, 0);
    for (const QWidget* w : controls) {
        corner.setX(std::max(corner.x(), w->geometry().x() + w->geometry().width()));
        corner.setY(std::max(corner.y(), w->geometry().y() + w->geometry().height()));
    }
    return corner;
}

}  // namespace richtext_qt
