// The session saver against a real settings file in a scratch folder, with the
// processor on the virtual unit: what reaches the disk, how often, and how.
#include "SessionSaver.h"
#include "AudioPluginAudioProcessor.h"
#include "LyraseneStandaloneApp.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
    constexpr const char* serial = "TQ9S0002";
    // The name under which the link lists the unit: the tests connect by it and expect it in the
    // saved state.
    const juce::String unitName = juce::String ("Vostrel_TQ9 ") + serial;

    /** Watches the settings file's folder: each time the file is replaced by a
        rename, and each time it is written in place (never, if writes are atomic). */
    class FileWrites
    {
    public:
        // Watches the folder, not the file: a rename puts a new file in the old one's place, and a
        // watch on the old file would not follow. The folder must already exist, and writes made
        // before this point are not counted.
        explicit FileWrites (const juce::File& file)
            : name (file.getFileName()),
              fd (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
        {
            inotify_add_watch (fd, file.getParentDirectory().getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_CLOSE_WRITE);
        }

        ~FileWrites() { ::close (fd); }

        /** The writes so far: renamed over the file. */
        int replaced()
        {
            read();
            return renames;
        }

        /** The writes so far: into the file itself. */
        int writtenInPlace()
        {
            read();
            return inPlace;
        }

    private:
        // Empties the queue of waiting events and adds them to both totals, so it does not matter
        // which of the two counts a test asks for first.
        void read()
        {
            // Aligned because the bytes are read in place as inotify_event. The kernel hands over
            // whole events only, so none is split between two reads.
            alignas (inotify_event) char buffer[4096];

            for (;;)
            {
                const auto length = ::read (fd, buffer, sizeof (buffer));

                // The descriptor does not block, so an empty queue comes back as -1 and ends the
                // loop.
                if (length <= 0)
                    return;

                for (auto* p = buffer; p < buffer + length;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (p);

                    // Events for other files in the folder are passed over. A temporary file
                    // written and then renamed over the settings file thus counts as one rename
                    // and not as a write in place.
                    if (event->len > 0 && name == event->name)
                    {
                        if ((event->mask & IN_MOVED_TO) != 0)
                            ++renames;
                        else if ((event->mask & IN_CLOSE_WRITE) != 0)
                            ++inPlace;
                    }

                    // Events vary in size: len is the length of the name that follows the fixed
                    // part, including its padding.
                    p += sizeof (inotify_event) + event->len;
                }
            }
        }

        const juce::String name;
        const int fd;
        // Totals since the watch began, never set back, so the tests compare with the whole count
        // or subtract the first write.
        int renames = 0, inPlace = 0;
    };

    class SessionSaverTest : public ::testing::Test
    {
    protected:
        // The order matters: the virtual unit is there before the processor is created, and the
        // watch is running before the saver exists, so that even the saver's first write is
        // counted.
        SessionSaverTest()
        {
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);

            // The folder first, so that it can be watched from the first write on.
            const auto folder = folders.root.getChildFile ("settings");
            folder.createDirectory();
            // A full path here takes the place of the usual settings location, which keeps the
            // test's file in the scratch folder.
            options.folderName = folder.getFullPathName();
            settings = std::make_unique<juce::PropertiesFile> (options);
            holder = std::make_unique<juce::LyrasenePluginHolder> (settings.get());
            writes = std::make_unique<FileWrites> (settings->getFile());
            saver = std::make_unique<SessionSaver> (*holder, window, *settings);
        }

        // The scale belongs to the whole process and would carry over to later tests. The saver
        // goes before the holder it refers to, and both are released here by hand because members
        // are destroyed only after this body, which would be too late for resetting the bus.
        ~SessionSaverTest() override
        {
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
            saver.reset();
            holder.reset();
            MessagePump::flush();
            bus.reset();
        }

        AudioPluginAudioProcessor& processor() { return *dynamic_cast<AudioPluginAudioProcessor*> (holder->processor.get()); }

        void set (const juce::String& id, float real)
        {
            auto* p = processor().parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (real));
        }

        /** The state in the file on disk, read afresh. */
        std::unique_ptr<juce::XmlElement> stateOnDisk()
        {
            // A new object loads the file itself; the values held in settings could be newer than
            // the disk. Nothing is changed in it, so reading adds no write to the count.
            juce::PropertiesFile file (options);
            juce::MemoryBlock data;

            if (! data.fromBase64Encoding (file.getValue (juce::LyrasenePluginHolder::filterStateKey)))
                return nullptr;

            return AudioPluginAudioProcessor::readStateXml (data.getData(), (int) data.getSize());
        }

        // Looks for a parameter first, then for an attribute of the device node, so one call
        // serves both kinds. Only direct children of the state are searched; values inside the
        // compared setting are left to comparedOnDisk.
        juce::String onDisk (const juce::String& id)
        {
            const auto state = stateOnDisk();

            if (state == nullptr)
                return "none";

            if (auto* parameter = state->getChildByAttribute ("id", id))
                return parameter->getStringAttribute ("value");

            if (auto* device = state->getChildByName (AudioPluginAudioProcessor::deviceNodeType))
                return device->getStringAttribute (id, "none");

            return "none";
        }

        bool onDiskIs (const juce::String& id, float real)
        {
            const auto text = onDisk (id);
            // "none" has to be ruled out first, since as a number it reads as 0 and would pass for
            // a real value of 0.
            return text != "none" && juce::approximatelyEqual (text.getFloatValue(), real);
        }

        /** The compared setting on disk: which one is shown, or a value of the one not shown. */
        juce::String comparedOnDisk (const juce::String& idOrShowing)
        {
            const auto state = stateOnDisk();
            const auto* compare = state != nullptr ? state->getChildByName (SettingsHistory::compareType) : nullptr;

            if (compare == nullptr)
                return "none";

            if (idOrShowing == SettingsHistory::showingProperty)
                return compare->getStringAttribute (SettingsHistory::showingProperty);

            const auto* parameter = compare->getChildByAttribute ("id", idOrShowing);
            return parameter != nullptr ? parameter->getStringAttribute ("value") : "none";
        }

        int windowXOnDisk()
        {
            return juce::PropertiesFile (options).getIntValue (juce::LyraseneStandaloneWindow::windowXKey, -1);
        }

        juce::String scaleOnDisk()
        {
            return juce::PropertiesFile (options).getValue (juce::LyraseneStandaloneWindow::windowScaleKey, "none");
        }

        /** Until the session as it started is on disk. */
        void waitForFirstWrite()
        {
            ASSERT_TRUE (MessagePump::until ([this] { return writes->replaced() == 1; }, 3000));
        }

        VirtualHidBus& bus = VirtualHidBus::instance();
        ScratchFolders folders;
        // The program's own options, so that the file is handled as in real use; the constructor
        // changes only the folder.
        juce::PropertiesFile::Options options = LyraseneStandaloneApp::createSettingsOptions ("Session Saver Test");
        std::unique_ptr<juce::PropertiesFile> settings;
        std::unique_ptr<juce::LyrasenePluginHolder> holder;
        // A bare component is enough, as the tests only move it and look for its position in the
        // file.
        juce::Component window;
        std::unique_ptr<FileWrites> writes;
        std::unique_ptr<SessionSaver> saver;
    };
}

