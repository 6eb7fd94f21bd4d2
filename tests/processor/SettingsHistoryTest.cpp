// Undo, redo and the A/B compare on a processor whose link works a virtual
// unit: every step taken back or forth ends with the unit equal to the screen.
#include "AgreementFixture.h"
#include "CommandParser.h"
#include "CommandRunner.h"
#include "HistorySteps.h"

#include <thread>

namespace
{
    using Values = HistorySteps::Settings::Values;

    class SettingsHistoryTest : public AgreementTest
    {
    protected:
        SettingsHistory& history() { return processor->history; }

        Values shown()
        {
            Values values {};
            const auto& ids = ParameterSet::allIds();

            for (int i = 0; i < ids.size(); ++i)
                values[(size_t) i] = real (ids[i]);

            return values;
        }

        /** Connected in Dual Mono, so that both channels are the unit's own. */
        void connectInDualMono()
        {
            chooseUnit();
            settle();
            onScreen (ParameterSet::modeId, (float) Mode::dualMono);
            settle();
        }

        /** A knob dragged through several values in one gesture. */
        void drag (const juce::String& id, std::initializer_list<float> path)
        {
            auto* p = processor->parameters.getParameter (id);
            p->beginChangeGesture();

            for (auto value : path)
            {
                p->setValueNotifyingHost (p->convertTo0to1 (value));
                settle();
            }

            p->endChangeGesture();
            settle();
        }

        void turnOnUnit (int control, int deviceValue)
        {
            onUnit ([=] (VirtualUnit& unit) { unit.turnControl (control, deviceValue); });
            readReports();
            settle();
        }

        /** Writes the unit received from now on, by control number. */
        std::set<int> writtenControls()
        {
            std::set<int> controls;

            for (auto& write : bus.getRecord (serial))
                if (write.bytes.size() == 3)
                    controls.insert (write.bytes[1]);

            return controls;
        }

        static int controlNumber (const juce::String& id) { return ControlMap::controlIdList().indexOf (id); }
    };
}

//==============================================================================
TEST_F (SettingsHistoryTest, everyKindOfChangeIsOneStepThatUndoAndRedoTakeBackAndForthOnTheUnit)
{
    struct Change
    {
        const char* name;
        std::function<void()> make;
    };

    const std::vector<Change> changes {
        { "a knob dragged", [this] { drag ("gain_mid_left", { 1.0f, 2.5f, 4.0f }); } },
        { "a typed value", [this] { onScreen ("hi_right", 8000.0f); settle(); } },
        { "a mode press and the right channel's copy", [this]
          {
              onScreen (ParameterSet::modeId, (float) Mode::midSide);
              settle();
          } },
        { "a preset load", [this] { loadLeftPreset ({ { "gain_lo_left", -3.0f }, { "hi_cut_switch_left", 1.0f } }); settle(); } },
        { "a command from the command line", [this]
          {
              const auto parsed = CommandParser::parse ({ "set", "gain_lo_left=-3.5", "hi_left=8.1k", "ins_button_right=on" });
              ASSERT_TRUE (parsed.command.has_value()) << parsed.problem;
              const juce::File nowhere ("/nonexistent");
              CommandRunner (*processor, { nowhere, nowhere }).run (*parsed.command);
              settle();
          } },
        { "the unit's settings restored", [this]
          {
              link().queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
              settle();
          } },
        { "a knob turned on the unit", [this]
          {
              turnOnUnit (3, 20);
              turnOnUnit (3, 24);
              turnOnUnit (3, 27);
          } },
    };

    for (auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        SetUp();
        onUnit ([] (VirtualUnit& unit) { giveUnitItsOwnSettings (unit, Mode::dualMono); });
        connectInDualMono();

        // A step before, so that one undo too many would show; the right
        // channel unlike the left, so that a mode change's copy shows.
        onScreen ("gain_lo_right", -6.0f);
        settle();

        const auto before = shown();
        change.make();
        const auto after = shown();
        ASSERT_NE (before, after);
        expectAgreement();

        ASSERT_TRUE (history().undo());
        settle();
        EXPECT_EQ (shown(), before);
        expectAgreement();

        ASSERT_TRUE (history().redo());
        settle();
        EXPECT_EQ (shown(), after);
        expectAgreement();
        EXPECT_FALSE (history().canRedo());
        TearDown();
    }
}

