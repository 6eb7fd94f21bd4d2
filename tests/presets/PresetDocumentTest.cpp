/*
 * Checks how a channel's values become a preset document and come back, against a golden file kept
 * with the tests. One group saves a channel and compares the bytes or the tree. Another loads
 * edited documents and compares parameter values with a reference. The rest work on state trees
 * without installing them, so they can see the exact texts that a load would hand on.
 * setGoldenValues holds the golden file's content a second time, so a change to either needs the
 * same change in the other.
 */
#include "PresetDocument.h"
#include "PresetRig.h"

#include <set>

namespace
{
    const juce::File dataFolder (TQ9_PRESET_TEST_DATA);

    juce::String goldenText()
    {
        return dataFolder.getChildFile ("golden.preset").loadFileAsString();
    }

    // The values the golden document holds, set on the given channel.
    void setGoldenValues (PresetRig& rig, ParameterSet::Side side)
    {
        const std::pair<const char*, float> values[] {
            { "gain_hi", 3.5f }, { "gain_input", -4.0f }, { "gain_lo", -2.5f }, { "gain_mid", 1.5f },
            { "gain_output", 6.0f }, { "hi_cut", 40000.0f }, { "hi", 12000.0f }, { "lo_cut", 18.0f },
            { "lo", 100.0f }, { "mid", 1500.0f }, { "in_button", 1.0f }, { "ins_button", 1.0f },
            { "lo_switch", 0.0f }, { "mid_switch", 1.0f }, { "hi_switch", 0.0f }, { "lo_cut_switch", 1.0f },
            { "hi_cut_switch", 0.0f }
        };

        for (const auto& [prefix, value] : values)
            rig.setValue (ParameterSet::channelId (prefix, side), value);
    }

    // A missing child gives an invalid tree whose property reads as an empty text. An expected ""
    // therefore cannot tell a parameter that is absent from one whose value is empty.
    juce::String stateValue (const juce::ValueTree& state, const juce::String& id)
    {
        return state.getChildWithProperty ("id", id).getProperty ("value").toString();
    }
}

TEST (PresetDocument, presetOrderIsAPermutationOfTheChannelControls)
{
    std::set<juce::String> controls, ordered;

    for (const auto& control : ParameterSet::channelControls())
        controls.insert (control.prefix);

    for (const auto* baseId : ChannelValues::presetOrder())
        ordered.insert (baseId);

    // The set drops duplicates, so a repeated id makes it smaller than the list. With that ruled
    // out, equal sets mean that each control appears once and no other id does.
    EXPECT_EQ (ordered.size(), ChannelValues::presetOrder().size());
    EXPECT_EQ (ordered, controls);
}

TEST (PresetDocument, savedDocumentMatchesTheGoldenFileByteForByte)
{
    PresetRig rig;
    // The scramble has to come first, as the golden values then replace it on the right channel.
    // The left keeps scrambled values, so a save that read the wrong channel would not match.
    rig.scramble (7);
    setGoldenValues (rig, ParameterSet::Side::right);

    rig.manager.savePreset ("Golden", "right");

    juce::MemoryBlock written, golden;
    ASSERT_TRUE (rig.presetFolder.getChildFile ("Golden.preset").loadFileAsData (written));
    ASSERT_TRUE (dataFolder.getChildFile ("golden.preset").loadFileAsData (golden));
    // Comparing as text shows a readable difference on failure; the comparison of the blocks below
    // is the strict one, down to the last byte.
    EXPECT_EQ (written.toString(), golden.toString());
    EXPECT_TRUE (written == golden);
}

TEST (PresetDocument, presetTreeHoldsTheValuesAsTextWithoutVersion)
{
    PresetRig rig;
    setGoldenValues (rig, ParameterSet::Side::left);

    const auto preset = rig.manager.getMonoValueTree ("left");

    EXPECT_EQ (preset.getType().toString(), "Lyrasene");
    ASSERT_EQ (preset.getNumChildren(), ChannelValues::numValues);

    for (int i = 0; i < preset.getNumChildren(); ++i)
    {
        const auto child = preset.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        // Exactly id and value, with id first: the order of the properties is the order of the
        // attributes in the written file.
        EXPECT_EQ (child.getNumProperties(), 2);
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
        EXPECT_EQ (child.getProperty ("id").toString(), ChannelValues::presetOrder()[(size_t) i]);
        // The value must be a text already in the tree. A number would be formatted later, by
        // whatever turns the tree into XML.
        EXPECT_TRUE (child.getProperty ("value").isString());
    }

    EXPECT_EQ (rig.manager.getChannelValues ("left").get ("gain_lo"), "-2.5");
}

