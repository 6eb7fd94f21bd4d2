// A module carrying a copy of the link and calling the system's HID library,
// as each plug-in module does: the plug-ins' stand-in where none are built
// (the sanitised builds). HidModulesTest makes, drives and destroys its
// HidDevice through the module's symbol table; this keeps that code in the
// module, which has no entry point of its own to reach it from.
#include "HidDevice.h"

[[maybe_unused]] __attribute__ ((used, retain)) static void useDevice()
{
    const HidDevice device;
    device.enumerate();
}
