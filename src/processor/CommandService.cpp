#include "CommandService.h"

#include "CommandParser.h"

namespace
{
    using Verb = CliCommand::Verb;

    /** How long a call already running on the message thread may still take once its deadline has passed. */
    constexpr int runningCallGraceMs = 2000;

    bool isPast (juce::uint32 deadline)
    {
        return juce::Time::getMillisecondCounter() > deadline;
    }

    bool reachesTheHolder (Verb verb)
    {
        switch (verb)
        {
            case Verb::get:
            case Verb::set:
            case Verb::loadPreset:
            case Verb::savePreset:
            case Verb::dump:
            case Verb::apply:   return true;
            case Verb::help:
            case Verb::version:
            case Verb::list:
            case Verb::listPresets:
            case Verb::importPreset:
            case Verb::exportPreset:
            case Verb::renamePreset:
            case Verb::deletePreset: break;
        }

        return false;
    }
}

CommandService::CommandService (AudioPluginAudioProcessor& processorToUse, CommandRunner::Folders folders,
                                CommandServer::Options options)
    : processor (processorToUse),
      runner (processorToUse, std::move (folders)),
      server ([this] { return heldSerial(); },
              [this] (const juce::StringArray& words, const juce::String& serial, juce::uint32 deadline)
              {
                  return carryOut (words, serial, deadline);
              },
              std::move (options))
{
}

CommandService::~CommandService()
{
    // A call not yet run never runs; the server's thread gives up its wait as the server ends.
    postedCalls.end();
}

juce::String CommandService::heldSerial() const
{
    const juce::ScopedLock lock (processor.controlThread.queueLock);
    return processor.controlThread.currentSerial;
}

RemoteCommand::Reply CommandService::carryOut (const juce::StringArray& words, const juce::String& serial,
                                              juce::uint32 deadline)
{
    const auto parsed = CommandParser::parse (words, CommandParser::Origin::holderSocket);

    if (! parsed.command.has_value())
        return RemoteCommand::refusal (parsed.exitCode, parsed.problem);

    const auto& command = *parsed.command;

    if (! reachesTheHolder (command.verb))
        return RemoteCommand::refusal (ExitCode::usage, "only get, set, load-preset, save-preset, dump and apply "
                                                        "are carried out by the instance holding the unit");

    if (command.unitSerial.isNotEmpty() && command.unitSerial != serial)
        return RemoteCommand::refusal (ExitCode::failed, "this instance holds unit " + serial + ", not " + command.unitSerial);

    auto outcome = std::make_shared<CommandRunner::Outcome>();

    const auto ran = onMessageThread ([this, command, serial, outcome]
    {
        // The unit may have been given up while the request waited.
        *outcome = heldSerial() == serial ? runner.run (command)
                                          : CommandRunner::Outcome { ExitCode::failed, {}, "the unit was closed meanwhile\n", false };
    }, deadline);

    if (! ran)
        return RemoteCommand::refusal (ExitCode::failed, "the instance holding the unit did not carry the command out in time");

    if (outcome->awaitsWrites && outcome->exitCode == ExitCode::done)
    {
        const auto reason = ! writesFinished (deadline)              ? CommandRunner::writesLateText
                          : ! processor.controlThread.isConnected() ? CommandRunner::unitGoneText
                                                                     : nullptr;

        if (reason != nullptr)
            return RemoteCommand::refusal (ExitCode::failed, reason);
    }

    return { outcome->exitCode, outcome->out, outcome->err };
}

bool CommandService::onMessageThread (std::function<void()> call, juce::uint32 deadline)
{
    enum { waiting, started, givenUp };
    auto done = std::make_shared<juce::WaitableEvent>();
    auto state = std::make_shared<std::atomic<int>> (waiting);

    juce::MessageManager::callAsync (postedCalls.guard ([call = std::move (call), done, state]
    {
        // A call its caller gave up on never runs: the command was reported as failed.
        if (auto expected = (int) waiting; ! state->compare_exchange_strong (expected, started))
            return;

        call();
        done->signal();
    }));

    // In short waits, so that an ending server is noticed.
    while (! done->wait (20))
    {
        if (isPast (deadline) || server.isEnding())
        {
            if (auto expected = (int) waiting; state->compare_exchange_strong (expected, givenUp))
                return false;

            // It is running on the message thread, which finishes it: it reads
            // no file and waits for nothing, but a message thread stuck
            // elsewhere in it must not hold the reply, nor this thread, for good.
            return done->wait (runningCallGraceMs);
        }
    }

    return true;
}

bool CommandService::writesFinished (juce::uint32 deadline)
{
    // What the link posts may queue more: a new mode's copy of the left channel does.
    for (;;)
    {
        while (! processor.controlThread.getQueuedCommands().empty())
        {
            if (isPast (deadline) || server.isEnding())
                return false;

            juce::Thread::sleep (5);
        }

        if (! onMessageThread ([] {}, deadline))
            return false;

        if (processor.controlThread.getQueuedCommands().empty())
            return true;
    }
}
