#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

//==============================================================================
/**
    One simulated unit as it behaves on the wire. It answers the version and
    state requests, takes set-control writes into its own state, reports
    changes made on its own front panel, and records every output report it
    receives.

    Not thread-safe by itself: VirtualHidBus guards every unit with its lock.
*/
class VirtualUnit
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int numChannelControls = 34;
    static constexpr int firstModeButton = 34;
    static constexpr int numModes = 3;
    static constexpr int brightnessControl = 37;
    static constexpr int reportSize = 38;
    static constexpr std::uint8_t answerReportId = 1;
    static constexpr std::uint8_t controlChangeReportId = 2;
    static constexpr std::uint8_t outputReportId = 2;
    static constexpr std::uint8_t requestSelector = 0xff;
    static constexpr std::uint8_t versionRequest = 0xee;
    static constexpr std::uint8_t stateRequest = 0xff;

    using InputReport = std::vector<std::uint8_t>;

    struct RecordedReport
    {
        Clock::time_point time;
        std::vector<std::uint8_t> bytes;
    };

    /** Faults to inject; each stays until it is cleared. */
    struct Faults
    {
        bool openFails = false;
        bool writesFail = false;
        bool readsFail = false;
        /** The unit takes writes but never answers a request. */
        bool silent = false;
        /** The unit is unplugged as soon as a read has to wait for it. */
        bool vanishWhileReading = false;
    };

    VirtualUnit (std::string serial, std::uint16_t vendorId, std::uint16_t productId);

    //==============================================================================
    /** An output report from the program; false when the write fails. */
    bool receive (const std::uint8_t* data, std::size_t length);

    /** A control on the front panel moves to a device value; the unit reports it. */
    void turnControl (int control, int deviceValue);

    /** A mode button on the front panel is pressed (0 Dual Mono, 1 Stereo, 2 Mid Side). */
    void pressModeButton (int mode);

    /** Puts any bytes on the wire as the unit's next input report. */
    void injectReport (InputReport report);

    /** The next input report, if any; removed from the unit's queue. */
    bool takeInputReport (InputReport& report);
    bool hasInputReport() const noexcept { return ! pendingInput.empty(); }

    //==============================================================================
    const std::string serial;
    const std::uint16_t vendorId;
    const std::uint16_t productId;
    std::string manufacturer { "Tamberlyn Audio" };
    std::string product { "Vostrel TQ9" };

    std::array<std::uint8_t, 3> firmware { 0, 3, 1 };
    std::array<std::uint8_t, numChannelControls> deviceValues {};
    int mode = 1;
    int brightness = 255;
    Faults faults;

    bool plugged = true;
    /** Renewed on every plug, so handles opened before an unplug stay dead. */
    std::uint64_t generation = 0;

    std::vector<RecordedReport> record;

private:
    void answer (const std::vector<std::uint8_t>& payload);

    std::deque<InputReport> pendingInput;
};
