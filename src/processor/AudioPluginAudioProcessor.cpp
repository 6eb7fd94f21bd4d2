#include "AudioPluginAudioProcessor.h"
#include "AudioPluginAudioProcessorEditor.h"
#include "CommandService.h"

#include "ParameterGesture.h"
#include "SafeXmlParser.h"
#include "StateSanitiser.h"
#include "ThreadStopping.h"

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : AudioPluginAudioProcessor (HidControlThread::Options {})
{
}

HidControlThread::Options AudioPluginAudioProcessor::withCopyJob (HidControlThread::Options options)
{
    // Run on the message thread, posted by the link: a mode change may come
    // on a host's audio thread, which must not post anything itself.
    options.requestedJob = [this]
    {
        applyRequestedCopy();
        modeChangedElsewhere.sendSynchronousChangeMessage();
    };
    return options;
}

AudioPluginAudioProcessor::AudioPluginAudioProcessor (HidControlThread::Options linkOptions)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, ParameterSet::createParameterLayout()),
      controlThread (parameters, withCopyJob (std::move (linkOptions))),
      deviceNotifier (&controlThread)
{
    // Left channel, right channel, each in control-number order, then the mode.
    const auto& ids = ControlMap::controlIdList();

    for (int i = 0; i < ControlMap::numChannelControls; ++i)
        parameters.addParameterListener (ids[i], this);

    parameters.addParameterListener (ParameterSet::modeId, this);

    addInitialDeviceNode();
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    // No command is carried out on a processor being taken apart.
    commandService.reset();

    // A host may destroy the processor on a thread of its own while the
    // message thread is about to run what was posted to it.
    postedCalls.end();
    controlThread.endPostedCalls();

    for (auto& id : ParameterSet::allIds())
        parameters.removeParameterListener (id, this);

    // The disconnect is queued before the notifier stops, so nothing it
    // queues can follow it; the control thread then closes the unit as it
    // is destroyed.
    controlThread.queueDisconnect();
    ThreadStopping::stopWithoutKilling (deviceNotifier);
}

void AudioPluginAudioProcessor::addInitialDeviceNode()
{
    auto state = parameters.copyState();
    juce::ValueTree device (deviceNodeType);
    device.setProperty (deviceNameProperty, noDeviceName, nullptr);
    device.setProperty (autoConnectProperty, autoConnect ? "on" : "off", nullptr);
    state.appendChild (device, nullptr);
    StateReplacement::replace (parameters, state);
}

//==============================================================================
const juce::String AudioPluginAudioProcessor::getName() const
{
    return "Vostrel TQ9 Control";
}

void AudioPluginAudioProcessor::prepareToPlay (double, int) {}

void AudioPluginAudioProcessor::releaseResources()
{
    controlThread.audioStopped();
}

bool AudioPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void AudioPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // The host has just applied this block's automation on this thread.
    controlThread.audioBlockStarting();

    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

//==============================================================================
juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    return new AudioPluginAudioProcessorEditor (*this, parameters, &controlThread);
}

bool AudioPluginAudioProcessor::hasEditor() const { return true; }
bool AudioPluginAudioProcessor::acceptsMidi() const { return false; }
bool AudioPluginAudioProcessor::producesMidi() const { return false; }
bool AudioPluginAudioProcessor::isMidiEffect() const { return false; }
double AudioPluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }

//==============================================================================
int AudioPluginAudioProcessor::getNumPrograms() { return 1; }
int AudioPluginAudioProcessor::getCurrentProgram() { return 0; }
void AudioPluginAudioProcessor::setCurrentProgram (int) {}
// Hosts list the one program by name (an LV2 preset, a VST3 program list); it
// holds the current settings, so it takes the plug-in's name, not "Default".
const juce::String AudioPluginAudioProcessor::getProgramName (int) { return getName(); }
void AudioPluginAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The unit the user chose, whether it is open or not: one unplugged at
    // the time of saving is still the one to connect at the next start, and
    // one a state named with auto-connect off is still the session's.
    const auto chosen = controlThread.getSavedDeviceName();
    const auto deviceName = chosen.isEmpty() ? juce::String (noDeviceName) : chosen;

    auto state = parameters.copyState();

    auto device = state.getChildWithName (deviceNodeType);

    if (device.isValid())
    {
        device.setProperty (deviceNameProperty, deviceName, nullptr);
        device.setProperty (autoConnectProperty, autoConnect ? "on" : "off", nullptr);
    }

    history.writeCompare (state);
    destData.reset();

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

