#include "AboutBox.h"
#include "AudioPluginAudioProcessorEditor.h"
#include "CommandParser.h"
#include "CommandRunner.h"
#include "Knob.h"
#include "NullPanel.h"
#include "ProductInfo.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    constexpr const char* serial = "TQ9E0001";
    const juce::String unitName = juce::String ("Vostrel_TQ9 ") + serial;

    // An editor on a processor whose link the test steps itself, with one
    // virtual unit plugged in.
    class EditorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);
        }

        void TearDown() override
        {
            editor.reset();
            MessagePump::flush();
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
            bus.reset();
        }

        static HidControlThread::Options stepped()
        {
            HidControlThread::Options options;
            options.startThread = false;
            return options;
        }

        /** Opens the editor and delivers the box notifications it posts. */
        AudioPluginAudioProcessorEditor& open()
        {
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor, processor.parameters,
                                                                        &link, folders.presets, folders.logs);
            MessagePump::flush();
            return *editor;
        }

        void setMode (ParameterSet::Mode mode)
        {
            auto* p = processor.parameters.getParameter (ParameterSet::modeId);
            p->setValueNotifyingHost (p->convertTo0to1 ((float) mode));
        }

        int mode() const
        {
            return (int) processor.parameters.getRawParameterValue (ParameterSet::modeId)->load();
        }

        /** What the editor queued, taken off the queue without running it. */
        std::vector<ControlCommand> takeQueue()
        {
            auto queued = link.getQueuedCommands();
            link.sendingEnabled = false;

            for (size_t i = 0; i < queued.size(); ++i)
                link.processNextCommand();

            link.sendingEnabled = true;
            return queued;
        }

        void connect (std::array<std::uint8_t, 3> firmware = { 0, 3, 1 })
        {
            bus.withUnit (serial, [firmware] (VirtualUnit& unit) { unit.firmware = firmware; });
            link.refreshDeviceList();
            link.queueConnect (unitName);

            while (link.processNextCommand()) {}

            ASSERT_TRUE (link.isConnected());
        }

        /** Whether nothing but the notifier's messages is queued. */
        bool nothingSent() const
        {
            const auto queued = link.getQueuedCommands();
            return countOf (queued, CommandKind::connect) + countOf (queued, CommandKind::disconnect)
                       + countOf (queued, CommandKind::sendCurrentValue) == 0;
        }

        static int countOf (const std::vector<ControlCommand>& commands, CommandKind kind)
        {
            return (int) std::count_if (commands.begin(), commands.end(),
                                        [kind] (const ControlCommand& c) { return c.kind == kind; });
        }

        VirtualHidBus& bus = VirtualHidBus::instance();
        ScratchFolders folders;
        AudioPluginAudioProcessor processor { stepped() };
        HidControlThread& link = processor.controlThread;
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
    };

    juce::StringArray itemsOf (const juce::ComboBox& box)
    {
        juce::StringArray texts;

        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));

        return texts;
    }

    /** An item's colour in the box's menu; transparent black when no such item is there. */
    juce::Colour itemColour (juce::ComboBox& box, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
            if (it.getItem().text == text)
                return it.getItem().colour;

        return {};
    }

    /** The first component of that name inside parent, at any depth. */
    juce::Component* findByName (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                return child;

        for (auto* child : parent.getChildren())
            if (auto* found = findByName (*child, name))
                return found;

        return nullptr;
    }

    bool rightChannelLinked (AudioPluginAudioProcessorEditor& e)
    {
        auto& panel = e.getRightPanel();
        return panel.getKnobs().isAttached (0) && panel.isToggleAttached (0);
    }

    bool rightChannelEnabled (AudioPluginAudioProcessorEditor& e)
    {
        auto& panel = e.getRightPanel();
        return panel.getKnobs().getKnob (0).isEnabled() && panel.getPresetBox().isEnabled()
               && e.getRightTitle().isEnabled();
    }
}

