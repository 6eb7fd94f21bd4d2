#pragma once

#include "ControlMap.h"
#include "ReceivedReport.h"

#include <functional>
#include <vector>

//==============================================================================
/**
    The bookkeeping that keeps the unit and the screen from undoing each
    other's changes. Used on the control thread only.

    A change the unit reports is posted to the message thread; once applied,
    it comes back through the parameter listener as a command, its echo,
    which must not be written back. And until the posted change reaches the
    parameter, the parameter still shows the value before it, so later
    reports are compared with the change on its way instead.

    Posted changes are numbered in posting order; the caller tells which of
    them the message thread has applied so far (they are applied in order).
*/
class EchoFilter
{
public:
    /** How long a report is remembered to recognise its echo. */
    static constexpr juce::int64 echoMemoryMs = 2000;

    /** Milliseconds on a clock that never steps; tests pass their own. */
    explicit EchoFilter (std::function<juce::int64()> clock);

    //==============================================================================
    /** Remembers a report from the unit (control after the stereo remapping)
        whose echo will come. A report that changes nothing brings no echo
        and must not be remembered: it would swallow a real change back to
        that value.
    */
    void reportReceived (int control, int deviceValue);

    /** A change of a channel control posted to the message thread as post number postNumber. */
    void changePosted (int control, int deviceValue, juce::uint64 postNumber);

    /** A change of the mode posted to the message thread as post number postNumber. */
    void modePosted (int mode, juce::uint64 postNumber);

    /** The device value last posted for a channel control and not yet applied;
        -1 when the parameter already shows everything posted for it.
    */
    int pendingValue (int control, juce::uint64 appliedUpTo) const;

    /** The mode last posted and not yet applied; -1 when none is on its way. */
    int pendingMode (juce::uint64 appliedUpTo) const;

    //==============================================================================
    /** True when writing this value would echo a remembered report; that
        report is then forgotten and nothing should be written.
    */
    bool consumeEcho (int control, int deviceValue);

    /** The program writes the control: what the unit reported for it before no
        longer holds, so none of it may swallow a later command. A mode button
        press supersedes every earlier mode report.
    */
    void valueWritten (int control);

    /** Forgets everything; the unit was closed. */
    void reset();

private:
    struct Pending
    {
        int value = -1;
        juce::uint64 postNumber = 0;

        int valueIfNotApplied (juce::uint64 appliedUpTo) const noexcept { return postNumber > appliedUpTo ? value : -1; }
    };

    void forgetExpiredReports();

    std::function<juce::int64()> clock;
    std::vector<ReceivedReport> recentReports;
    std::array<Pending, ControlMap::numChannelControls> pendingValues {};
    Pending pendingModeChange;
};
