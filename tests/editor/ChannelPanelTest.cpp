/*
 * Tests one channel's control panel against a real processor, checking that widgets, parameters
 * and queued device commands agree. The fixture builds the panel inside a plain component, and a
 * test then changes one side, a parameter or a widget, and reads the other. The processor's
 * control thread is not started, so commands stay in its queue to be counted and compared. That
 * makes order matter: queue checks empty the queue just before the action under test, and actions
 * that finish through the message loop are flushed before their results are read.
 */
#include "AudioPluginAudioProcessor.h"
#include "ChannelPanel.h"
#include "ControlMap.h"
#include "ValueText.h"

#include "MessagePump.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

namespace
{
    // With the thread not started, nothing takes commands off the queue until clearQueue() steps
    // through them by hand.
    HidControlThread::Options stepped()
    {
        HidControlThread::Options options;
        options.startThread = false;
        return options;
    }

    // Finds the slider's text box by type, since it is a child the slider makes for itself. Gives
    // null when there is no Label among the direct children, so callers assert on the result
    // before typing into it.
    juce::Label* textBoxOf (juce::Slider& knob)
    {
        for (auto* child : knob.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                return box;

        return nullptr;
    }

    // A control of the panel, whether a child of parent or of its preset row.
    juce::Component* findChild (juce::Component& parent, const juce::String& name)
    {
        // Direct children are all compared before any of them is searched, so a match at this
        // level wins over one nested deeper.
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                return child;

        for (auto* child : parent.getChildren())
            if (auto* found = findChild (*child, name))
                return found;

        return nullptr;
    }

    // A processor whose link never runs, so its queue can be read, and one
    // panel set up inside a stand-in for the editor.
    class ChannelPanelTest : public ::testing::Test
    {
    protected:
        // Replaces any earlier panel, and the returned reference lasts until the panel is reset or
        // replaced. The artwork cache lives only for the length of this call. A channel name is
        // the suffix of the parameter ids, so "left" goes with "gain_mid_left".
        ChannelPanel& makePanel (const juce::String& channel)
        {
            panel = std::make_unique<ChannelPanel> (processor.parameters, channel, folders.presets, folders.logs);
            parent.setSize (1110, 660);
            ArtworkCache artwork;
            panel->setUp (nullptr, nullptr, parent, &processor.controlThread, artwork);
            return *panel;
        }

        // Takes the value in the parameter's own units, such as -2.5 for a gain, and scales it to
        // the 0 to 1 range that setValueNotifyingHost() expects. The id must exist, as the pointer
        // is used unchecked.
        void set (const juce::String& id, float real)
        {
            auto* p = processor.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (real));
        }

        // The inverse of set(): scales the stored 0 to 1 value back to real units, so a test can
        // compare against hertz, decibels or a switch's 0 and 1.
        float real (const juce::String& id)
        {
            auto* p = processor.parameters.getParameter (id);
            return p->convertFrom0to1 (p->getValue());
        }

        // Runs queued commands one at a time until processNextCommand() returns false, which
        // leaves the queue empty for the next count.
        void clearQueue()
        {
            while (processor.controlThread.processNextCommand()) {}
        }

        // Members are destroyed in reverse order, so the panel goes first, while the parent it
        // sits in and the parameters it was given still exist. Keep it declared last.
        ScratchFolders folders;
        AudioPluginAudioProcessor processor { stepped() };
        juce::Component parent;
        std::unique_ptr<ChannelPanel> panel;
    };
}

