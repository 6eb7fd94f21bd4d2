/*
 * Feeds reports in by hand and checks what becomes of them, both before and after the changes they
 * post are run. A report is given its meaning by the current mode, compared with the value its
 * parameter is about to have, and posted if it differs. Posted changes wait in a list until
 * runPosted applies them, unless something newer has overruled them. The last test instead counts
 * failed reads on an open unit. In the gains used here one device step is 0.5: 25 is 2.5, 30 is
 * 5.0 and 31 is 5.5.
 */
#include "LinkPartsFixture.h"

namespace
{
    using Mode = ParameterSet::Mode;
    using ReportRouterTest = LinkPartsTest;
}

TEST_F (ReportRouterTest, reportsAreReadInTheModeTheUnitIsIn)
{
    struct Case
    {
        const char* what;
        Mode parameterMode;
        int unitMode;
        const char* changed;
    };

    // Control 20 is the right channel's low gain; in Stereo the right follows the left.
    const Case cases[] {
        { "Dual Mono, the unit's mode not known", Mode::dualMono, -1, "gain_lo_right" },
        { "Stereo, the unit's mode not known", Mode::stereo, -1, "gain_lo_left" },
        { "the unit in Stereo ahead of the parameter", Mode::dualMono, (int) Mode::stereo, "gain_lo_left" },
        { "the unit in Mid Side ahead of the parameter", Mode::stereo, (int) Mode::midSide, "gain_lo_right" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& parts = freshLink();
        parts.setMode (c.parameterMode);

        // -1 stands for a unit that has not told its mode; nothing is noted then, and the router
        // goes by the parameter's.
        if (c.unitMode >= 0)
            parts.router.noteUnitMode (c.unitMode);

        parts.report (20, 25);
        parts.runPosted();
        EXPECT_EQ (parts.realValue (c.changed), 2.5f);
        // With one channel at 2.5, the sum can be 2.5 again only if the other is still 0.
        EXPECT_EQ (parts.realValue ("gain_lo_left") + parts.realValue ("gain_lo_right"), 2.5f) << "one channel only";
    }
}

TEST_F (ReportRouterTest, aChangeTheProgramQueuedAfterAReportArrivedWins)
{
    struct Case
    {
        const char* what;
        ChangeSlots::Change since;
        bool posted;
    };

    const Case cases[] {
        { "nothing queued since", {}, true },
        { "a change of the same control", { 3, 30, false, 0 }, false },
        { "the echo of a change the unit made", { 3, 30, true, 0 }, true },
        { "a change of another control", { 4, 30, false, 0 }, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& parts = freshLink();
        parts.writer.queue ({ CommandKind::setControl, 3, 20.0f, 0, {} });
        // Taken between the two changes, the count makes the first one older than the report and
        // c.since newer.
        const auto arrived = parts.writer.commandsQueued();
        parts.writer.handOver (c.since);

        parts.router.handleControlChange (3, 25, arrived);
        parts.runPosted();
        EXPECT_EQ (parts.realValue ("gain_lo_left"), c.posted ? 2.5f : 0.0f);

        // The command queued before the report gives way to it; a later one would not.
        EXPECT_EQ (parts.router.reportedSince (3, { CommandKind::setControl, 3, 0.0f, 0, {}, arrived }), c.posted);
        // A command stamped arrived + 1 was queued after the report, so it keeps its value in
        // every row, even where the report was posted.
        EXPECT_FALSE (parts.router.reportedSince (3, { CommandKind::setControl, 3, 0.0f, 0, {}, arrived + 1 }));
    }
}

// Reports are read faster than their changes reach the parameters.
TEST_F (ReportRouterTest, reportsAreComparedWithWhatTheParameterIsAboutToBe)
{
    auto& parts = *link;
    parts.setMode (Mode::dualMono);
    const auto lowGainAtZero = parts.router.currentDeviceValue (3);

    parts.report (3, 25);
    parts.report (3, 25);
    EXPECT_EQ (parts.posted.size(), 1u) << "the second report is what the parameter is about to be";
    EXPECT_EQ (parts.router.currentDeviceValue (3), 25);

    // The parameter still reads zero, as nothing posted has run. Compared with that, this report
    // would be dropped and the pending 2.5 would stand.
    parts.report (3, lowGainAtZero);
    EXPECT_EQ (parts.posted.size(), 2u) << "back to the value the parameter still shows";

    // Button 35 going to 40 selects Stereo; the router answers with that mode before the parameter
    // has it.
    parts.report (35, 40);
    EXPECT_EQ (parts.router.currentMode(), (int) Mode::stereo);
    parts.report (35, 40);
    EXPECT_EQ (parts.posted.size(), 3u);

    parts.runPosted();
    EXPECT_EQ (parts.realValue ("gain_lo_left"), 0.0f);
    EXPECT_EQ (parts.realValue (ParameterSet::modeId), (float) Mode::stereo);

    // Applied, the parameter itself is compared again.
    parts.report (3, lowGainAtZero);
    parts.report (35, 40);
    EXPECT_TRUE (parts.posted.empty());
    EXPECT_EQ (parts.router.currentDeviceValue (3), lowGainAtZero);
}

TEST_F (ReportRouterTest, changesPostedBeforeANewerInstallGiveWayAndTheUnitIsBroughtBackOncePerControl)
{
    auto& parts = *link;
    parts.setMode (Mode::dualMono);
    const auto& ids = ControlMap::controlIdList();

    parts.report (3, 25);
    parts.report (3, 28);
    parts.report (4, 30);
    parts.report (35, 40);
    // Four changes are waiting here and are overruled together; control 5 is reported afterwards
    // and keeps its effect.
    parts.router.supersedePostedChanges();
    parts.report (5, 31);

    parts.runPosted();
    EXPECT_EQ (parts.realValue (ids[3]), 0.0f);
    EXPECT_EQ (parts.realValue (ParameterSet::modeId), (float) Mode::dualMono);
    EXPECT_EQ (parts.realValue (ids[5]), 5.5f) << "a change posted after the install is applied";
    // Control 3 had two dropped changes but is listed once. The dropped Stereo press is listed as
    // the Dual Mono button, the one for the mode the parameter kept, not as 35.
    EXPECT_EQ (parts.overruled, (std::vector<int> { 3, 4, ControlMap::dualMonoButton }));

    // Dropped, they are no longer what the parameters are about to be.
    EXPECT_EQ (parts.router.currentDeviceValue (3), ControlMap::toDeviceValue (ids[3], 0.0f, parts.processor.parameters));
    EXPECT_EQ (parts.router.currentMode(), (int) Mode::dualMono);
}

TEST_F (ReportRouterTest, aReportedChangeIsAppliedAsTheUnitsOwnInOneGesture)
{
    struct Watcher : juce::AudioProcessorParameter::Listener
    {
        explicit Watcher (ReportRouter& r) : router (r) {}

        // Sampled inside the callback, because the router's flag is up only while it applies the
        // change.
        void parameterValueChanged (int, float) override { changedAsUnits = router.isApplyingUnitChangeOnThisThread(); }
        // A gesture makes two calls, begin and end; counting the begins gives one per gesture.
        void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }

        ReportRouter& router;
        bool changedAsUnits = false;
        int gestures = 0;
    };

    auto& parts = *link;
    auto& parameter = parts.processor.parameter ("gain_lo_left");
    Watcher watcher (parts.router);
    parameter.addListener (&watcher);

    parts.report (3, 25);
    parts.runPosted();
    EXPECT_TRUE (watcher.changedAsUnits);
    EXPECT_EQ (watcher.gestures, 1);
    EXPECT_FALSE (parts.router.isApplyingUnitChangeOnThisThread());

    // The program's own change is not the unit's.
    parts.setRealValue ("gain_lo_left", 5.0f);
    EXPECT_FALSE (watcher.changedAsUnits);
    // The watcher is a local and the parameter outlives it, so it must be unhooked before the
    // scope ends.
    parameter.removeListener (&watcher);
}

TEST_F (ReportRouterTest, aUnitIsClosedAfterFiveFailedReadsInARow)
{
    connect();
    auto& parts = *link;
    const auto readsFail = [this] (bool fail) { bus.withUnit (serial, [fail] (VirtualUnit& unit) { unit.faults.readsFail = fail; }); };
    const auto readOnce = [&parts] { return parts.router.handleReport (parts.router.nextReport (0)); };

    readsFail (true);

    // Four failures leave the unit open. Without the good read below, the next failure would be
    // the fifth and close it.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (readOnce());

    // A read that returns nothing has still reached the unit: the count starts again.
    readsFail (false);
    EXPECT_TRUE (readOnce());
    readsFail (true);

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (readOnce());

    EXPECT_TRUE (parts.device.isOpen());
    EXPECT_FALSE (readOnce());
    EXPECT_FALSE (parts.device.isOpen());
    EXPECT_EQ (parts.openSerial, "");
}
