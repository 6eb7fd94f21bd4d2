#include "HidReportReader.h"
#include "ThreadStopping.h"

namespace
{
    // A failed read returns at once; the unit is usually gone, and the control
    // thread closes it after a few failures. Pausing keeps this from spinning.
    constexpr int failedReadPauseMs = 20;
}

HidReportReader::HidReportReader (HidDevice& deviceToRead, std::function<void()> wake, std::function<juce::uint64()> stamp)
    : juce::Thread ("Tamberlyn Hid Report Reader"),
      device (deviceToRead),
      wakeConsumer (std::move (wake)),
      stampNow (std::move (stamp))
{
}

HidReportReader::~HidReportReader()
{
    stop();
}

void HidReportReader::start()
{
    stop();
    startThread();
}

void HidReportReader::stop()
{
    ThreadStopping::stopWithoutKilling (*this);

    const juce::ScopedLock sl (waitingLock);
    waiting.clear();
}

bool HidReportReader::take (Entry& entry)
{
    const juce::ScopedLock sl (waitingLock);

    if (waiting.empty())
        return false;

    entry = waiting.front();
    waiting.pop_front();
    return true;
}

void HidReportReader::run()
{
    // Only this thread sees every read, the quiet ones included, so only it
    // can tell failures in a row from failures now and then.
    int failuresInARow = 0;

    while (! threadShouldExit())
    {
        Entry entry;
        entry.result = device.readReport (entry.report, readTimeoutMs);
        const auto failed = entry.result.outcome == HidDevice::ReadOutcome::failed;
        failuresInARow = failed ? failuresInARow + 1 : 0;

        if (entry.result.outcome == HidDevice::ReadOutcome::nothing)
            continue;

        entry.stamp = stampNow();
        entry.failuresInARow = failuresInARow;

        {
            const juce::ScopedLock sl (waitingLock);

            if (waiting.size() >= maxWaiting)
                waiting.pop_front();

            waiting.push_back (entry);
        }

        wakeConsumer();

        if (entry.result.outcome == HidDevice::ReadOutcome::failed)
            wait (failedReadPauseMs);
    }
}