TEST_F (EditorTest, modeButtonsParameterAndRightChannelStayInStep)
{
    auto& e = open();
    auto buttons = e.getModeSelector().getButtons();

    // The stored mode (Stereo by default) is shown at once, with the right channel unlinked.
    EXPECT_TRUE (e.getModeSelector().stereoButton.getToggleState());
    EXPECT_FALSE (rightChannelLinked (e));
    EXPECT_FALSE (rightChannelEnabled (e));

    // Parameter to buttons.
    for (auto m : { ParameterSet::Mode::dualMono, ParameterSet::Mode::midSide, ParameterSet::Mode::stereo,
                    ParameterSet::Mode::midSide })
    {
        setMode (m);
        const auto stereo = m == ParameterSet::Mode::stereo;

        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ (buttons[i]->getToggleState(), i == (size_t) m) << buttons[i]->getName();

        EXPECT_EQ (rightChannelLinked (e), ! stereo);
        EXPECT_EQ (rightChannelEnabled (e), ! stereo);
    }

    // Buttons to parameter, including a click on the button that is already on.
    for (int m : { 1, 0, 2, 2, 1, 1 })
    {
        buttons[(size_t) m]->triggerClick();
        MessagePump::flush();
        MessagePump::flush();

        EXPECT_EQ (mode(), m);
        EXPECT_TRUE (buttons[(size_t) m]->getToggleState());
        EXPECT_EQ (rightChannelLinked (e), m != 1);
        EXPECT_EQ (rightChannelEnabled (e), m != 1);
    }
}

TEST_F (EditorTest, enablingTheRightChannelSnapsItsControlsToTheirParameters)
{
    auto& e = open();
    auto& knob = e.getRightPanel().getKnobs().getKnob (4);
    ASSERT_EQ (knob.getName(), "gain_mid");

    // While Stereo unlinks the right channel, the processor changes it behind the panel.
    auto* p = processor.parameters.getParameter ("gain_mid_right");
    p->setValueNotifyingHost (p->convertTo0to1 (-2.5f));
    EXPECT_NE (knob.getValue(), -2.5);

    setMode (ParameterSet::Mode::dualMono);
    EXPECT_EQ (knob.getValue(), -2.5);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "-2.5 dB");
}

TEST_F (EditorTest, statusLineShowsTheLinkAndTheFirmware)
{
    auto& e = open();
    auto& info = e.getStatusBar().getInfoLabel();
    e.getLinkStatus().update();
    EXPECT_EQ (info.getText(), "Info: Disconnected");
    EXPECT_EQ (info.findColour (juce::Label::textColourId), StatusBar::infoColour);

    struct Case { std::array<std::uint8_t, 3> firmware; const char* text; bool warning; };
    const Case cases[] {
        { { 0, 3, 0 }, "Info: Connected to Vostrel TQ9 version: 0.3.0", false },
        { { 0, 3, 1 }, "Info: Connected to Vostrel TQ9 version: 0.3.1", false },
        { { 0, 2, 9 }, "Warning: Connected to Vostrel TQ9 version: 0.2.9 (Incompatible!), update firmware version!", true },
        { { 1, 0, 0 }, "Warning: Connected to Vostrel TQ9 version: 1.0.0 (Incompatible!), update firmware version!", true },
        { { 0, 4, 2 }, "Info: Connected to Vostrel TQ9 version: 0.4.2", false },
    };

    for (auto& c : cases)
    {
        connect (c.firmware);
        e.getLinkStatus().update();
        EXPECT_EQ (info.getText(), c.text);
        EXPECT_EQ (info.findColour (juce::Label::textColourId),
                   c.warning ? StatusBar::warningColour : StatusBar::infoColour);
        link.queueDisconnect();
        link.processNextCommand();
    }

    // A unit that is there but cannot be opened says why, until it is given up.
    bus.withUnit (serial, [] (VirtualUnit& unit) { unit.faults.openFails = true; });
    link.refreshDeviceList();
    link.queueConnect (unitName);
    link.processNextCommand();
    e.getLinkStatus().update();
    EXPECT_TRUE (info.getText().startsWith ("Info: Cannot open " + unitName + ": ")) << info.getText();
    EXPECT_GT (info.getText().length(), ("Info: Cannot open " + unitName + ": ").length());

    link.queueDisconnect();
    link.processNextCommand();
    e.getLinkStatus().update();
    EXPECT_EQ (info.getText(), "Info: Disconnected");
}

TEST_F (EditorTest, withNoUnitEverSeenTheStatusLineTellsHowToTryTheDemo)
{
    bus.reset();
    auto& e = open();
    auto& info = e.getStatusBar().getInfoLabel();
    processor.deviceWatcher.refresh();
    e.getLinkStatus().update();
    EXPECT_EQ (info.getText(), "Info: No TQ9 found; connect one, or try the demo: vostrel-tq9-control --demo");

    // Once a unit has been seen, its absence is a plain disconnection.
    for (auto plugged : { true, false })
    {
        SCOPED_TRACE (plugged ? "plugged in" : "pulled out");

        if (plugged)
            bus.addUnit (serial, HidDevice::defaultVendorId);
        else
            bus.reset();

        processor.deviceWatcher.refresh();
        e.getLinkStatus().update();
        EXPECT_EQ (info.getText(), "Info: Disconnected");
    }
}

