/*
 * Turns a list of words into one checked command, or into a failure that carries an exit code and
 * one line of explanation, and prints the usage and version texts. parse() first looks for help
 * and version, then walks the words once, storing options in the command and gathering the verb's
 * own words apart. What it gathered goes to completeCommand(), which checks that the options suit
 * the verb and reads the words as that verb needs them. The first problem found ends the parse,
 * and its result holds no command, so a half-read one can't be carried out. One table of verbs
 * serves both the lookup and the usage text.
 */
#include "CommandParser.h"

#include "ParameterSet.h"
#include "ProductInfo.h"
#include "ValueText.h"

namespace
{
    using Verb = CliCommand::Verb;

    // One row serves two readers: findVerb() matches on the word, and usage() prints the word,
    // arguments and description.
    struct VerbEntry
    {
        const char* word;
        Verb verb;
        // Starts with a space when not empty, because usage() joins it straight onto the word.
        const char* arguments;
        const char* description;
    };

    // The number of rows stands in the return type and again on the array, so a new verb changes
    // both. A count larger than the rows would leave entries whose texts are null pointers. The
    // order here is the order usage() prints.
    const std::array<VerbEntry, 12>& verbs()
    {
        // Static, because findVerb() hands out pointers into the array that parse() keeps using
        // after the call.
        static const std::array<VerbEntry, 12> entries { {
            { "list", Verb::list, "", "the units present: name, serial, firmware, in use" },
            { "get", Verb::get, " [ID...]", "the values of the named parameters, or of all" },
            { "set", Verb::set, " ID=VALUE...", "sets parameters as the window would" },
            { "load-preset", Verb::loadPreset, " NAME --channel left|right", "loads a preset onto a channel" },
            { "save-preset", Verb::savePreset, " NAME --channel left|right", "saves a channel as a preset" },
            { "dump", Verb::dump, "", "the unit's settings as a state document, on stdout" },
            { "apply", Verb::apply, " FILE", "installs a state document on the unit" },
            { "presets", Verb::listPresets, "", "the presets' names, one a line, in the window's order" },
            { "import-preset", Verb::importPreset, " FILE...", "copies preset files into the preset folder" },
            { "export-preset", Verb::exportPreset, " NAME FILE", "writes a copy of a preset to FILE (- for stdout)" },
            { "rename-preset", Verb::renamePreset, " NAME NEW-NAME", "gives a preset another name" },
            { "delete-preset", Verb::deletePreset, " NAME", "moves a preset to the trash" },
        } };
        return entries;
    }

    // The match is exact and respects case, so "List" is no verb. Help and version have no row:
    // they are reached through their options, and the bare word "help" is an unknown command.
    const VerbEntry* findVerb (const juce::String& word)
    {
        for (auto& entry : verbs())
            if (word == entry.word)
                return &entry;

        return nullptr;
    }

    // The result for help and version. It starts from a fresh command, so nothing else on the line
    // is kept or checked.
    CommandParser::Result only (Verb verb)
    {
        CliCommand command;
        command.verb = verb;
        return { std::move (command), ExitCode::done, {} };
    }

    // For words that don't form a command: unknown names, missing arguments, options that don't
    // suit the verb. Ends with exit code 2.
    CommandParser::Result usageError (const juce::String& problem)
    {
        return { std::nullopt, ExitCode::usage, problem };
    }

    // For a well-formed setting whose value can't be taken. It ends with exit code 1, so a script
    // can tell it from a mistyped command: "set NOSUCH=1" gives 2, while a known id with an
    // unreadable value gives 1.
    CommandParser::Result badValue (const juce::String& problem)
    {
        return { std::nullopt, ExitCode::failed, problem };
    }