TEST_F (ChannelPanelTest, knobsShowTheirParametersTextWithTheUnit)
{
    auto& knobs = makePanel ("left").getKnobs();
    set ("gain_mid_left", -2.5f);
    set ("lo_cut_left", 120.0f);

    // Knobs 4 and 8 show the values just set, after the panel was built, so their text proves that
    // the link follows changes. The other five show a fresh processor's starting values. Note the
    // change of unit: 1500 stays in Hz, while 12000 reads "12.0 kHz".
    struct Case { int knob; const char* text; };
    const Case cases[] {
        { 0, "100 Hz" }, { 1, "1500 Hz" }, { 2, "12.0 kHz" }, { 4, "-2.5 dB" },
        { 7, "0 dB" }, { 8, "120 Hz" }, { 9, "40.0 kHz" },
    };

    for (auto& c : cases)
    {
        auto& knob = knobs.getKnob (c.knob);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), c.text) << knob.getName();
    }
}

TEST_F (ChannelPanelTest, everyControlIsLinkedToItsOwnChannelsParameter)
{
    auto& p = makePanel ("right");
    juce::StringArray linked;

    for (int i = 0; i < KnobGroup::numKnobs; ++i)
    {
        EXPECT_TRUE (p.getKnobs().isAttached (i));
        linked.add (p.getKnobs().getKnob (i).getName());
    }

    for (int i = 0; i < ChannelPanel::numToggles; ++i)
    {
        EXPECT_TRUE (p.isToggleAttached (i));
        linked.add (p.getToggle (i).getName());
    }

    // Between them the knobs and buttons cover every channel control once.
    linked.sort (false);
    // Both lists are sorted because the panel's order need not match the parameter set's.
    // Duplicates survive sorting, so a control linked twice or left out makes the lists differ.
    juce::StringArray prefixes;
    for (auto& control : ParameterSet::channelControls())
        prefixes.add (control.prefix);
    prefixes.sort (false);
    EXPECT_EQ (linked, prefixes);

    // The left channel is changed last, so a knob wrongly following it would read 301 instead of
    // 2143.
    set ("mid_right", 2143.0f);
    set ("mid_left", 301.0f);
    EXPECT_EQ (p.getKnobs().getKnob (1).getValue(), 2143.0);
}

TEST_F (ChannelPanelTest, clickingASwitchChangesItsParameter)
{
    auto& p = makePanel ("left");
    auto& loSwitch = p.getToggle (2);
    ASSERT_EQ (loSwitch.getName(), "lo_switch");

    // The starting state is read rather than assumed, so the test holds whichever way the switch
    // defaults. If it starts at 1, the click must leave the button off and the parameter at 0.
    const auto before = real ("lo_switch_left");
    // triggerClick() only posts the click to the message queue, so the flush has to come before
    // the checks.
    loSwitch.triggerClick();
    MessagePump::flush();

    EXPECT_NE (loSwitch.getToggleState(), before > 0.5f);
    EXPECT_EQ (real ("lo_switch_left"), before > 0.5f ? 0.0f : 1.0f);
}

