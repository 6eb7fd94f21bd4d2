/*
 * Formats, judges and compares versions; the patch number plays no part in compatibility, so 0.3.0
 * and 0.12.4 pass while 0.2.9 and 1.0.0 do not.
 */
#include "FirmwareVersion.h"

juce::String FirmwareVersion::toString() const
{
    return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);
}

bool FirmwareVersion::isCompatible() const noexcept
{
    return major == 0 && minor >= 3;
}

bool FirmwareVersion::operator== (const FirmwareVersion& other) const noexcept
{
    return major == other.major && minor == other.minor && patch == other.patch;
}

bool FirmwareVersion::operator!= (const FirmwareVersion& other) const noexcept
{
    return ! operator== (other);
}
