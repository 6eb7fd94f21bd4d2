#include "DeviceNotifier.h"
#include "DeviceWatcher.h"
#include "LinkTestFixture.h"

namespace
{
    using namespace std::chrono_literals;

    /** Counts the watcher's announcements of changed units. */
    struct ChangeCounter : DeviceWatcher::Listener
    {
        void unitsChanged() override { ++changes; }
        int changes = 0;
    };

    class DeviceWatcherTest : public LinkTest
    {
    protected:
        /** A watcher on a stepped link connected to connectTo (none when empty), after its first look. */
        void startWatching (const juce::String& connectTo,
                            DeviceWatcher::Announcements announcements = DeviceWatcher::Announcements::fromSystem)
        {
            auto& thread = steppedLink();

            if (connectTo.isNotEmpty())
                connect (connectTo);

            watcher = std::make_unique<DeviceWatcher> (thread, announcements);
            watcher->addListener (&counter);
            watcher->refresh();
            settle();
        }

        /** Delivers what was posted and carries out what was queued. */
        void settle()
        {
            flushMessages();
            drain();
        }

        std::vector<CommandKind> queuedKinds() const
        {
            std::vector<CommandKind> kinds;

            for (auto& command : link->getQueuedCommands())
                kinds.push_back (command.kind);

            return kinds;
        }

        bool present (const juce::String& unitSerial) const { return watcher->getCurrentNames().contains (nameOf (unitSerial)); }

        void TearDown() override
        {
            watcher.reset();
            LinkTest::TearDown();
        }

        std::unique_ptr<DeviceWatcher> watcher;
        ChangeCounter counter;
};
}

TEST_F (DeviceWatcherTest, unplugClosesButKeepsTheChoiceReplugReconnects)
{
    startWatching (serial);
    ASSERT_TRUE (link->isConnected());
    EXPECT_EQ (watcher->getKnownNames(), juce::StringArray (nameOf (serial)));
    const auto changesBefore = counter.changes;

    watcher->refresh();
    EXPECT_TRUE (queuedKinds().empty()) << "nothing changed";
    EXPECT_EQ (counter.changes, changesBefore);

    bus.unplug (serial);
    watcher->refresh();
    EXPECT_FALSE (present (serial));
    EXPECT_EQ (counter.changes, changesBefore + 1);
    EXPECT_EQ (queuedKinds(), std::vector<CommandKind> { CommandKind::disconnect });
    settle();
    EXPECT_FALSE (link->isConnected());
    EXPECT_EQ (link->getChosenDeviceName(), nameOf (serial)) << "closed, not forgotten";

    // Still missing: nothing more is queued and the unit stays known.
    watcher->refresh();
    EXPECT_TRUE (queuedKinds().empty());
    EXPECT_EQ (watcher->getKnownNames(), juce::StringArray (nameOf (serial)));

    bus.clearRecord (serial);
    bus.plug (serial);
    watcher->refresh();
    EXPECT_TRUE (present (serial));
    ASSERT_FALSE (queuedKinds().empty());
    EXPECT_EQ (queuedKinds().front(), CommandKind::connect);
    settle();
    EXPECT_TRUE (link->isConnected());

    // Reconnected and every parameter sent again (Stereo: mode and 17 controls).
    EXPECT_EQ (bus.getRecord (serial).size(), 2u + 18u);
}

// Pulled out and plugged back in between two ticks, the unit looks unchanged to
// the watcher, but the link's handle is dead: the link gives it up after a few
// failed reads and the next tick connects the unit again.
TEST_F (DeviceWatcherTest, aUnitRepluggedBetweenTwoTicksIsConnectedAgain)
{
    startWatching (serial);
    ASSERT_TRUE (link->isConnected());

    bus.unplug (serial);
    bus.plug (serial);
    bus.clearRecord (serial);
    watcher->refresh();
    EXPECT_TRUE (queuedKinds().empty()) << "the watcher cannot tell yet";

    for (int i = 0; i < 10 && link->isConnected(); ++i)
        link->pollDevice (0);

    EXPECT_FALSE (link->isConnected());
    EXPECT_EQ (bus.getNumOpenHandles(), 0);

    watcher->refresh();
    ASSERT_FALSE (queuedKinds().empty());
    EXPECT_EQ (queuedKinds().front(), CommandKind::connect);
    settle();
    EXPECT_TRUE (link->isConnected());
    EXPECT_EQ (bus.getRecord (serial).size(), 2u + 18u);

    // Connected for good: further ticks queue nothing.
    watcher->refresh();
    EXPECT_TRUE (queuedKinds().empty());
}