TEST_F (ChannelPanelTest, disablingKeepsGainCaptionsAndReenablingSnapsToParameters)
{
    auto& p = makePanel ("right");
    auto& knobs = p.getKnobs();

    p.disableControls();

    for (int i = 0; i < KnobGroup::numKnobs; ++i)
    {
        EXPECT_FALSE (knobs.getKnob (i).isEnabled());
        EXPECT_FALSE (knobs.isAttached (i));
        // A caption with no text is expected to stay enabled, while one with text is disabled
        // along with its knob.
        const auto unnamedCaption = knobs.getCaption (i).getText().isEmpty();
        EXPECT_EQ (knobs.getCaption (i).isEnabled(), unnamedCaption) << knobs.getKnob (i).getName();
    }

    for (int i = 0; i < ChannelPanel::numToggles; ++i)
    {
        EXPECT_FALSE (p.getToggle (i).isEnabled());
        EXPECT_FALSE (p.isToggleAttached (i));
    }

    for (auto* name : { "presetButtonLeft", "presetButtonRight", "savePreset", "link", "preset", "divider" })
        EXPECT_FALSE (findChild (parent, name)->isEnabled()) << name;

    // While detached, the processor's changes leave the controls where they were.
    set ("gain_hi_right", 7.5f);
    set ("hi_cut_right", 8000.0f);
    set ("ins_button_right", 1.0f);
    // The gain parameter now holds 7.5 but the detached knob still reads 0, and the button
    // likewise stays off though its parameter is 1.
    EXPECT_EQ (knobs.getKnob (5).getValue(), 0.0);
    EXPECT_FALSE (p.getToggle (1).getToggleState());

    p.enableControls();

    // Attaching again must bring over what changed in the meantime: the gain knob jumps from 0 to
    // 7.5 and the high cut to 8000, with no further parameter change to prompt it.
    for (int i = 0; i < KnobGroup::numKnobs; ++i)
    {
        auto& knob = knobs.getKnob (i);
        EXPECT_TRUE (knob.isEnabled());
        EXPECT_TRUE (knobs.getCaption (i).isEnabled());
        EXPECT_FLOAT_EQ ((float) knob.getValue(), real (knob.getName() + "_right")) << knob.getName();
    }

    for (int i = 0; i < ChannelPanel::numToggles; ++i)
    {
        auto& button = p.getToggle (i);
        EXPECT_TRUE (button.isEnabled());
        // A switch parameter is 0 or 1 in real units, so 0.5 separates off from on whatever
        // rounding the conversion leaves.
        EXPECT_EQ (button.getToggleState(), real (button.getName() + "_right") > 0.5f) << button.getName();
    }

    for (auto* name : { "presetButtonLeft", "presetButtonRight", "savePreset", "link", "preset", "divider" })
        EXPECT_TRUE (findChild (parent, name)->isEnabled()) << name;
}

TEST_F (ChannelPanelTest, sendChannelQueuesTheSeventeenValuesWithTheBulkPause)
{
    auto& p = makePanel ("right");
    set ("gain_lo_right", -4.5f);
    set ("hi_right", 5200.0f);
    set ("in_button_right", 0.0f);
    // Emptied after the three changes, so what is read below comes from sendChannel() alone.
    clearQueue();

    p.sendChannel();
    const auto queued = processor.controlThread.getQueuedCommands();

    // The expected sending order: ten knob values first, then seven switches. The loop relies on a
    // name's position here being the position of its command in the queue.
    const char* order[] { "lo", "mid", "hi", "gain_lo", "gain_mid", "gain_hi", "gain_input", "gain_output",
                          "lo_cut", "hi_cut", "in_button", "ins_button", "lo_switch", "mid_switch",
                          "hi_switch", "lo_cut_switch", "hi_cut_switch" };

    // Must stop the test on a mismatch, because the loop runs to the queue's length and a longer
    // queue would index past the end of the names.
    ASSERT_EQ (queued.size(), std::size (order));

    for (size_t i = 0; i < queued.size(); ++i)
    {
        const auto id = juce::String (order[i]) + "_right";
        EXPECT_EQ (queued[i].kind, CommandKind::setControl) << id;
        EXPECT_EQ (queued[i].control, ControlMap::getControlNumber (id)) << id;
        // The queue holds device values, not real units, so the expectation goes through the same
        // ControlMap conversion. Controls not set above are compared at their starting values.
        EXPECT_EQ (queued[i].value, (float) ControlMap::toDeviceValue (id, real (id), processor.parameters)) << id;
        EXPECT_EQ (queued[i].delayMs, HidControlThread::bulkSendDelayMs) << id;
    }
}

TEST_F (ChannelPanelTest, sendChannelSendsNothingBeforeSetUpOrWhileSendingIsOff)
{
    // Built but never set up, so it has not been handed a control thread; sendChannel() must cope
    // with that and queue nothing.
    ChannelPanel unset (processor.parameters, "left", folders.presets, folders.logs);
    clearQueue();
    unset.sendChannel();
    EXPECT_TRUE (processor.controlThread.getQueuedCommands().empty());

    auto& p = makePanel ("left");
    clearQueue();
    // Turned off for this one call. The panel is fully set up and linked here, so an empty queue
    // can only come from the flag.
    processor.controlThread.sendingEnabled = false;
    p.sendChannel();
    processor.controlThread.sendingEnabled = true;
    EXPECT_TRUE (processor.controlThread.getQueuedCommands().empty());
}

