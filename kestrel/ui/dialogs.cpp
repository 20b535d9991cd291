/*
 * Builds the board window's dialog kit, with Qt's own file dialog and a print preview titled
 * "Seitenansicht", and packs a file dialog's title, filter, start name and default extension into
 * one request.
 */
#include "dialogs.h"

#include <QObject>

namespace kestrel {

richtext_qt::QtDialogs GermanDialogs() {
    return richtext_qt::QtDialogs(richtext_qt::QtDialogs::FileDialogKind::QtOwn,
                                  QObject::tr("Seitenansicht"));
}

richtext_qt::FileRequest FileQuestion(const QString& title, const QString& filter, const QString& name,
                                      const QString& extension) {
    richtext_qt::FileRequest request;
    request.Title = title;
    request.Filter = filter;
    request.FileName = name;
    request.DefaultExtension = extension;
    return request;
}

}  // namespace kestrel
