/*
 * Checks what a processor writes into its saved state and what it takes from one: the parameter
 * values, the name of the session's unit and the auto-connect flag. States are saved with
 * getStateInformation or wrapped by hand in the same binary layout, passed to setStateInformation,
 * and judged by the parameters or by what the processor would save next. The two tests about units
 * run the device link without its thread, so that commands and polls happen just where the test
 * calls for them. Those two share the one VirtualHidBus instance and therefore reset it at the
 * start and at the end.
 */
#include "AudioPluginAudioProcessor.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // Wraps text in the layout of JUCE's copyXmlToBinary but without parsing it, so that broken
    // XML can sit in an otherwise proper block. The layout is four marker bytes, a 32-bit
    // little-endian count of the UTF-8 bytes, the text, and one zero byte. The 14 bytes of "not
    // xml at all" give a block of 4 + 4 + 14 + 1 = 23 bytes.
    juce::MemoryBlock stateData (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto length = (juce::uint32) xmlText.getNumBytesAsUTF8();
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        block.append (&littleEndian, 4);
        block.append (xmlText.toRawUTF8(), length);
        block.append ("", 1);
        return block;
    }

    // Copies the plain values, not the normalised ones. Two such maps are compared with ==, so a
    // difference in the last bit of a single value counts as a change.
    std::map<juce::String, float> values (AudioPluginAudioProcessor& p)
    {
        std::map<juce::String, float> result;
        for (auto& id : ParameterSet::allIds())
            result[id] = p.parameters.getRawParameterValue (id)->load();
        return result;
    }

    // Checks the plain value against the parameter's own range and the normalised value against 0
    // to 1. A NaN would fail the range checks too, as it compares false with every number; the
    // isfinite check makes the failure message say so.
    void expectAllFiniteAndInRange (AudioPluginAudioProcessor& p)
    {
        for (auto& id : ParameterSet::allIds())
        {
            auto* parameter = p.parameters.getParameter (id);
            const auto value = p.parameters.getRawParameterValue (id)->load();
            const auto& range = parameter->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (value)) << id;
            EXPECT_GE (value, range.start) << id;
            EXPECT_LE (value, range.end) << id;
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << id;
        }
    }

    juce::String stateChoosing (const juce::String& deviceName, bool autoConnect = true)
    {
        return "<Lyrasene><DEVICE device_name=\"" + deviceName + "\" auto_connect=\"" + (autoConnect ? "on" : "off")
               + "\"/></Lyrasene>";
    }

    juce::MemoryBlock savedState (AudioPluginAudioProcessor& p)
    {
        juce::MemoryBlock data;
        p.getStateInformation (data);
        return data;
    }

    // Saves and parses the result back, so it tells what a session would hold, not what the link
    // has open. The text for a missing node differs from "None", so a lost node cannot pass for a
    // stored "None".
    juce::String savedDeviceName (AudioPluginAudioProcessor& p)
    {
        juce::MemoryBlock data;
        p.getStateInformation (data);
        const auto xml = AudioPluginAudioProcessor::readStateXml (data.getData(), (int) data.getSize());
        const auto* device = xml != nullptr ? xml->getChildByName (AudioPluginAudioProcessor::deviceNodeType) : nullptr;
        return device != nullptr ? device->getStringAttribute (AudioPluginAudioProcessor::deviceNameProperty) : "(no device node)";
    }

    void load (AudioPluginAudioProcessor& p, const juce::String& xmlText)
    {
        const auto data = stateData (xmlText);
        p.setStateInformation (data.getData(), (int) data.getSize());

        // Meant for processors made with steppedLink(), where no thread takes the queued commands.
        // Running them here until none is left means that a unit the state asks for has been tried
        // by the time load returns.
        while (p.controlThread.processNextCommand()) {}
    }

    HidControlThread::Options steppedLink()
    {
        HidControlThread::Options options;
        options.startThread = false;
        return options;
    }

    // The device node lets a test see through autoConnect that the rest of the state was read
    // although the value was unusable. The value goes in unescaped, so it must hold no quotes or
    // markup.
    juce::String stateWithValue (const juce::String& id, const juce::String& value)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Lyrasene><PARAM id=\"" + id + "\" value=\"" + value
               + "\"/><DEVICE device_name=\"None\" auto_connect=\"on\"/></Lyrasene>";
    }
}

