/*
 * Drives a PacedWriter by hand on the test's own thread: entries go in through queue or handOver,
 * and what comes out is taken one by one or carried out by drain. What was written is read from
 * the virtual unit's record, as reports of three bytes with the control second and the value
 * third; what a report changed is read from the parameters after runPosted. Tests that look at the
 * record connect first and clear it afterwards, so that only the writes under test remain in it.
 */
#include "LinkPartsFixture.h"

namespace
{
    using Mode = ParameterSet::Mode;
    using PacedWriterTest = LinkPartsTest;

    ControlCommand setControl (int control, int value, int delayMs = 0)
    {
        return { CommandKind::setControl, control, (float) value, delayMs, {} };
    }
}

TEST_F (PacedWriterTest, changesAndCommandsAreTakenInTheOrderTheyWereMade)
{
    auto& writer = link->writer;
    writer.queue (setControl (3, 10, 22));
    writer.handOver ({ 4, 12, false, 0 });
    writer.queue ({ CommandKind::sendCurrentValue, 5, 0.0f, 22, {} });
    writer.handOver ({ ChangeSlots::modeSlot, 2, false, 0 });
    // A newer change of a control replaces the one waiting, and takes its own turn.
    writer.handOver ({ 4, 14, false, 0 });

    struct Expected
    {
        CommandKind kind;
        int control, value;
    };

    // The change handed over for modeSlot with value 2 comes out as a press of the Mid Side
    // button: a slot is not always a control number.
    const Expected order[] {
        { CommandKind::setControl, 3, 10 },
        { CommandKind::sendCurrentValue, 5, 0 },
        { CommandKind::setControl, ControlMap::midSideButton, ControlMap::buttonPress },
        { CommandKind::setControl, 4, 14 },
    };

    // Five entries went in and four wait: control 4 at 12 was dropped for 14, which stands behind
    // the mode change and not in the place 12 had.
    EXPECT_EQ (writer.waitingCommands().size(), 4u);

    for (auto& expected : order)
    {
        ControlCommand command;
        ASSERT_TRUE (writer.takeNext (command));
        EXPECT_EQ (command.kind, expected.kind);
        EXPECT_EQ (command.control, expected.control);
        EXPECT_EQ (command.value, (float) expected.value);

        // Until it is carried out, the command taken still waits, first.
        const auto waiting = writer.waitingCommands();
        ASSERT_FALSE (waiting.empty());
        EXPECT_EQ (waiting.front().control, expected.control);
        EXPECT_EQ (waiting.front().sequence, command.sequence);
        writer.finishTaken();
    }

    ControlCommand none;
    EXPECT_FALSE (writer.takeNext (none));
    EXPECT_TRUE (writer.waitingCommands().empty());
}

