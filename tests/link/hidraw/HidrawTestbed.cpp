#include "HidrawTestbed.h"

#include <umockdev.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
    // The unit has no report descriptor worth reading; the library only asks its size.
    constexpr int reportDescriptorSize = 0;

    std::string hex4 (std::uint16_t value)
    {
        std::array<char, 8> text {};
        std::snprintf (text.data(), text.size(), "%04X", value);
        return text.data();
    }

    // The node must have numbers to be made; the terminal's own are known only after.
    std::string placeholderNumbers (const std::string& nodeNumber)
    {
        return "240:" + nodeNumber;
    }

    std::string takeString (gchar* text)
    {
        std::string result = text != nullptr ? text : "";
        g_free (text);
        return result;
    }
}

HidrawTestbed::HidrawTestbed()
{
    // Opening the terminal may make it the controlling terminal of this
    // process, which would then be hung up with the unit.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction (SIGHUP, &ignore, &previousHangupAction);

    // The testbed answers the node's clients on a worker thread of its own,
    // which is where the handlers below run.
    testbed = umockdev_testbed_new();
    handler = umockdev_ioctl_base_new();
    g_signal_connect (handler, "handle-ioctl", G_CALLBACK (handleIoctl), this);
    g_signal_connect (handler, "handle-read", G_CALLBACK (handleRead), this);
    g_signal_connect (handler, "handle-write", G_CALLBACK (handleWrite), this);
}

HidrawTestbed::~HidrawTestbed()
{
    unplug();

    // Every node keeps its handler until now: a client may still hold a node
    // of an earlier plug open.
    for (auto& node : attachedNodes)
        umockdev_testbed_detach_ioctl (testbed, node.c_str(), nullptr);

    g_object_unref (handler);
    g_object_unref (testbed);
    sigaction (SIGHUP, &previousHangupAction, nullptr);
}

bool HidrawTestbed::isPreloaded()
{
    auto* library = dlopen ("libumockdev-preload.so.0", RTLD_LAZY | RTLD_NOLOAD);

    if (library == nullptr)
        return false;

    dlclose (library);
    return true;
}

//==============================================================================
bool HidrawTestbed::plug (const std::string& serial, std::uint16_t vendorId)
{
    if (isPlugged())
        return false;

    // Each plug gets a node of its own, as the testbed never gives a node name back.
    const auto number = std::to_string (attachedNodes.size());
    const auto node = "/dev/hidraw" + number;

    if (! umockdev_testbed_attach_ioctl (testbed, node.c_str(), handler, nullptr))
        return false;

    attachedNodes.push_back (node);

    const std::lock_guard<std::mutex> guard (lock);
    currentNode = node;
    const auto hidName = "0003:" + hex4 (vendorId) + ":" + hex4 (productId) + "." + hex4 ((std::uint16_t) (attachedNodes.size()));
    const std::string usbPath = "/sys/devices/pci0000:00/usb1/1-1";
    const auto interfacePath = usbPath + "/1-1:1.0";
    const auto hidPath = interfacePath + "/" + hidName;
    hidrawPath = hidPath + "/hidraw/hidraw" + number;
    devicePaths = { usbPath, interfacePath, hidPath, hidrawPath };

    // The library takes the ids, name and serial from the hid device's
    // uevent and the two strings from the USB device above it.
    const auto description =
        "P: " + usbPath.substr (4) + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
        "A: idVendor=" + hex4 (vendorId) + "\nA: idProduct=" + hex4 (productId) + "\n"
        "A: manufacturer=" + manufacturer + "\nA: product=" + product + "\nA: serial=" + serial + "\n\n"
        "P: " + interfacePath.substr (4) + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=00\n\n"
        "P: " + hidPath.substr (4) + "\nE: SUBSYSTEM=hid\n"
        "E: HID_ID=0003:0000" + hex4 (vendorId) + ":0000" + hex4 (productId) + "\n"
        "E: HID_NAME=" + manufacturer + " " + product + "\nE: HID_UNIQ=" + serial + "\n\n"
        "P: " + hidrawPath.substr (4) + "\nN: hidraw" + number + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=" + node + "\nA: dev=" + placeholderNumbers (number) + "\n\n";

    if (! umockdev_testbed_add_from_string (testbed, description.c_str(), nullptr))
        return false;

    // A class device links to its parent, which is where the library looks for the hid uevent.
    umockdev_testbed_set_attribute_link (testbed, hidrawPath.c_str(), "device", "../..");

    masterFd = umockdev_testbed_get_dev_fd (testbed, node.c_str());
    std::array<char, 64> slaveName {};

    if (masterFd < 0 || ptsname_r (masterFd, slaveName.data(), slaveName.size()) != 0)
        return false;

    terminalName = slaveName.data();
    slaveFd = open (slaveName.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);

    if (slaveFd < 0 || ! linkNodeToDeviceNumbers (placeholderNumbers (number)))
        return false;

    unit = std::make_unique<VirtualUnit> (serial, vendorId, productId);
    unit->manufacturer = manufacturer;
    unit->product = product;
    signalled = 0;

    // The kernel announces the node once it can be opened.
    umockdev_testbed_uevent (testbed, hidrawPath.c_str(), "add");
    return true;
}

