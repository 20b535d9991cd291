// The windows' design unit: controls are placed in twips (1/1440 inch), 15 to a device-independent
// pixel, and a caption that does not fit its design width in our font grows to the right. A window's
// controls come from one table of member, design name, caption and twips rectangle, made in its order
// (which is the order of the Tab key).
//
//   richtext_qt::PlaceControls(client, {
//       {Frame1, "Frame1", "View", {120, 0, 1335, 1455}},
//       {optList, "optList", "Listing", {240, 240, 765, 195}, "Frame1"},   // inside Frame1
//       {cmdOpen, "cmdOpen", "Open", {1560, 120, 975, 375}},               // 104, 8, 65, 25 pixels
//   });
//   richtext_qt::GrowToFitCaptions({optList});
#pragma once

#include <QString>
#include <QWidget>
#include <algorithm>
#include <initializer_list>
#include <type_traits>

namespace richtext_qt {

inline constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

struct TwipsRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

inline void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

inline void PlaceTwips(QWidget* w, TwipsRect r) {
    PlaceTwips(w, r.Left, r.Top, r.Width, r.Height);
}

// One row of a window's control table: the member that gets the control, its design name (the
// object name), its caption, its place in twips and the design name of the frame it sits in (none:
// the client area). The control is made as `new Control(caption, parent)`, or as `new Control(parent)`
// when it takes no caption (an edit box of the window's own kind).
class ControlPlace {
  public:
    template <class Control>
    ControlPlace(Control*& member, const char* name, const char* caption, TwipsRect place,
                 const char* frame = nullptr)
        : member_(&member),
          make_(&Make<Control>),
          name_(name),
          caption_(caption),
          place_(place),
          frame_(frame) {}

    const char* Name() const { return name_; }
    const char* Frame() const { return frame_; }
    // Makes the control inside `parent`, named, captioned and placed, and sets the member to it.
    QWidget* MakeIn(QWidget* parent) const;

  private:
    template <class Control>
    static QWidget* Make(void* member, const QString& caption, QWidget* parent) {
        Control*& m = *static_cast<Control**>(member);
        if constexpr (std::is_constructible_v<Control, const QString&, QWidget*>) {
            m = new Control(caption, parent);
        } else {
            m = new Control(parent);
        }
        return m;
    }

    void* member_;
    QWidget* (*make_)(void* member, const QString& caption, QWidget* parent);
    const char* name_;
    const char* caption_;
    TwipsRect place_;
    const char* frame_;
};

// Makes the table's controls in its order, each in the client area or in the frame named (a frame
// made by an earlier row).
void PlaceControls(QWidget* client, std::initializer_list<ControlPlace> table);

// The windows' resize rule: the views fill the client area below `viewsTopTwips`, as wide as it (a
// client lower than that gives them no height, never a negative one); the path box keeps its place
// and height and takes the whole width.
void FillClientBelow(QWidget* client, int viewsTopTwips, std::initializer_list<QWidget*> views,
                     QWidget* pathBox);

// Where these controls end: the first pixel right of the rightmost and below the lowest. A client
// that is to show them whole is at least this large.
QPoint FarCorner(std::initializer_list<const QWidget*> controls);

// The design's widths were measured for a narrower font: each control keeps its place and height
// and grows to the right as far as its caption needs.
inline void GrowToFitCaptions(std::initializer_list<QWidget*> controls) {
    for (QWidget* w : controls) w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
}

}  // namespace richtext_qt
