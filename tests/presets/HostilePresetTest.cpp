// The preset folder is shared by every user of the machine: whatever a preset
// file holds, loading it ends quickly, leaves every parameter finite and in
// range, and a file that is not a preset changes nothing.
#include "PresetRig.h"

#if JUCE_LINUX || JUCE_MAC
 #include <sys/stat.h>
#endif

namespace
{
    const juce::File dataFolder (TQ9_PRESET_TEST_DATA);

    juce::String golden()
    {
        return dataFolder.getChildFile ("golden.preset").loadFileAsString();
    }

    // A complete document with a single PARAM. Nothing is escaped, so the arguments must not hold
    // quotes or markup of their own.
    juce::String withValue (const juce::String& baseId, const juce::String& value)
    {
        return "<Lyrasene><PARAM id=\"" + baseId + "\" value=\"" + value + "\"/></Lyrasene>";
    }

    // Each tag opened is closed again, so the depth is the only thing wrong with the text.
    juce::String nested (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    }

    // Nested entities: l0 is "lol" and each of l1 to l9 is ten of the one before. Expanding l9 in
    // full would give 10^9 copies, three thousand million characters, from a file of well under a
    // kilobyte.
    juce::String laughs()
    {
        juce::String dtd ("<?xml version=\"1.0\"?><!DOCTYPE Lyrasene [<!ENTITY l0 \"lol\">");

        for (int i = 1; i < 10; ++i)
            dtd << "<!ENTITY l" << i << " \"" << juce::String::repeatedString ("&l" + juce::String (i - 1) + ";", 10) << "\">";

        return dtd + "]><Lyrasene><PARAM id=\"gain_lo\" value=\"&l9;\"/></Lyrasene>";
    }

    // Only the end of the message is compared, so a caller can pass the bare reason or a longer
    // tail that includes the file name.
    void expectRefused (const juce::Result& loaded, const char* why)
    {
        EXPECT_TRUE (loaded.failed());
        EXPECT_TRUE (loaded.getErrorMessage().endsWith (why)) << loaded.getErrorMessage();
    }

    // Expects the rig to have gone through preparedRig, as the current name must still be "Kept".
    void expectUnchanged (PresetRig& rig, const std::map<juce::String, float>& before)
    {
        EXPECT_EQ (rig.getAllValues(), before);
        EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Kept");
    }

    // Saving makes "Kept" the current preset, which gives expectUnchanged a name to look for. Take
    // the snapshot of values after this call, since the scramble changes them.
    PresetRig& preparedRig (PresetRig& rig)
    {
        rig.manager.savePreset ("Kept", "left");
        rig.scramble (21);
        return rig;
    }
}

TEST (HostilePreset, malformedFilesChangeNothing)
{
    const std::pair<const char*, juce::String> cases[] {
        { "empty", {} },
        { "not xml", "just some words" },
        { "truncated", golden().substring (0, golden().length() / 2) },
        { "unclosed root", "<Lyrasene><PARAM id=\"gain_lo\" value=\"3\"/>" },
        { "too deep", nested (1000) },
        { "entity expansion", laughs() },
        { "external entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Lyrasene><PARAM id=\"gain_lo\" value=\"&e;\"/></Lyrasene>" },
        { "processing instruction before text", "<Lyrasene><?p?>x<PARAM id=\"gain_lo\" value=\"3\"/></Lyrasene>" },
        { "names the parser cannot hold", "<Lyrasene><1PARAM id=\"gain_lo\" value=\"3\"/></Lyrasene>" },
    };

    for (const auto& [what, text] : cases)
    {
        // A new rig for each case, so a file that did get through cannot hide or cause the failure
        // of the next.
        PresetRig rig;
        preparedRig (rig);
        const auto before = rig.getAllValues();
        rig.writePreset ("Bad", text);

        const auto loaded = rig.manager.loadPreset ("Bad", "left");

        SCOPED_TRACE (what);
        expectRefused (loaded, "Bad.preset was not loaded: it is damaged or not a preset.");
        expectUnchanged (rig, before);
    }
}

TEST (HostilePreset, filesThatAreNotTextOrTooLargeChangeNothing)
{
    juce::MemoryBlock invalidUtf8 (golden().toRawUTF8(), golden().getNumBytesAsUTF8());
    // The byte 0xff occurs nowhere in valid UTF-8. The golden text has to be longer than 60 bytes
    // for this write to stay inside the block.
    static_cast<char*> (invalidUtf8.getData())[60] = (char) 0xff;

    juce::MemoryBlock binary;

    // Appends the first byte of i, which on a little-endian machine is its low byte: the values 0
    // to 255, sixteen times over.
    for (int i = 0; i < 4096; ++i)
        binary.append (&i, 1);

    juce::MemoryBlock huge;
    huge.setSize (50 * 1024 * 1024, true);
    // The block opens with the ten characters of the root tag and is zero after them, 52,428,800
    // bytes in all, so its start alone looks like a preset.
    huge.copyFrom ("<Lyrasene>", 0, 10);

    struct Case { const char* what; const juce::MemoryBlock* bytes; const char* why; };
    const Case cases[] {
        { "invalid UTF-8", &invalidUtf8, "it is damaged or not a preset." },
        { "binary", &binary, "it is damaged or not a preset." },
        { "50 MB", &huge, "it is larger than a preset can be." },
    };

    for (const auto& [what, bytes, why] : cases)
    {
        PresetRig rig;
        preparedRig (rig);
        const auto before = rig.getAllValues();
        // Written as raw bytes, since a juce::String could not carry the invalid ones to the file
        // unchanged.
        rig.presetFolder.getChildFile ("Bad.preset").replaceWithData (bytes->getData(), bytes->getSize());

        const auto loaded = rig.manager.loadPreset ("Bad", "left");

        SCOPED_TRACE (what);
        expectRefused (loaded, why);
        expectUnchanged (rig, before);
    }
}

