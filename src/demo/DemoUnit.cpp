/*
 * Plugs one simulated unit into a bus of its own and opens a control server on that bus only when
 * given a socket path.
 */
#include "DemoUnit.h"

#include "HidDevice.h"

DemoUnit::DemoUnit (const std::string& socketPath)
{
    bus.addUnit (serial, HidDevice::defaultVendorId);

    if (! socketPath.empty())
        server = std::make_unique<ControlServer> (bus, socketPath, HidDevice::defaultVendorId);
}

bool DemoUnit::isListening() const noexcept
{
    return server != nullptr && server->isListening();
}

juce::String DemoUnit::getUnitName()
{
    return HidDevice().nameForSerial (serial);
}
