// Heap calls on a host's audio thread while a DAW's automation reaches the
// plug-in: the built plug-in loaded from its bundle by the framework's
// hosting, connected to the preloaded virtual unit, its parameters set on the
// audio thread before each block, which is how the framework's hosts hand
// automation to a plug-in. The same number of blocks without automation is
// the reference: the framework's own wrapper has heap calls in every block.
// Then the same with the plug-in's editor open: its mode changes alone, which
// reach no attachment of the framework's, count our editor's share; the
// channel points there also reach the framework's slider and button
// attachments, which post to the message thread from the audio thread.
// Run by bench/run through tests/plugin/plugin_host.sh (Xvfb, scratch home,
// the virtual unit preloaded).
#include "HeapCounter.h"
#include "HostDisplay.h"
#include "HostAudioThread.h"
#include "HostStateChunk.h"
#include "HostedPlugin.h"
#include "UnitConsole.h"

#include "MessagePump.h"
#include "VirtualUnit.h"

#include <cstdio>
#include <map>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int channelPoints = 10000;
    constexpr int pointsPerBlock = 20;
    constexpr int numBlocks = channelPoints / pointsPerBlock;
    constexpr int modeChanges = 100;
    constexpr int blocksPerModeChange = numBlocks / modeChanges;

    struct Change
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        float value = 0.0f;
    };

    /** Each block's changes, made ready on the message thread so that playing them allocates nothing. */
    using Schedule = std::vector<std::vector<Change>>;

    //==============================================================================
    /**
        Plays a schedule on the audio thread, each block's changes before the
        block, and counts the audio thread's heap calls from the first block
        to the end of the block that delivers the last changes.
    */
    class AutomationPlayer
    {
    public:
        /** Starts playing; the schedule must outlive the playing. Message thread. */
        void play (const Schedule& toPlay)
        {
            next = 0;
            schedule = &toPlay;
        }

        bool isPlaying() const noexcept { return schedule.load() != nullptr; }

        /** The host audio thread's hook, before each block. */
        void beforeBlock() noexcept
        {
            HeapCounter::markThisThread();
            auto* playing = schedule.load();

            if (playing == nullptr)
                return;

            if (next == playing->size())
            {
                HeapCounter::setCounting (false);
                schedule = nullptr;
                return;
            }

            if (next == 0)
                HeapCounter::setCounting (true);

            for (auto& change : (*playing)[next])
                change.parameter->setValue (change.value);

            ++next;
        }

    private:
        std::atomic<const Schedule*> schedule { nullptr };
        size_t next = 0;
    };

    struct Arguments
    {
        juce::String format = "VST3", lv2Uri;
        juce::File bundle, parameters, unitTool;
        bool printStacks = false;
    };

    bool readArguments (int argc, char** argv, Arguments& arguments)
    {
        for (int i = 1; i < argc; ++i)
        {
            const juce::String name (argv[i]);

            if (name == "--stacks")
            {
                arguments.printStacks = true;
                continue;
            }

            if (i + 1 == argc)
                return false;

            const auto value = juce::String::fromUTF8 (argv[++i]);

            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);

            if (name == "--format")            arguments.format = value;
            else if (name == "--bundle")       arguments.bundle = file;
            else if (name == "--lv2-uri")      arguments.lv2Uri = value;
            else if (name == "--parameters")   arguments.parameters = file;
            else if (name == "--unit-tool")    arguments.unitTool = file;
            else                               return false;
        }

        return arguments.bundle.isDirectory() && arguments.parameters.existsAsFile() && arguments.unitTool.existsAsFile();
    }

    /** Connects the plug-in to the virtual unit as a saved session with auto-connect does; false when it did not connect. */
    bool connectToUnit (HostedPlugin& plugin, const UnitConsole& unit, const ExpectedParameter& mode)
    {
        if (! MessagePump::until ([&unit] { return ! unit.run ({ "list" }).startsWith ("error"); }, 8000))
            return false;

        const auto serial = unit.run ({ "list" }).upToFirstOccurrenceOf (" ", false, false);
        auto& processor = *plugin.get();
        juce::MemoryBlock fresh;
        processor.getStateInformation (fresh);
        auto session = HostStateChunk::read (fresh, plugin.isLv2());
        auto* device = session != nullptr ? session->getChildByName ("DEVICE") : nullptr;

        if (device == nullptr)
            return false;

        device->setAttribute ("device_name", "Vostrel_TQ9 " + serial);
        device->setAttribute ("auto_connect", "on");

        for (auto* param : session->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == mode.id)
                param->setAttribute ("value", mode.start);

        const auto state = HostStateChunk::replace (fresh, plugin.isLv2(), *session);
        unit.run ({ "clear" });
        processor.setStateInformation (state.getData(), (int) state.getSize());

        return MessagePump::until ([&unit]
        {
            const auto writes = unit.received();
            return std::count_if (writes.begin(), writes.end(), [] (auto& write) { return write.first < VirtualUnit::numChannelControls; })
                   >= VirtualUnit::numChannelControls;
        }, 8000);
    }

    /** 20 channel controls changed in every block, each to a new value (none when
        withChannelPoints is false), and the mode changed every fifth block. */
    Schedule automation (const HostedPlugin& plugin, const ExpectedParameters& expected, bool withChannelPoints = true)
    {
        std::vector<const ExpectedParameter*> channel;

        for (auto& p : expected.all())
            if (p.control >= 0)
                channel.push_back (&p);

        const auto& mode = expected["mode"];
        const auto numModes = juce::roundToInt (mode.end - mode.start) + 1;
        std::map<const ExpectedParameter*, int> pointsSoFar;
        Schedule schedule ((size_t) numBlocks);

        for (int block = 0; block < numBlocks; ++block)
        {
            for (int k = 0; withChannelPoints && k < pointsPerBlock; ++k)
            {
                const auto* p = channel[(size_t) (block * pointsPerBlock + k) % channel.size()];
                const auto steps = (int) p->deviceReal.size();
                const auto deviceValue = (++pointsSoFar[p] * 17) % steps;
                schedule[(size_t) block].push_back ({ plugin.find (*p), plugin.hostValueForDevice (*p, deviceValue) });
            }

            if (block % blocksPerModeChange == 0)
            {
                const auto choice = (block / blocksPerModeChange + 1) % numModes;
                const auto real = mode.start + (float) choice;
                const auto normalised = (float) choice / (float) (numModes - 1);
                schedule[(size_t) block].push_back ({ plugin.find (mode), plugin.hostValue (mode, real, normalised) });
            }
        }

        return schedule;
    }

    /** The audio thread's heap calls while the schedule plays. */
    long heapCallsWhilePlaying (AutomationPlayer& player, const Schedule& schedule)
    {
        HeapCounter::reset();
        player.play (schedule);
        MessagePump::until ([&player] { return ! player.isPlaying(); }, 60000);
        const auto calls = HeapCounter::count();

        // The link carries the changes out before the next run starts.
        MessagePump::runFor (1000);
        return calls;
    }

    void printRow (const char* what, double measured, double reference, const char* unit)
    {
        std::printf ("%-44s %10.3f %10.3f %9.2f   %s\n", what, measured, reference,
                     reference > 0 ? measured / reference : 0.0, unit);
    }
}