bool HidrawTestbed::linkNodeToDeviceNumbers (const std::string& placeholder)
{
    // The library's string getters look the open node up by the numbers of
    // the terminal behind it, so sysfs must know the device under those.
    struct stat status {};

    if (fstat (slaveFd, &status) != 0)
        return false;

    const auto numbers = std::to_string (major (status.st_rdev)) + ":" + std::to_string (minor (status.st_rdev));
    umockdev_testbed_set_attribute (testbed, hidrawPath.c_str(), "dev", numbers.c_str());
    umockdev_testbed_set_property_int (testbed, hidrawPath.c_str(), "MAJOR", (gint) major (status.st_rdev));
    umockdev_testbed_set_property_int (testbed, hidrawPath.c_str(), "MINOR", (gint) minor (status.st_rdev));

    const auto numbersFolder = takeString (umockdev_testbed_get_sys_dir (testbed)) + "/dev/char/";
    unlink ((numbersFolder + placeholder).c_str());
    deviceNumberLink = numbersFolder + numbers;
    const auto target = "../.." + hidrawPath.substr (4);
    unlink (deviceNumberLink.c_str());
    return symlink (target.c_str(), deviceNumberLink.c_str()) == 0;
}

void HidrawTestbed::unplug()
{
    const std::lock_guard<std::mutex> guard (lock);

    if (unit == nullptr && devicePaths.empty())
        return;

    unit.reset();
    currentNode.clear();
    pendingReports.clear();
    signalled = 0;

    // The testbed owns the terminal's descriptor and closes it itself later,
    // so it is replaced rather than closed: the unit hangs up at once and the
    // number is never reused under the testbed's feet.
    if (masterFd >= 0)
    {
        const auto nullFd = open ("/dev/null", O_RDWR | O_CLOEXEC);

        if (nullFd >= 0)
        {
            dup2 (nullFd, masterFd);
            close (nullFd);
        }

        masterFd = -1;
    }

    if (slaveFd >= 0)
    {
        close (slaveFd);
        slaveFd = -1;
    }

    // Announced while the device is still there to describe.
    if (! hidrawPath.empty())
        umockdev_testbed_uevent (testbed, hidrawPath.c_str(), "remove");

    removeDevices();
}

void HidrawTestbed::removeDevices()
{
    // Children first: removing a parent leaves its children's links behind,
    // and a later plug could not make them again.
    for (auto path = devicePaths.rbegin(); path != devicePaths.rend(); ++path)
        umockdev_testbed_remove_device (testbed, path->c_str());

    if (! deviceNumberLink.empty())
        unlink (deviceNumberLink.c_str());

    // The testbed keeps the terminal's name too; the next terminal may get the same one.
    if (! terminalName.empty())
    {
        std::replace (terminalName.begin(), terminalName.end(), '/', '_');
        unlink ((takeString (umockdev_testbed_get_root_dir (testbed)) + "/dev/.ptymap/" + terminalName).c_str());
    }

    terminalName.clear();
    devicePaths.clear();
    hidrawPath.clear();
    deviceNumberLink.clear();
}

