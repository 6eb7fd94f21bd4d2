/*
 * Builds the name byte by byte over the serial's UTF-8.
 */
#include "SerialName.h"

juce::String SerialName::escaped (const juce::String& serial)
{
    juce::String name;

    for (auto* byte = serial.toRawUTF8(); *byte != 0; ++byte)
    {
        const auto c = static_cast<unsigned char> (*byte);

        // '_' itself is escaped, which keeps the result reversible: "A_1" becomes "A_5f1".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')
            name << juce::String::charToString (static_cast<juce::juce_wchar> (c));
        else
            name << "_" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 2);
    }

    return name;
}
