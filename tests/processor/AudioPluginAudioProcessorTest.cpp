/*
 * Checks what a host sees of a newly built processor: its identity, bus layouts, audio path, saved
 * state and the factory entry point. Every test builds its own processor, so none depends on
 * another or on the order they run in. Two helpers feed them: one pairs an input and an output set
 * for the layout table, the other writes a recognisable signal for the audio test. The state test
 * reads the saved bytes from the outside in: the binary header first, then the XML and its child
 * nodes by position.
 */
#include "AudioPluginAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    using Set = juce::AudioChannelSet;

    juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    // Gives every sample a non-zero value that tells the channels apart: with 64 samples, channel
    // 0 runs from 0.1 to 0.163 and channel 1 from 0.2 to 0.263. Swapped, shifted or cleared audio
    // therefore can't pass for the original.
    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (float) (ch + 1) * 0.1f + (float) i * 0.001f);
    }
}

TEST (AudioPluginAudioProcessor, identityAndPrograms)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vostrel TQ9 Control");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Index 3 is out of range, as there is just one program. Both this call and the rename must
    // leave no trace, which the index and name checks below confirm.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "x");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Validators and LV2 hosts reject a program without a name.
    EXPECT_EQ (processor.getProgramName (0), "Vostrel TQ9 Control");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.autoConnect);
}

TEST (AudioPluginAudioProcessor, busesAreStereoInAndOut)
{
    AudioPluginAudioProcessor processor;
    // The bus counts are asserted, not merely expected, because the name checks dereference bus 0
    // of each direction.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (AudioPluginAudioProcessor, supportsMatchingMonoOrStereoLayoutsOnly)
{
    struct Case { Set in; Set out; bool supported; };
    // Matching sets are not enough: 5.1 to 5.1 and disabled to disabled are both equal pairs, yet
    // refused.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    AudioPluginAudioProcessor processor;

    for (auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (AudioPluginAudioProcessor, passesInputThroughAndClearsExtraOutputs)
{
    juce::MidiBuffer midi;

    {
        AudioPluginAudioProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        fill (buffer);
        // processBlock works in place, so the reference copy has to be taken before the call.
        juce::AudioBuffer<float> original (buffer);
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                EXPECT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));

        processor.releaseResources();
    }

    {
        AudioPluginAudioProcessor processor;
        // With a mono input, channel 1 of the two-channel buffer has no input behind it. It starts
        // at 0.2 and up, so the zeros expected below can only come from processBlock.
        ASSERT_TRUE (processor.setChannelLayoutOfBus (true, 0, Set::mono()));
        ASSERT_EQ (processor.getTotalNumInputChannels(), 1);
        juce::AudioBuffer<float> buffer (2, 64);
        fill (buffer);
        juce::AudioBuffer<float> original (buffer);
        processor.processBlock (buffer, midi);

        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ (buffer.getSample (0, i), original.getSample (0, i));
            EXPECT_EQ (buffer.getSample (1, i), 0.0f);
        }
    }
}

TEST (AudioPluginAudioProcessor, stateHoldsEveryParameterTheDeviceNodeAndTheComparedSetting)
{
    AudioPluginAudioProcessor processor;
    juce::MemoryBlock data;
    processor.getStateInformation (data);

    // The block is a 4-byte marker, a 4-byte little-endian text length, the text and a closing
    // zero: 9 bytes around the text, so a 1009-byte block stores 1000. A shorter block would make
    // the subtraction below wrap round and the header reads overrun.
    ASSERT_GT (data.getSize(), 9u);
    EXPECT_EQ (data.getSize() - 9, (size_t) juce::ByteOrder::littleEndianInt (data.begin() + 4));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (data.begin()), 0x21324356u);
    EXPECT_EQ (data[data.getSize() - 1], 0);

    auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Lyrasene"));
    // 35 parameters plus the DEVICE and COMPARE nodes. The parameters fill positions 0 to 34,
    // which is why the other two are fetched at 35 and 36.
    EXPECT_EQ (xml->getNumChildElements(), 37);

    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ++params;
        EXPECT_TRUE (ParameterSet::allIds().contains (child->getStringAttribute ("id")));
    }
    EXPECT_EQ (params, 35);

    auto* device = xml->getChildElement (35);
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->hasTagName ("DEVICE"));
    EXPECT_EQ (device->getStringAttribute ("device_name"), "None");
    EXPECT_EQ (device->getStringAttribute ("auto_connect"), "off");

    // The setting not shown, B at first, with every parameter; B equals A at first.
    auto* compare = xml->getChildElement (36);
    ASSERT_NE (compare, nullptr);
    EXPECT_TRUE (compare->hasTagName ("COMPARE"));
    EXPECT_EQ (compare->getStringAttribute ("showing"), "A");
    EXPECT_EQ (compare->getNumChildElements(), 35);

    // The attribute is read as a double and narrowed to float, the type of the live value, so that
    // exact equality can hold.
    for (auto* child : compare->getChildWithTagNameIterator ("PARAM"))
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"),
                   processor.parameters.getRawParameterValue (child->getStringAttribute ("id"))->load());
}

TEST (AudioPluginAudioProcessor, factoryCreatesTheProcessor)
{
    // The factory hands over a raw pointer that the caller owns, so the unique_ptr deletes it.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<AudioPluginAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getParameters().size(), 35);
}
