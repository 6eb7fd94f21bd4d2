#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    A host's audio thread: calls the plug-in's processBlock with silence, one
    block about every block's length, under the plug-in's callback lock. An
    LV2 plug-in takes the host's parameter changes and reports its own only
    while it runs, as in a DAW whose engine is on. A DAW's automation is set
    on this thread, under the same lock, before each block.
*/
class HostAudioThread : private juce::Thread
{
public:
    /** Starts calling processBlock on a plug-in already prepared for blockSize,
        and beforeEachBlock, when given, before each call. */
    HostAudioThread (juce::AudioProcessor& processor, int blockSize, std::function<void()> beforeEachBlock = {});
    ~HostAudioThread() override;

private:
    void run() override;

    juce::AudioProcessor& processor;
    const std::function<void()> beforeEachBlock;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    const int blockMs;
};