    // An option's value, given as "--name VALUE" or "--name=VALUE"; the index moves past it.
    std::optional<juce::String> optionValue (const juce::StringArray& arguments, int& index, const juce::String& name)
    {
        const auto& word = arguments[index];

        // Cuts at the first "=", so "--unit=a=b" gives "a=b". "--unit=" gives an empty string, not
        // nothing, and the caller decides whether that will do.
        if (word.startsWith (name + "="))
            return word.fromFirstOccurrenceOf ("=", false, false);

        // Nothing comes back when the option is the last word. Otherwise the next word is taken as
        // it stands, even if it starts with dashes.
        if (word != name || index + 1 >= arguments.size())
            return std::nullopt;

        // Moves the caller's loop index, so that the value isn't read again as a word of its own.
        return arguments[++index];
    }

    // The verb's own words checked; values read, ids known.
    CommandParser::Result completeCommand (CliCommand command, const VerbEntry& verb, const juce::StringArray& words,
                                           CommandParser::Origin origin, bool hasDocument)
    {
        const auto wordCount = words.size();
        const auto needsChannel = command.verb == Verb::loadPreset || command.verb == Verb::savePreset;

        // These option checks come before the verb's words are looked at, so "dump extra --json"
        // is refused for --json and not for the extra word.
        if (command.json && command.verb != Verb::list && command.verb != Verb::get && command.verb != Verb::listPresets)
            return usageError ("--json goes with list, get and presets");

        if (command.channel.isNotEmpty() && ! needsChannel)
            return usageError ("--channel goes with load-preset and save-preset");

        // Tests the flag and not the text, so that an empty document given with another verb is
        // refused too.
        if (hasDocument && command.verb != Verb::apply)
            return usageError (juce::String (CommandParser::documentOption) + " goes with apply");

        if (command.force && command.verb != Verb::savePreset && command.verb != Verb::importPreset
            && command.verb != Verb::exportPreset)
            return usageError ("--force goes with save-preset, import-preset and export-preset");

        // Files are named from where the command runs; the holder of a unit opens none.
        const auto fileNamed = [] (const juce::String& word) { return juce::File::getCurrentWorkingDirectory().getChildFile (word); };

        // There is no default case, so a compiler that warns about unhandled enumerators points
        // here when a verb is added to the enum.
        switch (command.verb)
        {
            case Verb::list:
            case Verb::dump:
            case Verb::listPresets:
                if (wordCount != 0)
                    return usageError (juce::String (verb.word) + " takes no arguments");
                break;

            case Verb::get:
                for (auto& id : words)
                    if (! ValueText::isKnownId (id))
                        return usageError ("unknown parameter \"" + id + "\"");

                command.ids = words;
                break;

            case Verb::set:
                if (wordCount == 0)
                    return usageError ("set needs at least one ID=VALUE");

                for (auto& word : words)
                {
                    // Without an "=" this gives the whole word, which may well be a known id. That
                    // is why the next test looks for the "=" as well: "set ID" must not pass as a
                    // setting.
                    const auto id = word.upToFirstOccurrenceOf ("=", false, false);

                    if (! word.containsChar ('=') || ! ValueText::isKnownId (id))
                        return usageError (word.containsChar ('=') ? "unknown parameter \"" + id + "\""
                                                                   : "\"" + word + "\" is no ID=VALUE");

                    const auto reading = ValueText::read (id, word.fromFirstOccurrenceOf ("=", false, false));

                    if (! reading.value.has_value())
                        return badValue (reading.problem);

                    // Settings keep the order of the words, and an id given twice is stored twice.
                    // A bad value in a later word drops those gathered before it, since the
                    // failure carries no command.
                    command.settings.push_back ({ id, *reading.value });
                }
                break;

            case Verb::loadPreset:
            case Verb::savePreset:
                if (wordCount != 1 || words[0].isEmpty())
                    return usageError (juce::String (verb.word) + " needs one preset name");

                // parse() takes any text that isn't empty for --channel; this is where it is held
                // to the two names, case included. A missing option leaves the channel empty and
                // fails the same test.
                if (command.channel != ParameterSet::sideName (ParameterSet::Side::left)
                    && command.channel != ParameterSet::sideName (ParameterSet::Side::right))
                    return usageError (juce::String (verb.word) + " needs --channel left or --channel right");

                command.presetName = words[0];
                break;

            case Verb::apply:
                // Leaves the case before any path is looked at: a word here, even "-", is refused,
                // and the document must have come with the option and not be empty.
                if (origin == CommandParser::Origin::holderSocket)
                {
                    if (wordCount != 0 || command.document.isEmpty())
                        return usageError ("apply needs its state document by content");

                    break;
                }

                if (wordCount != 1 || words[0].isEmpty())
                    return usageError ("apply needs one file");

                // "-" is standard input, as the tools around it take it.
                command.documentOnStdin = words[0] == "-" || words[0] == "/dev/stdin";

                // "-" leaves the file unset, while "/dev/stdin" sets both the flag and the file.
                // An absolute path is kept as it is by getChildFile().
                if (words[0] != "-")
                    command.file = juce::File::getCurrentWorkingDirectory().getChildFile (words[0]);

                break;

            case Verb::importPreset:
                // An empty word is refused because, resolved against the working directory, it
                // would name that directory itself.
                if (wordCount == 0 || words.contains (""))
                    return usageError ("import-preset needs one or more preset files");

                for (auto& word : words)
                    command.presetFiles.add (fileNamed (word));

                break;

            case Verb::exportPreset:
                if (wordCount != 2 || words.contains (""))
                    return usageError ("export-preset needs a preset name and a file");

                command.presetName = words[0];
                // Only the bare "-" means standard output; "./-" writes a file of that name.
                command.presetOnStdout = words[1] == "-";

                if (! command.presetOnStdout)
                    command.file = fileNamed (words[1]);

                break;

            case Verb::renamePreset:
                if (wordCount != 2 || words.contains (""))
                    return usageError ("rename-preset needs the preset's name and its new name");

                command.presetName = words[0];
                command.newPresetName = words[1];
                break;

            case Verb::deletePreset:
                if (wordCount != 1 || words[0].isEmpty())
                    return usageError ("delete-preset needs one preset name");

                command.presetName = words[0];
                break;

            case Verb::help:
            case Verb::version:
                break;
        }

        return { std::move (command), ExitCode::done, {} };
    }
}

