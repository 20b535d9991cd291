// Kestrel speaks German, whatever the user's locale: Qt's own texts (the file, print and page-setup
// dialogs, the overwrite prompt, the standard buttons of message boxes, the command-line help) come from
// Qt's German translation, and the board's machine layer and the kit's file reader, which report in
// English for kestrel-cli, are put into German here for the window.
//
//     QApplication app(argc, argv);
//     UseGerman(app);                                   // before the first dialog or --help
//     GermanFileReason(fileio::ReadFile(path).Reason);  // "Ist ein Verzeichnis"
#pragma once

#include <QString>
#include <string>

class QCoreApplication;

namespace kestrel {

struct IntelHexError;
struct ListingResult;

// Loads Qt's German translation "qtbase_de" from folder (empty: Qt's translations folder) into app and
// makes German the default locale. Without the translation (Debian package qt6-translations-l10n) Qt's
// own texts stay English and nothing else changes; returns whether it was found.
bool UseGerman(QCoreApplication& app, const QString& folder = {});

// Why a file could not be read or written, as the kit's file reader or the system gives it ("No such
// file or directory", fileio::kNotRegularFile), in German; a reason not known here comes back as given.
QString GermanFileReason(const std::string& reason);

// The message for a file that cannot be read: "Die Datei PATH kann nicht gelesen werden:\nREASON."
// (the reason in German, as GermanFileReason gives it).
QString GermanCannotRead(const QString& path, const std::string& reason);

// What is wrong with an Intel HEX text, with its line: "Zeile 2: Prüfsummenfehler".
QString GermanHexProblem(const IntelHexError& error);

// Why a text is no Anvil listing: "Die Datei NAME ist kein Anvil-Listing (Zeile 3)." and the like.
QString GermanListingProblem(const QString& name, const ListingResult& result);

}  // namespace kestrel
