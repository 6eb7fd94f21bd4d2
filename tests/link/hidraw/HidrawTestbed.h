#pragma once

#include "VirtualUnit.h"

#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _UMockdevTestbed;
struct _UMockdevIoctlBase;
struct _UMockdevIoctlClient;

//==============================================================================
/**
    One unit behind an emulated hidraw device node, so that the system's HID
    library talks to it exactly as to a plugged-in unit: it enumerates the unit
    through sysfs and udev, opens its /dev/hidraw node, writes output reports
    and reads input reports.

    The emulation needs the umockdev preload in the process (isPreloaded); the
    sysfs tree and the device node then exist only for this process.

    The node is a pseudo-terminal, a byte stream that would run reports
    together, so every read and write on it is answered here instead: one
    input report per read. Poll readiness still comes from the terminal, so
    one byte stands in it for every report the unit has queued.

    Thread-safe: the library calls are answered on the testbed's own worker
    thread while the test queues reports from its own.
*/
class HidrawTestbed
{
public:
    static constexpr std::uint16_t productId = 0x0009;
    static constexpr const char* manufacturer = "Tamberlyn Audio";
    static constexpr const char* product = "Vostrel TQ9";

    struct Counts
    {
        /** Input reports the unit queued: answers and front-panel changes. */
        int reportsQueued = 0;
        /** Reads answered with one report. */
        int reportsRead = 0;
        /** Reads whose buffer was too small for the whole report. */
        int truncatedReads = 0;
    };

    HidrawTestbed();
    ~HidrawTestbed();

    /** Whether the umockdev preload is loaded in this process. */
    static bool isPreloaded();

    /** Plugs in a unit with that serial number and announces its node to the
        process's device monitors; false when the emulation could not be built.
    */
    bool plug (const std::string& serial, std::uint16_t vendorId);

    /** Pulls the unit out: the open node hangs up, the removal is announced and
        the device leaves sysfs.
    */
    void unplug();

    bool isPlugged() const;

    /** Runs fn on the unit under the lock, then makes whatever it queued readable. */
    void withUnit (const std::function<void (VirtualUnit&)>& fn);

    /** The output reports the unit received since it was plugged in, oldest first. */
    std::vector<std::vector<std::uint8_t>> getWrites() const;

    Counts getCounts() const;

private:
    // Signal handlers of the request handler; user data is this object.
    static int handleIoctl (_UMockdevIoctlBase*, _UMockdevIoctlClient*, void* self);
    static int handleRead (_UMockdevIoctlBase*, _UMockdevIoctlClient*, void* self);
    static int handleWrite (_UMockdevIoctlBase*, _UMockdevIoctlClient*, void* self);

    bool isCurrentClient (_UMockdevIoctlClient*) const;
    void signalQueuedReports();
    bool linkNodeToDeviceNumbers (const std::string& placeholder);
    void removeDevices();

    _UMockdevTestbed* testbed = nullptr;
    _UMockdevIoctlBase* handler = nullptr;
    struct sigaction previousHangupAction {};

    mutable std::mutex lock;
    std::unique_ptr<VirtualUnit> unit;
    /** Reports taken from the unit and not yet read, oldest first. */
    std::deque<VirtualUnit::InputReport> pendingReports;
    /** One node per plug, the current one last. */
    std::vector<std::string> attachedNodes;
    /** The plugged unit's node; a client of an older node sees a dead unit. */
    std::string currentNode;
    int masterFd = -1;
    /** Our own end of the terminal, to take one byte away per report read. */
    int slaveFd = -1;
    /** Bytes standing in the terminal, one per queued report. */
    int signalled = 0;
    /** The emulated devices, parents first. */
    std::vector<std::string> devicePaths;
    std::string hidrawPath, deviceNumberLink, terminalName;
    Counts counts;
};
