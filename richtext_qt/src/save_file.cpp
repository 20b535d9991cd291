// The windows' saves over the kit's file layer, and the error numbers of its failures.
#include "richtext_qt/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace richtext_qt {

QString SaveFailureReason(const QString& path, const fileio::WriteResult& failure) {
    if (failure.Stage == fileio::WriteStage::Open) {
        if (failure.Code == EISDIR) return QStringLiteral("Filename refers to a directory");
        const QFileInfo target(path);
        if (target.exists() && !target.isWritable())
            return QStringLiteral("Existing file %1 is not writable").arg(path);
    }
    if (failure.Code == 0) return QStringLiteral("Unknown error");  // the writer could not make its output
    return QString::fromLocal8Bit(failure.Reason);
}

SaveResult SaveFailure(const QString& path, const fileio::WriteResult& failure) {
    SaveResult r;
    r.Ok = false;
    const bool folderExists = QFileInfo(path).absoluteDir().exists();
    const int accessError = folderExists ? 75 : 76;
    switch (failure.Stage) {
        case fileio::WriteStage::Open: {
            // A folder, or a file that may not be written, in the save's way is a device error; a
            // folder where no file can be made, a path or file access error.
            const QFileInfo target(path);
            if (failure.Code == EISDIR || (target.exists() && !target.isWritable()))
                r.ErrorNumber = 57;
            else if (failure.Code == EMFILE || failure.Code == ENFILE)
                r.ErrorNumber = 61;
            else
                r.ErrorNumber = accessError;
            break;
        }
        case fileio::WriteStage::Write:
            r.ErrorNumber = failure.Code == ENOSPC || failure.Code == EDQUOT ? 61
                            : failure.Code == 0                              ? accessError
                                                                             : 57;
            break;
        case fileio::WriteStage::Replace:
            r.ErrorNumber = accessError;
            break;
    }
    r.Description =
        QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), SaveFailureReason(path, failure));
    return r;
}

SaveResult SaveWhole(const QString& path, const std::function<void(std::ostream&)>& write) {
    const fileio::WriteResult written =
        fileio::WriteWholeFile(QFile::encodeName(path).toStdString(), write, {.KeepReadOnly = true});
    if (!written) return SaveFailure(path, written);
    return {};
}

}  // namespace richtext_qt
