#include "HidReportReader.h"
#include "ThreadStopping.h"

namespace
{
    // A failed read returns at once; the unit is usually gone, and the control
    // thread closes it after a few failures. Pausing keeps this from spinning.
    constexpr int failedReadPauseMs = 20;
}

HidReportReader::HidReportReader (HidDevice& deviceToRead, juce::Thread& consumerToWake)
    : juce::Thread ("Tamberlyn Hid Report Reader"),
      device (deviceToRead),
      consumer (consumerToWake)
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
    while (! threadShouldExit())
    {
        Entry entry;
        entry.result = device.readReport (entry.report, readTimeoutMs);

        if (entry.result.outcome == HidDevice::ReadOutcome::nothing)
            continue;

        {
            const juce::ScopedLock sl (waitingLock);

            if (waiting.size() >= maxWaiting)
                waiting.pop_front();

            waiting.push_back (entry);
        }

        consumer.notify();

        if (entry.result.outcome == HidDevice::ReadOutcome::failed)
            wait (failedReadPauseMs);
    }
}