std::unique_ptr<juce::XmlElement> AudioPluginAudioProcessor::readStateXml (const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8;
    constexpr juce::uint32 magicNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= headerSize
        || juce::ByteOrder::littleEndianInt (data) != magicNumber)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + headerSize;
    const auto textSize = juce::jmin (sizeInBytes - headerSize, length);

    // Text that is not UTF-8 cannot be state data written by the framework.
    if (! juce::CharPointer_UTF8::isValidString (text, textSize))
        return nullptr;

    return SafeXmlParser::parse (juce::String::fromUTF8 (text, textSize));
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = readStateXml (data, sizeInBytes); xml != nullptr && xml->hasTagName (stateType))
    {
        auto state = juce::ValueTree::fromXml (*xml);
        StateSanitiser::makeSafe (state, parameters);

        // Newer than what the unit reported before it and is still on its way.
        controlThread.supersedeUnitChanges();

        // A and B are the history's; the parameter tree holds the one shown.
        // Both go in as one state, so that nothing on screen comes between.
        auto shownOnly = state.createCopy();
        shownOnly.removeChild (shownOnly.getChildWithName (SettingsHistory::compareType), nullptr);

        StateReplacement::change (parameters, [&]
        {
            StateReplacement::replace (parameters, shownOnly);
            history.readCompare (state);
        });
    }

    // The device node holds no parameter, so nothing needs flushing into the
    // tree first: it is read in place rather than from a deep copy.
    const auto device = parameters.state.getChildWithName (deviceNodeType);
    autoConnect = device.getProperty (autoConnectProperty).toString() == "on";
    const auto deviceName = device.getProperty (deviceNameProperty).toString();

    const auto namesUnit = deviceName.isNotEmpty() && deviceName != noDeviceName;

    // The unit is chosen even when it is absent: the device watcher connects it when it appears.
    if (autoConnect && namesUnit)
    {
        controlThread.refreshDeviceList();
        controlThread.queueConnect (deviceName);
        controlThread.sendAllParameters();
    }
    // Without auto-connect the state's unit is not opened, but it stays the session's.
    else
    {
        controlThread.keepUnitUnconnected (namesUnit ? deviceName : juce::String());
    }
}

void AudioPluginAudioProcessor::applyState (const juce::XmlElement& document)
{
    history.installState (juce::ValueTree::fromXml (document));
}

//==============================================================================
void AudioPluginAudioProcessor::parameterChanged (const juce::String& parameterId, float newValue)
{
    if (replacingThread.load() == juce::Thread::getCurrentThreadId())
    {
        const auto index = ParameterSet::allIds().indexOf (parameterId);

        if (index >= 0)
            replacedParameters[(size_t) index] = true;

        return;
    }

    if (parameterId == ParameterSet::modeId)
    {
        // A real change of mode: the unit's right channel starts from the left.
        // The framework also announces a parameter's first value unchanged.
        if (lastMode.exchange ((int) newValue) != (int) newValue)
            copyLeftToRight();
    }
    else if (copyingThread.load() != juce::Thread::getCurrentThreadId())
    {
        // A right-channel value set after a mode change is newer than the copy
        // on its way, which must leave it alone.
        const auto index = ControlMap::controlIdList().indexOf (parameterId) - ParameterSet::numChannelControls;

        if (juce::isPositiveAndBelow (index, ParameterSet::numChannelControls))
            rightChangedSinceModeChange[(size_t) index] = true;
    }

    // In Stereo the unit follows the left channel alone.
    if (isStereo()
        && ! ControlMap::isModeId (parameterId) && ! parameterId.contains ("left"))
        return;

    controlThread.sendParameter (parameterId, newValue, 0);
}

void AudioPluginAudioProcessor::stateReplacementStarted()
{
    replacementLock.enter();

    if (stateReplacementDepth++ == 0)
    {
        replacedParameters.fill (false);
        replacingThread = juce::Thread::getCurrentThreadId();
        // A copy still on its way belongs to the state being replaced.
        ++copyGeneration;
    }
}

void AudioPluginAudioProcessor::stateReplacementFinished()
{
    if (--stateReplacementDepth == 0)
    {
        replacingThread = nullptr;

        // A new mode from a state loaded off the message thread reaches the editor through the job.
        if (const auto mode = currentMode(); lastMode.exchange (mode) != mode)
            controlThread.requestJob();

        sendReplacedValues();
    }

    replacementLock.exit();
}

