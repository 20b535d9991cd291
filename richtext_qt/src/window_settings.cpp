/*
 * Loads and saves a window's state through QSettings under fixed keys, plus the window's own keys
 * and values in Own. Save also deletes the keys listed in Dropped.
 */
#include "richtext_qt/window_settings.h"

#include <QSettings>

namespace richtext_qt {

namespace {

const QString kGeometry = QStringLiteral("geometry");
const QString kPath = QStringLiteral("path");
const QString kView = QStringLiteral("view");
const QString kFormat = QStringLiteral("format");

}  // namespace

void WindowSettings::Load() {
    // Uses QSettings' default store, which is chosen by the application's organization and
    // application names.
    const QSettings s;
    Geometry = s.value(kGeometry).toByteArray();
    // Only Path and the Own values keep their defaults when nothing is stored; Geometry, View and
    // Format come back empty.
    Path = s.value(kPath, Path).toString();
    View = s.value(kView).toString();
    Format = s.value(kFormat).toString();
    for (auto& [key, value] : Own) value = s.value(key, value);
}

void WindowSettings::Save() const {
    QSettings s;
    s.setValue(kGeometry, Geometry);
    s.setValue(kPath, Path);
    s.setValue(kView, View);
    // An empty Format is not written, so clearing it leaves any stored format in place.
    if (!Format.isEmpty()) s.setValue(kFormat, Format);
    for (const auto& [key, value] : Own) s.setValue(key, value);
    for (const QString& key : Dropped) s.remove(key);
}

}  // namespace richtext_qt