#if JUCE_LINUX || JUCE_MAC
TEST (HostilePreset, aNamedPipeIsNotWaitedFor)
{
    PresetRig rig;
    preparedRig (rig);
    const auto before = rig.getAllValues();
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does. A loader that just opened the file would hang the test instead of failing it.
    ASSERT_EQ (mkfifo (rig.presetFolder.getChildFile ("Pipe.preset").getFullPathName().toRawUTF8(), 0600), 0);

    expectRefused (rig.manager.loadPreset ("Pipe", "left"), "it is not a plain file.");
    expectUnchanged (rig, before);
}
#endif

TEST (HostilePreset, valuesThatAreNotNumbersOrOutOfRangeEndInRange)
{
    // Besides words and infinities, the list has numbers too large for a float, an empty text, a
    // hexadecimal form, padding, and exponents with far more digits than an int can hold.
    const char* values[] { "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "1e30", "-1e30", "", "loud", "0x7fffffff", "  12 ",
                           "1e7777777777777777777777777730", "-1e-7777777777777777777777777" };

    for (const auto* value : values)
    {
        juce::String document ("<Lyrasene>");

        // Each control gets the same odd value, so one load tries it against the range of every
        // parameter in the channel.
        for (const auto* baseId : ChannelValues::presetOrder())
            document << "<PARAM id=\"" << baseId << "\" value=\"" << value << "\"/>";

        PresetRig rig;
        rig.writePreset ("Odd", document + "</Lyrasene>");

        rig.manager.loadPreset ("Odd", "left");

        SCOPED_TRACE (juce::String ("value \"") + value + "\"");
        rig.expectAllFiniteAndInRange();
        // The name shows that the file was loaded and its values brought into range, not that the
        // whole file was refused.
        EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Odd");
    }
}

TEST (HostilePreset, oddButWellFormedDocumentsLoadWhatTheyCan)
{
    const std::pair<const char*, juce::String> cases[] {
        { "text between children", "<Lyrasene>text<PARAM id=\"gain_lo\" value=\"2.5\"/>more</Lyrasene>" },
        { "binary attribute", "<Lyrasene><PARAM id=\"gain_lo\" value=\"2.5\" base64:=\"AAAA\" base64:x=\"!!\"/></Lyrasene>" },
        // The size before the dot reads as -1: an allocation of every byte there is.
        { "binary attribute of a huge size", "<Lyrasene><PARAM id=\"gain_lo\" value=\"2.5\" base64:x=\""
                                             + juce::String::repeatedString ("7", 88) + "4.5\"/></Lyrasene>" },
        { "UTF-8 byte-order mark", juce::String::charToString (0xfeff) + withValue ("gain_lo", "2.5") },
        { "comments and CDATA", "<!-- a --><Lyrasene><![CDATA[<x>]]><PARAM id=\"gain_lo\" value=\"2.5\"/></Lyrasene>" },
    };

    for (const auto& [what, text] : cases)
    {
        PresetRig rig;
        rig.writePreset ("Odd", text);

        rig.manager.loadPreset ("Odd", "left");

        SCOPED_TRACE (what);
        // 2.5 has an exact binary form, so comparing floats for equality is sound here.
        EXPECT_EQ (rig.getValue ("gain_lo_left"), 2.5f);
        rig.expectAllFiniteAndInRange();
    }
}

TEST (HostilePreset, mutatedDocumentsNeverLeaveAParameterOutOfRange)
{
    const auto original = golden();
    const char* tokens[] { "<", ">", "/>", "\"", "&", "&amp;", "<!", "<?", "]]>", "e99", "-", "nan", "\r\n", "PARAM", "id" };
    // The fixed seed makes the same 300 documents on each run, so a failing round can be repeated.
    juce::Random random (2024);
    // One rig serves all rounds: a refused document leaves the values of an earlier one, which
    // must be in range as well.
    PresetRig rig;

    for (int round = 0; round < 300; ++round)
    {
        auto text = original;

        // One to four edits a round, as the count is lowered before it is tested. They add up
        // within a round, while the next round starts from the golden text again.
        for (int edits = 1 + random.nextInt (4); --edits >= 0;)
        {
            // The position may equal the length, where an insertion appends. The added one also
            // keeps the bound above zero when earlier edits have emptied the text.
            const auto at = random.nextInt (text.length() + 1);

            switch (random.nextInt (3))
            {
                case 0:  text = text.substring (0, at) + tokens[random.nextInt (juce::numElementsInArray (tokens))] + text.substring (at); break;
                case 1:  text = text.substring (0, at) + text.substring (at + 1 + random.nextInt (8)); break;
                // Overwrites one character with a code from 1 to 126. Zero is left out because it
                // would end the string there.
                default: text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (0x7e))) + text.substring (at + 1); break;
            }
        }

        rig.writePreset ("Mutant", text);
        rig.manager.loadPreset ("Mutant", round % 2 == 0 ? "left" : "right");

        SCOPED_TRACE (text);
        rig.expectAllFiniteAndInRange();

        // Stops at the first bad document, which SCOPED_TRACE prints whole; later rounds would
        // only bury it.
        if (testing::Test::HasFailure())
            break;
    }
}