TEST (ProcessorState, roundTripRestoresEveryParameterExactly)
{
    AudioPluginAudioProcessor source;
    juce::Random random (42);

    // A mode that is not Stereo, where a copy of the left channel would show,
    // and then channels that differ.
    auto* mode = source.parameters.getParameter (ParameterSet::modeId);
    mode->setValueNotifyingHost (0.0f);
    // A mode change can post a copy of the left channel to the right. It has to run before the
    // random values are set, or it would overwrite some of them later.
    MessagePump::flush();

    for (auto* parameter : source.getParameters())
        if (parameter != mode)
            parameter->setValueNotifyingHost (random.nextFloat());

    source.autoConnect = true;
    juce::MemoryBlock data;
    source.getStateInformation (data);

    // Whatever the mode, saved or current: nothing posted by the load may
    // change a value afterwards.
    for (auto targetMode : { 0.0f, 0.5f, 1.0f })
    {
        AudioPluginAudioProcessor target;
        target.parameters.getParameter (ParameterSet::modeId)->setValueNotifyingHost (targetMode);
        MessagePump::flush();
        target.setStateInformation (data.getData(), (int) data.getSize());
        MessagePump::flush();

        EXPECT_EQ (values (target), values (source)) << targetMode;
        EXPECT_TRUE (target.autoConnect);
    }
}

TEST (ProcessorState, stateDataIsOneLineOfXmlWithItsDeclaration)
{
    AudioPluginAudioProcessor processor;
    juce::MemoryBlock data;
    processor.getStateInformation (data);

    // The text starts after the 8 header bytes; taking 9 from the size leaves out the header and
    // the zero byte at the end.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + 8, (int) data.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Lyrasene>")) << text.substring (0, 80);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
}

TEST (ProcessorState, dataThatIsNotStateDataChangesNoParameter)
{
    AudioPluginAudioProcessor source;
    // Moved off its default, so that a damaged copy which was loaded after all would differ from
    // the values of a fresh target.
    source.parameters.getParameter ("gain_lo_left")->setValueNotifyingHost (0.9f);
    juce::MemoryBlock valid;
    source.getStateInformation (valid);

    // These helpers each damage one thing in a copy of the valid block: bytes 0 to 3 are the
    // marker, bytes 4 to 7 the length, and truncated (8) leaves a header with no text.
    auto withMagic = [&] (juce::uint32 magic) { auto b = valid; b.copyFrom (&magic, 0, 4); return b; };
    auto withLength = [&] (juce::uint32 length) { auto b = valid; b.copyFrom (&length, 4, 4); return b; };
    auto truncated = [&] (size_t size) { auto b = valid; b.setSize (size); return b; };
    auto notUtf8 = [&]
    {
        auto b = valid;
        // Byte 20 lies 12 bytes into the text, on the n of "version" in the XML declaration. The
        // byte 0xff occurs in no UTF-8 sequence.
        static_cast<char*> (b.getData())[20] = (char) 0xff;
        return b;
    };

    // The length 0x80000000 is negative when read as a signed 32-bit number. The last four cases
    // have a proper header and have to be turned down for their text: a wrong root tag, a missing
    // end tag, no XML, and a value that comes from an entity.
    const juce::MemoryBlock cases[] {
        {},
        truncated (8),
        withMagic (0x12345678),
        withLength (0),
        withLength (0x80000000u),
        notUtf8(),
        stateData ("<Other><PARAM id=\"gain_lo_left\" value=\"5\"/></Other>"),
        stateData ("<Lyrasene><PARAM id=\"gain_lo_left\" value=\"5\"/>"),
        stateData ("not xml at all"),
        stateData ("<!DOCTYPE Lyrasene [<!ENTITY a \"5\">]><Lyrasene><PARAM id=\"gain_lo_left\" value=\"&a;\"/></Lyrasene>"),
    };

    for (auto& data : cases)
    {
        AudioPluginAudioProcessor target;
        const auto before = values (target);
        target.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (values (target), before) << data.getSize();
        EXPECT_FALSE (target.autoConnect);
    }
}

