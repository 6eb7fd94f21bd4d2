/*
 * Runs each way of putting text on the status line through the same timeline, with a clock the
 * test moves by hand. A link state is offered just before and exactly at five seconds, and the
 * line's text and colour show whether the first message still holds it.
 */
#include "StatusBar.h"

#include <gtest/gtest.h>

// A message of the user's stays a few seconds against the link's state, which
// then takes the line back; the link's own warning does not hold the line.
TEST (StatusBar, aMessageOfTheUsersStaysFiveSecondsThenTheLinksStateReturns)
{
    // held tells whether the text outlasts a showState call made within the five seconds; it is
    // independent of warning, as the last case shows.
    struct Case { const char* name; std::function<void (StatusBar&)> show; const char* text; bool warning; bool held; };
    const Case cases[] {
        { "warning", [] (StatusBar& b) { b.showWarning ("Low Gain: refused"); }, "Warning: Low Gain: refused", true, true },
        { "import", [] (StatusBar& b) { b.showInfoForAWhile ("2 presets imported"); }, "Info: 2 presets imported", false, true },
        { "info", [] (StatusBar& b) { b.showInfo ("Disconnected"); }, "Info: Disconnected", false, false },
        { "link warning", [] (StatusBar& b) { b.showState ("Incompatible", true); }, "Warning: Incompatible", true, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::uint32 now = 100000;
        // The clock captures now by reference, so adding to it below ages the message without any
        // waiting.
        StatusBar bar ([&now] { return now; });
        auto& line = bar.getInfoLabel();

        c.show (bar);
        EXPECT_EQ (line.getText(), c.text);
        EXPECT_EQ (line.findColour (juce::Label::textColourId), c.warning ? StatusBar::warningColour : StatusBar::infoColour);

        now += 4999;
        bar.showState ("Connected", false);
        EXPECT_EQ (line.getText(), c.held ? c.text : "Info: Connected");

        // The age goes from 4999 to 5000 ms, so the hold has to end at exactly five seconds.
        now += 1;
        bar.showState ("Connected", false);
        EXPECT_EQ (line.getText(), "Info: Connected");
        EXPECT_EQ (line.findColour (juce::Label::textColourId), StatusBar::infoColour);
    }
}