TEST_F (EditorTest, deviceBoxConnectsAndDisconnects)
{
    auto& e = open();
    auto& box = e.getDeviceBox();

    // A fresh start selects "None": one disconnect, and the status says so before any tick.
    EXPECT_EQ (box.getText(), "None");
    auto queued = takeQueue();
    ASSERT_EQ (queued.size(), 1u);
    EXPECT_EQ (queued[0].kind, CommandKind::disconnect);
    EXPECT_EQ (e.getStatusBar().getInfoLabel().getText(), "Info: Disconnected");

    // The watcher lists the unit on the next tick; choosing it connects and sends everything.
    e.getLinkStatus().update();
    takeQueue();
    const auto unitId = box.getItemId (box.getNumItems() - 1);
    ASSERT_EQ (box.getItemText (box.getNumItems() - 1), unitName);
    box.setSelectedId (unitId, juce::sendNotificationSync);

    queued = link.getQueuedCommands();
    ASSERT_GT (queued.size(), 18u);
    EXPECT_EQ (queued[0].kind, CommandKind::connect);
    EXPECT_EQ (queued[0].text, unitName);
    EXPECT_EQ (countOf (queued, CommandKind::sendCurrentValue), (int) queued.size() - 1);

    // Chosen but not open yet: the box's text is darker until the unit is open.
    e.getLinkStatus().update();
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colour (0xff9f9f9f));
    while (link.processNextCommand()) {}
    ASSERT_TRUE (link.isConnected());
    e.getLinkStatus().update();
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colours::white);

    box.setSelectedId (DeviceBoxView::noDeviceItemId, juce::sendNotificationSync);
    queued = link.getQueuedCommands();
    ASSERT_FALSE (queued.empty());
    EXPECT_EQ (queued.back().kind, CommandKind::disconnect);
    EXPECT_EQ (e.getStatusBar().getInfoLabel().getText(), "Info: Disconnected");
    while (link.processNextCommand()) {}
    EXPECT_FALSE (link.isConnected());
}

TEST_F (EditorTest, fillDeviceBoxSelectsTheCurrentUnitOrNone)
{
    juce::ComboBox box;
    const juce::StringArray names { "Vostrel_TQ9 A", "Vostrel_TQ9 B" };

    DeviceBoxView::fillDeviceBox (box, "Vostrel_TQ9 B", names);
    EXPECT_EQ (itemsOf (box), juce::StringArray ("None", "Vostrel_TQ9 A", "Vostrel_TQ9 B"));
    EXPECT_EQ (box.getSelectedId(), 3);

    DeviceBoxView::fillDeviceBox (box, "", names);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "None");
}

// The processor's watcher follows the units; the box shows what it finds.
TEST_F (EditorTest, deviceBoxShowsTheUnitsTheProcessorFollows)
{
    connect();
    auto& e = open();
    auto& box = e.getDeviceBox();
    auto& watcher = processor.deviceWatcher;
    const auto darker = e.getTopBar().getDeviceBoxView().getDarkerColour();
    ASSERT_EQ (darker, juce::Colour (0xff9f9f9f));
    EXPECT_EQ (itemsOf (box), juce::StringArray ("None", unitName));
    EXPECT_EQ (box.getText(), unitName);
    EXPECT_TRUE (nothingSent()) << "the box showing the open unit changes nothing";

    bus.unplug (serial);
    watcher.refresh();
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), darker);
    EXPECT_EQ (itemColour (box, unitName), darker);
    EXPECT_EQ (itemColour (box, "None"), juce::Colours::white);
    while (link.processNextCommand()) {}
    MessagePump::flush();
    EXPECT_FALSE (link.isConnected());
    EXPECT_EQ (box.getText(), unitName) << "gone, still chosen";

    bus.plug (serial);
    watcher.refresh();
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colours::white);
    EXPECT_EQ (itemColour (box, unitName), juce::Colours::white);
    while (link.processNextCommand()) {}
    EXPECT_TRUE (link.isConnected());

    // A second unit is listed; the selection and the open unit stay, and nothing more is sent.
    bus.addUnit ("TQ9E0002", HidDevice::defaultVendorId);
    watcher.refresh();
    MessagePump::flush();
    EXPECT_EQ (itemsOf (box), juce::StringArray ("None", unitName, "Vostrel_TQ9 TQ9E0002"));
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_TRUE (nothingSent());
    EXPECT_EQ (link.getDeviceName(), unitName);
}

