/*
 * Unwraps the plug-in's state XML from a host's saved state and wraps a changed one back in. Both
 * ways go through the base 64 text in the host's document: reading decodes and parses it, while
 * replacing also measures the old XML block, so that only that part is exchanged. A wrapper that
 * is not found comes out as an empty block or a null pointer.
 */
#include "HostStateChunk.h"

namespace HostStateChunk
{
    namespace
    {
        constexpr const char* vst3ComponentTag = "IComponent";
        constexpr const char* lv2StateProperty = "StateString";

        // Where an LV2 state's string of plug-in data lies, without its quotes.
        juce::Range<int> lv2Chunk (const juce::String& document)
        {
            // The first quote after the property's name opens the text. In StateString "abc" the
            // quotes are at 12 and 16, so the range is 13 to 16, end excluded. An empty text gives
            // the same empty range as a missing property.
            const auto property = document.indexOf (lv2StateProperty);
            const auto open = property < 0 ? -1 : document.indexOfChar (property, '"');
            const auto close = open < 0 ? -1 : document.indexOfChar (open + 1, '"');
            return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
        }

        // The plug-in's data in a host's state: its state as the framework writes
        // XML (a header with the length, the text, a zero) and what a format adds after it.
        juce::MemoryBlock chunkOf (const juce::MemoryBlock& hostState, bool lv2)
        {
            juce::MemoryBlock chunk;

            if (lv2)
            {
                const auto document = hostState.toString();
                const auto range = lv2Chunk (document);

                if (! range.isEmpty())
                    chunk.fromBase64Encoding (document.substring (range.getStart(), range.getEnd()));
            }
            else if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            {
                if (auto* component = xml->getChildByName (vst3ComponentTag))
                    chunk.fromBase64Encoding (component->getAllSubText());
            }

            return chunk;
        }

        juce::MemoryBlock withChunk (const juce::MemoryBlock& hostState, bool lv2, const juce::MemoryBlock& chunk)
        {
            if (lv2)
            {
                const auto document = hostState.toString();
                const auto range = lv2Chunk (document);

                if (range.isEmpty())
                    return {};

                const auto replaced = document.replaceSection (range.getStart(), range.getLength(), chunk.toBase64Encoding());
                return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
            }

            const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            auto* component = xml != nullptr ? xml->getChildByName (vst3ComponentTag) : nullptr;

            if (component == nullptr)
                return {};

            // The old text must go first, or the new base 64 would be added after it.
            component->deleteAllTextElements();
            component->addTextElement (chunk.toBase64Encoding());
            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
            return result;
        }

        // Four bytes of marker and four of text length, ahead of the text.
        constexpr size_t xmlHeaderSize = 8;

        // The size of the framework's XML block at the start of a chunk; 0 when there is none.
        size_t xmlBlockSize (const juce::MemoryBlock& chunk)
        {
            // The size check comes first, and also keeps the read at byte 4 below inside the
            // chunk.
            if (chunk.getSize() <= xmlHeaderSize || juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()) == nullptr)
                return 0;

            // A text of 100 bytes makes a block of 8 + 100 + 1 = 109 bytes. The limit keeps a
            // stored length that is too large from reaching past the chunk, which replace relies
            // on when it subtracts.
            const auto textSize = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (chunk.getData(), 4));
            return juce::jmin (chunk.getSize(), xmlHeaderSize + textSize + 1);
        }
    }

    std::unique_ptr<juce::XmlElement> read (const juce::MemoryBlock& hostState, bool lv2)
    {
        const auto chunk = chunkOf (hostState, lv2);
        return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    }

    juce::MemoryBlock replace (const juce::MemoryBlock& hostState, bool lv2, const juce::XmlElement& pluginState)
    {
        const auto chunk = chunkOf (hostState, lv2);
        const auto oldSize = xmlBlockSize (chunk);

        // Without an XML block at the front there is no telling where the format's own bytes
        // begin.
        if (oldSize == 0)
            return {};

        // What the format keeps after the plug-in's data (VST3: the bypass) stays.
        juce::MemoryBlock newChunk;
        juce::AudioProcessor::copyXmlToBinary (pluginState, newChunk);
        newChunk.append (juce::addBytesToPointer (chunk.getData(), oldSize), chunk.getSize() - oldSize);
        return withChunk (hostState, lv2, newChunk);
    }
}
