// The built plug-in as a DAW meets it: loaded from its bundle on disk by the
// framework's hosting, in one format per run (VST3 or LV2), with a virtual
// unit preloaded in place of the HID library.
#include "HostAudioThread.h"
#include "HostStateChunk.h"
#include "HostTestSettings.h"
#include "HostedPlugin.h"
#include "UnitConsole.h"

#include "MessagePump.h"
#include "VirtualUnit.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int hostBlockSize = 512;

    /** Records what a host is told about parameter changes; the LV2 host tells
        it on the audio thread. */
    class ChangeRecorder : public juce::AudioProcessorListener
    {
    public:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            // The same lock guards wasTold, which the test polls on the message thread while the
            // audio thread may be adding changes.
            const juce::ScopedLock lock (changesLock);
            changes.emplace_back (index, value);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        // Looks through everything recorded so far, so a change that came before the question
        // counts too. The tolerance only absorbs float rounding: on an evenly spread control of 41
        // device values, neighbours are 0.025 apart.
        bool wasTold (int index, float value)
        {
            const juce::ScopedLock lock (changesLock);
            return std::any_of (changes.begin(), changes.end(), [index, value] (auto& change)
                                { return change.first == index && std::abs (change.second - value) < 1.0e-5f; });
        }

    private:
        juce::CriticalSection changesLock;
        std::vector<std::pair<int, float>> changes;
    };

    // The tests' common ground. GoogleTest builds a new fixture for each test, so the dump is read
    // anew and no plug-in is carried over from one test to the next.
    class PluginHost : public ::testing::Test
    {
    protected:
        // The returned pointer is set even when loading failed; callers must check get() before
        // they use the instance.
        std::unique_ptr<HostedPlugin> load (int blockSize = hostBlockSize)
        {
            return std::make_unique<HostedPlugin> (settings.format, settings.bundle, settings.lv2Uri, sampleRate, blockSize);
        }

        /** A host's automation: one gesture, on the message thread. */
        static void automate (juce::AudioProcessorParameter& parameter, float value)
        {
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (value);
            parameter.endChangeGesture();
        }

        /** Runs the message loop until the predicate holds; false when the time ran out first. */
        template <typename Predicate>
        static bool eventually (Predicate&& predicate, int timeoutMs = 8000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            // The predicate is asked before the clock is looked at, so a condition that already
            // holds returns at once, and what the last stretch of messages brought about is still
            // seen. The wait can therefore run a little over the timeout.
            while (! predicate())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                MessagePump::runFor (50);
            }

            return true;
        }

        /** Each channel control's device value in a session whose channels differ:
            the left switches are turned from their defaults, the right ones not,
            and the other controls are spread over their steps by their place. */
        static int sessionDeviceValue (const ExpectedParameter& p)
        {
            // The list has one entry per device value, so 41 entries make 40 the highest. Only for
            // channel controls: the mode has no entries, and the remainder below would then divide
            // by zero.
            const auto highest = (int) p.deviceReal.size() - 1;

            // With a default of on, a left switch compares false with true and gets 0, while a
            // right one compares true with true and keeps the highest value. With a default of off
            // the two results are reversed, so again only the left one is turned.
            if (p.boolean)
                return (p.id.endsWith ("_right") == (p.defaultReal > 0.5f)) ? highest : 0;

            // Place 3 gives 22, and place 10 gives 57 % 41 = 16. As 5 and 41 share no factor, two
            // controls get the same value only when their places are a multiple of 41 apart, which
            // keeps a left control and its right partner different.
            return (7 + 5 * p.index) % (highest + 1);
        }

        // These four must stay in this order: members are initialised as they are declared,
        // expected and unit read settings, and mode refers to an entry of expected.
        const HostTestSettings& settings = HostTestSettings::get();
        const ExpectedParameters expected { settings.parameters };
        const UnitConsole unit { settings.unitTool };
        const ExpectedParameter& mode = expected["mode"];
    };
}

