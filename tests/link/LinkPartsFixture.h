#pragma once

#include "PacedWriter.h"
#include "ReportRouter.h"
#include "StateSnapshot.h"
#include "TestProcessor.h"
#include "UnitConnection.h"
#include "VirtualHidBus.h"

#include <gtest/gtest.h>

//==============================================================================
/**
    The control thread's parts wired as HidControlThread wires them, stepped by
    the test: no thread reads the unit, and the calls posted for the message
    thread wait until runPosted.
*/
struct LinkParts
{
    LinkParts()
    {
        HidDevice::initialiseLibrary();
        ControlMap::prepareTables();
    }

    ~LinkParts() { connection.close(); }

    void runPosted()
    {
        auto calls = std::exchange (posted, {});

        for (auto& call : calls)
            call();
    }

    /** Carries out every write waiting, as the control thread does. */
    void drain()
    {
        ControlCommand command;

        while (writer.takeNext (command))
        {
            writer.write (command);
            writer.finishTaken();
        }
    }

    /** A report read now, as the reader would stamp it. */
    void report (int control, int deviceValue)
    {
        router.handleControlChange ((juce::uint8) control, (juce::uint8) deviceValue, writer.commandsQueued());
    }

    float realValue (const juce::String& id) { return processor.realValue (id); }
    void setRealValue (const juce::String& id, float real) { processor.setRealValue (id, real); }
    void setMode (ParameterSet::Mode mode) { setRealValue (ParameterSet::modeId, (float) mode); }

    TestProcessor processor;
    std::vector<std::function<void()>> posted;
    /** The controls the router asked to bring back to the screen's value. */
    std::vector<int> overruled;
    std::function<void (std::function<void()>)> post { [this] (std::function<void()> call) { posted.push_back (std::move (call)); } };
    juce::int64 clockMs = 1000000;

    juce::CriticalSection queueLock;
    juce::String openSerial, openProblem;
    HidDevice device;
    WakeSignal wake;
    HidReportReader reader { device, [this] { wake.post(); }, [this] { return writer.commandsQueued(); } };
    EchoFilter echoFilter { [this] { return clockMs; } };
    StateSnapshot snapshot { processor.parameters, post };
    ReportRouter router { device, reader, wake, echoFilter, processor.parameters,
                          { [this] { return writer.commandsQueued(); },
                            [this] (int slot, juce::uint64 stamp) { return writer.changedSince (slot, stamp); },
                            [this] { connection.close(); },
                            post,
                            [this] (int control, bool) { overruled.push_back (control); } } };
    UnitConnection connection { device, reader, router, snapshot, { queueLock, openSerial, openProblem }, answerTimeoutMs, false };
    PacedWriter writer { queueLock, wake, device, echoFilter, router, false };

    /** Short, for the cases where the unit stays silent; the virtual unit answers at once. */
    static constexpr int answerTimeoutMs = 20;
};

//==============================================================================
using Bytes = std::vector<std::uint8_t>;

/** A fresh set of parts over the virtual bus with one unit plugged in. */
class LinkPartsTest : public ::testing::Test
{
protected:
    static constexpr const char* serial = "TQ9A0001";

    void SetUp() override
    {
        bus.reset();
        bus.addUnit (serial, HidDevice::defaultVendorId);
        link = std::make_unique<LinkParts>();
    }

    void TearDown() override
    {
        link.reset();
        EXPECT_EQ (bus.getNumOpenHandles(), 0);
        bus.reset();
    }

    /** Starts again with new parts and the unit as it was plugged in. */
    LinkParts& freshLink()
    {
        link.reset();
        bus.reset();
        bus.addUnit (serial, HidDevice::defaultVendorId);
        link = std::make_unique<LinkParts>();
        return *link;
    }

    void connect()
    {
        link->connection.refreshDeviceList();
        link->connection.connect (link->device.nameForSerial (serial));
    }

    /** The bytes the unit received since it was connected, requests left out. */
    std::vector<Bytes> written() const
    {
        std::vector<Bytes> result;

        for (auto& report : bus.getRecord (serial))
            if (report.bytes.size() < 2 || report.bytes[1] != HidDevice::requestSelector)
                result.push_back (report.bytes);

        return result;
    }

    void frontPanel (int control, int value)
    {
        bus.withUnit (serial, [control, value] (VirtualUnit& unit) { unit.turnControl (control, value); });
    }

    VirtualHidBus& bus = VirtualHidBus::instance();
    std::unique_ptr<LinkParts> link;
};
