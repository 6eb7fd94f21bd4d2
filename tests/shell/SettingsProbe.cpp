// Prints what a settings file holds, for the end-to-end tests:
//   windowX=<x> windowY=<y> root=<tag> params=<n> device=<n> [<id>=<value> ...]
// with the saved value of each parameter id given after the file, or of an
// attribute of the unit's entry (device_name, spaces as underscores), of the
// setting not shown (other.<id>), or which one is shown (showing); or, with
// --presets <folder>, the preset names in the order the program lists them.
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tq9-settings-probe <settings file> [parameter id ...]\n"
                     "       tq9-settings-probe --presets <folder>\n";
        return 2;
    }

    if (juce::String (argv[1]) == "--presets" && argc == 3)
    {
        const juce::File folder (juce::String::fromUTF8 (argv[2]));

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.preset"))
            std::cout << file.getFileNameWithoutExtension() << "\n";

        return 0;
    }

    const juce::File file (juce::String::fromUTF8 (argv[1]));
    const auto xml = juce::parseXML (file);

    if (xml == nullptr)
    {
        std::cout << "unreadable\n";
        return 1;
    }

    juce::String windowX ("none"), windowY ("none"), root ("none"), values;
    int params = 0, devices = 0;

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");

        if (name == "windowX")
            windowX = value->getStringAttribute ("val");
        else if (name == "windowY")
            windowY = value->getStringAttribute ("val");
        else if (name == "filterState")
        {
            juce::MemoryBlock data;

            if (data.fromBase64Encoding (value->getStringAttribute ("val")))
            {
                if (const auto state = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
                {
                    root = state->getTagName();

                    // Only the parameters: the state holds other entries beside them.
                    for (auto* child : state->getChildIterator())
                        if (child->hasTagName ("PARAM"))
                            ++params;

                    devices = state->getChildByName ("DEVICE") != nullptr ? 1 : 0;

                    // The compared setting: which one is shown, and the one not shown as "other.<id>".
                    const auto* compare = state->getChildByName ("COMPARE");

                    for (int i = 2; i < argc; ++i)
                    {
                        const juce::String name (argv[i]);

                        if (name == "showing" && compare != nullptr)
                            values << " showing=" << compare->getStringAttribute ("showing");
                        else if (const auto* other = compare != nullptr && name.startsWith ("other.")
                                                         ? compare->getChildByAttribute ("id", name.fromFirstOccurrenceOf (".", false, false))
                                                         : nullptr)
                            values << " " << name << "=" << other->getStringAttribute ("value");
                        else if (auto* param = state->getChildByAttribute ("id", argv[i]))
                            values << " " << argv[i] << "=" << param->getStringAttribute ("value");
                        else if (auto* device = state->getChildByName ("DEVICE"); device != nullptr && device->hasAttribute (argv[i]))
                            values << " " << argv[i] << "=" << device->getStringAttribute (argv[i]).replaceCharacter (' ', '_');
                    }
                }
            }
        }
    }

    std::cout << "windowX=" << windowX << " windowY=" << windowY << " root=" << root
              << " params=" << params << " device=" << devices << values << "\n";
    return 0;
}
