#pragma once

#include "ControlServer.h"
#include "DemoHidBackend.h"
#include "ProductInfo.h"

#include <memory>

//==============================================================================
/**
    The unit the program's demo shows: one simulated unit, DEMO0001, plugged
    into a bus of the program's own, behaving on the wire as the build's
    virtual unit does (it is the same code), and its control socket, through
    which demo-panel and tq9-unit turn its front panel.
*/
class DemoUnit
{
public:
    static constexpr const char* serial = ProductInfo::demoSerial;

    /** The unit plugged in, listening at socketPath unless that is empty. */
    explicit DemoUnit (const std::string& socketPath);

    /** The HID library to give HidDevice::useBackend; it lives as long as this. */
    HidBackend& getBackend() noexcept { return backend; }

    VirtualHidBus& getBus() noexcept { return bus; }

    /** Whether the control socket is open. */
    bool isListening() const noexcept;

    /** The name the program lists the unit under, as the device box shows it. */
    static juce::String getUnitName();

private:
    VirtualHidBus bus;
    DemoHidBackend backend { bus };
    /** Last, so that it ends first: its thread drives the bus. */
    std::unique_ptr<ControlServer> server;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DemoUnit)
};
