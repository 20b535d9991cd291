// chisel: the disassembler's window.
//
//   chisel [FILE]                      # FILE in the path box: a binary image, or a hex dump
//                                      # (a name ending in .dump or .ddump)
//   chisel --offset 8000 --run FILE    # and disassembled at 8000 right away
#include <QApplication>
#include <QCommandLineParser>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "richtext_qt/window_settings.h"
#include "window/frm_disassembler.h"
#include "window/offset_box.h"

// Starts the Chisel window from the command line. The --offset value is checked by the same
// validator the offset box uses: an empty value, more than four digits or a non-hex character such
// as "zz" exits with status 2 before any window exists, while an accepted "8000" or "8000" typed
// as "8a0f" (made "8A0F") goes into the box. ReadSettings runs before the file and offset are set,
// so command-line values win over the last session's. The --run click is queued with a zero timer,
// so it fires only once app.exec() has started the event loop and the window is shown.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(richtext_qt::kSettingsOrganization));
    QCoreApplication::setApplicationName(QStringLiteral("Chisel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Chisel, the table-driven disassembler for 8080 and Z80 code."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Input: a binary image, or a hex dump (.dump, .ddump)."));
    const QCommandLineOption offset(QStringLiteral("offset"),
                                    QStringLiteral("Load offset of a binary input, one to four hex digits."),
                                    QStringLiteral("HHHH"));
    const QCommandLineOption run({QStringLiteral("r"), QStringLiteral("run")},
                                 QStringLiteral("Disassemble the file as soon as the window is up."));
    parser.addOption(offset);
    parser.addOption(run);
    parser.process(app);
    QString offsetText = parser.value(offset);
    int position = 0;
    if (parser.isSet(offset) &&
        (offsetText.isEmpty() ||
         chisel::window::OffsetValidator().validate(offsetText, position) != QValidator::Acceptable)) {
        std::fprintf(stderr, "chisel: the offset \"%s\" is not one to four hexadecimal digits\n",
                     qPrintable(parser.value(offset)));
        return 2;
    }

    chisel::window::frmDisAssembler window(chisel::window::PageFolderBesideProgram());
    window.ReadSettings();
    if (!parser.positionalArguments().isEmpty()) window.SetInputFile(parser.positionalArguments().front());
    if (parser.isSet(offset)) window.txtOffset->setText(offsetText);
    window.show();
    if (parser.isSet(run)) QTimer::singleShot(0, window.cmdDisAssemble, &QPushButton::click);
    return app.exec();
}
