// How long a host's audio thread spends in one parameter change while another
// thread holds one of the locks the link and the processor work under, 100 ms
// at a time, beside the same changes with no lock held. The processor runs in
// this process, connected to the virtual unit; the changes are channel
// automation with a mode change every fifth block, made as a host's wrapper
// makes them. Right after each change the same thread times a busy wait as
// long as a typical change: the longest of those is what the machine itself
// adds to a call that long (a timer interrupt, a virtual machine's pause),
// the reference for the longest change. The locks are held once more with
// the editor open, whose mode listener is reached from the audio thread too:
// the mode changes alone count its share, since the channel changes also
// reach the framework's slider and button attachments, which post to the
// message thread under the message queue's lock.
#include "AudioPluginAudioProcessorEditor.h"
#include "ProcessWideLock.h"
#include "LockWaitCounter.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"
#include "ScratchFolders.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;

    constexpr const char* serial = "BENCH002";
    constexpr int numBlocks = 400;
    constexpr int pointsPerBlock = 20;
    constexpr int blocksPerModeChange = 5;
    constexpr auto blockPeriod = 10ms;
    constexpr auto lockHeldFor = 100ms;

    /** What the other thread holds while the audio thread changes parameters. */
    enum class Held { nothing, queueLock, stateReplacement, hidLibraryLock };

    const char* nameOf (Held held)
    {
        switch (held)
        {
            case Held::queueLock:        return "queue lock held";
            case Held::stateReplacement: return "state load lock held";
            case Held::hidLibraryLock:   return "HID library lock held";
            case Held::nothing:          break;
        }

        return "no lock held";
    }

    struct Figures
    {
        double medianUs = 0, longestUs = 0, p999Us = 0, emptyLongestUs = 0, emptyP999Us = 0, longestBlockUs = 0;
        long lockWaits = 0;
    };

    /** The audio thread's own: a real-time priority where the system grants one, as a DAW asks for. */
    void askForRealtimePriority()
    {
        sched_param parameter {};
        parameter.sched_priority = sched_get_priority_min (SCHED_FIFO);
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameter);
    }

    struct Durations
    {
        std::vector<double> changes, empty, blocks;
    };

    /** Every change's duration in µs, made on a thread of its own block by block,
        each followed by a busy wait of referenceUs timed the same way.
    */
    Durations changeDurations (AudioPluginAudioProcessor& processor, double referenceUs, bool modeOnly)
    {
        std::vector<juce::RangedAudioParameter*> channel;

        for (auto& id : ParameterSet::allIds())
            if (id != ParameterSet::modeId)
                channel.push_back (processor.parameters.getParameter (id));

        auto* mode = processor.parameters.getParameter (ParameterSet::modeId);
        const auto modeSteps = mode->getNumSteps();
        Durations durations;
        durations.changes.reserve ((size_t) (numBlocks * (pointsPerBlock + 1)));
        durations.empty.reserve (durations.changes.capacity());
        durations.blocks.reserve ((size_t) numBlocks);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        std::atomic<bool> done { false };

        std::thread audio ([&]
        {
            askForRealtimePriority();
            LockWaitCounter::markThisThread();

            // Each parameter's first change, untimed: a host's first block finds every path cold.
            // Counting the mode changes alone, the channel's stay out: with the editor open
            // they reach the framework's attachments, whose posts are not ours.
            if (modeOnly)
                mode->setValueNotifyingHost (mode->getValue());
            else
                for (auto* parameter : channel)
                    parameter->setValueNotifyingHost (parameter->getDefaultValue());

            int point = 0;
            const auto referenceLength = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double, std::micro> (referenceUs));

            const auto timed = [&durations, referenceLength] (juce::RangedAudioParameter& parameter, float value)
            {
                auto start = Clock::now();
                parameter.setValueNotifyingHost (value);
                durations.changes.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());

                start = Clock::now();
                while (Clock::now() - start < referenceLength) {}
                durations.empty.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
            };

            for (int block = 0; block < numBlocks; ++block)
            {
                for (int k = 0; ! modeOnly && k < pointsPerBlock; ++k, ++point)
                {
                    auto& parameter = *channel[(size_t) point % channel.size()];
                    const auto steps = std::max (2, parameter.getNumSteps());
                    timed (parameter, (float) ((point * 17) % steps) / (float) (steps - 1));
                }

                if (block % blocksPerModeChange == 0)
                    timed (*mode, (float) ((block / blocksPerModeChange + 1) % modeSteps) / (float) (modeSteps - 1));

                // The block the host runs after applying its automation, which wakes the link.
                const auto start = Clock::now();
                processor.processBlock (buffer, midi);
                durations.blocks.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());

                std::this_thread::sleep_for (blockPeriod);
            }

            done = true;
        });

        // The link's posts to the message thread go on meanwhile.
        MessagePump::until ([&done] { return done.load(); }, 60000);
        audio.join();
        return durations;
    }

    /** Holds one lock for lockHeldFor at a time, with a short gap, until stopped. */
    void holdRepeatedly (Held held, AudioPluginAudioProcessor& processor, const std::atomic<bool>& stop)
    {
        // Locks on the same file as the link's own: every copy of the code shares it.
        const ProcessWideLock hidLibraryLock { "hidapi" };

        while (held != Held::nothing && ! stop)
        {
            switch (held)
            {
                case Held::queueLock:
                {
                    const juce::ScopedLock heldForWork (processor.controlThread.queueLock);
                    std::this_thread::sleep_for (lockHeldFor);
                    break;
                }
                case Held::stateReplacement:
                    // A state load on the host's main thread, as long as a slow one.
                    processor.stateReplacementStarted();
                    std::this_thread::sleep_for (lockHeldFor);
                    processor.stateReplacementFinished();
                    break;
                case Held::hidLibraryLock:
                {
                    const ProcessWideLock::ScopedLockType heldForWork (hidLibraryLock);
                    std::this_thread::sleep_for (lockHeldFor);
                    break;
                }
                case Held::nothing:
                    break;
            }

            std::this_thread::sleep_for (1ms);
        }
    }

    double percentile (std::vector<double>& values, int perThousand)
    {
        std::sort (values.begin(), values.end());
        return values[std::min (values.size() - 1, values.size() * (size_t) perThousand / 1000)];
    }

    Figures measure (Held held, double referenceUs, bool editorOpen = false, bool modeOnly = false)
    {
        auto& bus = VirtualHidBus::instance();
        bus.reset();
        bus.addUnit (serial, HidDevice::defaultVendorId);

        AudioPluginAudioProcessor processor;
        processor.controlThread.refreshDeviceList();
        processor.controlThread.queueConnect (juce::String ("Vostrel_TQ9 ") + serial);
        MessagePump::until ([&processor] { return processor.controlThread.isConnected(); }, 5000);

        const ScratchFolders folders;
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;

        if (editorOpen)
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor, processor.parameters, &processor.controlThread,
                                                                        folders.presets, folders.logs);

        processor.prepareToPlay (48000.0, 64);
        std::atomic<bool> stop { false };
        std::thread holder ([&] { holdRepeatedly (held, processor, stop); });

        LockWaitCounter::reset();
        auto durations = changeDurations (processor, referenceUs, modeOnly);
        const auto lockWaits = LockWaitCounter::count();
        stop = true;
        holder.join();
        processor.releaseResources();
        MessagePump::runFor (500);
        editor.reset();

        return { percentile (durations.changes, 500), percentile (durations.changes, 1000), percentile (durations.changes, 999),
                 percentile (durations.empty, 1000), percentile (durations.empty, 999), percentile (durations.blocks, 1000), lockWaits };
    }

    void printRow (const juce::String& what, double measured, double reference, const char* unit)
    {
        std::printf ("%-44s %10.3f %10.3f %9.2f   %s\n", what.toRawUTF8(), measured, reference,
                     reference > 0 ? measured / reference : 0.0, unit);
    }
}

