// anvil: the assembler's window.
//
//   anvil [FILE]          starts with FILE in the path box
//
// Two options for the kit's scripts, not shown in --help: --screenshot PNG assembles FILE and
// writes a picture of the window; --bench DIR assembles FILE, saves the five outputs into DIR
// and prints the time, the longest gap between event-processing calls and the memory held. With
// either, a FILE that cannot be read ends the program with its reason and status 2.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "fileio/read.h"
#include "richtext_qt/window_settings.h"
#include "window/anvil_icon.h"
#include "window/frm_assembler.h"

namespace {

long ResidentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

int Bench(anvil::frmAssembler& w, const QString& dir) {
    // The window painted once (its backing store and glyphs exist) before the baseline is taken.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const long before = ResidentKb();
    QElapsedTimer timer;
    timer.start();
    w.Assemble();
    const qint64 assembleNs = timer.nsecsElapsed();
    for (const anvil::OutputKind kind : anvil::kOutputKinds) {
        const QString name = QStringLiteral("prog.") + QString::fromLatin1(anvil::Extension(kind));
        const auto r = w.SaveOutput(kind, QDir(dir).filePath(name), anvil::TextFormat::Plain);
        if (!r.Ok) {
            std::fprintf(stderr, "anvil: %s\n", qPrintable(r.Description));
            return 1;
        }
    }
    const qint64 totalNs = timer.nsecsElapsed();
    const long after = ResidentKb();
    const std::size_t listing = w.Listing().Length();
    std::size_t model = 0;
    for (const richtext::Document* d : {&w.Listing(), &w.SRecords(), &w.IntelHex(), &w.DebugText()})
        model += d->Bytes();
    std::printf(
        "assemble_ms %.1f\ntotal_ms %.1f\nlongest_gap_ms %.2f\nevent_pumps %ld\nheld_kb %ld\nlisting_kb "
        "%zu\nmodel_kb %zu\n",
        static_cast<double>(assembleNs) / 1e6, static_cast<double>(totalNs) / 1e6,
        std::chrono::duration<double, std::milli>(w.Pacer().Last().LongestGap).count(),
        w.Pacer().Last().Calls, after - before, listing / 1024, model / 1024);
    std::printf("summary %s\n", qPrintable(w.StatusText()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(richtext_qt::kSettingsOrganization));
    QApplication::setApplicationName(QStringLiteral("Anvil"));
    QApplication::setWindowIcon(anvil::AnvilIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Anvil, the 8080/Z80 cross-assembler"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Source file to put in the path box."),
                                 QStringLiteral("[FILE]"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QString(), QStringLiteral("png"));
    screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption benchDir(QStringLiteral("bench"), QString(), QStringLiteral("dir"));
    benchDir.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(screenshot);
    parser.addOption(benchDir);
    parser.process(app);

    const bool scripted = parser.isSet(screenshot) || parser.isSet(benchDir);
    if (scripted && !parser.positionalArguments().isEmpty()) {
        // The scripts run without a person to answer an error box: a source that cannot be read
        // ends them with the reason instead.
        const QString file = parser.positionalArguments().front();
        const fileio::ReadResult source = fileio::ReadFile(file.toStdString());
        if (!source) {
            std::fprintf(stderr, "anvil: %s: cannot read: %s\n", qPrintable(file), source.Reason.c_str());
            return 2;
        }
    }
    richtext_qt::QtDialogs dialogs;
    anvil::frmAssembler::Options options;
    options.UseSettings = !scripted;  // the scripts neither read nor change the user's choices
    anvil::frmAssembler window(dialogs, options);
    if (!parser.positionalArguments().isEmpty())
        window.txtInFile->setText(parser.positionalArguments().front());
    if (parser.isSet(screenshot)) window.resize(window.width(), 560);  // room for more of the listing
    window.show();
    if (parser.isSet(benchDir)) return Bench(window, parser.value(benchDir));

    if (parser.isSet(screenshot)) {
        QTimer::singleShot(200, &window, [&] {
            window.Assemble();
            window.rtbListing->EnsureVisible(0);  // the picture shows the listing from its start
            QTimer::singleShot(300, &window, [&] {
                const bool ok = window.grab().save(parser.value(screenshot));
                QApplication::exit(ok ? 0 : 1);
            });
        });
    }
    return app.exec();
}