TEST_F (SessionSaverTest, aChangeReachesTheDiskByItselfAndIdleTimeWritesNothing)
{
    waitForFirstWrite();
    MessagePump::runFor (2500);
    EXPECT_EQ (writes->replaced(), 1) << "written while nothing changed";

    const auto changed = juce::Time::getMillisecondCounter();
    set ("gain_lo_left", 3.5f);
    EXPECT_TRUE (MessagePump::until ([this] { return onDiskIs ("gain_lo_left", 3.5f); }, 3000));
    std::cout << "a parameter change on disk after " << juce::Time::getMillisecondCounter() - changed << " ms\n";

    window.setTopLeftPosition (321, 123);
    EXPECT_TRUE (MessagePump::until ([this] { return windowXOnDisk() == 321; }, 3000));

    MessagePump::runFor (2500);
    // The session as it started, the parameter change and the window move: one write each.
    EXPECT_EQ (writes->replaced(), 3);
    EXPECT_EQ (writes->writtenInPlace(), 0) << "the file was written in place, not replaced whole";
}

TEST_F (SessionSaverTest, theDisplayScaleIsWrittenInPercentBesideThePosition)
{
    waitForFirstWrite();
    EXPECT_EQ (scaleOnDisk(), "100");

    // No parameter changes here, so the saver has to notice the scale by itself.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
    EXPECT_TRUE (MessagePump::until ([this] { return scaleOnDisk() == "150"; }, 3000));

    // 0.7 has no exact binary form: rounded, not cut down to 69.
    juce::Desktop::getInstance().setGlobalScaleFactor (0.7f);
    saver->saveNow();
    EXPECT_EQ (scaleOnDisk(), "70");
}

