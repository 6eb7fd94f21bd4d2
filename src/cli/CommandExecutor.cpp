#include "CommandExecutor.h"

#include "ParameterGesture.h"
#include "SafeXmlParser.h"
#include "ValueText.h"

#include <ostream>

namespace juce
{
    // The framework's own step of its message loop; runDispatchLoopUntil is
    // compiled only with modal loops, which this build leaves out.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    using Verb = CliCommand::Verb;

    juce::uint32 deadlineIn (int ms)
    {
        return juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    }

    bool isPast (juce::uint32 deadline)
    {
        return juce::Time::getMillisecondCounter() > deadline;
    }

    /** Delivers one posted message, or sleeps a millisecond when there is none. */
    void deliverOne()
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    /** Delivers everything posted so far; false when that takes past the deadline. */
    bool deliverPosted (juce::uint32 deadline)
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });

        while (! delivered->load())
        {
            if (isPast (deadline))
                return false;

            deliverOne();
        }

        return true;
    }

    juce::String serialsText (const std::vector<DeviceInfo>& units)
    {
        juce::StringArray serials;

        for (auto& unit : units)
            serials.add (unit.serial);

        return serials.joinIntoString (", ");
    }
}

CommandExecutor::Folders CommandExecutor::defaultFolders()
{
    return { PresetManager::getDefaultPresetFolder(), PresetLog::getDefaultFolder() };
}

CommandExecutor::CommandExecutor (AudioPluginAudioProcessor& processorToUse, std::ostream& outStream, std::ostream& errStream,
                                  Folders foldersToUse)
    : processor (processorToUse),
      link (processorToUse.controlThread),
      out (outStream),
      err (errStream),
      folders (std::move (foldersToUse))
{
}

int CommandExecutor::execute (const CliCommand& command)
{
    if (command.verb == Verb::list)
        return list (command.json);

    // A document that cannot be applied is refused before the unit is touched.
    std::unique_ptr<juce::XmlElement> document;

    if (command.verb == Verb::apply)
    {
        document = SafeXmlParser::parseFile (command.file);

        if (document == nullptr || ! document->hasTagName (AudioPluginAudioProcessor::stateType))
            return fail (command.file.getFullPathName() + " is not a state document of this program");
    }

    if (! connect (command))
        return ExitCode::failed;

    switch (command.verb)
    {
        case Verb::get:        return get (command);
        case Verb::set:        return set (command);
        case Verb::loadPreset: return loadPreset (command);
        case Verb::savePreset: return savePreset (command);
        case Verb::dump:       return dump();
        case Verb::apply:      break;
        case Verb::list:
        case Verb::help:
        case Verb::version:    return ExitCode::usage;
    }

    // The document says which unit to connect at the next start; this command
    // works on the one it opened, and is no next start.
    if (auto* device = document->getChildByName (AudioPluginAudioProcessor::deviceNodeType))
        device->setAttribute (AudioPluginAudioProcessor::autoConnectProperty, "off");

    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (*document, data);
    processor.setStateInformation (data.getData(), (int) data.getSize());

    return finishWrites() ? ExitCode::done : ExitCode::failed;
}

//==============================================================================
int CommandExecutor::list (bool json)
{
    link.refreshDeviceList();
    const auto units = link.getDeviceList();
    const auto names = link.getDeviceNames();
    juce::Array<juce::var> entries;

    for (size_t i = 0; i < units.size(); ++i)
    {
        const auto& name = names[(int) i];
        const auto opened = openAndRead (name);
        const auto inUse = ! opened && link.getConnectionProblem().contains (HidDevice::inUseText);
        const auto firmware = link.getFirmwareVersion();

        link.queueDisconnect();
        settle();

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", name);
        entry->setProperty ("serial", units[i].serial);
        entry->setProperty ("firmware", opened && firmware != FirmwareVersion() ? juce::var (firmware.toString()) : juce::var());
        entry->setProperty ("in_use", inUse);
        entries.add (juce::var (entry));

        if (! json)
            out << name << "\t" << units[i].serial << "\t"
                << (opened && firmware != FirmwareVersion() ? firmware.toString() : juce::String ("-")) << "\t"
                << (inUse ? "in use by another instance" : opened ? "free" : "cannot be opened") << "\n";
    }

    if (json)
        out << juce::JSON::toString (entries, true) << "\n";

    return ExitCode::done;
}

int CommandExecutor::get (const CliCommand& command)
{
    const auto& ids = command.ids.isEmpty() ? ParameterSet::allIds() : command.ids;
    auto* values = new juce::DynamicObject();
    const juce::var document (values);

    for (auto& id : ids)
    {
        auto* parameter = processor.parameters.getParameter (id);

        if (parameter == nullptr)
            return fail ("unknown parameter \"" + id + "\"");

        const auto text = ValueText::show (*parameter);
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()));
        entry->setProperty ("text", text);
        values->setProperty (id, juce::var (entry));

        if (! command.json)
            out << id << "=" << text << "\n";
    }

    if (command.json)
        out << juce::JSON::toString (document, true) << "\n";

    return ExitCode::done;
}

