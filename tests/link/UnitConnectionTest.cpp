/*
 * Opens and closes a connection to a virtual unit and checks what is asked of the unit, what is
 * remembered and what is forgotten. Opening requests the version, then the state; the state is
 * kept for a later restore, while its mode takes effect at once for reading reports. Faults and
 * ready-made answers are set on the unit before connect, since opening runs into them. Closing
 * returns the serial, firmware, snapshot, echoes and mode to unknown.
 */
#include "LinkPartsFixture.h"

namespace
{
    using Mode = ParameterSet::Mode;
    using UnitConnectionTest = LinkPartsTest;

    const Bytes versionRequest { 2, 255, 238 };
    const Bytes stateRequest { 2, 255, 255 };
}

TEST_F (UnitConnectionTest, openingAsksForTheVersionAndKeepsTheState)
{
    bus.withUnit (serial, [] (VirtualUnit& unit)
    {
        unit.firmware = { 0, 3, 9 };
        unit.deviceValues[3] = 25;
        unit.mode = (int) Mode::stereo;
    });

    auto& parts = *link;
    // The parameter is set to differ from the unit's Stereo, so the report of control 20 below
    // shows which of the two is used.
    parts.setMode (Mode::dualMono);
    connect();

    std::vector<Bytes> record;

    for (auto& report : bus.getRecord (serial))
        record.push_back (report.bytes);

    // Comparing the whole record also shows that no parameter is sent on opening.
    EXPECT_EQ (record, (std::vector<Bytes> { versionRequest, stateRequest }));
    EXPECT_EQ (parts.openSerial, serial);
    EXPECT_EQ (parts.openProblem, "");
    EXPECT_EQ (parts.device.getFirmwareVersion().toString(), "0.3.9");
    EXPECT_TRUE (parts.snapshot.isKept());
    EXPECT_EQ (parts.realValue ("gain_lo_left"), 0.0f) << "kept, not applied";

    // The unit answered Stereo: its right channel's reports drive the left.
    parts.report (20, 30);
    parts.runPosted();
    EXPECT_EQ (parts.realValue ("gain_lo_left"), 5.0f);

    // The restore puts back 25, that is 2.5, over the 5.0 that came in since.
    parts.snapshot.postRestore();
    parts.runPosted();
    EXPECT_EQ (parts.realValue ("gain_lo_left"), 2.5f);
}

TEST_F (UnitConnectionTest, onlyAnswersLongEnoughAreTaken)
{
    struct Case
    {
        const char* what;
        std::vector<Bytes> answers;
        const char* version;
    };

    // The unit stays silent; these answers are on the wire already.
    const Case cases[] {
        { "no answer", {}, "0.0.0" },
        { "a short state answer", { { 1, 0, 3, 7 }, { 1, 5, 5, 5 } }, "0.3.7" },
        { "a short version answer, then one long enough", { { 1, 0, 3 }, { 1, 0, 4, 1 } }, "0.4.1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& parts = freshLink();
        bus.withUnit (serial, [&c] (VirtualUnit& unit)
        {
            // Silenced, the unit adds no answers of its own to those injected, which are read in
            // order: { 1, 0, 3 } is too short and passed over, { 1, 0, 4, 1 } gives 0.4.1.
            unit.faults.silent = true;

            for (auto& answer : c.answers)
                unit.injectReport (answer);
        });

        connect();
        EXPECT_TRUE (parts.device.isOpen());
        EXPECT_EQ (parts.device.getFirmwareVersion().toString(), c.version);
        EXPECT_FALSE (parts.snapshot.isKept()) << "a short answer would restore zeros";
    }
}

TEST_F (UnitConnectionTest, aUnitThatCannotBeOpenedSaysWhy)
{
    auto& parts = *link;
    bus.withUnit (serial, [] (VirtualUnit& unit) { unit.faults.openFails = true; });
    connect();

    EXPECT_FALSE (parts.device.isOpen());
    EXPECT_EQ (parts.openSerial, "");
    // The reason after the colon is left open, as only the start is compared.
    EXPECT_TRUE (parts.openProblem.startsWith ("Cannot open " + parts.device.nameForSerial (serial) + ": ")) << parts.openProblem;
    EXPECT_TRUE (bus.getRecord (serial).empty());

    bus.withUnit (serial, [] (VirtualUnit& unit) { unit.faults.openFails = false; });
    connect();
    EXPECT_TRUE (parts.device.isOpen());
    EXPECT_EQ (parts.openProblem, "");
}

TEST_F (UnitConnectionTest, closingForgetsWhatTheUnitSaid)
{
    auto& parts = *link;
    parts.setMode (Mode::dualMono);
    bus.withUnit (serial, [] (VirtualUnit& unit) { unit.mode = (int) Mode::stereo; });
    connect();

    // A report whose echo is yet to come.
    parts.report (4, 22);
    parts.connection.close();

    EXPECT_FALSE (parts.device.isOpen());
    EXPECT_EQ (bus.getNumOpenHandles(), 0);
    EXPECT_EQ (parts.openSerial, "");
    EXPECT_EQ (parts.device.getFirmwareVersion(), FirmwareVersion());
    EXPECT_FALSE (parts.snapshot.isKept());
    // Had the expected echo survived, it would swallow a real change to 22 after the next opening.
    EXPECT_FALSE (parts.echoFilter.consumeEcho (4, 22));

    // The unit's mode is no longer known: reports are read in the parameter's.
    parts.runPosted();
    parts.report (20, 30);
    parts.runPosted();
    EXPECT_EQ (parts.realValue ("gain_lo_right"), 5.0f);
    EXPECT_EQ (parts.realValue ("gain_lo_left"), 0.0f);
}