// A session saved with "None" lists "None" once; one saved with a unit that is
// away shows that unit, darker, until it appears.
TEST_F (EditorTest, deviceBoxShowsTheRestoredChoice)
{
    struct Case { const char* deviceName; juce::StringArray items; const char* selected; };
    const Case cases[] {
        { "None", { "None", unitName }, "None" },
        { "Vostrel_TQ9 AWAY0001", { "None", unitName, "Vostrel_TQ9 AWAY0001" }, "Vostrel_TQ9 AWAY0001" },
    };

    for (auto& c : cases)
    {
        const juce::String xml = "<Lyrasene><DEVICE device_name=\"" + juce::String (c.deviceName) + "\" auto_connect=\"on\"/></Lyrasene>";
        juce::MemoryBlock data;
        AudioPluginAudioProcessor::copyXmlToBinary (*juce::parseXML (xml), data);
        processor.setStateInformation (data.getData(), (int) data.getSize());
        takeQueue();

        auto& box = open().getDeviceBox();
        EXPECT_EQ (itemsOf (box), c.items) << c.deviceName;
        EXPECT_EQ (box.getText(), c.selected);
        EXPECT_EQ (itemColour (box, "Vostrel_TQ9 AWAY0001"), c.items.size() == 3 ? juce::Colour (0xff9f9f9f) : juce::Colour())
            << c.deviceName;
        takeQueue();
        editor.reset();
    }
}

TEST_F (EditorTest, scalingBoxScalesTheWindowButKeepsTheLogicalSize)
{
    auto& e = open();
    auto& box = e.getScalingBox();
    EXPECT_EQ (box.getText(), "100%");
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);

    struct Case { const char* text; float factor; };
    for (auto c : { Case { "70%", 0.7f }, Case { "150%", 1.5f }, Case { "100%", 1.0f }, Case { "130%", 1.3f } })
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == c.text)
                box.setSelectedItemIndex (i, juce::sendNotificationSync);

        EXPECT_EQ (box.getText(), c.text);
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), c.factor);
        EXPECT_EQ (e.getWidth(), 1110);
        EXPECT_EQ (e.getHeight(), 660);
    }
}

TEST_F (EditorTest, brightnessSliderSendsTheUnitsBrightness)
{
    auto& e = open();
    takeQueue();

    auto& slider = e.getSettingsMenu().getBrightnessSlider().slider;
    EXPECT_EQ (slider.getValue(), 100.0);
    EXPECT_TRUE (link.getQueuedCommands().empty());

    struct Case { double value; int sent; };
    for (auto c : { Case { 1, 2 }, Case { 3, 7 }, Case { 40, 102 }, Case { 50, 127 }, Case { 99, 252 }, Case { 100, 255 } })
    {
        slider.setValue (c.value, juce::sendNotificationSync);
        const auto queued = takeQueue();
        ASSERT_EQ (queued.size(), 1u) << c.value;
        EXPECT_EQ (queued[0].kind, CommandKind::setBrightness);
        EXPECT_EQ (queued[0].control, 37);
        EXPECT_EQ ((int) queued[0].value, c.sent) << c.value;
        EXPECT_EQ (queued[0].delayMs, 0);
    }

    // The channel knobs also report to the editor, which leaves them to their attachments.
    e.getLeftPanel().getKnobs().getKnob (0).setValue (124.0, juce::sendNotificationSync);
    EXPECT_EQ (countOf (takeQueue(), CommandKind::setBrightness), 0);
}

TEST_F (EditorTest, settingsMenuEntriesAndResults)
{
    auto& e = open();
    takeQueue();

    const auto entries = [&e]
    {
        std::vector<std::tuple<int, juce::String, bool>> result;

        const auto menu = e.getSettingsMenu().create();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            result.emplace_back (item.itemID, item.customComponent != nullptr ? "custom" : item.text, item.isTicked);
        }

        return result;
    };

    using Entry = std::tuple<int, juce::String, bool>;
    processor.autoConnect = true;
    EXPECT_EQ (entries(), (std::vector<Entry> { { 1, "About Vostrel TQ9 Control", false }, { 2, "Auto Connect", true },
                                                { 5, "custom", false }, { 6, "Restore Hardware State", false },
                                                { 0, "", false }, { 7, "Undo", false }, { 8, "Redo", false },
                                                { 0, "Keyboard Shortcuts", false } }));

    // Dismissing, or a click on the slider's item, changes nothing.
    for (auto result : { 0, 5 })
    {
        e.getCommands().invoke (result);
        EXPECT_TRUE (processor.autoConnect);
        EXPECT_TRUE (link.getQueuedCommands().empty());
    }

    e.getCommands().invoke (EditorCommands::autoConnect);
    EXPECT_FALSE (processor.autoConnect);
    EXPECT_FALSE (std::get<2> (entries()[1]));
    e.getCommands().invoke (EditorCommands::autoConnect);
    EXPECT_TRUE (processor.autoConnect);
    EXPECT_TRUE (link.getQueuedCommands().empty());

    e.getCommands().invoke (EditorCommands::restoreHardwareState);
    const auto queued = takeQueue();
    ASSERT_EQ (queued.size(), 1u);
    EXPECT_EQ (queued[0].kind, CommandKind::restoreHardwareState);
    EXPECT_EQ (queued[0].control, 0);

    EXPECT_EQ (AboutBox::getTitle(), "Vostrel TQ9 Control Beta 0.4.2");
    EXPECT_TRUE (AboutBox::getText().endsWith ("please visit " + juce::String (ProductInfo::makerUrl)));
    EXPECT_EQ (e.getStatusBar().getVersionLabel().getText(), "V0.4.2 Beta");
}

