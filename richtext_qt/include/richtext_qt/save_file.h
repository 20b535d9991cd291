// Saving for the windows: the kit's whole-or-nothing write (fileio::WriteWholeFile), with a failure in
// the terms of the error box. A failed save leaves the file that was there as it was; a read-only file
// is refused, as the save dialogs refuse it.
//
//   const richtext_qt::SaveResult r = richtext_qt::SaveWhole(path, [&](std::ostream& out) {
//       richtext::WritePlain(listing, out);
//   });
//   if (!r.Ok) richtext_qt::ShowErrorBox(dialogs, this, r.ErrorNumber, "prjAnvil", r.Description);
#pragma once

#include <QString>
#include <functional>
#include <ostream>

#include "fileio/write.h"

namespace richtext_qt {

struct SaveResult {
    bool Ok = true;
    int ErrorNumber = 0;  // the file error numbers of the error box: 57, 61, 75, 76
    QString Description;  // "NAME: reason", NAME without its folder
};

SaveResult SaveWhole(const QString& path, const std::function<void(std::ostream&)>& write);

// The error box's number and text for a failed write to `path`: 57 for a device error (a folder or a
// read-only file in the way), 61 for a full disk or too many open files, 75 for any other path or file
// access error, 76 when the folder does not exist.
SaveResult SaveFailure(const QString& path, const fileio::WriteResult& failure);

// The reason a save failed, in the windows' wording: the system's text, except "Filename refers to a
// directory", "Existing file PATH is not writable" (a read-only file) and "Unknown error" (the output
// could not be made).
QString SaveFailureReason(const QString& path, const fileio::WriteResult& failure);

}  // namespace richtext_qt
