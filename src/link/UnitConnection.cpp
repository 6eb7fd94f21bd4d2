/*
 * Finds the units present, opens one by the serial in its name and runs the two exchanges that
 * follow, version first and state second. Both write a request and then take reports from the
 * router until a long enough answer comes, passing control changes on meanwhile. The device list
 * and the shown status each have their own lock, and neither is held during an exchange.
 */
#include "UnitConnection.h"

UnitConnection::UnitConnection (HidDevice& deviceToOpen, HidReportReader& readerToUse, ReportRouter& routerToUse,
                                StateSnapshot& snapshotToKeep, Status statusToShow, int answerTimeout, bool shouldStartReader)
    : device (deviceToOpen),
      reader (readerToUse),
      router (routerToUse),
      snapshot (snapshotToKeep),
      status (statusToShow),
      answerTimeoutMs (answerTimeout),
      startReader (shouldStartReader)
{
}

//==============================================================================
void UnitConnection::refreshDeviceList()
{
    // Enumerated before the lock is taken, so readers of the list wait only for the move.
    auto found = device.enumerate();

    const juce::ScopedLock sl (deviceListLock);
    deviceList = std::move (found);
}

std::vector<DeviceInfo> UnitConnection::getDeviceList() const
{
    const juce::ScopedLock sl (deviceListLock);
    return deviceList;
}

juce::StringArray UnitConnection::getDeviceNames() const
{
    const juce::ScopedLock sl (deviceListLock);
    juce::StringArray names;

    for (auto& info : deviceList)
        names.add (device.nameForSerial (info.serial));

    return names;
}

//==============================================================================
void UnitConnection::connect (const juce::String& deviceName)
{
    juce::StringArray words;
    words.addTokens (deviceName, " ", "\"");
    // The serial is the second word of the name: "Unit 123" gives "123". A name of one word gives
    // an empty key and connects nothing.
    const auto key = words.size() >= 2 ? words[1] : juce::String();

    if (key.isEmpty())
        return;

    DeviceInfo entry;

    {
        const juce::ScopedLock sl (deviceListLock);
        auto found = std::find_if (deviceList.begin(), deviceList.end(), [&key] (const DeviceInfo& info) { return info.serial == key; });

        if (found == deviceList.end())
            return;

        // Copied, since a refresh on another thread may replace the list once the lock is
        // released.
        entry = *found;
    }

    if (device.isOpen())
    {
        if (device.getSerialNumber() == entry.serial)
            return;

        // The old unit is given up before the new one is tried, so if that open fails none is
        // open.
        close();
    }

    const auto opened = device.openDevice (entry);

    {
        const juce::ScopedLock sl (status.lock);
        // The permission text names the node and the way out on its own.
        if (opened)
            status.problem = {};
        else if (device.lacksPermission())
            status.problem = device.getOpenError();
        else
            status.problem = "Cannot open " + deviceName + ": " + device.getOpenError();

        // Shown only after a successful open; a failed one leaves just the problem text.
        if (opened)
            status.serial = entry.serial;
    }

    if (! opened)
        return;

    if (startReader)
        reader.start();

    requestVersion();
    requestState();
}

void UnitConnection::close()
{
    // The name goes first: whoever sees the unit closed sees no name either.
    {
        const juce::ScopedLock sl (status.lock);
        status.serial = {};
    }

    // The reader uses the unit's handle: it stops before the handle goes.
    reader.stop();
    device.closeDevice();
    snapshot.forget();
    router.unitClosed();
}

//==============================================================================
bool UnitConnection::awaitAnswer (HidDevice::Report& buffer, int minimumCount)
{
    // One deadline covers the whole wait, so a stream of control changes can't prolong it: with
    // 100 ms allowed and a change handled at 40, the next take waits at most 60.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) answerTimeoutMs;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        const auto remaining = deadline > now ? (int) (deadline - now) : 0;
        const auto entry = router.nextReport (remaining);

        switch (entry.result.outcome)
        {
            case HidDevice::ReadOutcome::answer:
                // A shorter answer is dropped and the wait goes on; buffer is written only on
                // success.
                if (entry.result.count >= minimumCount)
                {
                    buffer = entry.report;
                    return true;
                }
                break;

            case HidDevice::ReadOutcome::controlChange:
                router.handleControlChange (entry.report[0], entry.report[1], entry.stamp);
                break;

            case HidDevice::ReadOutcome::failed:
                return false;

            case HidDevice::ReadOutcome::nothing:
                break;
        }

        // Checked after the take, so even with no time left the router is asked once more with a
        // wait of 0.
        if (remaining == 0)
            return false;
    }
}

void UnitConnection::requestVersion()
{
    device.writeReport (HidDevice::requestSelector, HidDevice::versionRequest);

    HidDevice::Report answer {};
    FirmwareVersion received;

    if (awaitAnswer (answer, HidDevice::versionAnswerCount))
        received = { answer[0], answer[1], answer[2] };

    // Also set when no answer came, as a default FirmwareVersion, so no earlier unit's version
    // stays behind.
    device.setFirmwareVersion (received);
}

void UnitConnection::requestState()
{
    if (! device.isOpen())
        return;

    device.writeReport (HidDevice::requestSelector, HidDevice::stateRequest);

    HidDevice::Report answer {};

    // Only a complete answer replaces the snapshot: a short one would restore zeros.
    if (awaitAnswer (answer, HidDevice::reportSize))
    {
        snapshot.keep (answer);
        const auto mode = StateSnapshot::modeIn (answer);

        // With no mode flag set modeIn gives -1, and the router is told nothing.
        if (mode >= 0)
            router.noteUnitMode (mode);
    }
}