TEST_F (EditorTest, undoRedoAndTheCompareRowActOnTheSettings)
{
    auto& e = open();
    auto& history = processor.history;
    const auto gain = [this] { return processor.parameters.getRawParameterValue ("gain_lo_left")->load(); };
    const auto turn = [this] (float value)
    {
        auto* p = processor.parameters.getParameter ("gain_lo_left");
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
        MessagePump::flush();
    };

    const auto enabledItems = [&e]
    {
        std::map<int, bool> enabled;
        const auto menu = e.getSettingsMenu().create();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            enabled[it.getItem().itemID] = it.getItem().isEnabled;

        return std::make_pair (enabled[EditorCommands::undo],
                               enabled[EditorCommands::redo]);
    };

    turn (3.0f);
    EXPECT_EQ (enabledItems(), std::make_pair (true, false));

    // The keys and the menu.
    const auto command = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (gain(), 0.0f);
    EXPECT_EQ (enabledItems(), std::make_pair (false, true));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('y', command, 0)));
    EXPECT_EQ (gain(), 3.0f);
    e.getCommands().invoke (EditorCommands::undo);
    EXPECT_EQ (gain(), 0.0f);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (gain(), 3.0f);
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z')));

    // B, changed on its own, then A again; the buttons follow undo too.
    e.getTopBar().getCompareButton (true).triggerClick();
    MessagePump::flush();
    EXPECT_TRUE (history.isShowingB());
    EXPECT_EQ (gain(), 0.0f);
    turn (-2.0f);
    e.getTopBar().getCompareButton (false).triggerClick();
    MessagePump::flush();
    EXPECT_EQ (gain(), 3.0f);
    EXPECT_TRUE (e.getTopBar().getCompareButton (false).getToggleState());

    e.getCommands().invoke (EditorCommands::undo);
    MessagePump::flush();
    EXPECT_EQ (gain(), -2.0f);
    EXPECT_TRUE (e.getTopBar().getCompareButton (true).getToggleState());
    EXPECT_FALSE (e.getTopBar().getCompareButton (false).getToggleState());

    // The copy menu.
    std::vector<juce::String> copies;
    const auto copyMenu = e.getTopBar().createCopyMenu();

    for (juce::PopupMenu::MenuItemIterator it (copyMenu); it.next();)
        copies.push_back (it.getItem().text);

    EXPECT_EQ (copies, (std::vector<juce::String> { "copy A to B", "copy B to A" }));
    e.getCommands().invoke (EditorCommands::copyBToA);
    e.getTopBar().getCompareButton (false).triggerClick();
    MessagePump::flush();
    EXPECT_EQ (gain(), -2.0f);
    turn (5.0f);
    e.getCommands().invoke (EditorCommands::copyAToB);
    e.getTopBar().getCompareButton (true).triggerClick();
    MessagePump::flush();
    EXPECT_EQ (gain(), 5.0f);
}

TEST (Knob, anArrowKeyMovesByOneOfTheUnitsSteps)
{
    struct Case { const char* prefix; double from; int direction; double to; };
    const Case cases[] {
        { "lo", 100.0, 1, 108.0 },          { "lo", 100.0, -1, 96.0 },
        { "lo_cut", 18.0, -1, 18.0 },       { "hi_cut", 40000.0, 1, 40000.0 },
        { "hi_cut", 20000.0, 1, 21000.0 },  { "hi_cut", 20000.0, -1, 19500.0 },
        { "gain_lo", 0.0, 1, 0.5 },         { "gain_lo", -10.0, -1, -10.0 },
        { "gain_input", 19.0, 1, 20.0 },    { "gain_output", -20.0, 1, -19.0 },
    };

    for (auto& c : cases)
        EXPECT_EQ (Knob::stepFrom (c.prefix, c.from, c.direction), c.to) << c.prefix << " " << c.from << " " << c.direction;
}

