/*
 * Exercises EchoFilter on its own, with a hand-driven clock and no link or unit. One half covers
 * reports: a reported control and value swallows one matching outgoing write, unless it expires or
 * a write supersedes it. The other half covers posted changes, which stay pending until the
 * applied sequence number reaches theirs.
 */
#include "EchoFilter.h"

#include <gtest/gtest.h>

namespace
{
    class EchoFilterTest : public ::testing::Test
    {
    protected:
        juce::int64 clockMs = 5000;
        // Time reaches the filter only through this lambda, so a test ages a report by adding to
        // clockMs.
        EchoFilter filter { [this] { return clockMs; } };
    };
}

TEST_F (EchoFilterTest, aReportSwallowsOneEchoOfItsControlAndValueForTwoSeconds)
{
    struct Case
    {
        const char* what;
        int control, value;
        juce::int64 laterMs;
        bool swallowed;
    };

    const Case cases[] {
        { "the echo at once", 3, 25, 0, true },
        { "the echo at two seconds", 3, 25, 2000, true },
        { "the echo after two seconds", 3, 25, 2001, false },
        { "another value", 3, 26, 0, false },
        { "another control", 4, 25, 0, false },
        { "the twin on the right", 20, 25, 0, false },
    };

    for (auto& c : cases)
    {
        // The clock runs on between cases, and a case that swallows nothing leaves its report
        // behind, so each starts from an empty filter.
        filter.reset();
        filter.reportReceived (3, 25);
        clockMs += c.laterMs;
        EXPECT_EQ (filter.consumeEcho (c.control, c.value), c.swallowed) << c.what;

        if (c.swallowed)
        {
            // The clock has not moved since the first call, so the refusal comes from the report
            // being used up, not from its age.
            EXPECT_FALSE (filter.consumeEcho (c.control, c.value)) << c.what << ": an echo is swallowed once at most";
        }
    }
}

TEST_F (EchoFilterTest, reportsInQuickSuccessionEachSwallowTheirOwnEcho)
{
    // All three reports arrive before any echo, so remembering only the latest value per control
    // would fail at 21.
    for (auto value : { 21, 22, 23 })
        filter.reportReceived (3, value);

    for (auto value : { 21, 22, 23 })
        EXPECT_TRUE (filter.consumeEcho (3, value)) << value;
}

TEST_F (EchoFilterTest, aWriteSupersedesWhatTheUnitReportedForThatControl)
{
    struct Case
    {
        const char* what;
        int written;
        int control, value;
        bool swallowed;
    };

    const Case cases[] {
        { "the control written", 3, 3, 22, false },
        { "another control", 4, 3, 22, true },
        { "a mode button supersedes every mode report", ControlMap::dualMonoButton, ControlMap::midSideButton, 40, false },
        { "a channel control leaves mode reports", 3, ControlMap::midSideButton, 40, true },
    };

    for (auto& c : cases)
    {
        filter.reset();
        filter.reportReceived (3, 22);
        filter.reportReceived (ControlMap::midSideButton, 40);
        filter.valueWritten (c.written);
        EXPECT_EQ (filter.consumeEcho (c.control, c.value), c.swallowed) << c.what;
    }
}

TEST_F (EchoFilterTest, aPostedChangeIsPendingUntilTheMessageThreadHasAppliedIt)
{
    filter.changePosted (3, 25, 7);
    filter.modePosted (2, 8);

    // Change 7 is pending while 6 is applied and gone at 7, where -1 means nothing is pending.
    EXPECT_EQ (filter.pendingValue (3, 6), 25);
    EXPECT_EQ (filter.pendingValue (3, 7), -1);
    EXPECT_EQ (filter.pendingValue (4, 6), -1);
    EXPECT_EQ (filter.pendingMode (7), 2);
    EXPECT_EQ (filter.pendingMode (8), -1);

    // The last change posted for a control is the one the parameter is about to show.
    filter.changePosted (3, 30, 9);
    EXPECT_EQ (filter.pendingValue (3, 8), 30);

    // Out-of-range controls are not kept.
    filter.changePosted (ControlMap::numChannelControls, 1, 10);
    // With 0 applied, change 10 would still be pending, so -1 shows it was never stored.
    EXPECT_EQ (filter.pendingValue (ControlMap::numChannelControls, 0), -1);

    filter.reportReceived (3, 30);
    filter.reset();
    EXPECT_EQ (filter.pendingValue (3, 0), -1);
    EXPECT_EQ (filter.pendingMode (0), -1);
    EXPECT_FALSE (filter.consumeEcho (3, 30));
}