TEST (PresetDocument, savingFromLeftAndLoadingIntoRightMovesAllSeventeenValues)
{
    PresetRig rig;
    rig.scramble (11);
    const auto before = rig.getAllValues();
    // The DEVICE part belongs to neither channel, so it is kept to show that a preset load leaves
    // it as it was.
    const auto device = rig.processor.parameters.copyState().getChildWithName ("DEVICE").createCopy();

    rig.manager.savePreset ("Move", "left");
    rig.manager.loadPreset ("Move", "right");

    const auto after = rig.getAllValues();

    for (const auto& control : ParameterSet::channelControls())
    {
        const auto left = ParameterSet::channelId (control.prefix, ParameterSet::Side::left);
        // The right side must now equal the old left side, and the left must not have moved.
        // Comparing with the snapshot taken before the save also catches a save that changes
        // parameters.
        const auto right = ParameterSet::channelId (control.prefix, ParameterSet::Side::right);
        EXPECT_EQ (after.at (right), before.at (left)) << control.prefix;
        EXPECT_EQ (after.at (left), before.at (left)) << control.prefix;
    }

    EXPECT_EQ (after.at (ParameterSet::modeId), before.at (ParameterSet::modeId));
    EXPECT_TRUE (rig.processor.parameters.copyState().getChildWithName ("DEVICE").isEquivalentTo (device));
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Move");
}

TEST (PresetDocument, documentsWithOtherTagNamesOrLayoutLoadTheSame)
{
    auto golden = goldenText();
    // Variants of one document: other root name, other child names, bare line feeds with another
    // last value and an extra child, and only what follows the first blank line. In the fourth the
    // line ends are converted first, because the next pattern looks for a bare line feed.
    const juce::String documents[] {
        golden,
        golden.replace ("Lyrasene>", "Anything>").replace ("<Lyrasene", "<Anything"),
        golden.replace ("<PARAM ", "<P ").replace ("<VERSION ", "<OTHER "),
        golden.replace ("\r\n", "\n").replace (" value=\"1\"/>\n</Lyrasene>", " value=\"7\"/>\n<EXTRA/></Lyrasene>"),
        golden.fromFirstOccurrenceOf ("\r\n\r\n", false, false)
    };

    // The expected values come from a rig that never loads a file. Each document gets a rig in the
    // same starting state, so equal maps also prove that the left channel and the mode stayed put.
    PresetRig reference;
    setGoldenValues (reference, ParameterSet::Side::right);
    const auto expected = reference.getAllValues();

    for (const auto& document : documents)
    {
        PresetRig rig;
        rig.writePreset ("Doc", document);
        rig.manager.loadPreset ("Doc", "right");

        EXPECT_EQ (rig.getAllValues(), expected) << document;
        EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Doc");
    }
}

TEST (PresetDocument, applyingAPresetCopiesItsTextsAndEmptiesWhatIsMissing)
{
    PresetRig rig;
    setGoldenValues (rig, ParameterSet::Side::left);
    const auto preset = rig.manager.getMonoValueTree ("left");

    // hi_cut missing, mid without a value, lo twice (the first counts), a
    // value that is not a number, and a child without an id.
    auto edited = preset.createCopy();
    edited.removeChild (edited.getChildWithProperty ("id", "hi_cut"), nullptr);
    edited.getChildWithProperty ("id", "mid").removeProperty ("value", nullptr);
    edited.getChildWithProperty ("id", "gain_mid").setProperty ("value", "loud", nullptr);
    // Appended after the original lo of 100.0, so the right channel must end with 100.0 and not
    // 200.0.
    juce::ValueTree secondLo ("PARAM");
    secondLo.setProperty ("id", "lo", nullptr).setProperty ("value", "200.0", nullptr);
    edited.appendChild (secondLo, nullptr);
    edited.appendChild (juce::ValueTree ("VERSION").setProperty ("value", "1", nullptr), nullptr);

    // Builds a state for the right channel from the edited left preset. The left channel keeps its
    // own texts in it, as the gain_lo_left check below shows.
    const auto state = rig.manager.getStereoValueTree (edited, "right");

    EXPECT_EQ (stateValue (state, "hi_cut_right"), "");
    EXPECT_EQ (stateValue (state, "mid_right"), "");
    EXPECT_EQ (stateValue (state, "gain_mid_right"), "loud");
    EXPECT_EQ (stateValue (state, "lo_right"), "100.0");
    EXPECT_EQ (stateValue (state, "gain_lo_right"), "-2.5");
    EXPECT_EQ (stateValue (state, "gain_lo_left"), "-2.5");
    EXPECT_TRUE (state.getChildWithName ("DEVICE").isValid());

    // The processor's own state is untouched until the tree is installed.
    EXPECT_EQ (stateValue (rig.processor.parameters.copyState(), "hi_cut_right"), "40000.0");
}