TEST_F (DeviceWatcherTest, aSecondUnitIsAddedAndTheOpenUnitLeftAlone)
{
    startWatching (serial);
    const auto changesBefore = counter.changes;
    bus.clearRecord (serial);

    bus.addUnit (otherSerial, HidDevice::defaultVendorId);
    watcher->refresh();
    EXPECT_EQ (watcher->getKnownNames(), juce::StringArray (nameOf (serial), nameOf (otherSerial)));
    EXPECT_EQ (counter.changes, changesBefore + 1);
    EXPECT_TRUE (queuedKinds().empty());

    settle();
    EXPECT_EQ (link->getDeviceName(), nameOf (serial)) << "the open unit stays open";
    EXPECT_TRUE (bus.getRecord (serial).empty());
    EXPECT_TRUE (bus.getRecord (otherSerial).empty());
}

TEST_F (DeviceWatcherTest, withNoneChosenNoUnitIsEverConnected)
{
    startWatching ({});
    EXPECT_TRUE (watcher->getChosenName().isEmpty());

    watcher->refresh();
    settle();
    EXPECT_FALSE (link->isConnected());

    bus.addUnit (otherSerial, HidDevice::defaultVendorId);
    watcher->refresh();
    EXPECT_EQ (watcher->getKnownNames(), juce::StringArray (nameOf (serial), nameOf (otherSerial)));
    EXPECT_EQ (queuedKinds().size(), 0u);
    settle();
    EXPECT_FALSE (link->isConnected());
    EXPECT_TRUE (bus.getRecord (serial).empty());
}

TEST_F (DeviceWatcherTest, aFailedEnumerationCountsAsNoUnits)
{
    startWatching (serial);

    bus.setEnumerationFails (true);
    watcher->refresh();
    EXPECT_FALSE (present (serial));
    EXPECT_EQ (queuedKinds(), std::vector<CommandKind> { CommandKind::disconnect });
    settle();
    EXPECT_FALSE (link->isConnected());

    bus.setEnumerationFails (false);
    watcher->refresh();
    settle();
    EXPECT_TRUE (link->isConnected());
}

// As a restored state does: the unit is chosen while it is away.
TEST_F (DeviceWatcherTest, aChosenUnitThatIsAwayIsKnownAndConnectedWhenItAppears)
{
    startWatching ({});
    link->queueConnect (nameOf (otherSerial));
    settle();

    watcher->refresh();
    EXPECT_EQ (watcher->getKnownNames(), juce::StringArray (nameOf (serial), nameOf (otherSerial)));
    EXPECT_TRUE (queuedKinds().empty());
    EXPECT_FALSE (link->isConnected());

    bus.addUnit (otherSerial, HidDevice::defaultVendorId);
    watcher->refresh();
    settle();
    EXPECT_EQ (link->getDeviceName(), nameOf (otherSerial));
    EXPECT_EQ (bus.getRecord (otherSerial).size(), 2u + 18u);
}

TEST_F (DeviceWatcherTest, choosingAUnitConnectsItOnceAndNoneForgetsIt)
{
    startWatching ({});
    link->refreshDeviceList();

    watcher->chooseUnit (nameOf (serial));
    EXPECT_EQ (link->getChosenDeviceName(), nameOf (serial));
    ASSERT_FALSE (queuedKinds().empty());
    EXPECT_EQ (queuedKinds().front(), CommandKind::connect);
    settle();
    ASSERT_TRUE (link->isConnected());
    EXPECT_EQ (bus.getRecord (serial).size(), 2u + 18u);

    // The box announces the unit it shows again, as when it is rebuilt.
    watcher->chooseUnit (nameOf (serial));
    EXPECT_TRUE (queuedKinds().empty());

    watcher->chooseUnit (DeviceWatcher::noDeviceText);
    EXPECT_EQ (queuedKinds(), std::vector<CommandKind> { CommandKind::disconnect });
    EXPECT_TRUE (link->getChosenDeviceName().isEmpty());
    settle();
    EXPECT_FALSE (link->isConnected());

    // Forgotten: it is not connected again while it is there.
    watcher->refresh();
    EXPECT_TRUE (queuedKinds().empty());
}

