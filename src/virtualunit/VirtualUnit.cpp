/*
 * Models a hardware unit's side of the wire: output reports change its state or ask it a question,
 * and whatever it has to say waits in a first-in, first-out queue. Answers, front panel changes
 * and injected reports share that queue, so a reader gets them in the order they arose. Settings
 * written by the program are stored without an echo.
 */
#include "VirtualUnit.h"

#include <algorithm>

VirtualUnit::VirtualUnit (std::string serialToUse, std::uint16_t vendor, std::uint16_t productIdToUse)
    : serial (std::move (serialToUse)), vendorId (vendor), productId (productIdToUse)
{
    deviceValues.fill (20);
}

bool VirtualUnit::receive (const std::uint8_t* data, std::size_t length)
{
    // Fails before recording, so the record holds only writes that went through.
    if (faults.writesFail)
        return false;

    record.push_back ({ Clock::now(), { data, data + length } });

    if (length < 3 || data[0] != outputReportId)
        return true;

    const int control = data[1];
    const int value = data[2];

    if (control == requestSelector)
    {
        if (faults.silent)
            return true;

        if (value == versionRequest)
        {
            answer ({ firmware.begin(), firmware.end() });
        }
        else if (value == stateRequest)
        {
            // 34 control values and 3 mode flags make 37 bytes, which with the report id fill the
            // 38 of a report.
            std::vector<std::uint8_t> payload (deviceValues.begin(), deviceValues.end());

            for (int m = 0; m < numModes; ++m)
                payload.push_back (m == mode ? 1 : 0);

            answer (payload);
        }

        return true;
    }

    // A mode button acts on a non-zero value alone: control 35 with value 40 selects mode 1, with
    // 0 it changes nothing.
    if (control < numChannelControls)
        deviceValues[(std::size_t) control] = (std::uint8_t) value;
    else if (control < firstModeButton + numModes && value != 0)
        mode = control - firstModeButton;
    else if (control == brightnessControl)
        brightness = value;

    return true;
}

void VirtualUnit::turnControl (int control, int deviceValue)
{
    // Mode buttons lie beyond the array, so they skip the store and are only reported.
    if (control >= 0 && control < numChannelControls)
        deviceValues[(std::size_t) control] = (std::uint8_t) deviceValue;

    InputReport report ((std::size_t) reportSize, 0);
    report[0] = controlChangeReportId;
    report[1] = (std::uint8_t) control;
    report[2] = (std::uint8_t) deviceValue;
    pendingInput.push_back (std::move (report));
}

void VirtualUnit::pressModeButton (int newMode)
{
    if (newMode < 0 || newMode >= numModes)
        return;

    mode = newMode;
    turnControl (firstModeButton + newMode, 40);
}

void VirtualUnit::injectReport (InputReport report)
{
    pendingInput.push_back (std::move (report));
}

bool VirtualUnit::takeInputReport (InputReport& report)
{
    if (pendingInput.empty())
        return false;

    report = std::move (pendingInput.front());
    pendingInput.pop_front();
    return true;
}

void VirtualUnit::answer (const std::vector<std::uint8_t>& payload)
{
    InputReport report ((std::size_t) reportSize, 0);
    report[0] = answerReportId;
    std::copy_n (payload.begin(), std::min (payload.size(), report.size() - 1), report.begin() + 1);
    pendingInput.push_back (std::move (report));
}