int main (int argc, char** argv)
{
    Arguments arguments;

    if (! readArguments (argc, argv, arguments))
    {
        std::fprintf (stderr, "usage: tq9_automation_heap_bench --format VST3|LV2 --bundle DIR --lv2-uri URI "
                              "--parameters FILE --unit-tool FILE [--stacks]\n");
        return 2;
    }

    // The editor opens a window further on, as in a DAW.
    HostDisplay::prepare();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const ExpectedParameters expected { arguments.parameters };
    const UnitConsole unit { arguments.unitTool };
    HostedPlugin plugin (arguments.format, arguments.bundle, arguments.lv2Uri, sampleRate, blockSize);

    if (plugin.get() == nullptr || expected.all().empty())
    {
        std::fprintf (stderr, "cannot load the plug-in: %s\n", plugin.error.toRawUTF8());
        return 1;
    }

    auto& processor = *plugin.get();
    processor.prepareToPlay (sampleRate, blockSize);
    AutomationPlayer player;
    const HostAudioThread audio (processor, blockSize, [&player] { player.beforeBlock(); });

    if (! connectToUnit (plugin, unit, expected["mode"]))
    {
        std::fprintf (stderr, "the plug-in did not connect to the virtual unit: %s\n", unit.run ({ "record" }).toRawUTF8());
        return 1;
    }

    // The first use of any thread-local of the module on a thread makes the
    // loader allocate the module's thread-local block. The VST3 wrapper uses
    // one around every change it delivers; a change of the format's own
    // bypass, which reaches none of our code, pays for that block before
    // anything is counted. The LV2 wrapper has none, so there the block is
    // counted against the first change that uses one of ours.
    if (auto* bypass = processor.getBypassParameter())
    {
        const Schedule bypassOnAndOff { { { bypass, 1.0f } }, { { bypass, 0.0f } } };
        heapCallsWhilePlaying (player, bypassOnAndOff);
    }

    const Schedule silence ((size_t) numBlocks);
    const auto schedule = automation (plugin, expected);
    const auto points = channelPoints + modeChanges;

    std::printf ("%s: %d blocks of %d samples without automation...\n", arguments.format.toRawUTF8(), numBlocks, blockSize);
    const auto baseline = heapCallsWhilePlaying (player, silence);

    std::printf ("%s: %d blocks with %d channel automation points and %d mode changes...\n",
                 arguments.format.toRawUTF8(), numBlocks, channelPoints, modeChanges);
    HeapCounter::setPrintingStacks (arguments.printStacks);
    const auto automated = heapCallsWhilePlaying (player, schedule);
    HeapCounter::setPrintingStacks (false);

    const auto ours = (double) (automated - baseline) * 1000.0 / points;

    // The editor open as in a DAW's window, beside the same automation.
    const auto modeOnly = automation (plugin, expected, false);
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
    {
        std::fprintf (stderr, "the plug-in's editor did not open\n");
        return 1;
    }

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    MessagePump::runFor (1000);

    std::printf ("%s: the same with the editor open, and %d mode changes alone...\n", arguments.format.toRawUTF8(), modeChanges);
    const auto baselineOpen = heapCallsWhilePlaying (player, silence);
    const auto automatedOpen = heapCallsWhilePlaying (player, schedule);
    const auto modeOnlyOpen = heapCallsWhilePlaying (player, modeOnly);
    processor.editorBeingDeleted (editor.get());
    const auto oursOpen = (double) (modeOnlyOpen - baselineOpen) * 100.0 / modeChanges;
    std::printf ("\n%-44s %10s %10s %9s\n", "", "automated", "baseline", "ratio");
    printRow ("audio-thread heap calls, whole run", (double) automated, (double) baseline, "calls");
    printRow ("audio-thread heap calls per 1000 points", (double) automated * 1000.0 / points,
              (double) baseline * 1000.0 / points, "calls");
    std::printf ("%-44s %10.3f %10s %9s   %s\n", "heap calls per 1000 points, ours", ours, "-", "-", "calls");
    printRow ("editor open: heap calls per 1000 points", (double) automatedOpen * 1000.0 / points,
              (double) baselineOpen * 1000.0 / points, "calls");
    std::printf ("%-44s %10.3f %10s %9s   %s\n", "editor open: heap calls per 100 modes, ours", oursOpen, "-", "-", "calls");
    std::printf ("(%s, %d blocks each run, %d automation points: %d channel, %d mode; ours = automated - baseline;\n"
                 " editor open: ours = mode changes alone - baseline, the rest is the framework's attachments)\n",
                 arguments.format.toRawUTF8(), numBlocks, points, channelPoints, modeChanges);
    return 0;
}
