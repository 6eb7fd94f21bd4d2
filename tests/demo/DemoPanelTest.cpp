#include "CliCommand.h"
#include "ControlServer.h"
#include "DemoPanel.h"
#include "DemoUnit.h"
#include "HidDevice.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

namespace
{
    using Lines = std::vector<std::string>;

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        Lines lines;
    };
}

TEST (DemoPanel, assignmentsBecomeTheUnitsPanelMovesOrAreRefused)
{
    using namespace ExitCode;

    // Device values are 0 to 40: gains spread over their range, switches 0
    // or 40, frequencies their table step. The right channel's controls
    // follow the left's 17.
    const Case cases[] {
        { { "gain_lo_left=-3.5 dB", "gain_lo_right=+10" }, done, { "turn DEMO0001 3 13", "turn DEMO0001 20 40" } },
        { { "gain_input_left=-20", "in_button_right=off" }, done, { "turn DEMO0001 6 0", "turn DEMO0001 27 0" } },
        { { "lo_left=22", "hi_right=5000", "mode=Mid Side" }, done, { "turn DEMO0001 0 1", "turn DEMO0001 19 0", "press DEMO0001 2" } },
        { { "--device-values", "gain_lo_left=33", "mode=0" }, done, { "turn DEMO0001 3 33", "press DEMO0001 0" } },
        { { "gain_mid_left=40", "--device-values" }, done, { "turn DEMO0001 4 40" } },
        // A value between steps turns to the nearest, halfway going up.
        { { "gain_lo_left=0.3", "lo_left=21" }, done, { "turn DEMO0001 3 21", "turn DEMO0001 0 1" } },

        { {}, usage, {} },
        { { "--device-values" }, usage, {} },
        { { "gain_lo_left" }, usage, {} },
        { { "gain_lo_left=1", "gain_lo_middle=1" }, usage, {} },
        { { "gain_lo_left=10.5" }, failed, {} },
        { { "gain_lo_left=2,5" }, failed, {} },
        { { "gain_lo_left=nan" }, failed, {} },
        { { "lo_left=1k" }, failed, {} },
        { { "mode=Quad" }, failed, {} },
        { { "--device-values", "gain_lo_left=41" }, failed, {} },
        { { "--device-values", "gain_lo_left=-1" }, failed, {} },
        { { "--device-values", "gain_lo_left=1e1" }, failed, {} },
        { { "--device-values", "gain_lo_left=" }, failed, {} },
        { { "--device-values", "mode=3" }, failed, {} },
    };

    for (auto& c : cases)
    {
        const auto request = DemoPanel::parse (c.arguments);
        const auto text = c.arguments.joinIntoString (" ");
        EXPECT_EQ (request.exitCode, c.exitCode) << text << ": " << request.problem;
        EXPECT_EQ (request.lines, c.lines) << text;
        EXPECT_EQ (request.problem.isEmpty(), c.exitCode == done) << text;
    }
}

TEST (DemoPanel, aMistakeIsItsReasonAndWhereTheUsageIs)
{
    const std::pair<juce::StringArray, std::string> cases[] {
        { {}, "demo-panel needs at least one ID=VALUE" },
        { { "gain_lo_left" }, "\"gain_lo_left\" is no ID=VALUE" },
    };

    for (auto& [arguments, reason] : cases)
    {
        std::ostringstream errors;
        EXPECT_EQ (DemoPanel::run (arguments, {}, "tq9", errors), ExitCode::usage);
        EXPECT_EQ (errors.str(), "tq9: " + reason + "\nTry 'tq9 --help' for more information.\n");
    }
}

TEST (DemoPanel, reachesTheDemoThroughItsOwnersSocketOnly)
{
    const auto folder = juce::File::createTempFile ("demo-panel");
    ASSERT_TRUE (folder.createDirectory());
    const auto path = folder.getChildFile ("demo.sock").getFullPathName().toStdString();
    VirtualHidBus bus;
    bus.addUnit (DemoUnit::serial, HidDevice::defaultVendorId);

    auto run = [&] (const juce::StringArray& arguments, const std::string& socketPath, std::string& errors)
    {
        std::ostringstream out;
        const auto exitCode = DemoPanel::run (arguments, socketPath, "vostrel-tq9-control", out);
        errors = out.str();
        return exitCode;
    };

    auto unitState = [&]
    {
        std::pair<int, int> state;
        bus.withUnit (DemoUnit::serial, [&] (VirtualUnit& unit) { state = { unit.deviceValues[3], unit.mode }; });
        return state;
    };

    std::string errors;
    EXPECT_EQ (run ({ "gain_lo_left=1" }, {}, errors), ExitCode::failed);
    EXPECT_NE (errors.find ("XDG_RUNTIME_DIR"), std::string::npos) << errors;
    EXPECT_EQ (run ({ "gain_lo_left=1" }, path, errors), ExitCode::failed);
    EXPECT_NE (errors.find ("no demo is running"), std::string::npos) << errors;

    {
        ControlServer server (bus, path, HidDevice::defaultVendorId);
        ASSERT_TRUE (server.isListening());

        struct stat status {};
        ASSERT_EQ (::stat (path.c_str(), &status), 0);
        EXPECT_EQ (status.st_mode & 0777, 0600u);

        // A bad assignment anywhere sends none of them.
        EXPECT_EQ (run ({ "mode=Dual Mono", "gain_lo_left=99" }, path, errors), ExitCode::failed);
        EXPECT_EQ (unitState(), (std::pair<int, int> { 20, 1 }));

        EXPECT_EQ (run ({ "gain_lo_left=-3.5", "mode=Dual Mono" }, path, errors), ExitCode::done) << errors;
        EXPECT_EQ (unitState(), (std::pair<int, int> { 13, 0 }));

        bus.reset();
        EXPECT_EQ (run ({ "gain_lo_left=1" }, path, errors), ExitCode::failed);
        EXPECT_NE (errors.find ("no unit DEMO0001"), std::string::npos) << errors;
    }

    EXPECT_FALSE (juce::File (path).exists());
    folder.deleteRecursively();
}
