// Random sequences of what a user, the unit's panel and a host do, on a link
// the test steps itself so that every interleaving is repeatable: panel turns,
// on-screen turns, mode presses on either side, preset loads, state loads,
// restores of the unit's settings and replugs, with panel turns and screen
// turns landing in the middle of the batches they cause. After every step the
// screen, the saved state and the unit must agree.
//
// TQ9_AGREEMENT_STEPS and TQ9_AGREEMENT_SEEDS change the number of steps
// (default 1000) and of seeds (default 3, from 1).
#include "AudioPluginAudioProcessor.h"
#include "StateReplacement.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
    using Mode = ParameterSet::Mode;

    constexpr const char* serial = "TQ9S0001";
    const juce::String unitName = juce::String ("Vostrel_TQ9 ") + serial;

    int fromEnvironment (const char* name, int fallback)
    {
        const auto* text = std::getenv (name);
        return text != nullptr && *text != 0 ? juce::String (text).getIntValue() : fallback;
    }

    class RandomAgreement
    {
    public:
        explicit RandomAgreement (unsigned int seed)
            : random (seed)
        {
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);
            HidControlThread::Options options;
            options.startThread = false;
            options.pauseAfterBulkWrites = false;
            processor = std::make_unique<AudioPluginAudioProcessor> (options);
            reconnect();
            settle();
        }

        ~RandomAgreement()
        {
            processor = nullptr;
            MessagePump::flush();
            bus.reset();
        }

        /** One thing happens, with turns landing in the batch it causes; then everything settles. */
        juce::String step()
        {
            juce::String what;

            switch (random() % 9)
            {
                case 0: what = "panel turns"; for (int n = 1 + (int) (random() % 3); --n >= 0;) panelTurn(); break;
                case 1: what = "screen turn"; screenTurn(); break;
                case 2: what = "mode press on the unit"; onUnit ([m = (int) (random() % 3)] (VirtualUnit& u) { u.pressModeButton (m); }); break;
                case 3: what = "mode press on screen"; gesture (ParameterSet::modeId, (float) (random() % 3)); break;
                case 4: what = "preset load"; presetLoad(); break;
                case 5: what = "state load"; stateLoad(); break;
                case 6: what = "restore the unit's settings"; link().queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} }); break;
                case 7: what = "replug"; replug(); break;
                default: what = "send of everything"; link().sendAllParameters(); break;
            }

            // Part of what was queued goes out, then something else happens.
            for (auto n = random() % 6; n > 0; --n)
            {
                link().processNextCommand();

                if (random() % 3 == 0)
                    MessagePump::flush();
            }

            switch (random() % 4)
            {
                case 0: panelTurn(); what << ", a panel turn within"; break;
                case 1: screenTurn(); what << ", a screen turn within"; break;
                default: break;
            }

            settle();
            return what;
        }

        /** Everything that differs between the screen, the saved state and the unit. */
        std::vector<std::string> disagreements()
        {
            std::vector<std::string> result;
            VirtualUnit unit { "", 0, 0 };
            onUnit ([&unit] (VirtualUnit& u) { unit.deviceValues = u.deviceValues; unit.mode = u.mode; });

            const auto mode = (int) real (ParameterSet::modeId);

            if (unit.mode != mode)
                result.push_back ("mode: unit " + std::to_string (unit.mode) + ", screen " + std::to_string (mode));

            // In Stereo the unit's right channel follows its left and is not compared.
            const auto controls = mode == (int) Mode::stereo ? ControlMap::numChannelControls / 2 : ControlMap::numChannelControls;

            for (int c = 0; c < controls; ++c)
            {
                const auto screen = deviceValueOnScreen (c);

                if (unit.deviceValues[(size_t) c] != screen)
                    result.push_back (ControlMap::controlIdList()[c].toStdString() + ": unit " + std::to_string (unit.deviceValues[(size_t) c])
                                      + ", screen " + std::to_string (screen));
            }

            juce::MemoryBlock data;
            processor->getStateInformation (data);
            const auto saved = juce::ValueTree::fromXml (*AudioPluginAudioProcessor::readStateXml (data.getData(), (int) data.getSize()));

            for (auto& id : ParameterSet::allIds())
            {
                const auto value = (float) saved.getChildWithProperty ("id", id).getProperty ("value");

                if (std::abs (value - real (id)) > 1.0e-3f)
                    result.push_back (id.toStdString() + ": saved " + std::to_string (value) + ", screen " + std::to_string (real (id)));
            }

            const auto device = saved.getChildWithName (AudioPluginAudioProcessor::deviceNodeType);

            if (device.getProperty (AudioPluginAudioProcessor::deviceNameProperty).toString() != unitName)
                result.push_back ("saved unit: " + device.getProperty (AudioPluginAudioProcessor::deviceNameProperty).toString().toStdString());

            return result;
        }

    private:
        HidControlThread& link() { return processor->controlThread; }

        void onUnit (const std::function<void (VirtualUnit&)>& fn) { bus.withUnit (serial, fn); }

        float real (const juce::String& id) { return processor->parameters.getRawParameterValue (id)->load(); }

        int deviceValueOnScreen (int control)
        {
            const auto& id = ControlMap::controlIdList()[control];
            return ControlMap::toDeviceValue (id, real (id), processor->parameters);
        }

        int randomDeviceValue (int control)
        {
            if (ControlMap::isSwitch (control))
                return random() % 2 == 0 ? 0 : ControlMap::maxDeviceValue;

            return (int) (random() % (ControlMap::maxDeviceValue + 1));
        }

        float realFor (int control, int deviceValue)
        {
            const auto& range = processor->parameters.getParameter (ControlMap::controlIdList()[control])->getNormalisableRange();
            return ControlMap::fromDeviceValue (control, deviceValue, range.start, range.end);
        }

        void panelTurn()
        {
            const auto control = (int) (random() % ControlMap::numChannelControls);
            const auto value = randomDeviceValue (control);
            onUnit ([control, value] (VirtualUnit& u)
            {
                u.turnControl (control, value);

                // In Stereo the unit links its channels: a right knob turns the pair.
                if (u.mode == (int) Mode::stereo && control >= ControlMap::numChannelControls / 2)
                    u.deviceValues[(size_t) ControlMap::getCounterpartControlNumber (control)] = (std::uint8_t) value;
            });
        }

        /** A change on screen: a gesture on the message thread. */
        void gesture (const juce::String& id, float realValue)
        {
            auto* p = processor->parameters.getParameter (id);
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (realValue));
            p->endChangeGesture();
        }

        void screenTurn()
        {
            const auto control = (int) (random() % ControlMap::numChannelControls);
            gesture (ControlMap::controlIdList()[control], realFor (control, randomDeviceValue (control)));
        }

        /** What a channel's preset load does: the values go in as one state while
            this thread's changes are held, then the channel is sent paced.
        */
        void presetLoad()
        {
            const auto first = random() % 2 == 0 ? 0 : ControlMap::numChannelControls / 2;
            auto state = processor->parameters.copyState();

            for (int c = first; c < first + ControlMap::numChannelControls / 2; ++c)
                state.getChildWithProperty ("id", ControlMap::controlIdList()[c])
                    .setProperty ("value", realFor (c, randomDeviceValue (c)), nullptr);

            link().holdSendingOnThisThread();
            StateReplacement::replace (processor->parameters, state);
            link().resumeSending();

            for (int c = first; c < first + ControlMap::numChannelControls / 2; ++c)
                link().sendParameter (ControlMap::controlIdList()[c], real (ControlMap::controlIdList()[c]), HidControlThread::bulkSendDelayMs);
        }

        /** A saved state, another mode and other values, as a host restores it. */
        void stateLoad()
        {
            juce::MemoryBlock data;
            processor->getStateInformation (data);
            auto state = juce::ValueTree::fromXml (*AudioPluginAudioProcessor::readStateXml (data.getData(), (int) data.getSize()));
            state.getChildWithProperty ("id", ParameterSet::modeId).setProperty ("value", (int) (random() % 3), nullptr);

            for (auto n = random() % 8; n > 0; --n)
            {
                const auto c = (int) (random() % ControlMap::numChannelControls);
                state.getChildWithProperty ("id", ControlMap::controlIdList()[c]).setProperty ("value", realFor (c, randomDeviceValue (c)), nullptr);
            }

            data.reset();
            juce::AudioProcessor::copyXmlToBinary (*state.createXml(), data);
            processor->setStateInformation (data.getData(), (int) data.getSize());
        }

        /** Out and back in: the old handle is dead, and the link gives it up once its reads keep failing. */
        void replug()
        {
            bus.unplug (serial);

            if (random() % 2 == 0)
                screenTurn();

            bus.plug (serial);

            for (int n = 0; n < 8 && link().isConnected(); ++n)
                link().pollDevice (0);
        }

        /** What the device watcher does for the chosen unit that is present but not open. */
        void reconnect()
        {
            link().refreshDeviceList();
            link().queueConnect (unitName);
            link().sendAllParameters();
        }

        /** Carries out everything queued and delivers what it posts until both are quiet, reconnecting a closed unit. */
        void settle()
        {
            for (;;)
            {
                while (link().processNextCommand()) {}

                // Reports still waiting, such as a last panel turn.
                while (link().isConnected() && ! bus.waitForInputTaken (serial, std::chrono::milliseconds (0)))
                    link().pollDevice (0);

                MessagePump::flush();

                if (! link().getQueuedCommands().empty())
                    continue;

                if (link().isConnected())
                    return;

                reconnect();
            }
        }

        VirtualHidBus& bus = VirtualHidBus::instance();
        std::mt19937 random;
        std::unique_ptr<AudioPluginAudioProcessor> processor;
    };
}

TEST (RandomAgreement, screenSavedStateAndUnitAgreeAfterEveryStep)
{
    const auto steps = std::max (1, fromEnvironment ("TQ9_AGREEMENT_STEPS", 1000));
    const auto seeds = std::max (1, fromEnvironment ("TQ9_AGREEMENT_SEEDS", 3));

    for (unsigned int seed = 1; seed <= (unsigned int) seeds; ++seed)
    {
        RandomAgreement rig (seed);
        juce::StringArray history;

        for (int step = 0; step < steps; ++step)
        {
            history.add (rig.step());

            if (const auto differences = rig.disagreements(); ! differences.empty())
            {
                ADD_FAILURE() << "seed " << seed << ", step " << step << " (" << history.joinIntoString ("; ").getLastCharacters (400)
                              << "): " << differences.size() << " differences, the first: " << differences.front();
                break;
            }
        }
    }
}