// Holds the hosted parameters against the dump. The count catches a parameter too many, the search
// for each expected one catches a missing one, and the values are compared on the host's scale.
TEST_F (PluginHost, showsTheParameterSetWithItsNamesAndRanges)
{
    const auto plugin = load();
    ASSERT_NE (plugin->get(), nullptr) << plugin->error;
    // The LV2 search also covers the standard folders, where an installed copy may have the same
    // URI, so a successful load alone does not show which bundle was used.
    EXPECT_TRUE (plugin->bundleLibraryIsMapped()) << "another copy than " << settings.bundle.getFullPathName();

    ASSERT_FALSE (expected.all().empty());
    const auto shown = plugin->pluginParameters();
    EXPECT_EQ (shown.size(), (int) expected.all().size());
    std::cout << settings.format << ": " << shown.size() << " parameters of the plug-in, "
              << plugin->get()->getParameters().size() << " with the format's bypass" << std::endl;

    for (auto& p : expected.all())
    {
        SCOPED_TRACE (p.id.toStdString());
        auto* hosted = plugin->find (p);
        ASSERT_NE (hosted, nullptr);

        EXPECT_EQ (hosted->getName (1024), p.name);
        // For a range of -12 to 12 with a default of 0, an LV2 host should show 0.5, while a VST3
        // host should show the normalised default from the dump.
        EXPECT_NEAR (hosted->getDefaultValue(), plugin->hostValue (p, p.defaultReal, p.defaultNormalised), 1.0e-6f);

        // The texts of a discrete parameter must match in both formats; only the continuous ones
        // are told apart by format below.
        if (p.discrete)
        {
            EXPECT_EQ (hosted->getNumSteps(), p.steps);
            EXPECT_EQ (hosted->getText (0.0f, 1024), p.textAtStart);
            EXPECT_EQ (hosted->getText (1.0f, 1024), p.textAtEnd);
        }
        else if (plugin->isLv2())
        {
            // An LV2 host knows the real range and writes the numbers itself.
            EXPECT_FLOAT_EQ (hosted->getText (0.0f, 1024).getFloatValue(), p.start);
            EXPECT_FLOAT_EQ (hosted->getText (1.0f, 1024).getFloatValue(), p.end);
        }
        else
        {
            // A VST3 host asks the plug-in for its texts and unit.
            EXPECT_EQ (hosted->getText (0.0f, 1024), p.textAtStart);
            EXPECT_EQ (hosted->getText (1.0f, 1024), p.textAtEnd);
            EXPECT_EQ (hosted->getLabel(), p.label);
        }
    }
}

// Sends one signal through the plug-in at four block sizes in each layout the host accepts,
// gathers the output and compares it with the input bit by bit.
TEST_F (PluginHost, passesAudioThroughUnchangedSampleForSample)
{
    // Tones and noise, different on each channel, with a denormal, a negative
    // zero and samples beyond full scale that nothing may round away.
    constexpr int length = 3 * 4096 + 77;
    // The 12365 samples are no multiple of 64, 512 or 4096, so these sizes end in a partial block:
    // 13 samples for 64, and 77 for the other two.
    juce::AudioBuffer<float> signal (2, length);
    // The fixed seed makes the noise the same in each run, so a difference can be found again at
    // the same sample.
    juce::Random random (9);

    // The tones advance by 0.013 and 0.034 radians per sample, so exchanged channels would show up
    // as a difference.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            signal.setSample (channel, i, 0.6f * std::sin ((float) i * (0.013f + 0.021f * (float) channel))
                                              + 0.3f * (random.nextFloat() - 0.5f));

    // Set after the loop, which would overwrite them. 1.0e-40 is below the smallest normal float,
    // about 1.2e-38, so flushing denormals to zero would change it.
    signal.setSample (0, 5, 1.0e-40f);
    signal.setSample (1, 6, -0.0f);
    signal.setSample (0, 7, 3.75f);
    signal.setSample (1, 8, -1.0e6f);

    const struct
    {
        const char* name;
        juce::AudioChannelSet set;
    } layouts[] { { "stereo", juce::AudioChannelSet::stereo() }, { "mono", juce::AudioChannelSet::mono() } };

    for (auto& layout : layouts)
    {
        const auto plugin = load();
        ASSERT_NE (plugin->get(), nullptr) << plugin->error;
        auto& processor = *plugin->get();

        // The layout is set before prepareToPlay, with the same set for input and output. One that
        // the host refuses is reported and passed over without failing the test.
        if (! processor.setBusesLayout ({ { layout.set }, { layout.set } }))
        {
            std::cout << settings.format << ": the host offers no " << layout.name << " layout" << std::endl;
            continue;
        }

        const auto channels = layout.set.size();

        for (auto blockSize : { 1, 64, 512, 4096 })
        {
            SCOPED_TRACE (std::string (layout.name) + ", blocks of " + std::to_string (blockSize));
            processor.prepareToPlay (sampleRate, blockSize);
            ASSERT_EQ (processor.getTotalNumOutputChannels(), channels);

            juce::AudioBuffer<float> output (channels, length);
            juce::AudioBuffer<float> block (channels, blockSize);
            juce::MidiBuffer midi;

            for (int start = 0; start < length; start += blockSize)
            {
                const auto n = juce::jmin (blockSize, length - start);
                // The last block may be shorter, and processBlock must then see only n samples.
                // The final argument lets the buffer shrink without allocating again.
                block.setSize (channels, n, false, false, true);

                for (int channel = 0; channel < channels; ++channel)
                    block.copyFrom (channel, 0, signal, channel, start, n);

                // The block holds the input before this call and the output after it, so the
                // result is copied out before the next round refills it.
                processor.processBlock (block, midi);

                for (int channel = 0; channel < channels; ++channel)
                    output.copyFrom (channel, start, block, channel, 0, n);
            }

            processor.releaseResources();

            for (int channel = 0; channel < channels; ++channel)
            {
                const auto* in = signal.getReadPointer (channel);
                const auto* out = output.getReadPointer (channel);
                // Bits are compared because == would take -0.0 for 0.0. When nothing differs,
                // mismatch stops at the end and the result is length.
                const auto firstDifference = std::mismatch (in, in + length, out, [] (float a, float b)
                                                            { return std::memcmp (&a, &b, sizeof (float)) == 0; }).first - in;
                // The message is put together only on failure, when firstDifference is a sample
                // that exists.
                EXPECT_EQ (firstDifference, length) << "channel " << channel << ": " << in[firstDifference] << " became "
                                                    << out[firstDifference];
            }

            std::cout << settings.format << ": " << layout.name << " in blocks of " << blockSize << ", "
                      << length << " samples per channel compared" << std::endl;
        }
    }
}