// Options may stand before or after the verb, and when --unit, --channel or the document is
// repeated the last one counts.
CommandParser::Result CommandParser::parse (const juce::StringArray& arguments, Origin origin)
{
    CliCommand command;
    const VerbEntry* verb = nullptr;
    juce::StringArray words;
    auto hasDocument = false;

    // Help and version win over anything else on the line, as is usual.
    for (auto& word : arguments)
    {
        if (word == "--help" || word == "-h")
            return only (Verb::help);

        if (word == "--version" || word == "-V")
            return only (Verb::version);
    }

    // Counts by index because optionValue() moves it past a value given as a separate word.
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& word = arguments[i];

        if (word == "--json")
        {
            command.json = true;
        }
        else if (word == "--force")
        {
            command.force = true;
        }
        else if (word == "--unit" || word.startsWith ("--unit="))
        {
            const auto value = optionValue (arguments, i, "--unit");

            if (! value.has_value() || value->isEmpty())
                return usageError ("--unit needs a serial number");

            command.unitSerial = *value;
        }
        else if (word == "--channel" || word.startsWith ("--channel="))
        {
            const auto value = optionValue (arguments, i, "--channel");

            if (! value.has_value() || value->isEmpty())
                return usageError ("--channel needs left or right");

            command.channel = *value;
        }
        // Only through the socket: on the command line it is an unknown option.
        else if (origin == Origin::holderSocket && (word == documentOption || word.startsWith (juce::String (documentOption) + "=")))
        {
            const auto value = optionValue (arguments, i, documentOption);

            if (! value.has_value())
                return usageError ("apply needs its state document by content");

            command.document = *value;
            hasDocument = true;
        }
        // The demo is a window of its own, which commands reach like any window holding a unit.
        else if (word == ProductInfo::demoOption)
        {
            return usageError (juce::String (ProductInfo::demoOption) + " goes alone: start the demo with '"
                               + ProductInfo::commandName + " " + ProductInfo::demoOption
                               + "', then run the command in another terminal");
        }
        // A negative number is a value, not an option: "set gain_lo_left=-3" has none, but a name may.
        else if (word.startsWith ("-") && word.length() > 1 && verb == nullptr)
        {
            return usageError ("unknown option \"" + word + "\"");
        }
        else if (verb == nullptr)
        {
            // The first plain word is the verb and later ones are its arguments, even if they
            // spell a verb: "delete-preset list" names a preset called "list".
            verb = findVerb (word);

            if (verb == nullptr)
                return usageError ("unknown command \"" + word + "\"");

            command.verb = verb->verb;
        }
        else if (word.startsWith ("--"))
        {
            // After the verb, two dashes still mark an option, but one does not: "-3dB" can be a
            // preset's name, and "-" reaches apply and export-preset as a file.
            return usageError ("unknown option \"" + word + "\"");
        }
        else
        {
            words.add (word);
        }
    }

    // Tests the pointer and not command.verb, whose default is help and would hide that no verb
    // was given, as with "--json" alone.
    if (verb == nullptr)
        return usageError ("no command given");

    // The full list with its options, not the local words, which have lost the verb and the
    // options.
    command.words = arguments;
    return completeCommand (std::move (command), *verb, words, origin, hasDocument);
}

