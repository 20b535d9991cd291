// The windows' design unit: controls are placed in twips (1/1440 inch), 15 to a device-independent
// pixel, and a caption that does not fit its design width in our font grows to the right.
//
//   richtext_qt::PlaceTwips(cmdOpen, 1560, 120, 975, 375);   // 104, 8, 65, 25 pixels
//   richtext_qt::GrowToFitCaptions({optList, chkAllPasses});
#pragma once

#include <QWidget>
#include <algorithm>
#include <initializer_list>

namespace richtext_qt {

inline constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

inline void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

// The design's widths were measured for a narrower font: each control keeps its place and height
// and grows to the right as far as its caption needs.
inline void GrowToFitCaptions(std::initializer_list<QWidget*> controls) {
    for (QWidget* w : controls) w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
}

}  // namespace richtext_qt
