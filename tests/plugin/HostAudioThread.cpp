/*
 * Runs a plug-in's processBlock on silence from construction to destruction, about once per block
 * length.
 */
#include "HostAudioThread.h"

HostAudioThread::HostAudioThread (juce::AudioProcessor& processorToRun, int blockSize, std::function<void()> beforeBlock)
    : juce::Thread ("host audio"),
      processor (processorToRun),
      beforeEachBlock (std::move (beforeBlock)),
      buffer (juce::jmax (processorToRun.getTotalNumInputChannels(), processorToRun.getTotalNumOutputChannels()), blockSize),
      blockMs (juce::jmax (1, juce::roundToInt (1000.0 * blockSize / processorToRun.getSampleRate())))
{
    // Started in the body, since run needs the members set up above.
    startThread (juce::Thread::Priority::high);
}

HostAudioThread::~HostAudioThread()
{
    stopThread (2000);
}

void HostAudioThread::run()
{
    while (! threadShouldExit())
    {
        {
            const juce::ScopedLock lock (processor.getCallbackLock());

            if (beforeEachBlock)
                beforeEachBlock();

            // Processing is in place, so the last block's output would otherwise be the next one's
            // input.
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
        }

        wait (blockMs);
    }
}
