#pragma once

#include "HidControlThread.h"
#include "MessagePump.h"
#include "TestProcessor.h"
#include "VirtualHidBus.h"

#include <gtest/gtest.h>


//==============================================================================
using Bytes = std::vector<std::uint8_t>;

/** A link over the virtual bus with one unit plugged in and a clock the test moves. */
class LinkTest : public ::testing::Test
{
protected:
    static constexpr const char* serial = "TQ9A0001";
    static constexpr const char* otherSerial = "TQ9B0002";

    void SetUp() override
    {
        bus.reset();
        bus.addUnit (serial, HidDevice::defaultVendorId);
    }

    void TearDown() override
    {
        link.reset();
        flushMessages();
        EXPECT_EQ (bus.getNumOpenHandles(), 0);
        bus.reset();
    }

    HidControlThread::Options options (bool threaded)
    {
        HidControlThread::Options result;
        result.clock = [this] { return clockMs.load(); };
        result.startThread = threaded;
        return result;
    }

    /** A link that runs on its own thread, as in the program. */
    HidControlThread& startLink()
    {
        link = std::make_unique<HidControlThread> (processor.parameters, options (true));
        return *link;
    }

    /** A link the test steps itself, one command or read at a time. */
    HidControlThread& steppedLink (int answerTimeoutMs = HidDevice::answerTimeoutMs)
    {
        auto o = options (false);
        o.answerTimeoutMs = answerTimeoutMs;
        link = std::make_unique<HidControlThread> (processor.parameters, o);
        return *link;
    }

    static juce::String nameOf (const juce::String& unitSerial) { return "Vostrel_TQ9 " + unitSerial; }

    /** Refreshes the list and connects a stepped link. */
    void connect (const juce::String& unitSerial = serial)
    {
        link->refreshDeviceList();
        link->queueConnect (nameOf (unitSerial));
        drain();
    }

    /** Carries out everything queued on a stepped link. */
    void drain()
    {
        while (link->processNextCommand()) {}
    }

    /** Waits until a threaded link has carried out everything queued. */
    bool waitUntilIdle (int timeoutMs = 10000)
    {
        return pumpUntil ([this] { return link->getQueuedCommands().empty(); }, timeoutMs);
    }

    /** Delivers posted messages for about ms milliseconds. */
    static void pumpMessages (int ms) { MessagePump::runFor (ms); }

    /** Delivers every call posted to the message thread so far. */
    static void flushMessages() { MessagePump::flush(); }

    template <typename Predicate>
    static bool pumpUntil (Predicate&& predicate, int timeoutMs = 5000)
    {
        return MessagePump::until (std::forward<Predicate> (predicate), timeoutMs);
    }

    /** The bytes the unit received, oldest first. */
    std::vector<Bytes> written (const std::string& unitSerial = serial) const
    {
        std::vector<Bytes> result;

        for (auto& report : bus.getRecord (unitSerial))
            result.push_back (report.bytes);

        return result;
    }

    void frontPanel (int control, int value, const std::string& unitSerial = serial)
    {
        bus.withUnit (unitSerial, [control, value] (VirtualUnit& unit) { unit.turnControl (control, value); });
    }

    void inject (Bytes report, const std::string& unitSerial = serial)
    {
        bus.withUnit (unitSerial, [&] (VirtualUnit& unit) { unit.injectReport (std::move (report)); });
    }

    /** Reads every report the unit has queued and applies the posted changes. */
    void pollAll()
    {
        while (bus.waitForInputTaken (serial, std::chrono::milliseconds (0)) == false)
            link->pollDevice (0);

        flushMessages();
    }

    float realValue (const juce::String& id) { return processor.realValue (id); }
    void setRealValue (const juce::String& id, float real) { processor.setRealValue (id, real); }

    void setMode (ParameterSet::Mode mode) { setRealValue (ParameterSet::modeId, (float) mode); }

    VirtualHidBus& bus = VirtualHidBus::instance();
    TestProcessor processor;
    std::atomic<juce::int64> clockMs { 1000000 };
    std::unique_ptr<HidControlThread> link;
};
