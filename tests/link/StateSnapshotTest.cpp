/*
 * Turns state answers, reports in which a control's byte sits at the control's own number, into
 * parameter values and a mode. The static calls work on a report directly. The snapshot object
 * keeps an answer and, when a restore is asked for, posts a call that applies it. Posted calls
 * gather in a list that runPosted empties, standing in for the message thread.
 */
#include "StateSnapshot.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
    using Mode = ParameterSet::Mode;

    class StateSnapshotTest : public ::testing::Test
    {
    protected:
        void runPosted()
        {
            // The list is emptied before the calls run, so one that posts again adds to a new list
            // instead of the one being walked.
            auto calls = std::exchange (posted, {});

            for (auto& call : calls)
                call();
        }

        TestProcessor processor;
        std::vector<std::function<void()>> posted;
        // Declared last, because it is given the processor's parameters and its callback writes to
        // posted; both must outlive it.
        StateSnapshot snapshot { processor.parameters, [this] (std::function<void()> call) { posted.push_back (std::move (call)); } };
    };
}

TEST_F (StateSnapshotTest, aStateAnswerBecomesTheParametersValues)
{
    struct Case
    {
        const char* id;
        int control, deviceValue;
        float real;
    };

    const Case cases[] {
        { "gain_lo_left", 3, 25, 2.5f },
        { "gain_lo_right", 20, 30, 5.0f },
        { "lo_right", 17, 40, 420.0f },
        { "hi_cut_left", 9, 200, 40000.0f },  // beyond the table: its last step
        { "in_button_left", 10, 20, 1.0f },   // a switch answered half on is on
        { "in_button_right", 27, 0, 0.0f },
    };

    // Each switch starts opposite to its expected value, so the answer has to change it.
    processor.setRealValue ("in_button_left", 0.0f);
    processor.setRealValue ("in_button_right", 1.0f);
    HidDevice::Report state {};

    for (auto& c : cases)
        state[(size_t) c.control] = (juce::uint8) c.deviceValue;

    StateSnapshot::apply (processor.parameters, state);

    for (auto& c : cases)
        EXPECT_EQ (processor.realValue (c.id), c.real) << c.id;
}

TEST_F (StateSnapshotTest, theLastModeFlagSetIsTheMode)
{
    struct Case
    {
        std::vector<int> flags;
        int mode;
    };

    const Case cases[] {
        { {}, -1 },
        { { 34 }, 0 },
        { { 35 }, 1 },
        { { 36 }, 2 },
        { { 34, 36 }, 2 },
        { { 34, 35 }, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        HidDevice::Report state {};

        for (auto flag : c.flags)
            state[(size_t) flag] = 40;

        EXPECT_EQ (StateSnapshot::modeIn (state), c.mode);

        // Without a flag the mode stays as it was.
        const auto before = c.mode >= 0 ? (c.mode + 1) % 3 : (int) Mode::stereo;
        // The mode set here is the next one round, for instance 0 when 2 is expected, so a pass
        // shows that the mode was written.
        processor.setRealValue (ParameterSet::modeId, (float) before);
        StateSnapshot::apply (processor.parameters, state);
        EXPECT_EQ (processor.realValue (ParameterSet::modeId), (float) (c.mode >= 0 ? c.mode : before));
    }
}

TEST_F (StateSnapshotTest, aRestoreAppliesTheAnswerKeptWhenItWasAskedFor)
{
    snapshot.postRestore();
    EXPECT_TRUE (posted.empty()) << "nothing is kept yet";

    // 25 and 30 give 2.5 and 5.0, which tells the two answers apart.
    HidDevice::Report first {}, second {};
    first[3] = 25;
    second[3] = 30;

    snapshot.keep (first);
    EXPECT_TRUE (snapshot.isKept());
    snapshot.postRestore();
    ASSERT_EQ (posted.size(), 1u);

    // A newer answer kept before the message thread gets to the restore does not change it.
    snapshot.keep (second);
    EXPECT_EQ (processor.realValue ("gain_lo_left"), 0.0f) << "applied on the message thread, not at once";
    runPosted();
    EXPECT_EQ (processor.realValue ("gain_lo_left"), 2.5f);

    snapshot.forget();
    EXPECT_FALSE (snapshot.isKept());
    snapshot.postRestore();
    EXPECT_TRUE (posted.empty());
}
