// Kestrel's dialogs are the kit's (richtext_qt::Dialogs, with QtDialogs and, for tests,
// ScriptedDialogs); here is how the board's window sets them up: the file dialog always Qt's own, so
// that it speaks German with the program (UseGerman) whatever the desktop speaks, and the print
// preview titled "Seitenansicht".
//
//   richtext_qt::QtDialogs dialogs = kestrel::GermanDialogs();
//   const std::optional<QString> path = richtext_qt::AskOpenFile(
//       dialogs, parent, kestrel::FileQuestion("Öffnen", "Intel Hex (*.hex)|*.hex", "KestrelTapeFile",
//       "hex"));
#pragma once

#include <QString>

#include "richtext_qt/dialogs.h"

namespace kestrel {

richtext_qt::QtDialogs GermanDialogs();

// A file dialog's question: its title, its filter list ("Description|patterns|..."), the name it
// starts with (none: empty) and the extension added to a name typed without one.
richtext_qt::FileRequest FileQuestion(const QString& title, const QString& filter, const QString& name,
                                      const QString& extension);

}  // namespace kestrel
