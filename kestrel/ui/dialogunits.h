// Dialog units of the tool windows' templates, turned into pixels with the dialog font's metrics: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an eighth of its
// height. The dialogs use a fixed-pitch font in place of "Fixedsys" 8 (8 x 15 pixels).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace kestrel {

inline QFont DialogFont() {
    QFont font("Liberation Mono");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    return font;
}

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font) {
        QFontMetrics metrics(font);
        baseX_ = metrics.averageCharWidth();
        baseY_ = metrics.height();
    }
    int X(int units) const { return units * baseX_ / 4; }
    int Y(int units) const { return units * baseY_ / 8; }
    QRect Rect(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }

  private:
    int baseX_ = 8;
    int baseY_ = 15;
};

}  // namespace kestrel
