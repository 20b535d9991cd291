// chisel: the disassembler's window.
//
//   chisel [FILE]      # FILE (a binary image, or a hex dump ending in .dump or .ddump) in the path box
#include <QApplication>
#include <QCommandLineParser>

#include "window/frm_disassembler.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Larkspur_Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Chisel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Chisel, the table-driven disassembler for 8080 and Z80 code."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Input: a binary image, or a hex dump (.dump, .ddump)."));
    parser.process(app);

    chisel::window::FrmDisAssembler window(chisel::window::PageFolderBesideProgram());
    window.readSettings();
    if (!parser.positionalArguments().isEmpty()) window.SetInputFile(parser.positionalArguments().front());
    window.show();
    return app.exec();
}
