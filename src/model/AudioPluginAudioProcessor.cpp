/*
 * Passes audio through unchanged while holding the plug-in's parameters and saving and restoring
 * their state. The parameter tree is the centre: the constructor adds a device node to it,
 * getStateInformation writes a copy of it as binary XML, and setStateInformation reads such a
 * block back. Incoming data goes through readStateXml and StateSanitiser before it replaces the
 * tree. The auto-connect flag lives in a member and is copied to and from the device node at these
 * points.
 */
#include "AudioPluginAudioProcessor.h"

#include "SafeXmlParser.h"
#include "StateSanitiser.h"

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, ParameterSet::createParameterLayout())
{
    // Needs the parameter tree, which the initialiser list has built by now.
    addInitialDeviceNode();
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor() = default;

// Works on a copy of the state and then puts it back whole. The null arguments mean that no undo
// step is recorded.
void AudioPluginAudioProcessor::addInitialDeviceNode()
{
    auto state = parameters.copyState();
    juce::ValueTree device (deviceNodeType);
    device.setProperty (deviceNameProperty, noDeviceName, nullptr);
    device.setProperty (autoConnectProperty, autoConnect ? "on" : "off", nullptr);
    state.appendChild (device, nullptr);
    parameters.replaceState (state);
}

//==============================================================================
const juce::String AudioPluginAudioProcessor::getName() const
{
    return "Vostrel TQ9 Control";
}

void AudioPluginAudioProcessor::prepareToPlay (double, int) {}
void AudioPluginAudioProcessor::releaseResources() {}

bool AudioPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Accepts mono or stereo with the same layout on both sides, so each output channel has an
    // input channel to pass through. A disabled output is neither layout and is refused.
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void AudioPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // Output channels without a matching input may arrive holding old data, so they are silenced.
    // The input channels are not touched, which is what passes the sound through.
    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

//==============================================================================
juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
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
const juce::String AudioPluginAudioProcessor::getProgramName (int) { return {}; }
void AudioPluginAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    // The node is updated in the copy only, leaving the live tree alone. A tree without the node
    // is saved without one.
    auto device = state.getChildWithName (deviceNodeType);

    if (device.isValid())
    {
        // The saved state always carries the no-device name, whatever the live tree holds.
        device.setProperty (deviceNameProperty, noDeviceName, nullptr);
        device.setProperty (autoConnectProperty, autoConnect ? "on" : "off", nullptr);
    }

    // Emptied first, so the host gets an empty block if no XML can be made.
    destData.reset();

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// Reads the layout that copyXmlToBinary writes: a four-byte marker, a four-byte little-endian
// length, then UTF-8 text. Unpacking it here lets the text go through SafeXmlParser. Returns null
// for whatever it refuses.
std::unique_ptr<juce::XmlElement> AudioPluginAudioProcessor::readStateXml (const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8;
    constexpr juce::uint32 magicNumber = 0x21324356;

    // The size test has to come before the marker is read. Past it, both header fields and at
    // least one byte of text are present.
    if (data == nullptr || sizeInBytes <= headerSize
        || juce::ByteOrder::littleEndianInt (data) != magicNumber)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // The length is stored unsigned, so one above the int range turns negative and is refused here
    // too.
    if (length <= 0)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + headerSize;
    // The stated length is cut to what is really there: a block of 108 bytes that claims 500
    // yields 100 bytes of text.
    return SafeXmlParser::parse (juce::String::fromUTF8 (text, juce::jmin (sizeInBytes - headerSize, length)));
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A refused block, or one with another root tag, leaves the current parameters as they are.
    if (const auto xml = readStateXml (data, sizeInBytes); xml != nullptr && xml->hasTagName (stateType))
    {
        auto state = juce::ValueTree::fromXml (*xml);
        // Has to run before replaceState, which makes the loaded values current.
        StateSanitiser::makeSafe (state, parameters);
        parameters.replaceState (state);
    }

    // Runs after a refused block too, and then reads the tree already in force. A missing node or
    // property gives empty text, which counts as off.
    const auto device = parameters.copyState().getChildWithName (deviceNodeType);
    autoConnect = device.getProperty (autoConnectProperty).toString() == "on";
}

void AudioPluginAudioProcessor::parameterChanged (const juce::String&, float)
{
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new AudioPluginAudioProcessor();
}
