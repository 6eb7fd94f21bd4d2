// Undo, redo and the A/B compare on a processor whose link works a virtual
// unit: every step taken back or forth ends with the unit equal to the screen.
#include "AgreementFixture.h"
#include "CommandParser.h"
#include "CommandRunner.h"
#include "HistorySteps.h"
#include "ScratchFolders.h"

#include <thread>

namespace
{
    using Values = HistorySteps::Settings::Values;

    // Adds the history's vocabulary to AgreementTest. A test changes something on the screen, on
    // the unit or through a command, calls settle() so that the change is carried out, and then
    // compares shown() with an earlier copy. Leaving settle() out is deliberate where a test wants
    // a change still pending when the history acts.
    class SettingsHistoryTest : public AgreementTest
    {
    protected:
        SettingsHistory& history() { return processor->history; }

        // Fills the array in the order of ParameterSet::allIds(), so that two results can be
        // compared as a whole and a change in one unexpected parameter shows too.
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
            // The connection has to be finished before the mode changes, and the copy of the left
            // channel that a mode change brings has to be finished before a test sets values on
            // the right.
            chooseUnit();
            settle();
            onScreen (ParameterSet::modeId, (float) Mode::dualMono);
            settle();
        }

        /** A knob dragged through several values in one gesture. */
        void drag (const juce::String& id, std::initializer_list<float> path)
        {
            // The gesture is what holds the values together: settle() runs after each of them, yet
            // the whole path has to become one step. For 1.0, 2.5 and 4.0 a single undo goes back
            // to the value before 1.0.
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

        // Reads and applies each turn before returning, so that calls in a row reach the history
        // as separate changes. A test that needs turns read but not yet applied calls onUnit and
        // readReports itself.
        void turnOnUnit (int control, int deviceValue)
        {
            onUnit ([=] (VirtualUnit& unit) { unit.turnControl (control, deviceValue); });
            readReports();
            settle();
        }

        /** Writes the unit received from now on, by control number. */
        std::set<int> writtenControls()
        {
            // Goes through the record as it stands, so a test calls clearRecord just before the
            // action it wants to judge. Only writes of three bytes count, with the control number
            // in the second; the set folds repeated writes to one control into one entry.
            std::set<int> controls;

            for (auto& write : bus.getRecord (serial))
                if (write.bytes.size() == 3)
                    controls.insert (write.bytes[1]);

            return controls;
        }

        static int controlNumber (const juce::String& id) { return ControlMap::controlIdList().indexOf (id); }

        /** The settings as dump writes them, the compared one left out. */
        std::unique_ptr<juce::XmlElement> documentWith (const std::map<juce::String, float>& values)
        {
            // Starts from the processor's current state, so a parameter not named in values keeps
            // what it has now. Without the compare node the document says nothing about the other
            // setting. Each id passed in must be one that the state holds, as its element is used
            // unchecked.
            juce::MemoryBlock data;
            processor->getStateInformation (data);
            auto document = AudioPluginAudioProcessor::readStateXml (data.getData(), (int) data.getSize());
            document->deleteAllChildElementsWithTagName (SettingsHistory::compareType);

            for (auto& [id, value] : values)
                document->getChildByAttribute ("id", id)->setAttribute ("value", value);

            return document;
        }

        /** What `apply` on the command line does with the document. */
        void applyFromCommandLine (const juce::XmlElement& document)
        {
            // As the instance holding the unit gets it: the document's text, read by the command.
            const ScratchFolders folders;
            const auto parsed = CommandParser::parse ({ "apply", CommandParser::documentOption, document.toString() },
                                                      CommandParser::Origin::holderSocket);
            // A failed ASSERT leaves only this helper, not the test that called it, so the test
            // goes on with the document not applied.
            ASSERT_TRUE (parsed.command.has_value()) << parsed.problem;
            const auto outcome = CommandRunner (*processor, { folders.presets, folders.logs }).run (*parsed.command);
            ASSERT_EQ (outcome.exitCode, ExitCode::done) << outcome.err;
        }
    };

