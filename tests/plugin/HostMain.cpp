// The host test's own main: the suites' main links our framework copy, which
// has no plug-in hosting. It does the same duties: the tests run inside an
// initialised framework on the message thread, in a scratch home.
#include "HostDisplay.h"
#include "HostTestSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

HostTestSettings& HostTestSettings::get()
{
    static HostTestSettings settings;
    return settings;
}

namespace
{
    // Settings, caches and the plug-ins' own files go into a home of the
    // run's own, removed at the end.
    juce::File makeScratchHome()
    {
        const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("tq9-host-home-XXXXXX").getFullPathName().toStdString();
        std::vector<char> path (pattern.begin(), pattern.end());
        path.push_back (0);

        if (mkdtemp (path.data()) == nullptr)
            return {};

        setenv ("HOME", path.data(), 1);

        for (auto* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
            unsetenv (variable);

        return juce::File (path.data());
    }

    bool readArguments (int argc, char** argv)
    {
        auto& settings = HostTestSettings::get();

        for (int i = 1; i + 1 < argc; i += 2)
        {
            const juce::String name (argv[i]);
            const auto value = juce::String::fromUTF8 (argv[i + 1]);

            if (name == "--format")            settings.format = value;
            else if (name == "--bundle")       settings.bundle = juce::File (value);
            else if (name == "--lv2-uri")      settings.lv2Uri = value;
            else if (name == "--parameters")   settings.parameters = juce::File (value);
            else if (name == "--unit-tool")    settings.unitTool = juce::File (value);
            else                               return false;
        }

        return (settings.format == "VST3" || settings.format == "LV2")
               && settings.bundle.isDirectory() && settings.parameters.existsAsFile() && settings.unitTool.existsAsFile();
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (! readArguments (argc, argv))
    {
        std::fprintf (stderr, "usage: tq9_plugin_host_tests [gtest options] --format VST3|LV2 --bundle DIR "
                              "--lv2-uri URI --parameters FILE --unit-tool FILE\n");
        return 2;
    }

    HostDisplay::prepare();

    const auto home = makeScratchHome();

    if (home == juce::File())
        return 1;

    int result = 0;

    {
        // This thread becomes the message thread; the plug-ins are created,
        // driven and destroyed on it, as in a host.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
