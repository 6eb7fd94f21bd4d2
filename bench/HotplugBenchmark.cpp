// Plug-to-connected and unplug-to-noticed through the system's HID library and
// the system's device announcements, with a unit behind an emulated hidraw
// node; and how often the device watcher's tick enumerates while nothing happens.
// Run under the umockdev preload (tests/link/hidraw/run-preloaded).
#include "DeviceWatcher.h"
#include "HidrawTestbed.h"
#include "MessagePump.h"
#include "TestProcessor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr const char* serial = "BENCHHP1";
    constexpr double tickMs = 1000.0;

    double now() { return juce::Time::getMillisecondCounterHiRes(); }

    double percentile (std::vector<double> values, double fraction)
    {
        if (values.empty())
            return 0.0;

        std::sort (values.begin(), values.end());
        return values[(size_t) std::min<double> ((double) values.size() - 1, fraction * (double) values.size())];
    }

    void printRow (const char* what, double measured, double reference, const char* unit)
    {
        std::printf ("%-44s %10.3f %10.3f %9.3f   %s\n", what, measured, reference,
                     reference > 0 ? measured / reference : 0.0, unit);
    }
}

int main (int argc, char** argv)
{
    const auto cycles = argc > 1 ? std::max (1, std::atoi (argv[1])) : 20;
    const auto idleSeconds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 5;

    if (! HidrawTestbed::isPreloaded())
    {
        std::fprintf (stderr, "run through tests/link/hidraw/run-preloaded\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    auto testbed = std::make_unique<HidrawTestbed>();
    TestProcessor processor;
    auto link = std::make_unique<HidControlThread> (processor.parameters);
    DeviceWatcher watcher (*link);

    if (! testbed->plug (serial, HidDevice::defaultVendorId))
    {
        std::fprintf (stderr, "the emulated unit could not be built\n");
        return 1;
    }

    const auto name = "Vostrel_TQ9 " + juce::String (serial);
    const auto isReady = [&] { return link->isConnected() && link->getFirmwareVersion() != FirmwareVersion(); };
    link->refreshDeviceList();
    watcher.chooseUnit (name);
    watcher.refresh();

    if (! MessagePump::until (isReady, 5000))
    {
        std::fprintf (stderr, "the unit did not connect\n");
        return 1;
    }

    // Idle with the unit open: the watcher's tick, once a second.
    auto looks = 0;

    for (int second = 0; second < idleSeconds; ++second)
    {
        MessagePump::until ([] { return false; }, (int) tickMs);
        looks += watcher.needsLooking() ? 1 : 0;
        watcher.tick();
    }

    std::vector<double> plugTimes, unplugTimes;

    for (int i = 0; i < cycles; ++i)
    {
        auto started = now();
        testbed->unplug();

        if (! MessagePump::until ([&] { return ! link->isConnected() && ! watcher.getCurrentNames().contains (name); }, 5000))
        {
            std::fprintf (stderr, "unplug %d was not noticed\n", i);
            return 1;
        }

        unplugTimes.push_back (now() - started);

        started = now();

        if (! testbed->plug (serial, HidDevice::defaultVendorId) || ! MessagePump::until (isReady, 5000))
        {
            std::fprintf (stderr, "plug %d did not connect\n", i);
            return 1;
        }

        plugTimes.push_back (now() - started);

        // The exchanges and the send-all finish before the next pull, as when a unit is pulled while idle.
        MessagePump::until ([&] { return link->getQueuedCommands().empty(); }, 5000);
    }

    link.reset();
    MessagePump::flush();
    testbed.reset();

    // The reference is the one-second tick that looked for units before.
    std::printf ("\n%-44s %10s %10s %9s\n", "", "announced", "tick", "ratio");
    printRow ("unit plugged in to connected, median", percentile (plugTimes, 0.5), tickMs / 2, "ms");
    printRow ("unit plugged in to connected, max", percentile (plugTimes, 1.0), tickMs, "ms");
    printRow ("unit pulled out to noticed, median", percentile (unplugTimes, 0.5), tickMs / 2, "ms");
    printRow ("enumerations per second, unit open and idle", looks / (double) idleSeconds, 1.0, "per s");
    std::printf ("(%d plugs and unplugs, %d s idle; the tick waits half a second on average, a whole one at worst)\n",
                 cycles, idleSeconds);
    return 0;
}