TEST_F (SessionSaverTest, aKnobKeptTurningIsWrittenWhileItTurnsButAtMostOnceASecond)
{
    waitForFirstWrite();

    constexpr int turningMs = 4500;
    const auto start = juce::Time::getMillisecondCounter();
    auto value = 0.0f;

    while (juce::Time::getMillisecondCounter() - start < (juce::uint32) turningMs)
    {
        // Goes from 0 to 10 in steps of 0.5 and starts again, so each step differs from the one
        // before and there is always something new to save.
        value = value >= 10.0f ? 0.0f : value + 0.5f;
        set ("gain_lo_left", value);
        MessagePump::runFor (20);
    }

    // Leaves out the write made at the start.
    const auto whileTurning = writes->replaced() - 1;
    std::cout << whileTurning << " writes in " << turningMs << " ms of turning\n";
    // A saver that waited for the knob to rest would have written nothing by now.
    EXPECT_GE (whileTurning, 3);
    // One more than the whole intervals, because the first check may come right after the turning
    // starts. With an interval of 1000 ms, for example, the limit would be 4500 / 1000 + 1 = 5.
    EXPECT_LE (whileTurning, turningMs / SessionSaver::checkIntervalMs + 1);

    // The last turn may come after the last check, so the final value is waited for separately.
    EXPECT_TRUE (MessagePump::until ([&] { return onDiskIs ("gain_lo_left", value); }, 3000));
}

TEST_F (SessionSaverTest, theUnitChosenAndAutoConnectAreWrittenThoughNoParameterChanges)
{
    waitForFirstWrite();
    EXPECT_EQ (onDisk (AudioPluginAudioProcessor::deviceNameProperty), AudioPluginAudioProcessor::noDeviceName);

    processor().autoConnect = true;
    EXPECT_TRUE (MessagePump::until ([this] { return onDisk (AudioPluginAudioProcessor::autoConnectProperty) == "on"; }, 3000));

    auto& link = processor().controlThread;
    // The list is refreshed before the unit is asked for by name. Connecting happens in the
    // background, hence the wait before the file is looked at.
    link.refreshDeviceList();
    link.queueConnect (unitName);
    ASSERT_TRUE (MessagePump::until ([&link] { return link.isConnected(); }));
    EXPECT_TRUE (MessagePump::until ([this] { return onDisk (AudioPluginAudioProcessor::deviceNameProperty) == unitName; }, 3000));
}

TEST_F (SessionSaverTest, savingNowWritesAChangeAtOnceAndNothingWithoutOne)
{
    waitForFirstWrite();

    set ("gain_hi_right", -2.0f);
    saver->saveNow();
    // Looked up without running the message loop in between, so saveNow itself must have finished
    // the write, and no timed check can have made it instead.
    EXPECT_TRUE (onDiskIs ("gain_hi_right", -2.0f));
    EXPECT_EQ (writes->replaced(), 2);

    saver->saveNow();
    EXPECT_EQ (writes->replaced(), 2);
}

TEST_F (SessionSaverTest, aChangeOfAOrBThatMovesNoParameterIsSavedLikeAnyChange)
{
    waitForFirstWrite();
    set ("gain_lo_left", 3.5f);
    // Puts the parameter change on disk first, so that the copy below is the only thing left to
    // save.
    saver->saveNow();
    auto& history = processor().history;

    // By itself within a second, as any change.
    history.copyAToB();
    // The compared setting is the one not shown, so 3.5 there can only come from the copy; a
    // missing entry would read as 0.
    EXPECT_TRUE (MessagePump::until ([this] { return comparedOnDisk ("gain_lo_left").getFloatValue() == 3.5f; }, 3000));

    // And at once when the program ends.
    history.showSetting (true);
    saver->saveNow();
    EXPECT_EQ (comparedOnDisk (SettingsHistory::showingProperty), "B");
}
