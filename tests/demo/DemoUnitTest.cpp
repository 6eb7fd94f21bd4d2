#include "DemoUnit.h"
#include "HidDevice.h"
#include "SystemHidBackend.h"

#include <gtest/gtest.h>

namespace
{
    // The program chooses its HID library once; so does this suite, before its first device.
    DemoUnit& demo()
    {
        static DemoUnit unit ({});
        static const bool chosen = (HidDevice::useBackend (unit.getBackend()), true);
        juce::ignoreUnused (chosen);
        return unit;
    }

    std::vector<juce::uint8> readAnswer (HidDevice& device)
    {
        HidDevice::Report buffer {};
        const auto result = device.readReport (buffer, HidDevice::answerTimeoutMs);
        EXPECT_EQ (result.outcome, HidDevice::ReadOutcome::answer);
        return { buffer.begin(), buffer.begin() + HidDevice::payloadSize };
    }

    class DemoUnitTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // What the system's library would find, were it asked.
            systemBus.reset();
            systemBus.addUnit ("SYSTEM01", HidDevice::defaultVendorId);
            demo().getBus().clearRecord (DemoUnit::serial);
        }

        void TearDown() override
        {
            EXPECT_EQ (systemBus.getNumOpenHandles(), 0);
            EXPECT_TRUE (systemBus.getRecord ("SYSTEM01").empty());
            systemBus.reset();
        }

        VirtualHidBus& systemBus = VirtualHidBus::instance();
    };
}

TEST_F (DemoUnitTest, theLinkSeesOnlyTheDemoUnitAndOpensIt)
{
    HidDevice::initialiseLibrary();
    HidDevice device;
    const auto units = device.enumerate();

    ASSERT_EQ (units.size(), 1u);
    EXPECT_EQ (units[0].serial, DemoUnit::serial);
    EXPECT_EQ (device.nameForSerial (units[0].serial), DemoUnit::getUnitName());
    ASSERT_TRUE (device.openDevice (units[0])) << device.getOpenError();
    EXPECT_EQ (device.getSerialNumber(), DemoUnit::serial);
    EXPECT_EQ (demo().getBus().getNumOpenHandles(), 1);

    device.writeReport (HidDevice::requestSelector, HidDevice::versionRequest);
    const auto answer = readAnswer (device);
    EXPECT_EQ ((std::vector<juce::uint8> (answer.begin(), answer.begin() + 3)), (std::vector<juce::uint8> { 0, 3, 1 }));

    device.closeDevice();
    EXPECT_EQ (demo().getBus().getNumOpenHandles(), 0);
}

// The same exchanges through the system's library (here the build's virtual
// unit) and through the demo give the same bytes.
TEST_F (DemoUnitTest, answersAndReportsAsTheVirtualUnitDoes)
{
    auto exchange = [] (HidBackend& backend, const std::string& serial, VirtualHidBus& bus)
    {
        std::vector<std::vector<juce::uint8>> received;
        auto* handle = backend.open (HidDevice::defaultVendorId, 1, juce::String (serial).toWideCharPointer());
        EXPECT_NE (handle, nullptr);

        if (handle == nullptr)
            return received;

        auto readOne = [&]
        {
            std::vector<juce::uint8> report (HidDevice::reportSize, 0);
            report.resize ((size_t) juce::jmax (0, backend.readTimeout (handle, report.data(), report.size(), 200)));
            received.push_back (report);
        };

        auto write = [&] (juce::uint8 control, juce::uint8 value)
        {
            const juce::uint8 report[] { HidDevice::outputReportId, control, value };
            EXPECT_EQ (backend.write (handle, report, sizeof (report)), 3);
        };

        write (HidDevice::requestSelector, HidDevice::versionRequest);
        readOne();
        write (4, 33);
        write (HidDevice::requestSelector, HidDevice::stateRequest);
        readOne();
        bus.withUnit (serial, [] (VirtualUnit& unit) { unit.turnControl (7, 12); });
        bus.withUnit (serial, [] (VirtualUnit& unit) { unit.pressModeButton (2); });
        readOne();
        readOne();
        backend.close (handle);
        return received;
    };

    SystemHidBackend systemLibrary;
    systemBus.addUnit ("VU000001", HidDevice::defaultVendorId);
    const auto expected = exchange (systemLibrary, "VU000001", systemBus);
    const auto fromDemo = exchange (demo().getBackend(), DemoUnit::serial, demo().getBus());

    ASSERT_EQ (fromDemo.size(), 4u);
    EXPECT_EQ (fromDemo, expected);
    EXPECT_EQ (fromDemo[0][0], HidDevice::answerReportId);
    EXPECT_EQ (fromDemo[1][1 + 4], 33) << "the state answer holds the value written";
    EXPECT_EQ ((std::vector<juce::uint8> (fromDemo[2].begin(), fromDemo[2].begin() + 3)), (std::vector<juce::uint8> { 2, 7, 12 }));
    EXPECT_EQ ((std::vector<juce::uint8> (fromDemo[3].begin(), fromDemo[3].begin() + 3)), (std::vector<juce::uint8> { 2, 36, 40 }));

    // The unit the system's library found; the teardown wants it untouched.
    systemBus.reset();
    systemBus.addUnit ("SYSTEM01", HidDevice::defaultVendorId);
}