TEST_F (SettingsHistoryTest, aNewChangeAfterAnUndoClearsTheRedoSteps)
{
    connectInDualMono();
    onScreen ("gain_lo_left", 3.0f);
    settle();
    onScreen ("gain_lo_left", 6.0f);
    settle();

    ASSERT_TRUE (history().undo());
    settle();
    EXPECT_EQ (real ("gain_lo_left"), 3.0f);
    EXPECT_TRUE (history().canRedo());

    onScreen ("gain_mid_left", -2.0f);
    settle();
    EXPECT_FALSE (history().canRedo());
    EXPECT_FALSE (history().redo());

    ASSERT_TRUE (history().undo());
    ASSERT_TRUE (history().undo());
    settle();
    EXPECT_EQ (real ("gain_lo_left"), 0.0f);
    EXPECT_EQ (real ("gain_mid_left"), 0.0f);
    expectAgreement();
}

TEST_F (SettingsHistoryTest, automationOnAnotherThreadIsNoStepAndNotUndoneWithTheNextStep)
{
    connectInDualMono();
    const auto stepsBefore = history().canUndo();

    std::thread host ([this]
    {
        auto* p = processor->parameters.getParameter ("gain_lo_left");
        p->setValueNotifyingHost (p->convertTo0to1 (5.0f));
    });
    host.join();
    settle();
    EXPECT_EQ (history().canUndo(), stepsBefore);

    onScreen ("gain_mid_left", -2.0f);
    settle();
    ASSERT_TRUE (history().undo());
    settle();
    EXPECT_EQ (real ("gain_mid_left"), 0.0f);
    EXPECT_EQ (real ("gain_lo_left"), 5.0f);
    expectAgreement();
}

TEST_F (SettingsHistoryTest, switchingBetweenAAndBSendsOnlyTheControlsThatDiffer)
{
    connectInDualMono();

    // B starts as A; then A moves two controls away from it.
    history().copyAToB();
    onScreen ("gain_lo_left", 4.5f);
    onScreen ("in_button_right", 0.0f);
    settle();
    const auto a = shown();

    bus.clearRecord (serial);
    history().showSetting (true);
    settle();
    EXPECT_TRUE (history().isShowingB());
    EXPECT_EQ (real ("gain_lo_left"), 0.0f);
    EXPECT_EQ (real ("in_button_right"), 1.0f);
    EXPECT_EQ (writtenControls(), (std::set<int> { controlNumber ("gain_lo_left"), controlNumber ("in_button_right") }));
    expectAgreement();

    // B changes on its own, A is kept.
    onScreen ("hi_left", 8000.0f);
    settle();
    const auto b = shown();

    history().showSetting (false);
    settle();
    EXPECT_EQ (shown(), a);
    expectAgreement();

    // The switch is a step too.
    ASSERT_TRUE (history().undo());
    settle();
    EXPECT_TRUE (history().isShowingB());
    EXPECT_EQ (shown(), b);
    expectAgreement();

    // Copies in both directions.
    history().copyBToA();
    settle();
    history().showSetting (false);
    settle();
    EXPECT_EQ (shown(), b);
    onScreen ("gain_hi_left", -1.5f);
    history().copyAToB();
    settle();
    const auto copied = shown();
    bus.clearRecord (serial);
    history().showSetting (true);
    settle();
    EXPECT_EQ (shown(), copied);
    EXPECT_TRUE (writtenControls().empty());
    expectAgreement();
}

