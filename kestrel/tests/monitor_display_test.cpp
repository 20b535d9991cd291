// The display while an address or data is typed, exactly as docs/monitor.md shows it: the test reads the
// table of keys and displays from the manual, presses the keys of each line after those above it and
// compares the display the board shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"

namespace kestrel {

namespace {

struct Step {
    std::string Keys, Display;
};

// The fenced block after the marker line in the manual: a heading line, then "KEYS  DISPLAY" lines with
// the display in the last eight columns.
std::vector<Step> StepsFromManual() {
    const char* source = std::getenv("KIT_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : "..") / "docs/monitor.md");
    std::string line;
    while (std::getline(in, line) && line.find("monitor_display_test.cpp") == std::string::npos) {
    }
    std::vector<Step> steps;
    std::getline(in, line);  // ```
    std::getline(in, line);  // keys   display
    while (std::getline(in, line) && line != "```") {
        if (line.size() < 8) {
            ADD_FAILURE() << "a line of the table is shorter than the display: \"" << line << "\"";
            continue;
        }
        const std::string keys = line.substr(0, line.size() - 8);
        steps.push_back({keys.substr(0, keys.find(' ')), line.substr(line.size() - 8)});
    }
    return steps;
}

TEST(MonitorDisplay, TypingLooksAsTheManualShowsIt) {
    const std::vector<Step> steps = StepsFromManual();
    ASSERT_GE(steps.size(), 8u) << "the table of docs/monitor.md was not found";
    std::vector<std::string> args = {"--steps", "200000"};
    std::string expected;
    for (const Step& step : steps) {
        if (!step.Keys.empty()) args.insert(args.end(), {"--keys", step.Keys});
        args.push_back("--display");
        expected += step.Display + "\n";
    }
    std::ostringstream out, err;
    ASSERT_EQ(RunKestrelCli(args, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), expected);
}

}  // namespace

}  // namespace kestrel