void AudioPluginAudioProcessor::sendReplacedValues()
{
    // The mode first, so that the unit takes the channel values in the new mode;
    // in Stereo its right channel follows the left. In a new mode every value
    // goes, since what the unit's right channel held in Stereo is not known.
    // Like every other send of many values, they are paced for the unit.
    const auto& ids = ParameterSet::allIds();
    const auto modeChanged = replacedParameters[(size_t) ids.indexOf (ParameterSet::modeId)];
    const auto stereo = isStereo();

    if (modeChanged)
        controlThread.sendParameter (ParameterSet::modeId, parameters.getRawParameterValue (ParameterSet::modeId)->load(),
                                     HidControlThread::bulkSendDelayMs);

    const auto& controlIds = ControlMap::controlIdList();

    for (int control = 0; control < ControlMap::numChannelControls; ++control)
    {
        const auto& id = controlIds[control];

        if (! (modeChanged || replacedParameters[(size_t) ids.indexOf (id)])
            || (stereo && control >= ControlMap::numChannelControls / 2))
            continue;

        controlThread.sendParameter (id, parameters.getRawParameterValue (id)->load(), HidControlThread::bulkSendDelayMs);
    }

    replacedParameters.fill (false);
}

bool AudioPluginAudioProcessor::isStereo() const
{
    return currentMode() == (int) ParameterSet::Mode::stereo;
}

int AudioPluginAudioProcessor::currentMode() const
{
    return juce::roundToInt (modeValue.load());
}

void AudioPluginAudioProcessor::copyLeftToRight()
{
    copyRequested = ++copyGeneration;

    for (auto& changed : rightChangedSinceModeChange)
        changed = false;

    controlThread.requestJob();
}

void AudioPluginAudioProcessor::applyRequestedCopy()
{
    // Never beside a state being installed on a host's thread: a copy that
    // checked before the state came in would overwrite the right channel it
    // brought. Whichever goes first ends before the other starts.
    const juce::ScopedLock noReplacement (replacementLock);

    // A later mode change asks for its own copy; a state loaded since brought its own right channel.
    const auto requested = copyRequested.exchange (0);

    if (requested == 0 || requested != copyGeneration.load())
        return;

    const auto& ids = ControlMap::controlIdList();
    const auto stereo = isStereo();
    copyingThread = juce::Thread::getCurrentThreadId();

    // The copy belongs to the mode change: one step of the history with it.
    history.followLastStep ([&]
    {
        for (int i = 0; i < ParameterSet::numChannelControls; ++i)
        {
            if (rightChangedSinceModeChange[(size_t) i])
                continue;

            // The left value as it is now, not as it was at the mode change,
            // and as the parameter means it: a switch a host set to 0.8 is on,
            // and the right switch becomes 1, which a saved state gives back.
            auto* leftParameter = parameters.getParameter (ids[i]);
            const auto left = leftParameter->convertTo0to1 (leftParameter->convertFrom0to1 (leftParameter->getValue()));
            const auto& id = ids[i + ParameterSet::numChannelControls];
            auto* right = parameters.getParameter (id);

            if (right->getValue() != left)
                ParameterGesture::make (*right, left);
            // Out of Stereo the unit's right channel is written whole: what it
            // held in Stereo, where it follows the left, is not known here.
            else if (! stereo)
                controlThread.sendParameter (id, parameters.getRawParameterValue (id)->load(), 0);
        }
    });

    copyingThread = nullptr;
}

//==============================================================================
void AudioPluginAudioProcessor::answerCommands()
{
    const auto folders = CommandRunner::defaultFolders();
    answerCommands (RemoteCommand::runtimeFolder(), folders.presets, folders.logs);
}

void AudioPluginAudioProcessor::answerCommands (const juce::File& runtimeFolder, const juce::File& presetFolder,
                                                const juce::File& logFolder)
{
    CommandServer::Options options;
    options.runtimeFolder = runtimeFolder;
    commandService.reset();
    commandService = std::make_unique<CommandService> (*this, CommandRunner::Folders { presetFolder, logFolder }, options);
}

juce::File AudioPluginAudioProcessor::getCommandSocket() const
{
    return commandService != nullptr ? commandService->getSocketFile() : juce::File();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The window's and the plug-ins' processors; a command's own makes its processor itself.
    auto* processor = new AudioPluginAudioProcessor();
    processor->answerCommands();
    return processor;
}