TEST_F (SettingsHistoryTest, aModeDifferingBetweenAAndBSwitchesTheUnitsModeWithItsChannels)
{
    connectInDualMono();
    history().copyAToB();
    onScreen ("gain_lo_right", -4.0f);
    onScreen (ParameterSet::modeId, (float) Mode::stereo);
    settle();

    history().showSetting (true);
    settle();
    EXPECT_EQ ((int) real (ParameterSet::modeId), (int) Mode::dualMono);
    EXPECT_EQ (real ("gain_lo_right"), 0.0f);
    expectAgreement();

    history().showSetting (false);
    settle();
    EXPECT_EQ ((int) real (ParameterSet::modeId), (int) Mode::stereo);
    expectAgreement();
}

//==============================================================================
TEST_F (SettingsHistoryTest, bothSettingsRoundTripThroughTheSavedStateAndAnOlderStateLoadsWithBEqualToA)
{
    onScreen ("gain_lo_left", 3.0f);
    settle();
    history().copyAToB();
    history().showSetting (true);
    onScreen ("gain_lo_left", -7.5f);
    settle();
    const auto b = shown();
    history().showSetting (false);
    settle();
    const auto a = shown();

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    TearDown();
    SetUp();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    settle();
    EXPECT_EQ (shown(), a);
    EXPECT_FALSE (history().isShowingB());
    EXPECT_FALSE (history().canUndo());
    history().showSetting (true);
    settle();
    EXPECT_EQ (shown(), b);

    // The same state without its compare node, as saved before A and B.
    auto state = juce::ValueTree::fromXml (*AudioPluginAudioProcessor::readStateXml (saved.getData(), (int) saved.getSize()));
    state.removeChild (state.getChildWithName (SettingsHistory::compareType), nullptr);
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), older);

    TearDown();
    SetUp();
    processor->setStateInformation (older.getData(), (int) older.getSize());
    settle();
    EXPECT_EQ (shown(), a);
    history().showSetting (true);
    settle();
    EXPECT_EQ (shown(), a);
}

TEST_F (SettingsHistoryTest, aStateSavedBeforeAAndBLoadsUnchangedWithBEqualToA)
{
    // As the program saved it before it had A and B: 35 values and the unit chosen.
    const auto xml = juce::parseXML (juce::File (TQ9_PROCESSOR_TEST_DATA).getChildFile ("state-before-compare.xml"));
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (*xml, data);

    processor->setStateInformation (data.getData(), (int) data.getSize());
    settle();

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        EXPECT_EQ (real (param->getStringAttribute ("id")), (float) param->getDoubleAttribute ("value"))
            << param->getStringAttribute ("id");

    EXPECT_EQ (processor->controlThread.getChosenDeviceName(), "");
    EXPECT_FALSE (history().isShowingB());
    const auto a = shown();
    history().showSetting (true);
    settle();
    EXPECT_EQ (shown(), a);

    // Saved again, it adds the compared setting to what it held.
    juce::MemoryBlock again;
    processor->getStateInformation (again);
    const auto saved = AudioPluginAudioProcessor::readStateXml (again.getData(), (int) again.getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getChildByName ("DEVICE")->getStringAttribute ("auto_connect"), "off");
    EXPECT_NE (saved->getChildByName (SettingsHistory::compareType), nullptr);
}

TEST_F (SettingsHistoryTest, aSwitchAHostSetBetweenOffAndOnIsRestoredAndCopiedAsTheStateSaysIt)
{
    // A host may set a switch to any value from 0 to 1; 0.8 counts as on.
    auto* left = processor->parameters.getParameter ("lo_switch_left");
    auto* right = processor->parameters.getParameter ("lo_switch_right");
    left->setValueNotifyingHost (1.0f);
    right->setValueNotifyingHost (0.0f);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    left->setValueNotifyingHost (0.8f);
    right->setValueNotifyingHost (0.3f);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (left->getValue(), 1.0f);
    EXPECT_EQ (right->getValue(), 0.0f);

    // The right channel's copy of the left after a mode change takes the switch as on.
    left->setValueNotifyingHost (0.8f);
    onScreen (ParameterSet::modeId, (float) Mode::dualMono);
    settle();
    EXPECT_EQ (right->getValue(), 1.0f);
}