// Takes a session from one instance, checks the values inside the saved state, then loads it into
// a second instance and compares the two. Checking the state itself separates a fault in saving
// from one in restoring.
TEST_F (PluginHost, aSavedDualMonoStateRestoresIntoAFreshInstanceExactly)
{
    const auto source = load();
    ASSERT_NE (source->get(), nullptr) << source->error;
    source->get()->prepareToPlay (sampleRate, hostBlockSize);
    juce::MemoryBlock saved;

    {
        // The engine runs throughout, as in a DAW: an LV2 plug-in takes the
        // host's changes only while it runs.
        const HostAudioThread audio (*source->get(), hostBlockSize);

        // Choosing Dual Mono copies the left channel to the right; the session's
        // own right-channel values come after that.
        automate (*source->find (mode), source->hostValue (mode, mode.start, 0.0f));
        // Gives the mode change time to take effect; a copy of the left channel that came later
        // would overwrite the right-channel values set next.
        MessagePump::runFor (500);

        for (auto& p : expected.all())
            if (p.control >= 0)
                automate (*source->find (p), source->hostValueForDevice (p, sessionDeviceValue (p)));

        // Lets the last changes get through before the state is taken, while the engine is still
        // running. The audio thread ends with this scope.
        MessagePump::runFor (500);
        source->get()->getStateInformation (saved);
    }

    // The plug-in's own state holds the session: every value the host set.
    const auto savedXml = HostStateChunk::read (saved, source->isLv2());
    ASSERT_NE (savedXml, nullptr);
    // The PARAM values are real ones, not normalised, which is why they are compared with
    // mode.start and deviceReal below.
    std::map<juce::String, double> savedValues;

    for (auto* param : savedXml->getChildWithTagNameIterator ("PARAM"))
        savedValues[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

    EXPECT_EQ (savedValues[mode.id], (double) mode.start) << "the saved mode is not Dual Mono";

    for (auto& p : expected.all())
    {
        if (p.control < 0)
            continue;

        EXPECT_FLOAT_EQ ((float) savedValues[p.id], p.deviceReal[(size_t) sessionDeviceValue (p)]) << p.id << " in the saved state";
    }

    const auto restored = load();
    ASSERT_NE (restored->get(), nullptr) << restored->error;
    restored->get()->prepareToPlay (sampleRate, hostBlockSize);
    // Declared after the instance, so it is destroyed first and the thread has stopped before the
    // plug-in goes. It also has to run before the state is set, for the host's changes to be
    // taken.
    const HostAudioThread audio (*restored->get(), hostBlockSize);
    restored->get()->setStateInformation (saved.getData(), (int) saved.getSize());
    MessagePump::runFor (1000);

    int channelControls = 0, leftRightDifferences = 0;

    for (auto& p : expected.all())
    {
        channelControls += p.control >= 0 ? 1 : 0;

        const auto value = restored->find (p)->getValue();
        // Compared without a tolerance: both values are on the same format's scale, and source
        // still holds the session after its engine has stopped.
        EXPECT_EQ (value, source->find (p)->getValue()) << p.id << " restored as " << restored->find (p)->getText (value, 64);

        // Counted from the left side only, so each pair counts once.
        if (p.id.endsWith ("_left") && savedValues[p.id] != savedValues[p.id.replace ("_left", "_right")])
            ++leftRightDifferences;
    }

    // Checks the session rather than the plug-in: 20 differing pairs must account for 40 channel
    // controls. If a pair were equal, a restore that mixed up its channels would go unnoticed.
    EXPECT_EQ (leftRightDifferences * 2, channelControls) << "the session's channels should differ in every control";
    const auto restoredMode = restored->find (mode)->getText (restored->find (mode)->getValue(), 64);
    EXPECT_EQ (restoredMode, mode.textAtStart);
    std::cout << settings.format << ": " << expected.all().size() << " parameters compared after the restore, mode "
              << restoredMode << ", " << leftRightDifferences << " controls different left and right, state "
              << saved.getSize() << " bytes" << std::endl;
}

TEST_F (PluginHost, theEditorOpensAtItsSizeAndClosesCleanly)
{
    const auto plugin = load();
    ASSERT_NE (plugin->get(), nullptr) << plugin->error;
    ASSERT_TRUE (plugin->get()->hasEditor());

    // Opened twice: closing must leave the plug-in ready for the next one.
    for (int opening = 0; opening < 2; ++opening)
    {
        // The caller owns the editor. The plug-in would hand out an editor it still counts as
        // active instead of making one, hence the check at the end of each round.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->get()->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);

        // The size the plug-in's editor has at 100 %, scaled as the desktop is.
        const auto scale = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale;
        // At a scale of 1.5 the editor should be 1665 by 990.
        const auto expectedWidth = juce::roundToInt (1110 * scale);
        const auto expectedHeight = juce::roundToInt (660 * scale);
        // Polled, as the size may settle only once messages have been handled after the window is
        // shown.
        EXPECT_TRUE (eventually ([&] { return editor->getWidth() == expectedWidth && editor->getHeight() == expectedHeight; }, 5000))
            << editor->getWidth() << "x" << editor->getHeight();
        MessagePump::runFor (500);
        std::cout << settings.format << ": editor " << editor->getWidth() << "x" << editor->getHeight()
                  << " at scale " << scale << std::endl;

        // As a host's window does when it closes.
        plugin->get()->editorBeingDeleted (editor.get());
        editor.reset();
        // Handles messages left over from closing before the next window opens.
        MessagePump::runFor (300);
        EXPECT_EQ (plugin->get()->getActiveEditor(), nullptr);
    }
}

// Follows one session from finding the unit to live control: a state that names the unit is built
// and loaded, the unit's record shows the connection, and then a control is moved from either
// side. Later steps need the earlier ones, so the preparing checks end the test when they fail.
TEST_F (PluginHost, withAutoConnectTheUnitFollowsTheHostAndTheHostFollowsTheUnit)
{
    const auto plugin = load();
    ASSERT_NE (plugin->get(), nullptr) << plugin->error;
    auto& processor = *plugin->get();
    processor.prepareToPlay (sampleRate, hostBlockSize);
    const HostAudioThread audio (processor, hostBlockSize);

    // The preloaded unit listens once the plug-in has looked for units.
    ASSERT_TRUE (eventually ([this] { return ! unit.run ({ "list" }).startsWith ("error"); })) << unit.run ({ "list" });
    const auto serial = unit.run ({ "list" }).upToFirstOccurrenceOf (" ", false, false);

    // A Dual Mono session saved while connected to the unit, auto-connect on.
    juce::MemoryBlock fresh;
    // The plug-in's own state is the starting point, so that the host's wrapper and all that is
    // not edited below stay as they were written.
    processor.getStateInformation (fresh);
    auto session = HostStateChunk::read (fresh, plugin->isLv2());
    ASSERT_NE (session, nullptr);
    auto* device = session->getChildByName ("DEVICE");
    ASSERT_NE (device, nullptr);
    device->setAttribute ("device_name", "Vostrel_TQ9 " + serial);
    device->setAttribute ("auto_connect", "on");

    for (auto* param : session->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == mode.id)
            param->setAttribute ("value", mode.start);

    const auto sessionState = HostStateChunk::replace (fresh, plugin->isLv2(), *session);
    ASSERT_FALSE (sessionState.isEmpty());
    // Empties the unit's record, so that the writes looked for below come from loading the session
    // and not from the earlier search for units.
    unit.run ({ "clear" });
    processor.setStateInformation (sessionState.getData(), (int) sessionState.getSize());

    // Fetches the record anew on each call, so it can be polled. The pair may stand anywhere in
    // it, whatever else was written before or after.
    const auto received = [this] (int control, int value)
    {
        const auto writes = unit.received();
        return std::find (writes.begin(), writes.end(), std::make_pair (control, value)) != writes.end();
    };

    // Connected: the unit was asked for its version and given the session's
    // mode and both channels.
    const auto channelWrites = [this]
    {
        // Channel controls have the numbers below numChannelControls; writes to higher numbers are
        // left out.
        const auto writes = unit.received();
        return std::count_if (writes.begin(), writes.end(), [] (auto& write) { return write.first < VirtualUnit::numChannelControls; });
    };

    // At least that many, since a control may be written more than once. Both conditions are
    // polled together because the writes come in over time.
    ASSERT_TRUE (eventually ([&] { return received (VirtualUnit::requestSelector, VirtualUnit::versionRequest)
                                          && channelWrites() >= VirtualUnit::numChannelControls; }))
        << unit.run ({ "record" });
    // The spaces on both sides keep a mode of 1 from matching 10.
    EXPECT_TRUE (unit.run ({ "state" }).contains (" mode " + juce::String ((int) mode.start) + " ")) << unit.run ({ "state" });
    std::cout << settings.format << ": connected to " << serial << ", " << unit.received().size() << " writes" << std::endl;

    // Saved again, the session still names the unit and reconnects.
    juce::MemoryBlock resaved;
    processor.getStateInformation (resaved);
    const auto resavedXml = HostStateChunk::read (resaved, plugin->isLv2());
    ASSERT_NE (resavedXml, nullptr);
    auto* resavedDevice = resavedXml->getChildByName ("DEVICE");
    ASSERT_NE (resavedDevice, nullptr);
    // device points into the XML that session owns, so session must live until here.
    EXPECT_EQ (resavedDevice->getStringAttribute ("device_name"), device->getStringAttribute ("device_name"));
    EXPECT_EQ (resavedDevice->getStringAttribute ("auto_connect"), "on");

    struct Case
    {
        const char* id;
        int deviceValue;
    };

    // From the host to the unit, as automation.
    for (auto c : { Case { "gain_lo_left", 30 }, Case { "gain_mid_right", 9 } })
    {
        const auto& p = expected[c.id];
        // Cleared for each case, or a write left from connecting could pass for the answer to this
        // change.
        unit.run ({ "clear" });
        automate (*plugin->find (p), plugin->hostValueForDevice (p, c.deviceValue));
        // The real value worked out from device value 30 must arrive as exactly 30, so this also
        // checks the conversion back to device values.
        EXPECT_TRUE (eventually ([&] { return received (p.control, c.deviceValue); }, 4000))
            << c.id << " did not reach the unit: " << unit.run ({ "record" });
        std::cout << settings.format << ": host set " << c.id << ", unit received control " << p.control << " = "
                  << c.deviceValue << std::endl;
    }

    // From the unit's front panel to the host, which is told.
    ChangeRecorder recorder;
    // Added only now, so the changes from loading the session and from the automation above are
    // not sent to it.
    processor.addListener (&recorder);

    for (auto c : { Case { "gain_hi_left", 8 }, Case { "gain_input_right", 33 } })
    {
        const auto& p = expected[c.id];
        auto* hosted = plugin->find (p);
        // The expected value is on the host's scale, so the same number serves for the parameter's
        // value and for what the listener was told.
        const auto value = plugin->hostValueForDevice (p, c.deviceValue);
        EXPECT_EQ (unit.run ({ "turn", juce::String (p.control), juce::String (c.deviceValue) }), "ok\n");
        EXPECT_TRUE (eventually ([&] { return std::abs (hosted->getValue() - value) < 1.0e-5f; }, 4000))
            << c.id << " is " << hosted->getValue() << ", the unit turned it to " << value;
        // Waited for separately, as the value can be right without a listener having been told.
        // The host's own index is used, because p.index does not count a bypass the format adds.
        EXPECT_TRUE (eventually ([&] { return recorder.wasTold (hosted->getParameterIndex(), value); }, 2000))
            << "the host was not told about " << c.id;
        std::cout << settings.format << ": unit turned control " << p.control << " to " << c.deviceValue << ", host's "
                  << c.id << " = " << hosted->getText (hosted->getValue(), 64) << std::endl;
    }

    // The audio thread outlives the recorder, which is destroyed first, and could still call it.
    // Nothing between adding and removing the listener may leave the test early, so the loop has
    // no ASSERT.
    processor.removeListener (&recorder);
}