TEST (PresetDocument, idsWithAChannelSuffixLoadNothingUseful)
{
    PresetRig rig;
    auto suffixed = rig.manager.getMonoValueTree ("left");

    // A ValueTree is a handle to a shared node, so setting the property through the loop's copy
    // changes the tree itself.
    for (auto child : suffixed)
        child.setProperty ("id", child.getProperty ("id").toString() + "_left", nullptr);

    const auto state = rig.manager.getStereoValueTree (suffixed, "right");

    // An id such as "gain_lo_left" does not match the base id "gain_lo", so each value counts as
    // missing and its text is emptied.
    for (const auto* baseId : ChannelValues::presetOrder())
        EXPECT_EQ (stateValue (state, juce::String (baseId) + "_right"), "") << baseId;
}

// A preset file reads in every encoding a text editor may save it in, and up
// to the last byte a preset may have.
TEST (PresetDocument, aFileReadsInEachTextEncodingAndUpToItsSizeLimit)
{
    const auto text = goldenText();

    // Encodes the text as UTF-16 in either byte order. Each character becomes one 16-bit unit,
    // which holds only while the text has no character above 0xffff.
    const auto utf16 = [&text] (bool bigEndian, bool withMark)
    {
        juce::MemoryOutputStream out;

        // writeShort puts the low byte first, so 0xfeff becomes the bytes FF FE, the little-endian
        // mark, and 0xfffe becomes FE FF, the big-endian one.
        if (withMark)
            out.writeShort ((short) (bigEndian ? 0xfffe : 0xfeff));

        for (const auto c : text)
            bigEndian ? out.writeShortBigEndian ((short) c) : out.writeShort ((short) c);

        return out.getMemoryBlock();
    };

    const auto utf8 = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    // A space is one byte in UTF-8, so the file has exactly the size asked for, provided the
    // golden text is not longer. Blanks after the root element are still well-formed XML, which
    // leaves the size as the only difference.
    const auto paddedTo = [&] (size_t size) { return utf8 (text + juce::String::repeatedString (" ", (int) (size - text.getNumBytesAsUTF8()))); };

    struct Case { const char* what; juce::MemoryBlock bytes; const char* problem; };
    const Case cases[] {
        { "UTF-8", utf8 (text), nullptr },
        { "UTF-8 with its mark", utf8 (juce::String::charToString (0xfeff) + text), nullptr },
        { "UTF-16, little-endian", utf16 (false, true), nullptr },
        { "UTF-16, big-endian", utf16 (true, true), nullptr },
        { "UTF-16 without its mark", utf16 (false, false), "it is damaged or not a preset." },
        { "the largest", paddedTo (PresetDocument::maximumBytes), nullptr },
        { "a byte more", paddedTo (PresetDocument::maximumBytes + 1), "it is larger than a preset can be." },
    };

    PresetRig rig;
    // The file is outside the preset folder, since read is given the file itself and needs no
    // manager.
    const auto file = rig.root.getChildFile ("Encoded.preset");

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // A new text for each case, so a reason left by the previous file cannot pass for this
        // one's.
        juce::String problem;
        juce::MemoryBlock data;
        const auto document = PresetDocument::read (file, problem, data);

        EXPECT_EQ (problem, c.problem != nullptr ? c.problem : "") << c.what;
        EXPECT_EQ (document != nullptr, c.problem == nullptr) << c.what;

        if (document != nullptr)
        {
            // Takes the document all the way to a channel's values, because a wrongly decoded file
            // might still parse. The rig's own parameters are not changed: the values go into a
            // copy of its state.
            const auto state = PresetDocument::withPresetValues (rig.processor.parameters.copyState(),
                                                                 juce::ValueTree::fromXml (*document), "left");
            EXPECT_EQ (PresetDocument::getValues (state, "left").get ("hi_cut"), "40000.0") << c.what;
        }
    }
}
