#include "CommandExecutor.h"

#include "CommandClient.h"
#include "CommandParser.h"
#include "HidDevice.h"
#include "ProductInfo.h"

#include <cstdio>
#include <ostream>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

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

    /** Up to limit + 1 bytes of the stream, to its end. */
    juce::MemoryBlock readUpTo (std::FILE* stream, size_t limit)
    {
        juce::MemoryBlock data (limit + 1);
        const auto read = std::fread (data.getData(), 1, data.getSize(), stream);
        data.setSize (read);
        return data;
    }

    /** Apply's document, read once and before anything else, into text: standard
        input when it was named, otherwise a regular file only, since a fifo or a
        device could keep the command waiting for good. The reason when it cannot.
    */
    juce::String readDocument (CliCommand& command)
    {
        const auto name = command.documentOnStdin ? juce::String ("standard input") : command.file.getFullPathName();
        constexpr auto limit = (size_t) RemoteCommand::maxDocumentBytes;
        juce::MemoryBlock data;

        if (command.documentOnStdin)
        {
            data = readUpTo (stdin, limit);
        }
        else
        {
           #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
            // Opened without waiting: a fifo with no writer would block the open itself.
            const auto descriptor = ::open (name.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            struct stat file {};

            if (descriptor < 0)
                return name + " cannot be read";

            if (::fstat (descriptor, &file) != 0 || ! S_ISREG (file.st_mode))
            {
                ::close (descriptor);
                return name + " is not a regular file";
            }

            auto* stream = ::fdopen (descriptor, "rb");

            if (stream == nullptr)
            {
                ::close (descriptor);
                return name + " cannot be read";
            }

            data = readUpTo (stream, limit);
            std::fclose (stream);
           #else
            if (! command.file.existsAsFile())
                return name + " is not a regular file";

            juce::FileInputStream stream (command.file);

            if (! stream.openedOk())
                return name + " cannot be read";

            stream.readIntoMemoryBlock (data, (ssize_t) limit + 1);
           #endif
        }

        if (data.getSize() > limit)
            return name + " is longer than " + juce::String ((int) limit) + " bytes";

        const auto* bytes = static_cast<const char*> (data.getData());

        if (data.isEmpty() || ! juce::CharPointer_UTF8::isValidString (bytes, (int) data.getSize())
            || std::find (bytes, bytes + data.getSize(), '\0') != bytes + data.getSize())
            return name + " is not a state document of this program";

        command.document = juce::String::fromUTF8 (bytes, (int) data.getSize());

        if (CommandRunner::parseStateDocument (command.document) == nullptr)
            return name + " is not a state document of this program";

        return {};
    }

    int indexOf (const std::vector<DeviceInfo>& units, const juce::String& serial)
    {
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i].serial == serial)
                return (int) i;

        return -1;
    }

    juce::String serialsText (const std::vector<DeviceInfo>& units)
    {
        juce::StringArray serials;

        for (auto& unit : units)
            serials.add (unit.serial);

        return serials.joinIntoString (", ");
    }

    /** The words the holder gets: the unit named, and apply's document as its
        text, read here already: the holder opens no file for a command. */
    juce::StringArray wordsForHolder (const CliCommand& command, const juce::String& serial)
    {
        auto words = command.verb == Verb::apply ? juce::StringArray ("apply", CommandParser::documentOption, command.document)
                                                 : command.words;

        if (command.verb == Verb::apply || command.unitSerial.isEmpty())
            words.addArray (juce::StringArray ("--unit", serial));

        return words;
    }
}

CommandExecutor::CommandExecutor (AudioPluginAudioProcessor& processorToUse, std::ostream& outStream, std::ostream& errStream,
                                  Folders folders, juce::File runtimeFolderToUse)
    : link (processorToUse.controlThread),
      runner (processorToUse, std::move (folders)),
      out (outStream),
      err (errStream),
      runtimeFolder (std::move (runtimeFolderToUse))
{
}

