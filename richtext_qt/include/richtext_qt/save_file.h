// Whole-or-nothing saving for the windows: the bytes go to a temporary file beside the target
// (QSaveFile), which replaces the target only when everything was written. A failed save leaves
// the file that was there as it was, and says why in the terms of the error box.
//
//   const richtext_qt::SaveResult r = richtext_qt::SaveWhole(path, [&](std::ostream& out) {
//       richtext::WritePlain(listing, out);
//   });
//   if (!r.Ok) richtext_qt::ShowErrorBox(dialogs, this, r.ErrorNumber, "prjAnvil", r.Description);
#pragma once

#include <QString>
#include <functional>
#include <ostream>

namespace richtext_qt {

struct SaveResult {
    bool Ok = true;
    int ErrorNumber = 0;  // the file error numbers of the error box: 53, 57, 61, 70, 75
    QString Description;
};

SaveResult SaveWhole(const QString& path, const std::function<void(std::ostream&)>& write);

}  // namespace richtext_qt
