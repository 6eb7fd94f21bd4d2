/*
 * Keeps two records: reports whose echo is still due, and the last posted change of each channel
 * control and of the mode. A report is appended with its time and leaves when its echo is
 * consumed, when a write supersedes it, when it expires, or on reset. Posted changes are never
 * removed one by one; their post numbers tell whether they still count.
 */
#include "EchoFilter.h"

namespace
{
    bool isModeButton (int control)
    {
        return control >= ControlMap::dualMonoButton && control <= ControlMap::midSideButton;
    }
}

EchoFilter::EchoFilter (std::function<juce::int64()> clockToUse)
    : clock (std::move (clockToUse))
{
    jassert (clock != nullptr);
}

void EchoFilter::reportReceived (int control, int deviceValue)
{
    // Both numbers are stored in one byte each, so 256 would wrap to 0 and match the wrong echo.
    if (juce::isPositiveAndBelow (control, 256) && juce::isPositiveAndBelow (deviceValue, 256))
        recentReports.push_back ({ (juce::uint8) control, (juce::uint8) deviceValue, clock() });
}

void EchoFilter::changePosted (int control, int deviceValue, juce::uint64 postNumber)
{
    if (juce::isPositiveAndBelow (control, ControlMap::numChannelControls))
        pendingValues[(size_t) control] = { deviceValue, postNumber };
}

void EchoFilter::modePosted (int mode, juce::uint64 postNumber)
{
    pendingModeChange = { mode, postNumber };
}

int EchoFilter::pendingValue (int control, juce::uint64 appliedUpTo) const
{
    if (! juce::isPositiveAndBelow (control, ControlMap::numChannelControls))
        return -1;

    // If post 7 carried 90, this gives 90 while appliedUpTo is 6 and -1 from 7 on.
    return pendingValues[(size_t) control].valueIfNotApplied (appliedUpTo);
}

int EchoFilter::pendingMode (juce::uint64 appliedUpTo) const
{
    return pendingModeChange.valueIfNotApplied (appliedUpTo);
}

bool EchoFilter::consumeEcho (int control, int deviceValue)
{
    forgetExpiredReports();

    // Takes the oldest match only, so two equal reports absorb two echoes.
    const auto echo = std::find_if (recentReports.begin(), recentReports.end(), [&] (const ReceivedReport& report)
                                    { return report.controlNumber == control && report.deviceValue == deviceValue; });

    if (echo == recentReports.end())
        return false;

    recentReports.erase (echo);
    return true;
}

void EchoFilter::valueWritten (int control)
{
    const auto superseded = [control] (const ReceivedReport& report)
    {
        return report.controlNumber == control
            || (isModeButton (control) && isModeButton (report.controlNumber));
    };

    recentReports.erase (std::remove_if (recentReports.begin(), recentReports.end(), superseded), recentReports.end());
}

void EchoFilter::reset()
{
    recentReports.clear();
    pendingValues.fill ({});
    pendingModeChange = {};
}

void EchoFilter::forgetExpiredReports()
{
    const auto now = clock();
    // A report exactly 2000 ms old still matches; at 2001 ms it is dropped.
    recentReports.erase (std::remove_if (recentReports.begin(), recentReports.end(),
                                         [now] (const ReceivedReport& report) { return now - report.timeMs > echoMemoryMs; }),
                         recentReports.end());
}