TEST (ProcessorState, aLengthBeyondTheDataReadsOnlyTheData)
{
    AudioPluginAudioProcessor source;
    source.parameters.getParameter ("gain_hi_right")->setValueNotifyingHost (1.0f);
    juce::MemoryBlock data;
    source.getStateInformation (data);
    // The largest positive signed 32-bit number, so it is no negative length but far more than the
    // block holds. The text itself is whole: reading up to the end of the block must still load
    // the gain, whose normalised 1.0 is 10.0 at the top of its range.
    const juce::uint32 hugeLength = 0x7fffffff;
    data.copyFrom (&hugeLength, 4, 4);

    AudioPluginAudioProcessor target;
    target.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (target.parameters.getRawParameterValue ("gain_hi_right")->load(), 10.0f);
}

TEST (ProcessorState, hostileValuesEndFiniteAndInRange)
{
    struct Case { const char* id; const char* value; float expected; };
    // Text that gives no finite number falls back to a fixed value of the parameter, not to an end
    // of its range: "-1e999" gives 0, not -10. A finite number outside the range is clamped, so
    // "1e30" gives 10 and "-55" gives -10. A number inside it moves to a legal step, so "3.7"
    // gives 4, and text after a number is dropped, so " +2.5 dB" gives 2.5.
    const Case cases[] {
        { "gain_lo_left", "nan", 0.0f },
        { "gain_lo_left", "NaN", 0.0f },
        { "gain_lo_left", "inf", 0.0f },
        { "gain_lo_left", "-1e999", 0.0f },
        { "gain_lo_left", "1e30", 10.0f },
        { "gain_lo_left", "-55", -10.0f },
        { "gain_lo_left", "abc", 0.0f },
        { "gain_lo_left", "", 0.0f },
        { "gain_lo_left", "1e7777777777777777777777777730", 0.0f },
        { "gain_lo_left", "-1e-7777777777777777777777777", 0.0f },
        { "gain_lo_left", " +2.5 dB", 2.5f },
        { "gain_input_right", "3.7", 4.0f },
        { "lo_left", "nan", 100.0f },
        { "lo_left", "101", 108.0f },
        { "lo_left", "99999999", 420.0f },
        { "hi_cut_right", "-1", 8000.0f },
        { "mode", "nan", 1.0f },
        { "mode", "7", 2.0f },
        { "mode", "-3", 0.0f },
        { "in_button_left", "nan", 1.0f },
        { "in_button_left", "0.2", 0.0f },
        { "ins_button_right", "12", 1.0f },
    };

    for (auto& c : cases)
    {
        AudioPluginAudioProcessor processor;
        const auto data = stateData (stateWithValue (c.id, c.value));
        processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.expected) << c.id << " = " << c.value;
        expectAllFiniteAndInRange (processor);
        // The flag comes from the device node behind the bad value, so one unusable value must not
        // end the reading of the state.
        EXPECT_TRUE (processor.autoConnect);
    }
}

TEST (ProcessorState, aStateWithoutDeviceNodeTurnsAutoConnectOff)
{
    AudioPluginAudioProcessor processor;
    // Set on first, so that finding it off afterwards can only be the work of the load.
    processor.autoConnect = true;
    const auto data = stateData ("<Lyrasene><PARAM id=\"gain_lo_left\" value=\"2.5\"/></Lyrasene>");
    processor.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_FALSE (processor.autoConnect);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("gain_lo_left")->load(), 2.5f);
}

TEST (ProcessorState, textAndBinaryDataInAStateAreIgnored)
{
    // Both documents hold one proper gain of 2.5 beside content that a state has no use for. The
    // gain must arrive whatever happens to the rest.
    const juce::String documents[] {
        "<Lyrasene>some text<PARAM id=\"gain_lo_left\" value=\"2.5\">more</PARAM></Lyrasene>",
        // The size before the dot reads as -1: an allocation of every byte there is.
        "<Lyrasene><PARAM id=\"gain_lo_left\" value=\"2.5\" base64:x=\"" + juce::String::repeatedString ("7", 88) + "4.5\"/></Lyrasene>",
    };

    for (const auto& document : documents)
    {
        AudioPluginAudioProcessor processor;
        const auto data = stateData (document);
        processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (processor.parameters.getRawParameterValue ("gain_lo_left")->load(), 2.5f) << document;
    }
}

