// Kestrel's German: Qt's translation and the German words for the English reports of the lower layers.
#include "german.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cerrno>
#include <cstring>

#include "fileio/read.h"
#include "intelhex.h"
#include "listing.h"

namespace kestrel {

// The locale becomes the default before loading, so numbers and dates are German even without the
// translation. The translator has app as its parent; it is deleted at once when loading fails and
// is installed only when found.
bool UseGerman(QCoreApplication& app, const QString& folder) {
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    auto* translator = new QTranslator(&app);  // lives as long as the application
    // An empty folder means Qt's installed translations path.
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(german, "qtbase", "_", from)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QString GermanFileReason(const std::string& reason) {
    // This reason comes from the reader itself and not from an error number, so it is checked
    // before the table.
    if (reason == fileio::kNotRegularFile) return QString::fromUtf8("Keine gewöhnliche Datei");
    // The reader gives the system's text for an error number (strerror, in the program's locale):
    // compared with the same text here, the number is found again.
    static const struct {
        // The incoming reason is compared with strerror of this code in the current locale, not
        // with Text. A match therefore works in whatever language strerror answers, and Text is
        // the German that is returned.
        int Code;
        const char* Text;
    } kReasons[] = {
        {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
        {EISDIR, "Ist ein Verzeichnis"},
        {ENOTDIR, "Ist kein Verzeichnis"},
        {EACCES, "Keine Berechtigung"},
        {EPERM, "Die Operation ist nicht erlaubt"},
        {ELOOP, "Zu viele Ebenen symbolischer Links"},
        {ENAMETOOLONG, "Dateiname zu lang"},
        {ENXIO, "Kein solches Gerät oder keine solche Adresse"},
        {ENODEV, "Kein solches Gerät"},
        {EIO, "Eingabe-/Ausgabefehler"},
        {ENOMEM, "Nicht genügend Hauptspeicher verfügbar"},
        {EFBIG, "Datei zu groß"},
        {EMFILE, "Zu viele offene Dateien"},
        {ENFILE, "Zu viele offene Dateien im System"},
        {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr frei"},
        {EDQUOT, "Speicherplatzkontingent überschritten"},
        {EROFS, "Dateisystem nur lesbar"},
    };
    for (const auto& known : kReasons)
        if (reason == std::strerror(known.Code)) return QString::fromUtf8(known.Text);
    // An unknown reason comes back unchanged, decoded from the local 8-bit encoding in which
    // strerror gave it.
    return QString::fromLocal8Bit(reason.c_str());
}

QString GermanCannotRead(const QString& path, const std::string& reason) {
    // The reason goes through GermanFileReason, and the path is shown with the platform's
    // separators.
    return QString::fromUtf8("Die Datei %1 kann nicht gelesen werden:\n%2.")
        .arg(QDir::toNativeSeparators(path), GermanFileReason(reason));
}

QString GermanHexProblem(const IntelHexError& error) {
    QString problem;
    switch (error.Problem) {
        case IntelHexProblem::NotARecord:
            problem = "kein Intel-HEX-Datensatz";
            break;
        case IntelHexProblem::BadDigits:
            problem = "ein Zeichen ist keine Hexadezimalziffer";
            break;
        case IntelHexProblem::WrongLength:
            problem = QString::fromUtf8("falsche Satzlänge");
            break;
        case IntelHexProblem::ChecksumError:
            problem = QString::fromUtf8("Prüfsummenfehler");
            break;
        case IntelHexProblem::UnsupportedType:
            // Record type 0x1A gives "Satztyp 1A wird nicht unterstützt"; type 5 is padded to
            // "05".
            problem = QString::fromUtf8("Satztyp %1 wird nicht unterstützt")
                          .arg(QString("%1").arg(error.RecordType & 0xFF, 2, 16, QChar('0')).toUpper());
            break;
    }
    return QString("Zeile %1: %2").arg(error.Line).arg(problem);
}

QString GermanListingProblem(const QString& name, const ListingResult& result) {
    // None falls through to the empty string at the end.
    switch (result.Problem) {
        case ListingProblem::None:
            break;
        case ListingProblem::Unreadable:
            // The listing's own read failure gets the same message as any unreadable file.
            return GermanCannotRead(name, result.Reason);
        case ListingProblem::NotAListing:
            return QString::fromUtf8("Die Datei %1 ist kein Anvil-Listing: Zeile %2 passt nicht dazu.")
                .arg(name)
                .arg(result.Line);
        case ListingProblem::NoStatements:
            return QString::fromUtf8("Die Datei %1 enthält keine Zeile eines Anvil-Listings.").arg(name);
    }
    return {};
}

}  // namespace kestrel
