// Kestrel: the board simulator's program. Starts the application in German (Qt's own dialogs included)
// with its settings under "Larkspur_Software", builds the main frame with the board, opens the file
// named on the command line (an empty ".kst" document, or an Intel HEX program that is typed in) and
// shows it (which plays the start-up sound once); an Anvil listing named with --listing opens in the CPU
// window. A file that cannot be opened ends the program.
//
//     kestrel [--listing PROG.ls] [DATEI] [--load-program PROG.hex] [--keys TEXT] [--start]
//             [--screenshot BILD.png]
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "cpuwindow.h"
#include "debugscript.h"
#include "dialogs.h"
#include "german.h"
#include "kestrelview.h"
#include "mainfrm.h"
#include "richtext_qt/window_settings.h"
#include "sound.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(richtext_qt::kSettingsOrganization));
    QApplication::setApplicationName("Kestrel");
    QApplication::setApplicationVersion("1.0");
    kestrel::UseGerman(app);  // before --help and the first dialog

    QCommandLineParser parser;
    parser.setApplicationDescription("Kestrel: Simulator des Kestrel-Lernsystems");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("datei",
                                 "Ein Kestrel-Dokument (.kst, eine leere Datei) zum Öffnen, oder eine "
                                 "Intel-HEX-Datei, die in den Speicher getippt wird.");
    QCommandLineOption listing(
        "listing", "Zeigt das Anvil-Listing (Text oder RTF) des Programms im CPU-Fenster.", "listing");
    QCommandLineOption loadProgram("load-program", "Tippt die Daten einer Intel-HEX-Datei in den Speicher.",
                                   "hex");
    QCommandLineOption keys("keys", "Tippt danach diese Tasten (wie @ W R, Q ist RESET).", "tasten");
    QCommandLineOption start("start", "Startet die CPU.");
    QCommandLineOption silent("silent", "Ohne Ton.");
    QCommandLineOption screenshot("screenshot", "Speichert nach dem Tippen ein Bild des Fensters und endet.",
                                  "png");
    QCommandLineOption cpuWindow("cpu", "Öffnet das CPU-Fenster.");
    QCommandLineOption breakAt(
        "break", "Setzt einen Haltepunkt auf die Adresse (hexadezimal; mehrfach möglich).", "adresse");
    QCommandLineOption steps("step", "Führt nach dem ersten Halt so viele Einzelschritte aus.", "anzahl");
    QCommandLineOption setRegister(
        "set",
        "Schreibt danach ein Register im CPU-Fenster (wie A=42 oder HL=83F8; mehrfach "
        "möglich).",
        "reg=wert");
    QCommandLineOption screenshotCpu("screenshot-cpu",
                                     "Speichert danach ein Bild des CPU-Fensters und endet (mit --screenshot "
                                     "auch das des Hauptfensters).",
                                     "png");
    parser.addOptions({listing, loadProgram, keys, start, silent, screenshot, cpuWindow, breakAt, steps,
                       setRegister, screenshotCpu});
    parser.process(app);

    richtext_qt::QtDialogs dialogs = kestrel::GermanDialogs();
    kestrel::KestrelEnvironment environment;
    environment.Dialogs = &dialogs;
    if (parser.isSet(silent))
        environment.Sound = std::make_unique<kestrel::CountingSoundDevice>();
    else
        environment.Sound = std::make_unique<kestrel::QtSoundDevice>();
    kestrel::CMainFrame frame(std::move(environment));
    if (!parser.positionalArguments().isEmpty() && !frame.OpenDocument(parser.positionalArguments().first()))
        return 1;
    frame.show();  // plays the start-up sound
    if (parser.isSet(listing) && !frame.OnLoadListing(parser.value(listing))) return 1;

    if (parser.isSet(start) && !frame.Doc().IsRunning()) frame.OnCpuStartStop();
    if (parser.isSet(loadProgram) && !frame.OnLoadProgram(parser.value(loadProgram))) return 1;
    if (parser.isSet(keys)) frame.TypeKeys(parser.value(keys).toUpper().toStdString());
    if (parser.isSet(cpuWindow) || parser.isSet(breakAt)) frame.OnCpuWindow();
    for (const QString& address : parser.values(breakAt)) {
        bool ok = false;
        const unsigned a = address.toUInt(&ok, 16);
        if (!ok || a > 0xFFFF) {
            std::fprintf(stderr, "kestrel: --break %s: keine Adresse\n", qPrintable(address));
            return 1;
        }
        frame.Doc().Debug().AddBreakpoint(uint16_t(a));
    }
    frame.CpuWnd().Refresh();
    if (parser.isSet(screenshotCpu)) {
        // The first stop (a breakpoint; the typing of the keys that ran into it waits with the CPU), the
        // steps one stop at a time, the registers written as a person types them into their boxes, then
        // the pictures.
        auto* script =
            new kestrel::DebugScript(frame, parser.value(steps).toInt(), parser.values(setRegister),
                                     parser.value(screenshotCpu), parser.value(screenshot));
        script->Start();
    } else if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        auto take = [&frame, file] {
            // Some time for the program to run and the digits to show it.
            QTimer::singleShot(1500, &frame, [&frame, file] {
                frame.UpdateCommandUi();
                if (!frame.grab().save(file))
                    std::fprintf(stderr, "kestrel: %s kann nicht geschrieben werden\n", qPrintable(file));
                QApplication::quit();
            });
        };
        if (frame.IsTyping())
            QObject::connect(&frame, &kestrel::CMainFrame::TypingFinished, &frame, take);
        else
            take();
    }
    return app.exec();
}