TEST_F (ChannelPanelTest, anUnknownChannelLeavesTheControlsUnlinked)
{
    // No parameter id ends in "_centre", so there is nothing to attach to. Set-up must still
    // complete, and sendChannel() then has no values to queue.
    auto& p = makePanel ("centre");

    for (int i = 0; i < KnobGroup::numKnobs; ++i)
        EXPECT_FALSE (p.getKnobs().isAttached (i));

    for (int i = 0; i < ChannelPanel::numToggles; ++i)
        EXPECT_FALSE (p.isToggleAttached (i));

    clearQueue();
    p.sendChannel();
    EXPECT_TRUE (processor.controlThread.getQueuedCommands().empty());
}

TEST_F (ChannelPanelTest, layOutPlacesControlsAtBothOffsets)
{
    struct Case { const char* name; int offset; juce::Rectangle<int> bounds; };
    // Bounds are in the parent's coordinates, and the offset shifts x alone. For example,
    // "gain_lo" sits at x 130 with offset 0, and "lo", in the same column, at 550 + 130 = 680 with
    // offset 550.
    const Case cases[] {
        { "link",              0, { 135, 5, 25, 25 } },
        { "preset",            0, { 185, 5, 200, 25 } },
        { "savePreset",        0, { 410, 5, 25, 25 } },
        { "hi",                0, { 330, 148, 100, 100 } },
        { "gain_lo",           0, { 130, 283, 100, 100 } },
        { "gain_output",       0, { 430, 228, 100, 100 } },
        { "ins_button",        0, { 455, 348, 50, 50 } },
        { "mid_switch",        0, { 255, 388, 50, 25 } },
        { "divider",           0, { 30, 423, 500, 25 } },
        { "lo_cut",            0, { 155, 488, 100, 100 } },
        { "hi_cut_switch",     0, { 340, 593, 50, 25 } },
        { "presetButtonLeft",  550, { 710, 5, 25, 25 } },
        { "presetButtonRight", 550, { 935, 5, 25, 25 } },
        { "lo",                550, { 680, 148, 100, 100 } },
        { "gain_hi",           550, { 880, 283, 100, 100 } },
        { "gain_input",        550, { 580, 228, 100, 100 } },
        { "in_button",         550, { 605, 348, 50, 50 } },
        { "hi_switch",         550, { 905, 388, 50, 25 } },
        { "hi_cut",            550, { 865, 488, 100, 100 } },
        { "lo_cut_switch",     550, { 730, 593, 50, 25 } },
    };

    auto& p = makePanel ("left");

    for (auto& c : cases)
    {
        // Laid out afresh for each row on the same panel, so positions must depend on the offset
        // given and not add up over repeated calls.
        p.layOut (c.offset);
        auto* child = findChild (parent, c.name);
        ASSERT_NE (child, nullptr) << c.name;
        // getLocalArea() translates through any component in between, so controls nested in the
        // preset row are compared in the same coordinates as direct children.
        EXPECT_EQ (parent.getLocalArea (child, child->getLocalBounds()), c.bounds) << c.name << " at " << c.offset;
    }

    // Captions ride above their knobs.
    p.layOut (550);
    auto& knobs = p.getKnobs();
    EXPECT_EQ (knobs.getCaption (9).getBottom(), knobs.getKnob (9).getY());
    EXPECT_EQ (knobs.getCaption (9).getX(), knobs.getKnob (9).getX());
}

