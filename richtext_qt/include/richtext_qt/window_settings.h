// WindowSettings: what a window keeps from one session to the next, in the application's QSettings
// (organization kSettingsOrganization, the program's name as the application): the window's place,
// the path box, the view and the save format (by the object names of their options), and the
// window's own values under its own keys. The keys and the forms of the values are the ones users'
// stored settings hold: a flag as "true"/"false", a text as it is, the place as Qt saves it.
//
//   richtext_qt::WindowSettings s;
//   s.Path = txtInFile->text();                    // the default, kept when nothing is stored
//   s.Own[QStringLiteral("z80")] = false;
//   s.Load();
//   if (!s.Geometry.isEmpty()) restoreGeometry(s.Geometry);
//   chkZ80->setChecked(s.Own[QStringLiteral("z80")].toBool());
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>

namespace richtext_qt {

inline constexpr const char* kSettingsOrganization = "Larkspur_Software";

struct WindowSettings {
    QByteArray Geometry;  // "geometry": the window's place (QWidget::saveGeometry); empty: none stored
    QString Path;         // "path": the path box
    QString View;         // "view": the object name of the view's option; empty: none stored or none shown
    QString Format;       // "format": the object name of the save format's option; empty: none
    std::map<QString, QVariant> Own;  // the window's own keys ("z80", "options/chkGenAscii", ...)
    QStringList Dropped;              // keys that earlier sessions wrote and that no longer hold anything

    // Reads what is stored. Geometry, View and Format are empty when their key is not stored; Path and
    // the values of Own keep what they held (the window's defaults).
    void Load();
    // Writes every field (Format only when it names an option) and removes the Dropped keys.
    void Save() const;
};

}  // namespace richtext_qt