int CommandExecutor::execute (const CliCommand& parsedCommand)
{
    if (parsedCommand.verb == Verb::list)
        return list (parsedCommand.json);

    // Files alone: carried out here, whoever holds a unit; a window lists them again as its menu opens.
    if (parsedCommand.worksOnPresetFiles())
    {
        const auto outcome = runner.run (parsedCommand);
        out << outcome.out;
        err << outcome.err;
        return outcome.exitCode;
    }

    auto command = parsedCommand;

    // A document that cannot be applied is refused before the unit is touched.
    if (command.verb == Verb::apply)
        if (const auto problem = readDocument (command); problem.isNotEmpty())
            return fail (problem);

    const auto serial = chooseUnit (command);

    if (serial.isEmpty())
        return ExitCode::failed;

    const auto handed = handToHolder (command, serial);

    if (handed.has_value())
        return *handed;

    const auto index = indexOf (link.getDeviceList(), serial);

    // The demo's unit is reached only through its window.
    if (index < 0)
        return fail ("the demo's window no longer answers");

    if (! openAndRead (link.getDeviceNames()[index]))
    {
        const auto problem = link.getConnectionProblem();

        if (problem.contains (HidDevice::inUseText))
            return fail ("unit in use by another instance");

        return fail (problem.isNotEmpty() ? problem : "unit " + serial + " does not answer");
    }

    const auto outcome = runner.run (command);
    out << outcome.out;
    err << outcome.err;

    if (outcome.exitCode != ExitCode::done || ! outcome.awaitsWrites)
        return outcome.exitCode;

    if (! settle())
        return fail (CommandRunner::writesLateText);

    if (! link.isConnected())
        return fail (CommandRunner::unitGoneText);

    return ExitCode::done;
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

    // The demo's unit, on no HID bus, shows as a unit its window holds.
    if (demoIsRunning (units))
    {
        const auto demoName = HidDevice().nameForSerial (ProductInfo::demoSerial);
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", demoName);
        entry->setProperty ("serial", ProductInfo::demoSerial);
        entry->setProperty ("firmware", juce::var());
        entry->setProperty ("in_use", true);
        entries.add (juce::var (entry));

        if (! json)
            out << demoName << "\t" << ProductInfo::demoSerial << "\t-\t" << demoHolderText << "\n";
    }

    if (json)
        out << juce::JSON::toString (entries, true) << "\n";

    return ExitCode::done;
}

//==============================================================================
juce::String CommandExecutor::chooseUnit (const CliCommand& command)
{
    link.refreshDeviceList();
    auto units = link.getDeviceList();

    if (demoIsRunning (units))
        units.push_back ({ {}, {}, ProductInfo::demoSerial, 0, 0, {} });

    if (command.unitSerial.isNotEmpty())
    {
        if (indexOf (units, command.unitSerial) >= 0)
            return command.unitSerial;

        // The demo's unit is there only while its window runs.
        if (command.unitSerial == ProductInfo::demoSerial)
        {
            fail (juce::String ("no unit ") + ProductInfo::demoSerial + ": the demo is not running; start it with: "
                  + ProductInfo::commandName + " " + ProductInfo::demoOption);
            return {};
        }

        fail ("no unit " + command.unitSerial + (units.empty() ? juce::String() : " (present: " + serialsText (units) + ")"));
        return {};
    }

    if (units.empty())
        fail (juce::String ("no unit found; ") + ProductInfo::noUnitHint);
    else if (units.size() > 1)
        fail ("several units present (" + serialsText (units) + "): choose one with --unit");
    else
        return units.front().serial;

    return {};
}

bool CommandExecutor::demoIsRunning (const std::vector<DeviceInfo>& hidUnits) const
{
    return indexOf (hidUnits, ProductInfo::demoSerial) < 0
        && CommandClient::hasHolder (RemoteCommand::socketFor (ProductInfo::demoSerial, runtimeFolder));
}

std::optional<int> CommandExecutor::handToHolder (const CliCommand& command, const juce::String& serial)
{
    const auto socket = RemoteCommand::socketFor (serial, runtimeFolder);

    if (socket == juce::File() || ! socket.exists())
        return std::nullopt;

    const auto words = wordsForHolder (command, serial);

    if (RemoteCommand::encodeRequest (words).getNumBytesAsUTF8() > (size_t) RemoteCommand::maxRequestBytes)
        return fail ("the command is too long to hand to the instance holding the unit");

    const auto answer = CommandClient::send (socket, words);

    switch (answer.status)
    {
        case CommandClient::Answer::Status::noHolder:
            return std::nullopt;

        // Neither sent to a stranger nor carried out here behind a holder's back.
        case CommandClient::Answer::Status::notOurs:
            return fail (socket.getFullPathName() + " is another user's: the command was not sent");

        case CommandClient::Answer::Status::noAnswer:
            return fail ("unit in use by another instance and not answering");

        case CommandClient::Answer::Status::answered:
            break;
    }

    out << answer.reply.out;
    err << answer.reply.err;
    return answer.reply.exitCode;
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

int CommandExecutor::fail (const juce::String& reason)
{
    err << reason << "\n";
    return ExitCode::failed;
}
