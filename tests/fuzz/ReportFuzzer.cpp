// Arbitrary input reports from the unit, in each mode: while the version and
// state are requested, while listening, and in a later restore. Whatever
// arrives, no parameter leaves its range and every value written back to the
// unit stays within 0 to 40.
//
// The target is the message thread: the link runs without its thread, and
// the changes it posts go to a queue the target runs itself, so no message
// loop turns per input.
#include "FuzzChecks.h"
#include "HidControlThread.h"
#include "PostedCalls.h"
#include "TestProcessor.h"
#include "VirtualHidBus.h"

namespace
{
    using FuzzChecks::fail;

    constexpr const char* serial = "FUZZ0001";

    struct Rig
    {
        explicit Rig (HidControlThread::Options options)
        {
            options.postToMessageThread = posted.poster();
            link = std::make_unique<HidControlThread> (processor.parameters, options);
        }

        PostedCalls posted;
        TestProcessor processor;
        std::unique_ptr<HidControlThread> link;
    };

    std::unique_ptr<Rig> rig;

    void checkWrites()
    {
        VirtualHidBus::instance().withUnit (serial, [] (VirtualUnit& unit)
        {
            for (auto& report : unit.record)
            {
                if (report.bytes.size() != 3 || report.bytes[0] != 2)
                    fail ("malformed output report");

                const auto control = report.bytes[1];
                const auto value = report.bytes[2];

                if (control < ControlMap::numControls && value > ControlMap::maxDeviceValue)
                    fail ("device value " + juce::String (value) + " written to control " + juce::String (control));
            }
        });
    }

    /** Queues the value of each parameter, or of each one away from its
        default, for the unit, and writes them. */
    void sendToUnit (bool everyParameter)
    {
        auto& processor = rig->processor;

        for (auto* p : processor.getParameters())
        {
            if (! everyParameter && p->getValue() == p->getDefaultValue())
                continue;

            const auto& id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
            rig->link->sendParameter (id, processor.parameters.getRawParameterValue (id)->load(), 0);
        }

        while (rig->link->processNextCommand()) {}
    }

    bool unitHasInput()
    {
        auto pending = false;
        VirtualHidBus::instance().withUnit (serial, [&pending] (VirtualUnit& unit) { pending = unit.hasInputReport(); });
        return pending;
    }

    void cleanUp()
    {
        rig.reset();
        juce::shutdownJuce_GUI();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();

    HidControlThread::Options options;
    options.startThread = false;
    options.answerTimeoutMs = 0;
    rig = std::make_unique<Rig> (options);

    // Connecting looks the unit up in this list; the unit each input gets
    // has the same serial, so one enumeration serves every input.
    auto& bus = VirtualHidBus::instance();
    bus.reset();
    bus.addUnit (serial, HidDevice::defaultVendorId);
    rig->link->refreshDeviceList();

    // Every default, once: the inputs send only the values they changed.
    rig->link->queueConnect ("Vostrel_TQ9 " + juce::String (serial));
    sendToUnit (true);
    checkWrites();
    rig->link->queueDisconnect();

    while (rig->link->processNextCommand()) {}

    std::atexit (cleanUp);
    return 0;
}

/*  Input: a mode byte, a flags byte (bit 0: the unit answers requests itself,
    bit 1: restore the state at the end, bit 2: each change the link posts is
    applied at once, as by a message thread that keeps up; without it they
    are applied together at the end), then reports, each a length byte (0 to
    38) followed by that many bytes.
*/
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;

    auto& processor = rig->processor;
    auto& link = *rig->link;
    auto& bus = VirtualHidBus::instance();

    for (auto* p : processor.getParameters())
        if (p->getValue() != p->getDefaultValue())
            p->setValueNotifyingHost (p->getDefaultValue());

    auto& mode = *processor.parameters.getParameter (ParameterSet::modeId);
    mode.setValueNotifyingHost (mode.convertTo0to1 ((float) (data[0] % 3)));
    const auto unitAnswers = (data[1] & 1) != 0;
    const auto restore = (data[1] & 2) != 0;
    rig->posted.runAtOnce = (data[1] & 4) != 0;

    // A fresh unit for every input, so that what one input wrote to it does
    // not change what it answers to the next.
    bus.reset();
    bus.addUnit (serial, HidDevice::defaultVendorId);
    bus.withUnit (serial, [&] (VirtualUnit& unit)
    {
        unit.faults.silent = ! unitAnswers;

        for (std::size_t i = 2; i < size;)
        {
            const auto length = std::min<std::size_t> (data[i] % (HidDevice::reportSize + 1), size - i - 1);
            unit.injectReport ({ data + i + 1, data + i + 1 + length });
            i += 1 + length;
        }
    });

    link.queueConnect ("Vostrel_TQ9 " + juce::String (serial));

    while (link.processNextCommand()) {}

    if (! link.isConnected())
        fail ("the unit could not be opened");

    while (unitHasInput() && link.isConnected())
        link.pollDevice (0);

    if (restore)
    {
        link.queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });

        while (link.processNextCommand()) {}
    }

    rig->posted.runAll();
    FuzzChecks::checkParameters (processor);

    // What changed goes back to the unit, as the processor would send it. A
    // parameter at its default writes what it wrote once at the start, which
    // was checked then.
    bus.clearRecord (serial);
    sendToUnit (false);
    checkWrites();

    link.queueDisconnect();

    while (link.processNextCommand()) {}

    return 0;
}