TEST_F (EditorTest, theKeyboardReachesTheControlsInReadingOrder)
{
    auto& e = open();
    // The right channel's greyed controls take no focus in Stereo.
    setMode (ParameterSet::Mode::dualMono);
    MessagePump::flush();

    // The order Tab follows, through the bars' controls too.
    juce::StringArray names;

    for (auto* c : juce::KeyboardFocusTraverser().getAllComponents (&e))
        names.add (c->getName());

    // The top bar from left to right, the mode buttons, each channel by rows, the bottom bar.
    EXPECT_EQ (names.joinIntoString (" ").upToFirstOccurrenceOf (" lo ", false, false),
               "compare_a compare_b compare_copy link presetButtonLeft preset presetButtonRight savePreset device "
               "link presetButtonLeft preset presetButtonRight savePreset dual_mono_button stereo_button mid_side_button");
    EXPECT_EQ (names[names.size() - 2], "settingsButton");
    EXPECT_EQ (names[names.size() - 1], "scaling");
    EXPECT_EQ (names.size(), 9 + 5 + 3 + 2 * 17 + 2);

    // Every knob is a stop, and an arrow key on it is one step of the history.
    auto& knob = e.getLeftPanel().getKnobs().getKnob (3);
    EXPECT_TRUE (knob.getWantsKeyboardFocus());
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    MessagePump::flush();
    EXPECT_EQ (processor.parameters.getRawParameterValue ("gain_lo_left")->load(), 0.5f);
    EXPECT_TRUE (processor.history.undo());
    EXPECT_EQ (processor.parameters.getRawParameterValue ("gain_lo_left")->load(), 0.0f);
    EXPECT_EQ (mode(), (int) ParameterSet::Mode::dualMono);

    // The settings menu lists the keys.
    const auto menu = e.getSettingsMenu().create();
    const juce::PopupMenu* keys = nullptr;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Keyboard Shortcuts")
            keys = it.getItem().subMenu.get();

    ASSERT_NE (keys, nullptr);
    std::vector<juce::String> listed;

    for (juce::PopupMenu::MenuItemIterator it (*keys); it.next();)
        listed.push_back (it.getItem().shortcutKeyDescription);

    EXPECT_EQ (listed.size(), e.getCommands().getShortcuts().size());
    EXPECT_NE (std::find (listed.begin(), listed.end(), "Page Down"), listed.end());
}

TEST_F (EditorTest, tooltipsNameTheModesAndSayWhyTheRightChannelIsGreyed)
{
    auto& e = open();
    auto& selector = e.getModeSelector();
    EXPECT_EQ (selector.dualMonoButton.getTooltip(), "Dual Mono");
    EXPECT_EQ (selector.stereoButton.getTooltip(), "Stereo");
    EXPECT_EQ (selector.midSideButton.getTooltip(), "Mid Side");
    EXPECT_TRUE (e.getStatusBar().getSettingsButton().getTooltip().startsWith ("Settings"));
    EXPECT_TRUE (e.getLeftPanel().getNextButton().getTooltip().contains ("Page Down"));

    auto& rightKnob = e.getRightPanel().getKnobs().getKnob (0);
    auto& rightBox = e.getRightPanel().getPresetBox();

    for (auto m : { ParameterSet::Mode::stereo, ParameterSet::Mode::dualMono, ParameterSet::Mode::stereo, ParameterSet::Mode::midSide })
    {
        setMode (m);
        MessagePump::flush();
        const auto stereo = m == ParameterSet::Mode::stereo;
        EXPECT_EQ (rightKnob.getTooltip().startsWith ("In Stereo the right channel follows the left"), stereo) << (int) m;
        EXPECT_EQ (rightBox.getTooltip().startsWith ("In Stereo"), stereo) << (int) m;
        EXPECT_EQ (e.getRightTitle().getTooltip().isNotEmpty(), m != ParameterSet::Mode::dualMono) << (int) m;
    }

    struct Case { const char* box; bool connected; const char* tip; };
    const Case cases[] {
        { "None", false, "No unit chosen" },
        { "Vostrel_TQ9 TQ9E0001", true, "Vostrel TQ9, serial TQ9E0001" },
        { "Vostrel_TQ9 TQ9E0001", false, "Vostrel TQ9, serial TQ9E0001 (not connected)" },
    };

    for (auto& c : cases)
        EXPECT_EQ (TopBar::describeUnit (c.box, c.connected), c.tip);
}

