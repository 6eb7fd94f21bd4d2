// The link's latency and idle cost against the virtual unit, beside a
// reference loop that never waits (the same queue checks and takes of the
// reports handed over, spinning).
#include "DeviceNotifier.h"
#include "TestProcessor.h"
#include "VirtualHidBus.h"

#include <time.h>

#include <algorithm>
#include <thread>
#include <cstdio>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;

    constexpr const char* serial = "BENCH001";
    constexpr int sendRounds = 400;
    constexpr int panelRounds = 300;

    struct Figures
    {
        double sendMedianMs = 0, sendP99Ms = 0;
        double panelMedianMs = 0, panelP99Ms = 0;
        double idleOpenCpu = 0, idleClosedCpu = 0;
    };

    double milliseconds (Clock::duration d)
    {
        return std::chrono::duration<double, std::milli> (d).count();
    }

    std::pair<double, double> medianAndP99 (std::vector<double> samples)
    {
        std::sort (samples.begin(), samples.end());
        return { samples[samples.size() / 2], samples[std::min (samples.size() - 1, samples.size() * 99 / 100)] };
    }

    double processCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    /** CPU seconds per wall second of the whole process (the link's threads,
        the unit's reader and the notifier), the message thread asleep. */
    double idleCpu (int seconds)
    {
        const auto cpuBefore = processCpuSeconds();
        const auto start = Clock::now();
        juce::Thread::sleep (seconds * 1000);
        const auto wall = std::chrono::duration<double> (Clock::now() - start).count();
        return (processCpuSeconds() - cpuBefore) / wall;
    }

    /** A pause of 2 to 7 ms, random to the microsecond, so that no measurement
        keeps step with the link's read timeout. */
    void pauseBetweenRounds (juce::Random& random)
    {
        std::this_thread::sleep_for (std::chrono::microseconds (2000 + random.nextInt (5000)));
    }

    /** The message thread as in the program: asleep until something is posted
        to it (at most 2 s at a time), not spinning beside the link's threads. */
    void pumpUntil (const std::function<bool()>& done)
    {
        const auto end = Clock::now() + 5s;

        while (! done() && Clock::now() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    Figures measure (bool blocking, int idleSeconds)
    {
        auto& bus = VirtualHidBus::instance();
        bus.reset();
        bus.addUnit (serial, HidDevice::defaultVendorId);

        TestProcessor processor;
        auto& gain = *processor.parameters.getParameter ("gain_lo_left");

        HidControlThread::Options options;

        if (! blocking)
            options.waitWhenIdle = false;

        HidControlThread link (processor.parameters, options);
        DeviceNotifier notifier (&link);
        Figures figures;

        // Idle with no unit open.
        figures.idleClosedCpu = idleCpu (idleSeconds);

        link.refreshDeviceList();
        link.queueConnect ("Vostrel_TQ9 " + juce::String (serial));
        pumpUntil ([&link] { return link.getQueuedCommands().empty(); });

        // From sendParameter to the unit's receipt, each send from an idle link.
        juce::Random random (1);
        std::vector<double> samples;

        for (int i = 0; i < sendRounds; ++i)
        {
            pauseBetweenRounds (random);
            const auto count = bus.getRecord (serial).size();
            const auto start = Clock::now();
            link.sendParameter ("gain_lo_left", i % 2 == 0 ? 5.0f : -5.0f, 0);
            bus.waitForRecord (serial, count + 1, 5s);

            // The notifier's messages may arrive in between; take the send's own report.
            const auto record = bus.getRecord (serial);
            auto sent = std::find_if (record.rbegin(), record.rend(), [] (auto& r) { return r.bytes[1] == 3; });
            samples.push_back (milliseconds (sent->time - start));
        }

        std::tie (figures.sendMedianMs, figures.sendP99Ms) = medianAndP99 (samples);

        // From a front-panel report to the parameter's change on the message thread.
        samples.clear();

        for (int i = 0; i < panelRounds; ++i)
        {
            pauseBetweenRounds (random);
            const auto value = i % 2 == 0 ? 30 : 10;
            const auto expected = gain.convertTo0to1 ((float) value * 0.5f - 10.0f);
            const auto start = Clock::now();
            bus.withUnit (serial, [value] (VirtualUnit& unit) { unit.turnControl (3, value); });
            pumpUntil ([&] { return gain.getValue() == expected; });
            samples.push_back (milliseconds (Clock::now() - start));
        }

        std::tie (figures.panelMedianMs, figures.panelP99Ms) = medianAndP99 (samples);

        // Idle with the unit open; the notifier's messages go out meanwhile.
        figures.idleOpenCpu = idleCpu (idleSeconds);

        link.queueDisconnect();
        pumpUntil ([&link] { return link.getQueuedCommands().empty(); });
        return figures;
    }

    void printRow (const char* what, double blocking, double reference, const char* unit)
    {
        std::printf ("%-44s %10.3f %10.3f %9.2f   %s\n", what, blocking, reference,
                     reference > 0 ? blocking / reference : 0.0, unit);
    }
}

int main (int argc, char** argv)
{
    const auto idleSeconds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 10;
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("measuring the blocking link...\n");
    const auto blocking = measure (true, idleSeconds);
    std::printf ("measuring the spinning reference...\n");
    const auto reference = measure (false, idleSeconds);

    std::printf ("\n%-44s %10s %10s %9s\n", "", "blocking", "spinning", "ratio");
    printRow ("sendParameter to unit, median", blocking.sendMedianMs, reference.sendMedianMs, "ms");
    printRow ("sendParameter to unit, p99", blocking.sendP99Ms, reference.sendP99Ms, "ms");
    printRow ("front panel to parameter, median", blocking.panelMedianMs, reference.panelMedianMs, "ms");
    printRow ("front panel to parameter, p99", blocking.panelP99Ms, reference.panelP99Ms, "ms");
    printRow ("idle CPU, unit open", blocking.idleOpenCpu, reference.idleOpenCpu, "CPU s per s");
    printRow ("idle CPU, no unit", blocking.idleClosedCpu, reference.idleClosedCpu, "CPU s per s");
    std::printf ("(%d s idle each, %d sends, %d front-panel changes; ratio = blocking / spinning)\n",
                 idleSeconds, sendRounds, panelRounds);
    return 0;
}