int main()
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::printf ("measuring how long a typical parameter change takes...\n");
    const auto typicalUs = measure (Held::nothing, 0.0).medianUs;
    std::vector<std::pair<Held, Figures>> runs;

    for (auto held : { Held::queueLock, Held::stateReplacement, Held::hidLibraryLock, Held::nothing })
    {
        std::printf ("measuring parameter changes, %s...\n", nameOf (held));
        runs.emplace_back (held, measure (held, typicalUs));
    }

    long waitsWithEditor = 0, modeWaitsWithEditor = 0;

    for (auto held : { Held::queueLock, Held::stateReplacement, Held::hidLibraryLock })
    {
        std::printf ("measuring parameter changes, %s, editor open...\n", nameOf (held));
        waitsWithEditor += measure (held, typicalUs, true).lockWaits;
        modeWaitsWithEditor += measure (held, typicalUs, true, true).lockWaits;
    }

    Figures worst;
    long waitsWhileHeld = 0;

    std::printf ("\n%-44s %10s %10s %9s\n", "", "change", "wait", "ratio");

    for (auto& [held, figures] : runs)
    {
        printRow (juce::String ("longest parameter change, ") + nameOf (held), figures.longestUs, figures.emptyLongestUs, "us");
        printRow (juce::String ("parameter change p99.9, ") + nameOf (held), figures.p999Us, figures.emptyP999Us, "us");
        printRow (juce::String ("longest block start, ") + nameOf (held), figures.longestBlockUs, figures.emptyLongestUs, "us");

        if (held != Held::nothing)
        {
            if (figures.longestUs > worst.longestUs)
                worst = figures;

            waitsWhileHeld += figures.lockWaits;
        }
    }

    std::printf ("\n%-44s %10s %10s %9s\n", "", "measured", "reference", "ratio");
    printRow ("longest parameter change, any lock held", worst.longestUs, worst.emptyLongestUs, "us");
    printRow ("audio-thread waits for a held mutex", (double) waitsWhileHeld, 0.0, "waits");
    printRow ("audio-thread waits, editor open, ours", (double) modeWaitsWithEditor, 0.0, "waits");
    printRow ("editor open, with the framework's attachments", (double) waitsWithEditor, 0.0, "waits");
    std::printf ("(%d blocks of %d channel changes, a mode change every %d blocks, for each lock held %d ms at a time;\n"
                 " reference: the longest busy wait of %.2f us, a typical change's length, timed right after each change)\n",
                 numBlocks, pointsPerBlock, blocksPerModeChange, (int) lockHeldFor.count(), typicalUs);
    return 0;
}
