// The window tests' main: a QApplication on the offscreen platform with one 1280 x 1024 screen (room
// beside the board for its tool windows, as on a usual desktop), in German as the program starts it,
// with its settings in a fresh folder so that no test reads or writes the user's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <fstream>
#include <string>

#include "german.h"

// Under ThreadSanitizer: Qt's own libraries are not instrumented, so their internal worker threads (the
// image conversions of the icons, for one) look like races to it. Races with a frame in Qt are left out;
// ours, between the board's threads and the window, are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n";
}

int main(int argc, char** argv) {
    std::string config = QDir::tempPath().toStdString() + "/kestrel-ui-tests-XXXXXX";
    if (mkdtemp(config.data()) == nullptr) return 2;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Test discovery runs without the test environment: offscreen unless another platform is asked for.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::string(platform) == "offscreen") {
        const std::string screens = config + "/offscreen.json";
        std::ofstream(screens) << R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true,
            "screens": [{"name": "OffscreenScreen", "x": 0, "y": 0, "width": 1280, "height": 1024,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Larkspur_Software");
    QApplication::setApplicationName("Kestrel");
    kestrel::UseGerman(app);  // as the program does: Kestrel speaks German whatever the locale
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromStdString(config)).removeRecursively();
    return result;
}