TEST_F (EditorTest, droppedPresetFilesAreImportedAndTheStatusLineSaysSoForAWhile)
{
    auto& e = open();
    const auto elsewhere = folders.root.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    PresetManager (processor.parameters, elsewhere, folders.logs).savePreset ("Dropped", "left");
    const auto file = elsewhere.getChildFile ("Dropped.preset").getFullPathName();

    const auto notes = elsewhere.getChildFile ("notes.txt").getFullPathName();
    EXPECT_TRUE (e.isInterestedInFileDrag ({ notes, file }));
    EXPECT_FALSE (e.isInterestedInFileDrag ({ notes, "Dropped.preset" }));

    e.filesDropped ({ file }, 10, 10);
    EXPECT_TRUE (folders.presets.getChildFile ("Dropped.preset").existsAsFile());
    EXPECT_TRUE (e.getLeftPanel().getPresetManager().getPresetNames().contains ("Dropped"));
    EXPECT_EQ (e.getRightPanel().getPresetBox().getItemText (0), "Dropped");
    e.getLinkStatus().update();
    EXPECT_EQ (e.getStatusBar().getInfoLabel().getText(), "Info: 1 preset imported");

    // A name taken is asked about, and only what came in at once is counted.
    PresetManager (processor.parameters, elsewhere, folders.logs).savePreset ("Second", "left");
    auto asked = 0;
    e.getLeftPanel().getPresetRow().showQuestion = [&asked] (const juce::MessageBoxOptions&, std::function<void (int)> answer)
    {
        ++asked;
        answer (0);
    };
    e.filesDropped ({ file, elsewhere.getChildFile ("Second.preset").getFullPathName(), file }, 10, 10);
    EXPECT_EQ (asked, 2);
    e.getLinkStatus().update();
    EXPECT_EQ (e.getStatusBar().getInfoLabel().getText(), "Info: 1 preset imported");
}

// A preset a command loads onto a channel of the window's becomes that
// channel's current one, as if picked in its box: the box shows it and Next
// goes on from it, the other channel's box untouched.
TEST_F (EditorTest, aPresetACommandLoadsIsTheChannelsCurrentPreset)
{
    auto& e = open();
    setMode (ParameterSet::Mode::dualMono);

    for (auto* name : { "Alpha", "Beta", "Gamma" })
        PresetManager (processor.parameters, folders.presets, folders.logs).savePreset (name, "left");

    auto& row = e.getLeftPanel().getPresetRow();
    row.getPresetManager().loadPreset ("Alpha", "left");
    e.getLeftPanel().getPresetBox().setText ("Alpha", juce::dontSendNotification);

    const auto parsed = CommandParser::parse ({ "load-preset", "Beta", "--channel", "left" }, CommandParser::Origin::holderSocket);
    ASSERT_TRUE (parsed.command.has_value()) << parsed.problem;
    const auto outcome = CommandRunner (processor, { folders.presets, folders.logs }).run (*parsed.command);
    ASSERT_EQ (outcome.exitCode, ExitCode::done) << outcome.err;

    EXPECT_EQ (e.getLeftPanel().getPresetBox().getText(), "Beta");
    EXPECT_EQ (e.getRightPanel().getPresetBox().getText(), "");
    EXPECT_TRUE (row.getPresetManager().loadNextPreset ("left").wasOk());
    EXPECT_EQ (row.getPresetManager().getCurrentPresetName().toString(), "Gamma");
}

// A value typed into a knob's box that gives none leaves the knob and its
// parameter and says why on the status line, in either channel; a number
// beyond the range takes the range's end, as a host's knob does.
TEST_F (EditorTest, aRefusedTypedValueKeepsTheKnobAndTheStatusLineSaysWhy)
{
    auto& e = open();
    setMode (ParameterSet::Mode::dualMono);
    MessagePump::flush();

    struct Case { bool right; const char* prefix; const char* typed; float expected; const char* status; };
    const Case cases[] {
        { false, "hi", "abc", 12000.0f, "Warning: Hi Freq: \"abc\" is not a frequency from 5.0 kHz to 25.0 kHz" },
        { true, "gain_lo", "2,5", 0.0f, "Warning: Low Gain: \"2,5\" is not a gain in dB from -10 to 10 dB" },
        { false, "lo_cut", "5 dB", 18.0f, "Warning: LoCut Freq: \"5 dB\" is not a frequency from 18 Hz to 180 Hz" },
        { false, "hi", "99k", 25000.0f, nullptr },
        { true, "gain_input", "-1e999", -20.0f, nullptr },
    };

    for (auto& c : cases)
    {
        auto& panel = c.right ? e.getRightPanel() : e.getLeftPanel();
        juce::Slider* knob = nullptr;

        for (int i = 0; i < KnobGroup::numKnobs; ++i)
            if (panel.getKnobs().getKnob (i).getName() == c.prefix)
                knob = &panel.getKnobs().getKnob (i);

        ASSERT_NE (knob, nullptr) << c.prefix;
        const auto id = ParameterSet::channelId (c.prefix, panel.getChannelName());
        SCOPED_TRACE (id + " \"" + c.typed + "\"");
        e.showInfo ("Disconnected");
        juce::Label* box = nullptr;

        for (auto* child : knob->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;

        ASSERT_NE (box, nullptr);
        box->setText (c.typed, juce::sendNotificationSync);
        MessagePump::flush();
        e.getLinkStatus().update();

        EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), c.expected);
        EXPECT_EQ (e.getStatusBar().getInfoLabel().getText(), c.status != nullptr ? c.status : "Info: Disconnected");
        EXPECT_EQ (box->getText(), knob->getTextFromValue (c.expected));
    }
}

