#include "DeviceNotifier.h"
#include "DeviceWatcher.h"
#include "LinkTestFixture.h"

namespace
{
    using namespace std::chrono_literals;

    /** The editor's side of the device box: a name connects, "None" disconnects. */
    class BoxHandler : private juce::ComboBox::Listener
    {
    public:
        BoxHandler (juce::ComboBox& b, HidControlThread& t) : box (b), thread (t) { box.addListener (this); }
        ~BoxHandler() override { box.removeListener (this); }

        int announcements = 0;

    private:
        void comboBoxChanged (juce::ComboBox*) override
        {
            ++announcements;

            if (box.getSelectedId() == DeviceWatcher::noDeviceItemId || box.getText() == DeviceWatcher::noDeviceText)
            {
                thread.queueDisconnect();
            }
            else
            {
                thread.queueConnect (box.getText());
                thread.sendAllParameters();
            }
        }

        juce::ComboBox& box;
        HidControlThread& thread;
    };

    class DeviceWatcherTest : public LinkTest
    {
    protected:
        /** What the editor's constructor does, then the first announcement of the box. */
        void createEditor (const juce::String& connectTo)
        {
            auto& thread = steppedLink();

            if (connectTo.isNotEmpty())
                connect (connectTo);

            thread.refreshDeviceList();
            auto known = thread.getDeviceNames();

            if (thread.getDeviceName().isNotEmpty())
                known.addIfNotAlreadyThere (thread.getDeviceName());

            watcher = std::make_unique<DeviceWatcher> (box, link.get());
            watcher->setKnownNames (known);
            DeviceWatcher::fillDeviceBox (box, thread.getDeviceName(), known);
            handler = std::make_unique<BoxHandler> (box, thread);
            settle();
        }

        /** Delivers the box's announcements and carries out what they queued. */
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

        juce::Colour textColour() const { return box.findColour (juce::ComboBox::textColourId); }

        juce::StringArray items() const
        {
            juce::StringArray texts;

            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (box.getItemText (i));

            return texts;
        }

        juce::Colour itemColour (const juce::String& text) const
        {
            for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
                if (it.getItem().text == text)
                    return it.getItem().colour;

            return {};
        }

        void TearDown() override
        {
            handler.reset();
            watcher.reset();
            LinkTest::TearDown();
        }

        juce::ComboBox box;
        std::unique_ptr<DeviceWatcher> watcher;
        std::unique_ptr<BoxHandler> handler;
        const juce::Colour darker { 0xff9f9f9f };
};
}

TEST_F (DeviceWatcherTest, fillDeviceBoxSelectsTheCurrentUnitOrNone)
{
    const juce::StringArray names { "Vostrel_TQ9 A", "Vostrel_TQ9 B" };

    DeviceWatcher::fillDeviceBox (box, "Vostrel_TQ9 B", names);
    EXPECT_EQ (items(), juce::StringArray ("None", "Vostrel_TQ9 A", "Vostrel_TQ9 B"));
    EXPECT_EQ (box.getSelectedId(), 3);

    DeviceWatcher::fillDeviceBox (box, "", names);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "None");
}

TEST_F (DeviceWatcherTest, unplugDarkensAndDisconnectsReplugReconnects)
{
    createEditor (serial);
    ASSERT_TRUE (link->isConnected());
    EXPECT_EQ (box.getText(), nameOf (serial));
    EXPECT_EQ (watcher->getDarkerColour(), darker);

    watcher->refresh();
    EXPECT_TRUE (queuedKinds().empty()) << "nothing changed";

    bus.unplug (serial);
    watcher->refresh();
    EXPECT_EQ (textColour(), darker);
    EXPECT_EQ (itemColour (nameOf (serial)), darker);
    EXPECT_EQ (queuedKinds(), std::vector<CommandKind> { CommandKind::disconnect });
    settle();
    EXPECT_FALSE (link->isConnected());

    // Still missing: the box stays as it is and nothing more is queued.
    watcher->refresh();
    EXPECT_TRUE (queuedKinds().empty());
    EXPECT_EQ (items(), juce::StringArray ("None", nameOf (serial)));

    bus.clearRecord (serial);
    bus.plug (serial);
    watcher->refresh();
    EXPECT_EQ (textColour(), juce::Colours::white);
    EXPECT_EQ (itemColour (nameOf (serial)), juce::Colours::white);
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
    createEditor (serial);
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

TEST_F (DeviceWatcherTest, aSecondUnitIsAddedAndTheSelectionAnnouncedAgain)
{
    createEditor (serial);
    const auto announcementsBefore = handler->announcements;
    bus.clearRecord (serial);

    bus.addUnit (otherSerial, HidDevice::defaultVendorId);
    watcher->refresh();
    EXPECT_EQ (items(), juce::StringArray ("None", nameOf (serial), nameOf (otherSerial)));
    EXPECT_EQ (box.getSelectedId(), 2);

    settle();
    EXPECT_EQ (handler->announcements, announcementsBefore + 1);
    EXPECT_EQ (link->getDeviceName(), nameOf (serial)) << "the open unit stays open";

    // No new requests, but all parameters once more.
    const auto record = bus.getRecord (serial);
    ASSERT_EQ (record.size(), 18u);
    EXPECT_EQ (record.front().bytes, (Bytes { 2, 35, 40 }));
    EXPECT_TRUE (bus.getRecord (otherSerial).empty());
}

TEST_F (DeviceWatcherTest, withNoneSelectedNoUnitIsEverConnected)
{
    createEditor ({});
    EXPECT_EQ (box.getText(), "None");

    watcher->refresh();
    settle();
    EXPECT_FALSE (link->isConnected());

    bus.addUnit (otherSerial, HidDevice::defaultVendorId);
    watcher->refresh();
    EXPECT_EQ (items(), juce::StringArray ("None", nameOf (serial), nameOf (otherSerial)));
    EXPECT_EQ (queuedKinds().size(), 0u);
    settle();
    EXPECT_EQ (box.getText(), "None");
    EXPECT_FALSE (link->isConnected());
    EXPECT_EQ (textColour(), juce::Colours::white);
    EXPECT_TRUE (bus.getRecord (serial).empty());
}

TEST_F (DeviceWatcherTest, aFailedEnumerationCountsAsNoUnits)
{
    createEditor (serial);

    bus.setEnumerationFails (true);
    watcher->refresh();
    EXPECT_EQ (textColour(), darker);
    EXPECT_EQ (queuedKinds(), std::vector<CommandKind> { CommandKind::disconnect });
    settle();
    EXPECT_FALSE (link->isConnected());

    bus.setEnumerationFails (false);
    watcher->refresh();
    settle();
    EXPECT_TRUE (link->isConnected());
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
    createEditor (serial);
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

// An announcement and the tick may both find the returned unit before it is open.
TEST_F (DeviceWatcherTest, twoLooksBeforeTheUnitIsOpenConnectItOnce)
{
    createEditor (serial);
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