TEST_F (SettingsHistoryTest, hostileCompareDataLoadsAsSafeValues)
{
    const auto hostile = juce::String (R"(<Lyrasene>
        <PARAM id="gain_lo_left" value="2.0"/>
        <COMPARE showing="B">
          <PARAM id="gain_lo_left" value="nan"/>
          <PARAM id="gain_mid_left" value="1e999"/>
          <PARAM id="hi_left" value="-40000"/>
          <PARAM id="mode" value="17"/>
          <PARAM id="gain_hi_left" value="abc"/>
          <PARAM id="nonsense" value="3"/>
          <COMPARE showing="A"><PARAM id="gain_lo_right" value="9"/></COMPARE>
        </COMPARE>
      </Lyrasene>)");
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (hostile), data);

    processor->setStateInformation (data.getData(), (int) data.getSize());
    settle();
    EXPECT_TRUE (history().isShowingB());

    for (auto& id : ParameterSet::allIds())
    {
        auto* p = processor->parameters.getParameter (id);
        const auto value = real (id);
        EXPECT_TRUE (std::isfinite (value)) << id;
        EXPECT_GE (value, p->getNormalisableRange().start) << id;
        EXPECT_LE (value, p->getNormalisableRange().end) << id;
    }

    // What B held, shown now as A.
    history().showSetting (false);
    settle();
    EXPECT_EQ ((int) real (ParameterSet::modeId), 2);
    EXPECT_EQ (real ("gain_hi_left"), 0.0f);
}

//==============================================================================
TEST (HistorySteps, turnsOfTheUnitsKnobsGroupWhileTheSameKnobKeepsMoving)
{
    using Origin = HistorySteps::Origin;
    const auto settingsWith = [] (float value)
    {
        HistorySteps::Settings s;
        s.shown[0] = value;
        return s;
    };

    struct Case
    {
        const char* name;
        Origin origin;
        int control;
        double timeMs;
        int stepsAfter;
    };

    // After a first turn of control 0 by the unit at 0 ms.
    const Case cases[] {
        { "the same knob still moving", Origin::unit, 0, 400.0, 1 },
        { "the same knob after a pause", Origin::unit, 0, 1500.0, 2 },
        { "another knob", Origin::unit, 1, 400.0, 2 },
        { "a change on screen", Origin::program, 0, 400.0, 2 },
        { "several controls at once", Origin::unit, -1, 400.0, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HistorySteps steps;
        steps.add (settingsWith (0.0f), settingsWith (1.0f), Origin::unit, 0, 0.0);
        steps.add (settingsWith (1.0f), settingsWith (2.0f), c.origin, c.control, c.timeMs);
        EXPECT_EQ (steps.getNumSteps(), c.stepsAfter);
        EXPECT_EQ (steps.undo()->shown[0], c.stepsAfter == 1 ? 0.0f : 1.0f);
    }

    // Undone, the step is closed: a turn afterwards makes a step of its own.
    HistorySteps steps;
    steps.add (settingsWith (0.0f), settingsWith (1.0f), Origin::unit, 0, 0.0);
    steps.undo();
    steps.add (settingsWith (0.0f), settingsWith (3.0f), Origin::unit, 0, 100.0);
    EXPECT_EQ (steps.getNumSteps(), 1);
    EXPECT_EQ (steps.undo()->shown[0], 0.0f);
}

TEST (HistorySteps, keepsTheLastStepsUpToItsLimit)
{
    HistorySteps steps;

    for (int i = 0; i < HistorySteps::maximumSteps + 50; ++i)
    {
        HistorySteps::Settings before, after;
        before.shown[0] = (float) i;
        after.shown[0] = (float) i + 1;
        steps.add (before, after, HistorySteps::Origin::program, 0, 0.0);
    }

    EXPECT_EQ (steps.getNumSteps(), HistorySteps::maximumSteps);
    std::optional<HistorySteps::Settings> oldest;

    for (int i = 0; i < HistorySteps::maximumSteps; ++i)
        oldest = steps.undo();

    EXPECT_FALSE (steps.canUndo());
    EXPECT_EQ (oldest->shown[0], 50.0f);
}