int CommandExecutor::set (const CliCommand& command)
{
    // Each value as one gesture on the message thread, as a knob's move: the
    // processor sends it, and a new mode has the right channel follow the left.
    for (auto& setting : command.settings)
    {
        auto* parameter = processor.parameters.getParameter (setting.id);

        if (parameter == nullptr)
            return fail ("unknown parameter \"" + setting.id + "\"");

        ParameterGesture::make (*parameter, parameter->convertTo0to1 (setting.value));
    }

    return finishWrites() ? ExitCode::done : ExitCode::failed;
}

int CommandExecutor::loadPreset (const CliCommand& command)
{
    PresetManager presets (processor.parameters, folders.presets, folders.logs);

    // As the channel's preset box does: the preset goes in whole, then the
    // channel goes to the unit, paced.
    link.holdSendingOnThisThread();
    const auto loaded = presets.loadPreset (command.presetName, command.channel);
    link.resumeSending();

    if (loaded.failed())
        return fail (loaded.getErrorMessage());

    for (auto& control : ParameterSet::channelControls())
    {
        const auto id = ParameterSet::channelId (control.prefix, command.channel);
        link.sendParameter (id, processor.parameters.getRawParameterValue (id)->load(), HidControlThread::bulkSendDelayMs);
    }

    return finishWrites() ? ExitCode::done : ExitCode::failed;
}

int CommandExecutor::savePreset (const CliCommand& command)
{
    PresetManager presets (processor.parameters, folders.presets, folders.logs);
    const auto saved = presets.savePreset (command.presetName, command.channel);
    return saved.wasOk() ? ExitCode::done : fail (saved.getErrorMessage());
}

int CommandExecutor::dump()
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    const auto document = AudioPluginAudioProcessor::readStateXml (data.getData(), (int) data.getSize());

    if (document == nullptr)
        return fail ("the settings could not be written out");

    out << document->toString();
    return ExitCode::done;
}

//==============================================================================
bool CommandExecutor::connect (const CliCommand& command)
{
    link.refreshDeviceList();
    const auto units = link.getDeviceList();
    const auto names = link.getDeviceNames();
    auto chosen = -1;

    if (command.unitSerial.isNotEmpty())
    {
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i].serial == command.unitSerial)
                chosen = (int) i;

        if (chosen < 0)
            return refuse ("no unit " + command.unitSerial + (units.empty() ? juce::String() : " (present: " + serialsText (units) + ")"));
    }
    else if (units.empty())
    {
        return refuse ("no unit found");
    }
    else if (units.size() > 1)
    {
        return refuse ("several units present (" + serialsText (units) + "): choose one with --unit");
    }
    else
    {
        chosen = 0;
    }

    if (openAndRead (names[chosen]))
        return true;

    const auto problem = link.getConnectionProblem();

    if (problem.contains (HidDevice::inUseText))
        return refuse ("unit in use by another instance");

    return refuse (problem.isNotEmpty() ? problem : "unit " + units[(size_t) chosen].serial + " does not answer");
}

bool CommandExecutor::openAndRead (const juce::String& deviceName)
{
    // Nothing goes to the unit while its own settings come in and replace the
    // program's: they are the unit's already.
    link.sendingEnabled = false;
    link.queueConnect (deviceName);
    link.queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
    const auto settled = settle();
    link.sendingEnabled = true;

    // A unit that gave no version gave no settings either: the program's would stand in for them.
    return settled && link.isConnected() && link.getFirmwareVersion() != FirmwareVersion();
}

bool CommandExecutor::settle()
{
    const auto deadline = deadlineIn (unitTimeoutMs);

    // What the link posts may queue more: a new mode's copy of the left channel does.
    for (;;)
    {
        while (! link.getQueuedCommands().empty())
        {
            if (isPast (deadline))
                return false;

            deliverOne();
        }

        if (! deliverPosted (deadline))
            return false;

        if (link.getQueuedCommands().empty())
            return true;
    }
}

bool CommandExecutor::finishWrites()
{
    if (! settle())
        return refuse ("the unit did not take the changes in time");

    if (! link.isConnected())
        return refuse ("the unit stopped answering");

    return true;
}

int CommandExecutor::fail (const juce::String& reason)
{
    err << reason << "\n";
    return ExitCode::failed;
}

bool CommandExecutor::refuse (const juce::String& reason)
{
    fail (reason);
    return false;
}