TEST (AboutBox, namesTheFormatsThisSystemGets)
{
    struct Case { juce::StringArray formats; const char* text; };
    const Case cases[] {
        { {}, "" },
        { { "VST3" }, "VST3" },
        { { "VST3", "AU" }, "VST3 or AU" },
        { { "VST3", "LV2", "AU" }, "VST3, LV2 or AU" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AboutBox::describePluginFormats (c.formats), c.text) << c.formats.joinIntoString (",");

    // Windows gets the VST3 alone, Linux the VST3 and the LV2; neither an AU.
   #if JUCE_WINDOWS
    const auto expected = "\n \n Plugin: VST3 \n";
   #else
    const auto expected = "\n \n Plugin: VST3 or LV2 \n";
   #endif
    EXPECT_TRUE (AboutBox::getText().contains (expected))
        << AboutBox::getText();
}

TEST_F (EditorTest, layOutMatchesTheFrame)
{
    auto& e = open();
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1110, 660));

    struct Case { const char* name; juce::Rectangle<int> bounds; };
    const Case cases[] {
        { "leftTitle", { 30, 28, 500, 100 } },         { "rightTitle", { 580, 28, 500, 100 } },
        { "device", { 480, 5, 160, 25 } },             { "scaling", { 1045, 630, 60, 25 } },
        { "settingsButton", { 1020, 630, 25, 25 } },   { "version", { 930, 627, 90, 30 } },
        { "info", { 2, 627, 800, 30 } },               { "dual_mono_button", { 480, 128, 50, 50 } },
        { "stereo_button", { 530, 128, 50, 50 } },     { "mid_side_button", { 580, 128, 50, 50 } },
        { "compare_a", { 10, 5, 25, 25 } },            { "compare_b", { 35, 5, 25, 25 } },
        { "compare_copy", { 68, 5, 58, 25 } },
    };

    for (auto& c : cases)
    {
        auto* child = findByName (e, c.name);
        ASSERT_NE (child, nullptr) << c.name;
        EXPECT_EQ (e.getLocalArea (child->getParentComponent(), child->getBounds()), c.bounds) << c.name;
    }

    auto& presetBox = e.getRightPanel().getPresetBox();
    EXPECT_EQ (e.getLocalArea (&presetBox, presetBox.getLocalBounds()), juce::Rectangle<int> (735, 5, 200, 25));

    // The frame's own paint: the background, and two rules centred on rows 34 and
    // 625, so each covers half of the pixel rows either side.
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), false, 1.0f);
    const juce::Colour background (0xff2b2b2b);
    const auto halfRule = background.interpolatedWith (juce::Colour (0xff3f4040), 0.5f);

    for (int y : { 36, 600, 627 })
        EXPECT_EQ (image.getPixelAt (700, y), background) << y;

    for (int y : { 33, 34, 624, 625 })
        EXPECT_LE (std::abs ((int) image.getPixelAt (700, y).getRed() - (int) halfRule.getRed()), 1) << y;
}

TEST_F (EditorTest, anExtraPanelFollowsLayoutAndClicks)
{
    struct CountingPanel : public FactoryPanel
    {
        CountingPanel (int& r, int& c) : resizes (r), clicks (c) {}
        void onEditorResized() override { ++resizes; }
        void onEditorButtonClicked (juce::Button&) override { ++clicks; }
        int& resizes;
        int& clicks;
    };

    auto& e = open();
    int resizes = 0, clicks = 0;
    e.setFactoryPanel (std::make_unique<CountingPanel> (resizes, clicks));

    e.setBounds (0, 0, 1110, 661);
    EXPECT_EQ (resizes, 1);

    // The IN button reports to the editor as well as to its panel.
    e.getLeftPanel().getToggle (0).triggerClick();
    MessagePump::flush();
    EXPECT_EQ (clicks, 1);
}
