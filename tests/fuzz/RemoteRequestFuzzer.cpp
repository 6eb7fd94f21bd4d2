// Requests from the command socket: arbitrary bytes, read as the holder of a
// unit reads them, then parsed into a command. Whatever arrives, reading
// never crashes or recurses deep, a request is either refused with a reason
// or gives words, and a command made of them sets only values inside their
// parameters' ranges.
#include "CommandParser.h"
#include "FuzzChecks.h"
#include "RemoteCommand.h"
#include "TestProcessor.h"

#include <cmath>
#include <cstdint>

namespace
{
    /** The parameters' ranges. */
    TestProcessor* ranges = nullptr;

    void cleanUp()
    {
        delete ranges;
        ranges = nullptr;
        juce::shutdownJuce_GUI();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree wants a message thread.
    juce::initialiseJuce_GUI();
    ranges = new TestProcessor();
    std::atexit (cleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto request = RemoteCommand::decodeRequest (data, size);

    if (request.words.has_value() == request.problem.isNotEmpty())
        FuzzChecks::fail ("a request must give either words or a reason");

    if (! request.words.has_value())
        return 0;

    // What the holder would send back goes out and comes in again unchanged.
    const auto again = RemoteCommand::decodeRequest (RemoteCommand::encodeRequest (*request.words).toRawUTF8(),
                                                     RemoteCommand::encodeRequest (*request.words).getNumBytesAsUTF8());

    if (size <= (size_t) RemoteCommand::maxRequestBytes / 2 && (! again.words.has_value() || *again.words != *request.words))
        FuzzChecks::fail ("a request's words do not survive encoding");

    const auto parsed = CommandParser::parse (*request.words, CommandParser::Origin::holderSocket);

    if (parsed.command.has_value() == parsed.problem.isNotEmpty())
        FuzzChecks::fail ("a command must be made or refused with a reason");

    if (! parsed.command.has_value())
        return 0;

    if (parsed.command->verb == CliCommand::Verb::apply && parsed.command->document.isEmpty())
        FuzzChecks::fail ("apply through the socket must carry its document");

    for (auto& setting : parsed.command->settings)
    {
        auto* parameter = ranges->parameters.getParameter (setting.id);

        if (parameter == nullptr)
            FuzzChecks::fail ("set names no parameter: " + setting.id);

        const auto& range = parameter->getNormalisableRange();

        if (! std::isfinite (setting.value) || setting.value < range.start || setting.value > range.end)
            FuzzChecks::fail (setting.id + " set outside its range: " + juce::String (setting.value));
    }

    return 0;
}