juce::String CommandParser::usage (const juce::String& programName)
{
    juce::String text;
    text << "usage: " << programName << " [COMMAND [ARGUMENTS]] [OPTIONS]\n"
         << "\n"
         << "Without a command the window opens. Commands:\n";

    // Two spaces and a padding of 40 put the descriptions after column 42, where the option lines
    // below are spaced to by hand. paddedRight() doesn't cut, so an entry of 40 characters or more
    // would run into its description.
    for (auto& entry : verbs())
        text << "  " << (juce::String (entry.word) + entry.arguments).paddedRight (' ', 40) << entry.description << "\n";

    // Written out here because demo-panel has no row in the table.
    text << "  " << juce::String ("demo-panel ID=VALUE...").paddedRight (' ', 40) << "turn the running demo's front panel\n";

    text << "\n"
         << "Options:\n"
         << "  --demo                                  the window with a simulated unit, " << ProductInfo::demoSerial << "\n"
         << "  --unit SERIAL                           the unit to work on, when several are present\n"
         << "  --channel left|right                    the channel of a preset\n"
         << "  --force                                 save-preset and import-preset replace a preset of\n"
         << "                                          that name (the old one goes to the trash),\n"
         << "                                          export-preset an existing file\n"
         << "  --json                                  list, get and presets print JSON\n"
         << "  --device-values                         demo-panel takes the unit's own values, 0 to 40\n"
         << "  -h, --help                              this text\n"
         << "  -V, --version                           the program's version\n"
         << "\n"
         << "Values are written as the window shows them: -3.5, 4k or 4000, on or off, \"Mid Side\".\n"
         << "Exit status: 0 done, 1 failed (the reason on stderr), 2 usage.\n"
         << "\n"
         << "Without a unit, try the demo: run '" << programName << " --demo' alone in one terminal; the\n"
         << "commands, run in another, reach its unit " << ProductInfo::demoSerial << " as they reach any unit a window holds.\n"
         << "\n"
         << "Parameter ids:\n";

    juce::String line;

    for (auto& id : ParameterSet::allIds())
    {
        // The id adds a space of its own and the printed line gets one more, so lines end at 78
        // columns at most. With 60 characters gathered, an id of 16 still fits (76), and one of 17
        // starts a new line.
        if (line.length() + id.length() > 76)
        {
            text << " " << line << "\n";
            line.clear();
        }

        line << " " << id;
    }

    // The loop prints a line when the next id doesn't fit, so the last one is still waiting here.
    text << " " << line << "\n";
    return text;
}

// Has no line break at its end, unlike usage(); the caller adds it.
juce::String CommandParser::versionText()
{
    return juce::String (ProductInfo::name) + " " + ProductInfo::version;
}
