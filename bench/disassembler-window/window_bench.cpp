// The Chisel window's pace: a run of one input with every option that adds output, in the window on
// Qt's offscreen platform, then the four saves as text. Prints the run's time, the number of event-
// processing calls and the longest gap between two of them (from the start of the run to the first
// call and from the last call to the end included), and the time of the saves.
//
//   chisel-window-bench IMAGE OUT_DIR [ROUNDS]    # page files beside the program
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "richtext_qt/dialogs.h"
#include "window/frm_disassembler.h"
#include "window/offset_box.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: chisel-window-bench IMAGE OUT_DIR [ROUNDS]\n");
        return 2;
    }
    const QString image = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    richtext_qt::ScriptedDialogs dialogs;
    chisel::window::frmDisAssembler w(QCoreApplication::applicationDirPath(), &dialogs);
    w.show();
    w.optList->click();
    w.chkGenAscii->setChecked(true);
    w.chkAllPasses->setChecked(true);
    w.txtOffset->setText(QStringLiteral("0000"));
    w.SetInputFile(image);
    w.optText->setChecked(true);
    // The user's window is up and painted before the first click.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();

    std::vector<double> runMs, saveMs, gapMs;
    int calls = 0;
    for (int round = 0; round < rounds; ++round) {
        w.cmdDisAssemble->click();
        const richtext_qt::EventPacer::Figures& pacing = w.Pacer().Last();
        runMs.push_back(std::chrono::duration<double, std::milli>(pacing.RunTime).count());
        gapMs.push_back(std::chrono::duration<double, std::milli>(pacing.LongestGap).count());
        calls = static_cast<int>(pacing.Calls);

        QElapsedTimer clock;
        clock.start();
        const std::pair<QRadioButton*, const char*> saves[] = {
            {w.optList, "out.dls"}, {w.optSource, "out.ds"}, {w.optHex, "out.ddump"}, {w.optBin, "out.dbin"}};
        for (auto [view, name] : saves) {
            view->click();
            if (view != w.optBin) w.optText->setChecked(true);
            dialogs.QueueFile(richtext_qt::FileAnswer::Chosen(QDir(out).filePath(QString::fromLatin1(name))));
            w.cmdSave->click();
        }
        saveMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        w.optList->click();
        QCoreApplication::processEvents();
    }
    std::sort(runMs.begin(), runMs.end());
    std::sort(saveMs.begin(), saveMs.end());
    const double median = runMs[runMs.size() / 2], saves = saveMs[saveMs.size() / 2];
    std::printf("window run %.1f ms (median of %d), saves %.1f ms, total %.1f ms\n", median, rounds, saves,
                median + saves);
    std::printf("event processing: %d calls a run, longest gap %.1f ms (worst of %d runs)\n", calls,
                *std::max_element(gapMs.begin(), gapMs.end()), rounds);
    std::printf("bytes read %zu, instructions decoded %d, listing %zu characters\n", w.Engine().BytesRead,
                w.Engine().InstructionsDecoded, w.ListingDocument().Length());
    std::printf("total_ms=%.3f longest_gap_ms=%.3f\n", median + saves,
                *std::max_element(gapMs.begin(), gapMs.end()));
    return 0;
}
