#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
    // Whatever a suite or a library it loads writes into the home folder
    // (settings, logs, presets, caches) goes into a scratch home of the run's
    // own, removed at the end, never into the home of whoever runs the tests.
    juce::File makeScratchHome()
    {
        char pattern[] = "/tmp/tq9-test-home-XXXXXX";
        const auto* made = mkdtemp (pattern);

        if (made == nullptr)
            return {};

        setenv ("HOME", made, 1);

        for (auto* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
            unsetenv (variable);

        // The runtime folder too: the link's process-wide lock keeps a file there.
        const auto runtime = juce::String (made) + "/run";

        if (mkdir (runtime.toRawUTF8(), 0700) == 0)
            setenv ("XDG_RUNTIME_DIR", runtime.toRawUTF8(), 1);

        return juce::File (made);
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = makeScratchHome();

    // Without a DISPLAY the framework tries ":0", which may be the X server of
    // an end-to-end test running meanwhile; its exit would then end this run.
    // A name no server answers to keeps the suites headless.
    setenv ("DISPLAY", ":headless", 1);

    int result = 0;

    {
        // Message-thread and component classes need an initialised framework;
        // this thread becomes the message thread.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
