// tq9-state-probe <settings file>
// Prints the processor state saved in a settings file in the form the virtual
// unit's "state" command uses, so that scripts can compare the two:
//   device VU000001 auto_connect off
//   mode 0
//   values v0 v1 ... v33          (device values in control-number order)
#include "ControlMap.h"
#include "TestProcessor.h"

#include <iostream>

namespace
{
    // Gives null when the file does not parse, when no VALUE is named filterState, or when its
    // data does not decode.
    std::unique_ptr<juce::XmlElement> readSavedState (const juce::File& settings)
    {
        const auto xml = juce::parseXML (settings);

        if (xml == nullptr)
            return {};

        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        {
            if (value->getStringAttribute ("name") != "filterState")
                continue;

            // MemoryBlock has its own text encoding, with the size in front, so a standard Base64
            // decoder cannot replace this call.
            juce::MemoryBlock data;

            if (data.fromBase64Encoding (value->getStringAttribute ("val")))
                return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
        }

        return {};
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tq9-state-probe <settings file>\n";
        return 2;
    }

    // Has to be constructed before the processor and outlive it, since the parameter tree relies
    // on the framework's message thread.
    juce::ScopedJuceInitialiser_GUI framework;
    const auto state = readSavedState (juce::File (juce::String::fromUTF8 (argv[1])));

    if (state == nullptr || ! state->hasTagName ("Lyrasene"))
    {
        std::cout << "no saved state\n";
        return 1;
    }

    TestProcessor processor;
    processor.parameters.replaceState (juce::ValueTree::fromXml (*state));

    juce::String device ("none"), autoConnect ("none");

    if (auto* node = state->getChildByName ("DEVICE"))
    {
        // Keeps what follows the first space, so "Unit VU000001" gives "VU000001". A name without
        // a space gives an empty string, printed as "none".
        device = node->getStringAttribute ("device_name").fromFirstOccurrenceOf (" ", false, false);
        autoConnect = node->getStringAttribute ("auto_connect");
    }

    auto realValue = [&processor] (const juce::String& id)
    {
        // This is the value in the parameter's own range, not the normalised 0 to 1. The id must
        // belong to a parameter, as the lookup gives a null pointer otherwise.
        return processor.parameters.getRawParameterValue (id)->load();
    };

    juce::String values;

    for (int control = 0; control < ControlMap::numChannelControls; ++control)
    {
        const auto& id = ControlMap::controlIdList()[control];
        // Appending in loop order is what puts the values in control-number order.
        values << " " << ControlMap::toDeviceValue (id, realValue (id), processor.parameters);
    }

    std::cout << "device " << (device.isEmpty() ? "none" : device) << " auto_connect " << autoConnect << "\n"
              << "mode " << juce::roundToInt (realValue (ParameterSet::modeId)) << "\n"
              << "values" << values << "\n";
    return 0;
}
