// Arbitrary input reports from the unit, in each mode: while the version and
// state are requested, while listening, and in a later restore. Whatever
// arrives, no parameter leaves its range and every value written back to the
// unit stays within 0 to 40.
#include "FuzzChecks.h"
#include "HidControlThread.h"
#include "TestProcessor.h"
#include "VirtualHidBus.h"

namespace
{
    using FuzzChecks::fail;

    constexpr const char* serial = "FUZZ0001";

    struct Rig
    {
        TestProcessor processor;
        std::unique_ptr<HidControlThread> link;
    };

    std::unique_ptr<Rig> rig;

    void checkWrites()
    {
        for (auto& report : VirtualHidBus::instance().getRecord (serial))
        {
            if (report.bytes.size() != 3 || report.bytes[0] != 2)
                fail ("malformed output report");

            const auto control = report.bytes[1];
            const auto value = report.bytes[2];

            if (control < ControlMap::numControls && value > ControlMap::maxDeviceValue)
                fail ("device value " + juce::String (value) + " written to control " + juce::String (control));
        }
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

    rig = std::make_unique<Rig>();
    rig->link = std::make_unique<HidControlThread> (rig->processor.parameters, options);
    std::atexit (cleanUp);
    return 0;
}

/*  Input: a mode byte, a flags byte (bit 0: the unit answers requests itself,
    bit 1: restore the state at the end), then reports, each a length byte
    (0 to 38) followed by that many bytes.
*/
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;

    auto& processor = rig->processor;
    auto& link = *rig->link;
    auto& bus = VirtualHidBus::instance();

    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());

    auto& mode = *processor.parameters.getParameter (ParameterSet::modeId);
    mode.setValueNotifyingHost (mode.convertTo0to1 ((float) (data[0] % 3)));
    const auto unitAnswers = (data[1] & 1) != 0;
    const auto restore = (data[1] & 2) != 0;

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

    link.refreshDeviceList();
    link.queueConnect ("Vostrel_TQ9 " + juce::String (serial));

    while (link.processNextCommand()) {}

    while (bus.waitForInputTaken (serial, std::chrono::milliseconds (0)) == false)
        link.pollDevice (0);

    if (restore)
    {
        link.queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });

        while (link.processNextCommand()) {}
    }

    FuzzChecks::deliverPostedCalls();
    FuzzChecks::checkParameters (processor);

    // Everything goes back to the unit, as the processor would send it.
    bus.clearRecord (serial);

    for (auto& id : ParameterSet::allIds())
        link.sendParameter (id, processor.parameters.getRawParameterValue (id)->load(), 0);

    link.queueDisconnect();

    while (link.processNextCommand()) {}

    checkWrites();
    return 0;
}
