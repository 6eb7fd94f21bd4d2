// How long a host's audio thread spends in one parameter change while another
// thread holds the link's queue lock for 100 ms at a time, beside the same
// changes with the lock free. The processor runs in this process, connected
// to the virtual unit; the changes are channel automation with a mode change
// every fifth block, made as a host's wrapper makes them.
#include "AudioPluginAudioProcessor.h"
#include "LockWaitCounter.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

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

    struct Figures
    {
        double longestUs = 0, p99Us = 0;
        long lockWaits = 0, locksTaken = 0;
    };

    /** The audio thread's own: a real-time priority where the system grants one, as a DAW asks for. */
    void askForRealtimePriority()
    {
        sched_param parameter {};
        parameter.sched_priority = sched_get_priority_min (SCHED_FIFO);
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameter);
    }

    /** Every change's duration in µs, made on a thread of its own block by block. */
    std::vector<double> changeDurations (AudioPluginAudioProcessor& processor)
    {
        std::vector<juce::RangedAudioParameter*> channel;

        for (auto& id : ParameterSet::allIds())
            if (id != ParameterSet::modeId)
                channel.push_back (processor.parameters.getParameter (id));

        auto* mode = processor.parameters.getParameter (ParameterSet::modeId);
        const auto modeSteps = mode->getNumSteps();
        std::vector<double> durations;
        durations.reserve ((size_t) (numBlocks * (pointsPerBlock + 1)));
        std::atomic<bool> done { false };

        std::thread audio ([&]
        {
            askForRealtimePriority();
            LockWaitCounter::markThisThread();

            // Each parameter's first change, untimed: a host's first block finds every path cold.
            for (auto* parameter : channel)
                parameter->setValueNotifyingHost (parameter->getDefaultValue());

            int point = 0;

            const auto timed = [&durations] (juce::RangedAudioParameter& parameter, float value)
            {
                const auto start = Clock::now();
                parameter.setValueNotifyingHost (value);
                durations.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
            };

            for (int block = 0; block < numBlocks; ++block)
            {
                for (int k = 0; k < pointsPerBlock; ++k, ++point)
                {
                    auto& parameter = *channel[(size_t) point % channel.size()];
                    const auto steps = std::max (2, parameter.getNumSteps());
                    timed (parameter, (float) ((point * 17) % steps) / (float) (steps - 1));
                }

                if (block % blocksPerModeChange == 0)
                    timed (*mode, (float) ((block / blocksPerModeChange + 1) % modeSteps) / (float) (modeSteps - 1));

                std::this_thread::sleep_for (blockPeriod);
            }

            done = true;
        });

        // The link's posts to the message thread go on meanwhile.
        MessagePump::until ([&done] { return done.load(); }, 60000);
        audio.join();
        return durations;
    }

    Figures measure (bool holdLock)
    {
        auto& bus = VirtualHidBus::instance();
        bus.reset();
        bus.addUnit (serial, HidDevice::defaultVendorId);

        AudioPluginAudioProcessor processor;
        processor.controlThread.refreshDeviceList();
        processor.controlThread.queueConnect (juce::String ("Vostrel_TQ9 ") + serial);
        MessagePump::until ([&processor] { return processor.controlThread.isConnected(); }, 5000);

        std::atomic<bool> stop { false };
        std::thread holder ([&]
        {
            while (holdLock && ! stop)
            {
                {
                    const juce::ScopedLock heldForWork (processor.controlThread.queueLock);
                    std::this_thread::sleep_for (lockHeldFor);
                }

                std::this_thread::sleep_for (1ms);
            }
        });

        LockWaitCounter::reset();
        auto durations = changeDurations (processor);
        const auto lockWaits = LockWaitCounter::count();
        const auto locksTaken = LockWaitCounter::locksTaken();
        stop = true;
        holder.join();
        MessagePump::runFor (500);

        std::sort (durations.begin(), durations.end());
        return { durations.back(), durations[durations.size() * 99 / 100], lockWaits, locksTaken };
    }

    void printRow (const char* what, double held, double released, const char* unit)
    {
        std::printf ("%-44s %10.3f %10.3f %9.2f   %s\n", what, held, released, released > 0 ? held / released : 0.0, unit);
    }
}

int main()
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::printf ("measuring parameter changes with the queue lock held...\n");
    const auto held = measure (true);
    std::printf ("measuring parameter changes with the queue lock free...\n");
    const auto released = measure (false);

    std::printf ("\n%-44s %10s %10s %9s\n", "", "held", "free", "ratio");
    printRow ("longest parameter change, queue lock held", held.longestUs, released.longestUs, "us");
    printRow ("parameter change p99, queue lock held", held.p99Us, released.p99Us, "us");
    printRow ("audio-thread mutex locks taken", (double) held.locksTaken, (double) released.locksTaken, "locks");
    printRow ("audio-thread waits for a held mutex", (double) held.lockWaits, (double) released.lockWaits, "waits");
    std::printf ("(%d blocks of %d channel changes, a mode change every %d blocks; the lock held %d ms at a time)\n",
                 numBlocks, pointsPerBlock, blocksPerModeChange, (int) lockHeldFor.count());
    return 0;
}