    /** What the processor tells its host about changes that move no parameter. */
    struct HostDisplay : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++stateChanges;
        }

        int stateChanges = 0;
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
              // The command has to work with preset and log folders that do not exist. Its three
              // assignments must come back with one undo.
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
              // Three reports of the same control in quick succession belong to one movement of
              // the knob, so HistorySteps joins them and one undo passes over all three.
              turnOnUnit (3, 20);
              turnOnUnit (3, 24);
              turnOnUnit (3, 27);
          } },
    };

    for (auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        // Called by hand to give each kind of change a fresh start. The test framework also calls
        // SetUp before the body and TearDown after it, so both must stand being called twice in a
        // row.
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
        // A change that had no effect would let the undo and redo checks pass without proving
        // anything.
        ASSERT_NE (before, after);
        expectAgreement();

        // One undo must land exactly on the state before. Too many steps for one change would
        // leave it short, and one too few would take gain_lo_right back from -6 as well.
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

    // Goes from 6 back to 3 and leaves one step to redo. The change of gain_mid_left that follows
    // must drop that step, since redoing it would bring back settings from a course that was left.
    ASSERT_TRUE (history().undo());
    settle();
    EXPECT_EQ (real ("gain_lo_left"), 3.0f);
    EXPECT_TRUE (history().canRedo());

    onScreen ("gain_mid_left", -2.0f);
    settle();
    EXPECT_FALSE (history().canRedo());
    EXPECT_FALSE (history().redo());

    // Two undos without settle() between them: the first takes back the mid gain, the second the
    // step from 0 to 3, so the history must not rely on messages being handled in between.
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

    // The change comes from a thread other than the message thread, as a host's automation can.
    // Joining first makes sure that it has been made before settle() lets the message thread catch
    // up.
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
    // The step for the mid gain must start from settings that already hold the automated 5.0. If
    // it started from the last ones the history had recorded itself, this undo would throw the
    // automation back too.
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

    // Clears the writes that A's own two changes caused, so that the record afterwards holds just
    // those of the switch.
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
    // There is no settle() between the change and the copy, so copyAToB must take the -1.5 at
    // once. A and B are then equal, and the switch that follows must send the unit nothing.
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
    // A now differs from B in the mode and in a right channel value. The switch has to install
    // both, and the right gain must end at B's 0 whatever the mode change itself does to that
    // channel.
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

TEST_F (SettingsHistoryTest, aChangeOfAOrBThatMovesNoParameterTellsTheHostTheStateChanged)
{
    HostDisplay host;
    processor->addListener (&host);
    // Moves A away from B, so that the first copy below has something to change.
    onScreen ("gain_lo_left", 3.0f);
    settle();

    struct Case
    {
        const char* name;
        std::function<void()> change;
    };

    // The cases run in this order on one processor, each starting where the one before it ended.
    // The undo, for example, takes back the switch to A and the redo makes it again, so they
    // cannot be reordered freely.
    const Case cases[] {
        { "A copied to B while A is shown", [this] { history().copyAToB(); } },
        { "B shown while A and B are equal", [this] { history().showSetting (true); } },
        { "A shown again", [this] { history().showSetting (false); } },
        { "that switch undone", [this] { history().undo(); } },
        { "and redone", [this] { history().redo(); } },
        { "a document holding another B applied", [this]
          {
              // The document repeats the shown values as they are, so applying it moves no
              // parameter. Only the compare node differs, and that alone must cause the one
              // notice.
              auto document = documentWith ({});
              auto* compare = document->createNewChildElement (SettingsHistory::compareType);
              compare->setAttribute (SettingsHistory::showingProperty, "A");
              auto* param = compare->createNewChildElement ("PARAM");
              param->setAttribute ("id", "gain_mid_left");
              param->setAttribute ("value", -4.0);
              applyFromCommandLine (*document);
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = host.stateChanges;
        c.change();
        settle();
        EXPECT_EQ (host.stateChanges, before + 1);
    }

    // The listener is local and is destroyed before the processor, which belongs to the fixture,
    // so it has to be taken off first.
    processor->removeListener (&host);
}

TEST_F (SettingsHistoryTest, anAppliedDocumentIsOneStepAndKeepsBUnlessItHoldsOne)
{
    connectInDualMono();
    onScreen ("gain_lo_left", 3.0f);
    settle();
    history().copyAToB();
    onScreen ("gain_lo_left", 5.0f);
    settle();
    const auto before = shown();

    // At this point A holds 5 and B holds 3 in gain_lo_left. The document moves two parameters of
    // A and must still be a single step.
    applyFromCommandLine (*documentWith ({ { "gain_lo_left", -4.0f }, { "gain_mid_left", 2.0f } }));
    settle();
    EXPECT_EQ (real ("gain_lo_left"), -4.0f);
    EXPECT_EQ (real ("gain_mid_left"), 2.0f);
    expectAgreement();

    // One undo takes it back, and the steps before it are still there.
    ASSERT_TRUE (history().undo());
    settle();
    EXPECT_EQ (shown(), before);
    expectAgreement();
    ASSERT_TRUE (history().undo());
    settle();
    EXPECT_EQ (real ("gain_lo_left"), 3.0f);
    ASSERT_TRUE (history().redo());
    ASSERT_TRUE (history().redo());
    settle();
    EXPECT_EQ (real ("gain_lo_left"), -4.0f);
    expectAgreement();

    // B is as the window had it.
    history().showSetting (true);
    settle();
    EXPECT_EQ (real ("gain_lo_left"), 3.0f);
    EXPECT_EQ (real ("gain_mid_left"), 0.0f);
    history().showSetting (false);
    settle();

    // A document with a compared setting sets it, and which one is shown.
    auto document = documentWith ({ { "gain_lo_left", 1.0f } });
    // The plain values of a document belong to the setting named by showing, and the compare node
    // holds the other one. With "B" named, B gets 1 and A gets 7, which is why the switch to A
    // below shows 7.
    auto* compare = document->createNewChildElement (SettingsHistory::compareType);
    compare->setAttribute (SettingsHistory::showingProperty, "B");
    auto* param = compare->createNewChildElement ("PARAM");
    param->setAttribute ("id", "gain_lo_left");
    param->setAttribute ("value", 7.0);
    applyFromCommandLine (*document);
    settle();
    EXPECT_TRUE (history().isShowingB());
    EXPECT_EQ (real ("gain_lo_left"), 1.0f);
    history().showSetting (false);
    settle();
    EXPECT_EQ (real ("gain_lo_left"), 7.0f);
    expectAgreement();

    // The first undo takes back the switch to A, the second the whole document: what was shown,
    // A's -4 and B's 3 all return together.
    ASSERT_TRUE (history().undo());
    ASSERT_TRUE (history().undo());
    settle();
    EXPECT_FALSE (history().isShowingB());
    EXPECT_EQ (real ("gain_lo_left"), -4.0f);
    history().showSetting (true);
    settle();
    EXPECT_EQ (real ("gain_lo_left"), 3.0f);
    expectAgreement();
}

TEST_F (SettingsHistoryTest, aTurnOnTheUnitReportedJustBeforeAnUndoOrAnABChangeGivesWayToIt)
{
    struct Case
    {
        const char* name;
        std::function<void()> install;
    };

    // In each case the settings to be installed hold 3 in gain_lo_left, the same value as on
    // screen. The history therefore has no change of its own to make there, which is where a
    // pending turn could slip through afterwards.
    const Case cases[] {
        { "an undo that leaves the turned control as it is", [this] { history().undo(); } },
        { "a switch to B", [this] { history().showSetting (true); } },
        { "B copied to A", [this] { history().copyBToA(); } },
    };

    const auto lo = controlNumber ("gain_lo_left");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        connectInDualMono();
        onScreen ("gain_lo_left", 3.0f);
        settle();
        history().copyAToB();
        onScreen ("gain_mid_left", -2.0f);
        settle();

        // Turned past the screen's value and on: read, and not yet applied
        // when the history installs its settings.
        onUnit ([lo] (VirtualUnit& unit)
        {
            unit.turnControl (lo, 28);
            unit.turnControl (lo, 26);
            unit.turnControl (lo, 30);
        });
        // The reports are read but settle() is left out on purpose, so the turns are still waiting
        // when the history acts.
        readReports();
        c.install();
        const auto installed = shown();
        // A turn applied late would be a new change and would clear the redo steps, so this also
        // has to stay as it was, not only the values.
        const auto couldRedo = history().canRedo();

        settle();
        // The turns must not come through after the installation, and the unit, whose knob did
        // move, must be brought back to the 3 on the screen.
        EXPECT_EQ (shown(), installed);
        EXPECT_EQ (real ("gain_lo_left"), 3.0f);
        EXPECT_EQ (history().canRedo(), couldRedo);
        expectAgreement();
        TearDown();
    }
}

TEST_F (SettingsHistoryTest, anABSwitchRightAfterAHostLoadedAStateOnItsOwnThreadShowsTheLoadedB)
{
    onScreen ("gain_lo_left", 3.0f);
    settle();
    history().copyAToB();
    onScreen ("gain_lo_left", -5.0f);
    settle();
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    // Ends the first processor, with A at -5 and B at 3 in the saved data. The new one gets 1 in
    // both, so a switch that used the old B would show 1 and not 3.
    TearDown();
    SetUp();
    onScreen ("gain_lo_left", 1.0f);
    settle();
    history().copyAToB();
    settle();

    std::thread host ([&] { processor->setStateInformation (saved.getData(), (int) saved.getSize()); });
    host.join();

    // Before the message thread has caught up with the load.
    history().showSetting (true);
    settle();
    EXPECT_EQ (real ("gain_lo_left"), 3.0f);
    history().showSetting (false);
    settle();
    EXPECT_EQ (real ("gain_lo_left"), -5.0f);
    // Two undos take back the two switches. A third must find nothing, because steps recorded
    // before a load lead to settings of another session.
    ASSERT_TRUE (history().undo());
    ASSERT_TRUE (history().undo());
    EXPECT_FALSE (history().undo()) << "the steps before the load are gone";
}

TEST_F (SettingsHistoryTest, anABSwitchOrAnUndoRightAfterAModePressKeepsTheRightChannelsCopy)
{
    struct Case
    {
        const char* name;
        std::function<void()> there, back;
    };

    // Both ways of leaving the new setting are followed by the way back to it. What is stored on
    // leaving must already include the pending copy, or coming back would show the old right
    // channel.
    const Case cases[] {
        { "to B and back", [this] { history().showSetting (true); }, [this] { history().showSetting (false); } },
        { "undone and redone", [this] { history().undo(); }, [this] { history().redo(); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        connectInDualMono();
        // In Dual Mono this changes the left channel alone, so a 3 on the right at the end can
        // only come from the copy that the mode change asks for.
        onScreen ("gain_lo_left", 3.0f);
        settle();

        // The copy is asked for and not made yet.
        onScreen (ParameterSet::modeId, (float) Mode::midSide);
        c.there();
        settle();
        c.back();
        settle();

        EXPECT_EQ ((int) real (ParameterSet::modeId), (int) Mode::midSide);
        EXPECT_EQ (real ("gain_lo_right"), 3.0f);
        expectAgreement();
        TearDown();
    }
}

TEST_F (SettingsHistoryTest, aHistoryDestroyedOnAHostsThreadWaitsForItsUpdateRunningOnTheMessageThread)
{
    // A host destroying the processor on a thread of its own takes its history
    // with it while the message thread is inside the history's update. Only
    // the history goes here: the rest of the processor is the framework's,
    // whose own timers are not made to be destroyed beside the message thread.
    auto history = std::make_unique<SettingsHistory> (processor->parameters, SettingsHistory::Hooks {});

    // Holds the message thread inside the history's update while another thread destroys that
    // history. The destructor must block until the callback returns; the listener records whether
    // it finished too early.
    struct SlowListener : juce::ChangeListener
    {
        explicit SlowListener (std::unique_ptr<SettingsHistory>& h) : toDestroy (h) {}

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // Only the first callback starts the thread: assigning to a std::thread that is still
            // joinable would end the program.
            if (host.joinable())
                return;

            host = std::thread ([this]
            {
                toDestroy.reset();
                destroyed = true;
            });
            // Gives the other thread 200 ms to get through the destructor if nothing holds it
            // back. The flag is read while still inside the callback, so true would mean that the
            // history went away in the middle of its own update. It is atomic because the two
            // threads share it.
            juce::Thread::sleep (200);
            destroyedMeanwhile = destroyed.load();
        }

        std::unique_ptr<SettingsHistory>& toDestroy;
        std::thread host;
        std::atomic<bool> destroyed { false };
        bool destroyedMeanwhile = false;
    };

    SlowListener listener (history);
    history->addChangeListener (&listener);
    onScreen ("gain_lo_left", 3.0f);
    MessagePump::until ([&] { return listener.host.joinable(); });
    ASSERT_TRUE (listener.host.joinable());
    // Joined without handling messages, so the destructor may wait for the running update but not
    // for a message still to come. The thread must also be joined before the listener that owns it
    // is destroyed.
    listener.host.join();
    EXPECT_FALSE (listener.destroyedMeanwhile);
    EXPECT_TRUE (listener.destroyed);
}

//==============================================================================
TEST_F (SettingsHistoryTest, bothSettingsRoundTripThroughTheSavedStateAndAnOlderStateLoadsWithBEqualToA)
{
    onScreen ("gain_lo_left", 3.0f);
    settle();
    // The copy makes both settings 3 before B alone moves to -7.5, so a load that mixed the two up
    // would show.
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
    // A load starts the history afresh, so there is nothing to undo back to what the processor
    // held before it.
    EXPECT_FALSE (history().canUndo());
    history().showSetting (true);
    settle();
    EXPECT_EQ (shown(), b);

    // The same state without its compare node, as saved before A and B.
    auto state = juce::ValueTree::fromXml (*AudioPluginAudioProcessor::readStateXml (saved.getData(), (int) saved.getSize()));
    // Takes only the compare node out of a real saved state, so that the other content is the same
    // and the result for B depends on that node alone.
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

    // The expected value is converted from double to float once, and the comparison is exact, so
    // loading must not move a stored value to another step.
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
    // The compare node is written even though B still equals A.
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

    // Both values count as the opposite of neither saved state: 0.8 is on like the saved 1.0 and
    // 0.3 is off like the saved 0.0. A load that compared only on and off would see nothing to do
    // and leave them, so the checks ask for exactly 1.0 and 0.0.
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
    // Since showing is "B", the plain gain of 2.0 belongs to B and the compare node describes A.
    // Its bad values reach the parameters only with the switch at the end, where mode 17 must have
    // become 2 and "abc" 0. The unknown id and the nested compare node must do no harm.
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
        // A joined step keeps the settings from before its first turn, so its undo returns 0. If
        // the second change made a step of its own, undo goes back only to the 1 between them.
        EXPECT_EQ (steps.undo()->shown[0], c.stepsAfter == 1 ? 0.0f : 1.0f);
    }

    // Undone, the step is closed: a turn afterwards makes a step of its own.
    HistorySteps steps;
    steps.add (settingsWith (0.0f), settingsWith (1.0f), Origin::unit, 0, 0.0);
    steps.undo();
    steps.add (settingsWith (0.0f), settingsWith (3.0f), Origin::unit, 0, 100.0);
    // The count stays at one because the new step takes the place of the undone one, which could
    // otherwise still be redone.
    EXPECT_EQ (steps.getNumSteps(), 1);
    EXPECT_EQ (steps.undo()->shown[0], 0.0f);
}

TEST (HistorySteps, keepsTheLastStepsUpToItsLimit)
{
    HistorySteps steps;

    // Step i goes from i to i + 1. The steps share origin, control and time, yet must stay apart,
    // because changes made by the program are not joined. With 50 more than the limit, steps 0 to
    // 49 drop out and the oldest one left starts at 50.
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