bool HidrawTestbed::isPlugged() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return unit != nullptr;
}

//==============================================================================
void HidrawTestbed::withUnit (const std::function<void (VirtualUnit&)>& fn)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (unit == nullptr)
        return;

    fn (*unit);
    signalQueuedReports();
}

std::vector<std::vector<std::uint8_t>> HidrawTestbed::getWrites() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<std::vector<std::uint8_t>> result;

    if (unit != nullptr)
        for (auto& report : unit->record)
            result.push_back (report.bytes);

    return result;
}

HidrawTestbed::Counts HidrawTestbed::getCounts() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return counts;
}

void HidrawTestbed::signalQueuedReports()
{
    VirtualUnit::InputReport report;

    while (unit->takeInputReport (report))
    {
        pendingReports.push_back (std::move (report));
        ++counts.reportsQueued;

        const std::uint8_t marker = 0;

        if (write (masterFd, &marker, 1) == 1)
            ++signalled;
    }
}

//==============================================================================
bool HidrawTestbed::isCurrentClient (UMockdevIoctlClient* client) const
{
    const auto* node = umockdev_ioctl_client_get_devnode (client);
    return unit != nullptr && node != nullptr && currentNode == node;
}

int HidrawTestbed::handleIoctl (UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto& bed = *static_cast<HidrawTestbed*> (self);
    const std::lock_guard<std::mutex> guard (bed.lock);

    if (! bed.isCurrentClient (client))
    {
        umockdev_ioctl_client_complete (client, -1, ENODEV);
        return TRUE;
    }

    if (umockdev_ioctl_client_get_request (client) != HIDIOCGRDESCSIZE)
    {
        umockdev_ioctl_client_complete (client, -1, ENOTTY);
        return TRUE;
    }

    auto* size = umockdev_ioctl_data_resolve (umockdev_ioctl_client_get_arg (client), 0, sizeof (int), nullptr);

    if (size == nullptr)
    {
        umockdev_ioctl_client_complete (client, -1, EFAULT);
        return TRUE;
    }

    const int value = reportDescriptorSize;
    std::memcpy (size->data, &value, sizeof (value));
    umockdev_ioctl_client_complete (client, 0, 0);
    g_object_unref (size);
    return TRUE;
}

int HidrawTestbed::handleRead (UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto& bed = *static_cast<HidrawTestbed*> (self);
    const std::lock_guard<std::mutex> guard (bed.lock);

    if (! bed.isCurrentClient (client))
    {
        umockdev_ioctl_client_complete (client, -1, EIO);
        return TRUE;
    }

    if (bed.pendingReports.empty())
    {
        umockdev_ioctl_client_complete (client, -1, EAGAIN);
        return TRUE;
    }

    const auto report = std::move (bed.pendingReports.front());
    bed.pendingReports.pop_front();

    // The report leaves; so does the byte that made the node readable for it.
    std::uint8_t marker = 0;

    if (bed.signalled > 0 && read (bed.slaveFd, &marker, 1) == 1)
        --bed.signalled;

    auto* buffer = umockdev_ioctl_client_get_arg (client);
    const auto length = std::min ((std::size_t) std::max (0, buffer->data_len), report.size());
    std::copy_n (report.begin(), length, buffer->data);

    ++bed.counts.reportsRead;

    if (length < report.size())
        ++bed.counts.truncatedReads;

    umockdev_ioctl_client_complete (client, (glong) length, 0);
    return TRUE;
}

int HidrawTestbed::handleWrite (UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto& bed = *static_cast<HidrawTestbed*> (self);
    const std::lock_guard<std::mutex> guard (bed.lock);
    auto* buffer = umockdev_ioctl_client_get_arg (client);

    if (! bed.isCurrentClient (client) || ! bed.unit->receive (buffer->data, (std::size_t) std::max (0, buffer->data_len)))
    {
        umockdev_ioctl_client_complete (client, -1, EIO);
        return TRUE;
    }

    bed.signalQueuedReports();
    umockdev_ioctl_client_complete (client, buffer->data_len, 0);
    return TRUE;
}
