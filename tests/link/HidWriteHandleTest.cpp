// The write path Windows takes, run on Linux: HidDevice built with a handle
// of its own for writes (TQ9_HID_WRITE_HANDLE), over a HID library of this
// test's own. Windows' library keeps an error text per handle that a read and
// a write both replace, so while the reader thread waits on its handle no
// other call may use that handle.
#include "HidReportReader.h"

#include <hidapi/hidapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct hid_device_
{
    std::string path;
};

namespace
{
    /** One unit at one path; reads wait out their timeout and find nothing.
        Counts calls that met on one handle.
    */
    struct FakeLibrary
    {
        std::mutex lock;
        std::condition_variable changed;
        std::map<const hid_device*, int> callsInProgress;
        std::vector<std::unique_ptr<hid_device>> open;
        std::vector<std::string> pathsOpened;
        int meetings = 0;
        int writes = 0;
        int readsInProgress = 0;
        bool pathOpenFails = false;

        hid_device* add (const std::string& path)
        {
            const std::lock_guard<std::mutex> guard (lock);
            open.push_back (std::make_unique<hid_device> (hid_device { path }));
            return open.back().get();
        }

        int countOpen()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return (int) open.size();
        }

        bool waitForRead()
        {
            std::unique_lock<std::mutex> guard (lock);
            return changed.wait_for (guard, std::chrono::seconds (10), [this] { return readsInProgress > 0; });
        }
    };

    FakeLibrary* library = nullptr;

    /** Marks a call on a handle for as long as it lasts. */
    class CallOn
    {
    public:
        explicit CallOn (const hid_device* handleToUse) : handle (handleToUse)
        {
            const std::lock_guard<std::mutex> guard (library->lock);

            if (library->callsInProgress[handle]++ > 0)
                ++library->meetings;
        }

        ~CallOn()
        {
            const std::lock_guard<std::mutex> guard (library->lock);
            --library->callsInProgress[handle];
        }

    private:
        const hid_device* handle;
    };
}

extern "C"
{
    int HID_API_EXPORT HID_API_CALL hid_init (void) { return 0; }

    struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate (unsigned short, unsigned short) { return nullptr; }

    void HID_API_EXPORT HID_API_CALL hid_free_enumeration (struct hid_device_info*) {}

    HID_API_EXPORT hid_device* HID_API_CALL hid_open (unsigned short, unsigned short, const wchar_t*)
    {
        return library->add ("opened by serial");
    }

    HID_API_EXPORT hid_device* HID_API_CALL hid_open_path (const char* path)
    {
        {
            const std::lock_guard<std::mutex> guard (library->lock);
            library->pathsOpened.push_back (path);

            if (library->pathOpenFails)
                return nullptr;
        }

        return library->add (path);
    }

    void HID_API_EXPORT HID_API_CALL hid_close (hid_device* device)
    {
        const std::lock_guard<std::mutex> guard (library->lock);
        auto& open = library->open;
        open.erase (std::remove_if (open.begin(), open.end(), [device] (auto& d) { return d.get() == device; }), open.end());
    }

    int HID_API_EXPORT HID_API_CALL hid_write (hid_device* device, const unsigned char*, size_t length)
    {
        const CallOn call (device);
        const std::lock_guard<std::mutex> guard (library->lock);
        ++library->writes;
        return (int) length;
    }

    int HID_API_EXPORT HID_API_CALL hid_read_timeout (hid_device* device, unsigned char*, size_t, int milliseconds)
    {
        const CallOn call (device);

        {
            const std::lock_guard<std::mutex> guard (library->lock);
            ++library->readsInProgress;
        }

        library->changed.notify_all();
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));

        const std::lock_guard<std::mutex> guard (library->lock);
        --library->readsInProgress;
        return 0;
    }

    HID_API_EXPORT const wchar_t* HID_API_CALL hid_error (hid_device*) { return L"refused"; }
}

namespace
{
    class HidWriteHandleTest : public ::testing::Test
    {
    protected:
        HidWriteHandleTest() { library = &fake; }
        ~HidWriteHandleTest() override { library = nullptr; }

        /** Only woken, never started: the reader notifies it. */
        FakeLibrary fake;
        const DeviceInfo unit { "Tamberlyn", "Vostrel_TQ9", "W0001", HidDevice::defaultVendorId, 1, "fake:unit" };
    };
}

TEST_F (HidWriteHandleTest, writesUseASecondHandleOnTheUnitsPathWhileTheReaderWaits)
{
    constexpr int count = 50;

    {
        HidDevice device;
        ASSERT_TRUE (device.openDevice (unit));

        HidReportReader reader (device, [] {}, [] { return juce::uint64(); });
        reader.start();
        ASSERT_TRUE (fake.waitForRead());

        for (int i = 0; i < count; ++i)
            device.writeReport (1, (juce::uint8) i);

        reader.stop();
        device.closeDevice();
    }

    EXPECT_EQ (fake.meetings, 0);
    EXPECT_EQ (fake.writes, count);
    EXPECT_EQ (fake.pathsOpened, std::vector<std::string> { "fake:unit" });
    EXPECT_EQ (fake.countOpen(), 0);
}

TEST_F (HidWriteHandleTest, aUnitThatCannotBeOpenedForWritingIsNotOpenedAtAll)
{
    fake.pathOpenFails = true;
    HidDevice device;

    EXPECT_FALSE (device.openDevice (unit));
    EXPECT_FALSE (device.isOpen());
    EXPECT_EQ (device.getOpenError(), juce::String ("refused"));
    EXPECT_EQ (fake.countOpen(), 0);

    // Nor is it held: the open can be tried again.
    fake.pathOpenFails = false;
    EXPECT_TRUE (device.openDevice (unit));
}
