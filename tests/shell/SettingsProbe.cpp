// Prints what a settings file holds, for the end-to-end tests:
//   windowX=<x> windowY=<y> root=<tag> params=<n> device=<n>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tq9-settings-probe <settings file>\n";
        return 2;
    }

    const juce::File file (juce::String::fromUTF8 (argv[1]));
    const auto xml = juce::parseXML (file);

    if (xml == nullptr)
    {
        std::cout << "unreadable\n";
        return 1;
    }

    juce::String windowX ("none"), windowY ("none"), root ("none");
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
                    params = state->getNumChildElements() - (state->getChildByName ("DEVICE") != nullptr ? 1 : 0);
                    devices = state->getChildByName ("DEVICE") != nullptr ? 1 : 0;
                }
            }
        }
    }

    std::cout << "windowX=" << windowX << " windowY=" << windowY << " root=" << root
              << " params=" << params << " device=" << devices << "\n";
    return 0;
}