// The newest change wins, whoever made it.
TEST_F (PacedWriterTest, aQueuedValueGivesWayToANewerChangeOfItsControl)
{
    // One change made between queueing control 3 at 30 and draining, with the reports expected
    // from the two together.
    struct Case
    {
        const char* what;
        std::function<void (LinkParts&)> after;
        std::vector<Bytes> written;
    };

    // A change by the program puts its own value in place of the 30, so 10 is written once. A
    // change on the unit leaves nothing to write, as the unit already has the newer value.
    const Case cases[] {
        { "nothing", [] (LinkParts&) {}, { { 2, 3, 30 } } },
        { "the program changes it again", [] (LinkParts& p) { p.writer.handOver ({ 3, 10, false, 0 }); }, { { 2, 3, 10 } } },
        { "the program changes another control", [] (LinkParts& p) { p.writer.handOver ({ 4, 10, false, 0 }); }, { { 2, 3, 30 }, { 2, 4, 10 } } },
        { "the unit changes it", [this] (LinkParts&) { frontPanel (3, 25); }, {} },
        { "the unit changes another control", [this] (LinkParts&) { frontPanel (4, 25); }, { { 2, 3, 30 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The old parts are destroyed here, so each case has to take the new reference.
        auto& parts = freshLink();
        connect();
        bus.clearRecord (serial);

        parts.writer.queue (setControl (3, 30, 22));
        // No thread reads the unit, so a turn of its front panel has to be noticed during the
        // drain below.
        c.after (parts);
        parts.drain();
        EXPECT_EQ (written(), c.written);
    }
}

TEST_F (PacedWriterTest, aRightChannelValueIsNotWrittenInStereo)
{
    struct Case
    {
        const char* what;
        Mode mode;
        bool stereoPressedOnTheUnit;
        bool written;
    };

    const Case cases[] {
        { "Dual Mono", Mode::dualMono, false, true },
        { "Mid Side", Mode::midSide, false, true },
        { "Stereo", Mode::stereo, false, false },
        { "Stereo pressed on the unit, not yet applied", Mode::dualMono, true, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& parts = freshLink();
        parts.setMode (c.mode);
        connect();

        // Pressed after connecting, so the parameter still says Dual Mono while the unit is in
        // Stereo; the value must be held back on the unit's word.
        if (c.stereoPressedOnTheUnit)
            frontPanel (ControlMap::stereoButton, ControlMap::buttonPress);

        bus.clearRecord (serial);
        parts.writer.queue (setControl (20, 30));
        parts.drain();
        EXPECT_EQ (written().size(), c.written ? 1u : 0u);
    }
}

TEST_F (PacedWriterTest, aCurrentValueIsReadWhenItIsWritten)
{
    auto& parts = *link;
    parts.setMode (Mode::dualMono);
    connect();
    bus.clearRecord (serial);

    // Both commands carry 0 as a placeholder, and the parameters change only after queueing. The
    // drain writes the later state: Mid Side's button although Dual Mono's was named, and 30 for a
    // gain of 5.0.
    parts.writer.queue ({ CommandKind::sendCurrentValue, ControlMap::dualMonoButton, 0.0f, 22, {} });
    parts.writer.queue ({ CommandKind::sendCurrentValue, 3, 0.0f, 22, {} });
    parts.setMode (Mode::midSide);
    parts.setRealValue ("gain_lo_left", 5.0f);
    parts.drain();

    EXPECT_EQ (written(), (std::vector<Bytes> { { 2, ControlMap::midSideButton, 40 }, { 2, 3, 30 } }));
}

// Reports that follow a mode button written by the program mean what they mean in that mode.
TEST_F (PacedWriterTest, aModeButtonWrittenSetsTheModeReportsAreReadIn)
{
    struct Case
    {
        const char* what;
        Mode parameterMode;
        int button, value;
        const char* changed;
    };

    // Control 20 belongs to the right channel in Dual Mono but moves the left parameter in Stereo,
    // so the parameter that changed shows which mode the report was read in. Releasing Stereo,
    // value 0, leads back to Dual Mono.
    const Case cases[] {
        { "Stereo pressed", Mode::dualMono, ControlMap::stereoButton, 40, "gain_lo_left" },
        { "Stereo released", Mode::dualMono, ControlMap::stereoButton, 0, "gain_lo_right" },
        { "Dual Mono pressed", Mode::stereo, ControlMap::dualMonoButton, 40, "gain_lo_right" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& parts = freshLink();
        parts.setMode (c.parameterMode);
        // Connected, the unit's mode is the parameter's until something is written.
        bus.withUnit (serial, [] (VirtualUnit& unit) { unit.mode = -1; });
        connect();

        parts.writer.queue (setControl (c.button, c.value));
        parts.drain();
        // Reported after the drain, so its stamp already counts the button command. A value of 25
        // reads as 2.5, half a step's worth of the scale on which 30 is 5.0.
        parts.report (20, 25);
        parts.runPosted();
        EXPECT_EQ (parts.realValue (c.changed), 2.5f);
    }
}