// Quitting or saving a session while the chosen unit is unplugged keeps it,
// so that the next start with the unit present connects it again.
TEST (ProcessorState, theChosenUnitIsSavedWhetherOrNotItIsThere)
{
    auto& bus = VirtualHidBus::instance();
    bus.reset();
    bus.addUnit ("TQ9S0001", HidDevice::defaultVendorId);
    const juce::String unit = "Vostrel_TQ9 TQ9S0001";

    {
        AudioPluginAudioProcessor processor (steppedLink());
        load (processor, stateChoosing (unit));
        ASSERT_TRUE (processor.controlThread.isConnected());
        EXPECT_EQ (savedDeviceName (processor), unit);

        // The link gives the handle up once its reads fail.
        bus.unplug ("TQ9S0001");

        // One failed read need not close the handle, so the link gets up to ten polls. The bound
        // keeps the test from hanging if it never lets go; the ASSERT below then reports it.
        for (int i = 0; i < 10 && processor.controlThread.isConnected(); ++i)
            processor.controlThread.pollDevice (0);

        ASSERT_FALSE (processor.controlThread.isConnected());
        EXPECT_EQ (savedDeviceName (processor), unit);
    }

    {
        // Loaded while the unit is away, the state still chooses it.
        AudioPluginAudioProcessor processor (steppedLink());
        // The unit is still unplugged from the block above, so these blocks depend on their order.
        load (processor, stateChoosing (unit));
        EXPECT_FALSE (processor.controlThread.isConnected());
        EXPECT_EQ (processor.controlThread.getChosenDeviceName(), unit);
        EXPECT_EQ (savedDeviceName (processor), unit);
    }

    {
        // A stored "None" chooses nothing, and stays "None".
        AudioPluginAudioProcessor processor (steppedLink());
        load (processor, stateChoosing ("None"));
        EXPECT_TRUE (processor.controlThread.getChosenDeviceName().isEmpty());
        EXPECT_EQ (savedDeviceName (processor), "None");
    }

    // Runs what the destroyed processors may have left in the message queue before the bus they
    // worked on is emptied.
    MessagePump::flush();
    bus.reset();
}

// With auto-connect off a session's unit is not opened at load, but it is
// still the session's: saved again after a load and a save, however often,
// until the user chooses another unit or "None".
TEST (ProcessorState, aUnitNamedWithAutoConnectOffIsKeptUnconnectedUntilNoneIsChosen)
{
    auto& bus = VirtualHidBus::instance();
    bus.reset();
    bus.addUnit ("TQ9S0002", HidDevice::defaultVendorId);
    const juce::String unit = "Vostrel_TQ9 TQ9S0002";

    {
        AudioPluginAudioProcessor first (steppedLink());
        load (first, stateChoosing (unit, false));
        EXPECT_FALSE (first.controlThread.isConnected());
        // The link's choice and the session's unit are two things: the link was told of no unit,
        // yet the name must survive in the saved state.
        EXPECT_TRUE (first.controlThread.getChosenDeviceName().isEmpty()) << "kept, not chosen";
        EXPECT_EQ (savedDeviceName (first), unit);

        AudioPluginAudioProcessor second (steppedLink());
        // Passes the saved bytes on as they are, to show that the name lasts through a second load
        // and save and not just the first.
        const auto data = savedState (first);
        second.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_FALSE (second.autoConnect);
        EXPECT_EQ (savedDeviceName (second), unit);
    }

    {
        AudioPluginAudioProcessor processor (steppedLink());
        load (processor, stateChoosing (unit, false));
        auto& watcher = processor.deviceWatcher;

        // An opening editor's box shows "None" and announces it: no choice.
        watcher.chooseUnit (DeviceWatcher::noDeviceText);
        EXPECT_EQ (savedDeviceName (processor), unit);

        // Brings the link's list up to date, so that the unit is in it when it is chosen by name.
        processor.controlThread.refreshDeviceList();
        watcher.chooseUnit (unit);
        while (processor.controlThread.processNextCommand()) {}
        EXPECT_TRUE (processor.controlThread.isConnected());
        EXPECT_EQ (savedDeviceName (processor), unit);

        watcher.chooseUnit (DeviceWatcher::noDeviceText);
        while (processor.controlThread.processNextCommand()) {}
        EXPECT_FALSE (processor.controlThread.isConnected());
        EXPECT_EQ (savedDeviceName (processor), "None");

        // A state naming no unit keeps none.
        load (processor, stateChoosing (unit, false));
        load (processor, stateChoosing ("None", false));
        EXPECT_EQ (savedDeviceName (processor), "None");
    }

    MessagePump::flush();
    bus.reset();
}