//==============================================================================
TEST_F (DeviceWatcherTest, notifierQueuesItsMessagesOnlyWhileAUnitIsOpen)
{
    auto& thread = steppedLink();
    thread.refreshDeviceList();

    {
        DeviceNotifier notifier (&thread, 5);
        EXPECT_EQ (notifier.getThreadName(), "Tamberlyn Usb Notifier Thread");
        juce::Thread::sleep (50);
    }
    EXPECT_TRUE (thread.getQueuedCommands().empty());

    connect();
    {
        DeviceNotifier notifier (&thread, 5);
        EXPECT_TRUE (pumpUntil ([&thread] { return thread.getQueuedCommands().size() >= 4; }));
    }

    const auto queued = thread.getQueuedCommands();
    ASSERT_EQ (queued.size() % 2, 0u);

    for (size_t i = 0; i < queued.size(); ++i)
    {
        EXPECT_EQ (queued[i].kind, CommandKind::setControl);
        EXPECT_EQ (queued[i].control, i % 2 == 0 ? 38 : 40);
        EXPECT_EQ (queued[i].value, 1.0f);
        EXPECT_EQ (queued[i].delayMs, 0);
    }

    bus.clearRecord (serial);
    drain();
    EXPECT_EQ (written().size(), queued.size());
}

// Units that are not device nodes, as the virtual unit, come and go unannounced.
TEST_F (DeviceWatcherTest, unitsThatAreNotDeviceNodesKeepTheTickLooking)
{
    startWatching (serial);
    ASSERT_TRUE (link->isConnected());
    EXPECT_TRUE (watcher->needsLooking());

    bus.unplug (serial);
    watcher->tick();
    settle();
    EXPECT_FALSE (link->isConnected());
    EXPECT_TRUE (watcher->needsLooking());

    bus.plug (serial);
    watcher->tick();
    settle();
    EXPECT_TRUE (link->isConnected());
}

// A monitor may open where nothing ever sends it an event (no udev daemon, a
// container): a unit switched off and on again there is never announced, and
// the tick finds it all the same, without looking while it is open.
TEST_F (DeviceWatcherTest, aChosenUnitBackWithoutAnAnnouncementIsConnectedWithinAFewTicks)
{
    startWatching (serial, DeviceWatcher::Announcements::assumed);
    ASSERT_TRUE (link->isConnected());
    EXPECT_FALSE (watcher->needsLooking()) << "idle with the unit open";

    // Switched off: the link gives up the dead handle.
    bus.unplug (serial);

    for (int i = 0; i < 10 && link->isConnected(); ++i)
        link->pollDevice (0);

    ASSERT_FALSE (link->isConnected());

    for (int second = 0; second < 3; ++second)
    {
        watcher->tick();
        settle();
    }

    EXPECT_FALSE (present (serial));
    EXPECT_FALSE (link->isConnected());

    bus.plug (serial);
    bus.clearRecord (serial);
    auto ticks = 0;

    while (! link->isConnected() && ticks < 2 * DeviceWatcher::awayUnitLookTicks)
    {
        watcher->tick();
        settle();
        ++ticks;
    }

    EXPECT_TRUE (link->isConnected()) << "not found after " << ticks << " ticks";
    EXPECT_LE (ticks, DeviceWatcher::awayUnitLookTicks);
    EXPECT_EQ (bus.getRecord (serial).size(), 2u + 18u);

    for (int second = 0; second < 5; ++second)
    {
        EXPECT_FALSE (watcher->needsLooking()) << "open again, second " << second;
        watcher->tick();
        EXPECT_TRUE (queuedKinds().empty());
    }
}

// An announcement and the tick may both find the returned unit before it is open.
TEST_F (DeviceWatcherTest, twoLooksBeforeTheUnitIsOpenConnectItOnce)
{
    startWatching (serial);
    bus.unplug (serial);
    watcher->refresh();
    settle();
    ASSERT_FALSE (link->isConnected());

    bus.plug (serial);
    bus.clearRecord (serial);
    watcher->refresh();
    watcher->refresh();
    const auto kinds = queuedKinds();
    EXPECT_EQ (std::count (kinds.begin(), kinds.end(), CommandKind::connect), 1);
    settle();
    EXPECT_TRUE (link->isConnected());
    EXPECT_EQ (bus.getRecord (serial).size(), 2u + 18u);
}