TEST_F (ChannelPanelTest, controlsLeaveTheParentWithThePanel)
{
    auto& p = makePanel ("left");
    // The preset row is one child, holding its five controls.
    EXPECT_EQ (p.getPresetRow().getParentComponent(), &parent);
    // The row itself is taken off the count and its contents are added instead. Ten knobs, ten
    // captions, seven switches, the divider and the row's five come to 33, so the check that
    // follows starts from a filled parent.
    EXPECT_GT (parent.getNumChildComponents() - 1 + p.getPresetRow().getNumChildComponents(), 30);
    // Destroying a component takes it out of its parent. The reference p dangles from here on.
    panel.reset();
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

// Text typed into a knob's box gives the nearest step, units and all. Text
// that is no number (a mistype, "nan", "inf") or has a unit not the knob's
// keeps the value and sends nothing; nothing typed may leave a parameter NaN
// or outside its range.
TEST_F (ChannelPanelTest, textTypedIntoAKnobsBoxBecomesItsValueOrKeepsIt)
{
    auto& knobs = makePanel ("left").getKnobs();

    // Knobs: 0 lo, 1 mid, 3 gain_lo, 4 gain_mid, 6 gain_input, 8 lo_cut, 9 hi_cut.
    struct Case { int knob; float current; const char* typed; float expected; };
    // The first eleven rows are refused and keep the current value. The rest are accepted: "-3.3"
    // goes to -3.5, which is 0.2 away against 0.3 for -3.0, "119 Hz" to the table's 116, and
    // "4.075k" to 4075. An overlarge number such as "1e999" is held at the top of the range, 20,
    // whereas the word "inf" is refused.
    const Case cases[] {
        { 6, 15.0f, "abc", 15.0f },         { 6, 15.0f, "nan", 15.0f },       { 6, -6.0f, "inf", -6.0f },
        { 6, 15.0f, "-inf dB", 15.0f },     { 4, 5.0f, "nan dB", 5.0f },      { 3, -3.0f, "loud", -3.0f },
        { 1, 4377.0f, "nan", 4377.0f },     { 9, 15000.0f, "-inf kHz", 15000.0f },
        { 6, 15.0f, "3abc", 15.0f },        { 3, -3.0f, "2,5", -3.0f },       { 1, 4377.0f, "5 dB", 4377.0f },
        { 6, 15.0f, "7", 7.0f },            { 3, 0.0f, "-3.5 dB", -3.5f },    { 3, 0.0f, "-3.3", -3.5f },
        { 8, 18.0f, "120 Hz", 120.0f },     { 0, 100.0f, "119 Hz", 116.0f },  { 1, 1500.0f, "4075 Hz", 4075.0f },
        { 1, 1500.0f, "4.075k", 4075.0f },  { 6, 0.0f, "1e999", 20.0f },
    };

    for (auto& c : cases)
    {
        auto& knob = knobs.getKnob (c.knob);
        const auto id = knob.getName() + "_left";
        set (id, c.current);
        MessagePump::flush();
        // Moving the knob to its starting value may itself queue a command, so the queue is
        // emptied before anything is typed.
        clearQueue();

        auto* box = textBoxOf (knob);
        ASSERT_NE (box, nullptr) << id;
        // The synchronous notification makes the label tell the slider at once, as it does when a
        // user finishes editing.
        box->setText (c.typed, juce::sendNotificationSync);
        MessagePump::flush();

        SCOPED_TRACE (id + " \"" + c.typed + "\"");
        EXPECT_FLOAT_EQ (real (id), c.expected);
        // Accepted rows all end on a value different from the current one, so an empty queue is
        // expected exactly when the text was refused.
        EXPECT_EQ (processor.controlThread.getQueuedCommands().empty(), c.expected == c.current);
        // The box must be rewritten in the knob's own form: after "abc" it shows the text for 15
        // again, and after "7" the text for 7 with its unit.
        EXPECT_EQ (box->getText(), knob.getTextFromValue (c.expected));
    }
}

// What the window shows for a step, typed back into the knob's box, into a
// host's field or on the command line, is that step again: every step of
// every knob, and both values of every switch and each mode.
TEST_F (ChannelPanelTest, theTextShownForEveryStepTypedBackAnywhereIsThatStep)
{
    auto& knobs = makePanel ("left").getKnobs();

    for (int k = 0; k < KnobGroup::numKnobs; ++k)
    {
        auto& knob = knobs.getKnob (k);
        const auto id = knob.getName() + "_left";
        const auto& control = *ParameterSet::findControl (knob.getName());
        auto& parameter = *processor.parameters.getParameter (id);
        auto* box = textBoxOf (knob);
        ASSERT_NE (box, nullptr) << id;

        // Frequencies come from the control's table. Gains are built by repeated addition, which
        // is exact for halves such as -3.5; an interval like 0.1 would gather rounding error and
        // upset the exact comparisons below.
        std::vector<float> steps;

        if (control.kind == ParameterSet::ControlKind::frequency)
            steps.assign (control.table().entries.begin(), control.table().entries.end());
        else
            for (auto gain = control.start; gain <= control.end; gain += control.interval)
                steps.push_back (gain);

        for (auto step : steps)
        {
            set (id, step);
            MessagePump::flush();
            const auto shown = box->getText();
            SCOPED_TRACE (id + " at " + juce::String (step) + " shows \"" + shown + "\"");

            // The route a host's text field takes: the parameter parses the text to a 0 to 1
            // value, which is scaled back to compare with the step.
            EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValueForText (shown)), step);

            const auto reading = ValueText::read (id, shown);
            // Asserted because the next line dereferences the optional; the trace names the step
            // that failed.
            ASSERT_TRUE (reading.value.has_value()) << reading.problem;
            EXPECT_EQ (*reading.value, step);

            // Typed into the box while the knob stands elsewhere.
            set (id, step == steps.front() ? steps.back() : steps.front());
            // Lets the box show the other step first. A Label notifies only when its text changes,
            // so typing what it already shows would test nothing.
            MessagePump::flush();
            box->setText (shown, juce::sendNotificationSync);
            MessagePump::flush();
            EXPECT_EQ (real (id), step);
            EXPECT_EQ (box->getText(), shown);
            // Nothing else drains the queue, so it would otherwise grow with every step.
            clearQueue();
        }
    }

    for (auto& id : ParameterSet::allIds())
    {
        auto& parameter = *processor.parameters.getParameter (id);

        // The mode is checked first because its id is no channel control, and the lookup's result
        // is dereferenced. Cutting at the last underscore removes just the channel:
        // "lo_cut_switch_left" becomes "lo_cut_switch".
        if (id != ParameterSet::modeId
            && ParameterSet::findControl (id.upToLastOccurrenceOf ("_", false, false))->kind != ParameterSet::ControlKind::toggle)
            continue;

        // The index doubles as the real value, so a switch's two steps are 0 and 1.
        for (int index = 0; index < parameter.getNumSteps(); ++index)
        {
            const auto value = parameter.convertTo0to1 ((float) index);
            parameter.setValueNotifyingHost (value);
            // Both texts are taken now, while the parameter stands at this index, because the loop
            // below moves it away.
            const juce::String texts[] { parameter.getCurrentValueAsText(), ValueText::show (parameter) };

            for (auto& shown : texts)
            {
                SCOPED_TRACE (id + " shown as \"" + shown + "\"");
                // Moves the parameter to a different value, 1 for index 0 and 0 for the others, so
                // a right answer must come from the text and not from the current state.
                parameter.setValueNotifyingHost (parameter.convertTo0to1 (index == 0 ? 1.0f : 0.0f));
                EXPECT_EQ (parameter.getValueForText (shown), value);

                const auto reading = ValueText::read (id, shown);
                ASSERT_TRUE (reading.value.has_value()) << reading.problem;
                EXPECT_EQ (*reading.value, (float) index);
            }
        }
    }
}
