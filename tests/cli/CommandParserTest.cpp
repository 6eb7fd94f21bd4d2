// The command line's words and value texts, without a unit.
#include "CommandParser.h"
#include "ValueText.h"

#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
    using Verb = CliCommand::Verb;

    // One row of the parser's table: a command line as typed, and the exit code, verb or message
    // the parser must give for it.
    struct ParseCase
    {
        const char* words;
        int exitCode;
        // Compared for rows that make a command. In the rows that fail, Verb::help just fills the
        // field.
        Verb verb;
        /** Part of the one-line problem; empty when the words make a command. */
        const char* problem;
    };

    // Stands in for the shell, which would split and unquote the words before the program sees
    // them. Quotes must enclose the whole word, as in "mode=Mid Side", because just the ends of a
    // word are stripped; a quote in the middle would stay in the value.
    juce::StringArray wordsOf (const char* line)
    {
        juce::StringArray words;
        // A space within quotes does not split, but the quote characters stay in the token. So
        // "mode=Mid Side" arrives here as one word that still has its quotes.
        words.addTokens (line, " ", "\"");
        words.trim();
        // Two spaces in a row would leave an empty token, which the parser would take for a word.
        words.removeEmptyStrings();

        // By reference, so the words are changed in place.
        for (auto& word : words)
            word = word.unquoted();

        return words;
    }
}

TEST (CommandParser, wordsMakeTheVerbOrNameTheirMistake)
{
    // The rows come in three groups: lines that make a command, lines refused as usage mistakes,
    // and a last one whose words are right but whose value is not. Options may stand before or
    // after the verb, with their value as the next word or after "=". A help option wins over the
    // verb beside it, so "get -h" is help.
    const ParseCase cases[] {
        { "--help", ExitCode::done, Verb::help, "" },
        { "get -h", ExitCode::done, Verb::help, "" },
        { "--version", ExitCode::done, Verb::version, "" },
        { "-V", ExitCode::done, Verb::version, "" },
        { "list", ExitCode::done, Verb::list, "" },
        { "list --json", ExitCode::done, Verb::list, "" },
        { "get", ExitCode::done, Verb::get, "" },
        { "get gain_lo_left mode --json", ExitCode::done, Verb::get, "" },
        { "set gain_lo_left=-3.5 \"mode=Mid Side\"", ExitCode::done, Verb::set, "" },
        { "--unit TQ9A0001 set hi_cut_left=20k", ExitCode::done, Verb::set, "" },
        { "load-preset warm --channel left", ExitCode::done, Verb::loadPreset, "" },
        { "save-preset warm --channel=right", ExitCode::done, Verb::savePreset, "" },
        { "save-preset warm --force --channel left", ExitCode::done, Verb::savePreset, "" },
        { "dump --unit=TQ9A0001", ExitCode::done, Verb::dump, "" },
        { "apply state.xml", ExitCode::done, Verb::apply, "" },
        { "apply -", ExitCode::done, Verb::apply, "" },
        { "presets --json", ExitCode::done, Verb::listPresets, "" },
        { "import-preset a.preset /tmp/b.preset --force", ExitCode::done, Verb::importPreset, "" },
        { "export-preset warm - --force", ExitCode::done, Verb::exportPreset, "" },
        { "rename-preset warm \"Warm Vocal\"", ExitCode::done, Verb::renamePreset, "" },
        { "delete-preset warm", ExitCode::done, Verb::deletePreset, "" },

        { "", ExitCode::usage, Verb::help, "no command" },
        { "--frobnicate", ExitCode::usage, Verb::help, "unknown option \"--frobnicate\"" },
        { "get --frobnicate", ExitCode::usage, Verb::help, "unknown option" },
        { "frobnicate", ExitCode::usage, Verb::help, "unknown command \"frobnicate\"" },
        { "list extra", ExitCode::usage, Verb::help, "takes no arguments" },
        { "get gain_lo_centre", ExitCode::usage, Verb::help, "unknown parameter \"gain_lo_centre\"" },
        { "set", ExitCode::usage, Verb::help, "at least one" },
        { "set gain_lo_left", ExitCode::usage, Verb::help, "no ID=VALUE" },
        { "set volume=3", ExitCode::usage, Verb::help, "unknown parameter \"volume\"" },
        { "load-preset warm", ExitCode::usage, Verb::help, "--channel left or --channel right" },
        { "save-preset warm --channel centre", ExitCode::usage, Verb::help, "--channel left or --channel right" },
        { "save-preset --channel left", ExitCode::usage, Verb::help, "one preset name" },
        { "set mode=Stereo --json", ExitCode::usage, Verb::help, "--json goes with list, get and presets" },
        { "presets extra", ExitCode::usage, Verb::help, "presets takes no arguments" },
        { "import-preset", ExitCode::usage, Verb::help, "one or more preset files" },
        { "import-preset a.preset --channel left", ExitCode::usage, Verb::help, "--channel goes with" },
        { "export-preset warm", ExitCode::usage, Verb::help, "a preset name and a file" },
        { "export-preset warm a.preset b.preset", ExitCode::usage, Verb::help, "a preset name and a file" },
        { "rename-preset warm", ExitCode::usage, Verb::help, "its new name" },
        { "rename-preset warm cold --force", ExitCode::usage, Verb::help, "--force goes with" },
        { "delete-preset", ExitCode::usage, Verb::help, "one preset name" },
        { "delete-preset warm --json", ExitCode::usage, Verb::help, "--json goes with" },
        { "delete-preset warm --frobnicate", ExitCode::usage, Verb::help, "unknown option" },
        { "get --channel left", ExitCode::usage, Verb::help, "--channel goes with" },
        { "load-preset warm --channel left --force", ExitCode::usage, Verb::help, "--force goes with save-preset" },
        { "list --unit", ExitCode::usage, Verb::help, "--unit needs a serial" },
        { "apply", ExitCode::usage, Verb::help, "one file" },
        // The socket's form of apply is no option a user can type.
        { "apply --document <STATE/>", ExitCode::usage, Verb::help, "unknown option \"--document\"" },
        // The demo is a window of its own: a command goes to it from another terminal.
        { "--demo get", ExitCode::usage, Verb::help, "start the demo with 'vostrel-tq9-control --demo', then run the command in another terminal" },
        { "set gain_lo_left=1 --demo", ExitCode::usage, Verb::help, "--demo goes alone" },

        // A bad value is a failure of its own, named with the range, and makes no command.
        { "set gain_lo_left=-3.5 gain_mid_left=11", ExitCode::failed, Verb::help, "gain_mid_left: \"11\" is outside" },
    };

    for (auto& c : cases)
    {
        // The checks below do not say which row they are on; the trace adds its words to a
        // failure.
        SCOPED_TRACE (c.words);
        const auto result = CommandParser::parse (wordsOf (c.words));

        EXPECT_EQ (result.exitCode, c.exitCode);
        // A part of the message is enough, so the rest of its wording can change without touching
        // the table.
        EXPECT_TRUE (result.problem.contains (c.problem)) << result.problem;
        // The problem has to stay a single line, whatever word it quotes.
        EXPECT_FALSE (result.problem.containsChar ('\n'));
        // A command exists exactly when the exit code is done. In the last row gain_lo_left=-3.5
        // is good and gain_mid_left=11 is not, and the good half must not come out as a command.
        // The assertion is fatal, so a row that breaks this rule ends the test there.
        ASSERT_EQ (result.command.has_value(), c.exitCode == ExitCode::done);

        if (result.command.has_value())
        {
            EXPECT_EQ (result.command->verb, c.verb);
        }
    }
}

// The table above checks which verb comes out; this checks the fields that go with it, one verb at
// a time.
TEST (CommandParser, commandCarriesWhatItsWordsSay)
{
    // The option and its serial stand before the verb here, and must not be counted among the
    // settings.
    const auto set = CommandParser::parse (wordsOf ("--unit TQ9A0001 set gain_lo_left=-3.5 \"mode=Mid Side\" hi_right=5"));
    ASSERT_TRUE (set.command.has_value());
    EXPECT_EQ (set.command->unitSerial, "TQ9A0001");
    // Fatal, because the lines below index the settings up to 2.
    ASSERT_EQ (set.command->settings.size(), 3u);
    EXPECT_EQ (set.command->settings[0].id, "gain_lo_left");
    // The settings hold values already read from their text, so whoever carries out the command
    // gets the number -3.5 and not "-3.5".
    EXPECT_FLOAT_EQ (set.command->settings[0].value, -3.5f);
    // A choice is carried as the number of its enumerator, in a float like the other values.
    EXPECT_FLOAT_EQ (set.command->settings[1].value, (float) ParameterSet::Mode::midSide);
    // The third word is the third setting: the order typed is kept.
    EXPECT_EQ (set.command->settings[2].id, "hi_right");

    const auto preset = CommandParser::parse (wordsOf ("save-preset \"Warm Vocal\" --channel right"));
    ASSERT_TRUE (preset.command.has_value());
    EXPECT_EQ (preset.command->presetName, "Warm Vocal");
    EXPECT_EQ (preset.command->channel, "right");
    // Without --force on the line the flag is off; the next command shows it switched on.
    EXPECT_FALSE (preset.command->force);

    const auto forced = CommandParser::parse (wordsOf ("save-preset warm --channel left --force"));
    ASSERT_TRUE (forced.command.has_value());
    EXPECT_TRUE (forced.command->force);

    // Files are named from where the command runs; "-" is standard output.
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto imported = CommandParser::parse (wordsOf ("import-preset a.preset /tmp/b.preset"));
    ASSERT_TRUE (imported.command.has_value());
    // A relative name is resolved against the working directory, while an absolute path is kept as
    // it is. The order of the files is the order typed.
    EXPECT_EQ (imported.command->presetFiles, juce::Array<juce::File> ({ here.getChildFile ("a.preset"), juce::File ("/tmp/b.preset") }));
    // Importing works on preset files alone, so it has to be possible with no unit connected.
    EXPECT_FALSE (imported.command->needsUnit());

    for (auto* words : { "export-preset warm out.preset", "export-preset warm -" })
    {
        const auto exported = CommandParser::parse (wordsOf (words));
        ASSERT_TRUE (exported.command.has_value()) << words;
        EXPECT_EQ (exported.command->presetName, "warm");
        // A default juce::File has no path. The flag must be set exactly when the file is that
        // one, so that a command has either a file to write or standard output, and not both or
        // neither.
        EXPECT_EQ (exported.command->presetOnStdout, exported.command->file == juce::File()) << words;
    }

    const auto renamed = CommandParser::parse (wordsOf ("rename-preset warm \"Warm Vocal\""));
    ASSERT_TRUE (renamed.command.has_value());
    EXPECT_EQ (renamed.command->presetName, "warm");
    EXPECT_EQ (renamed.command->newPresetName, "Warm Vocal");

    // --json stands between the verb and the ids, and must not end up among them.
    const auto get = CommandParser::parse (wordsOf ("get --json mode lo_left"));
    ASSERT_TRUE (get.command.has_value());
    EXPECT_TRUE (get.command->json);
    // Compares the whole list, so an extra id, a lost one or a changed order fails.
    EXPECT_EQ (get.command->ids, juce::StringArray ("mode", "lo_left"));
}

TEST (CommandParser, usageNamesEveryParameterAndTheVersionItsBuild)
{
    const auto usage = CommandParser::usage ("vostrel-tq9-control");

    // The space before the id keeps a longer id from standing in for a shorter one: "lo_left" is
    // also the end of "gain_lo_left", but " lo_left" is not.
    for (auto& id : ParameterSet::allIds())
        EXPECT_TRUE (usage.contains (" " + id)) << id;

    // The line break and indent pin the verb to the start of a line of its own, so a mention in
    // running text does not count. The space after it makes sure the arguments end where the row
    // says.
    for (auto* verb : { "presets", "import-preset FILE...", "export-preset NAME FILE", "rename-preset NAME NEW-NAME", "delete-preset NAME" })
        EXPECT_TRUE (usage.contains ("\n  " + juce::String (verb) + " ")) << verb;

    // TQ9_VERSION comes from the build, so a new version number needs no change here.
    EXPECT_TRUE (CommandParser::versionText().endsWith (TQ9_VERSION));
}

//==============================================================================
TEST (ValueText, readsTheNearestStepAndRefusesTheRestNamingTheRange)
{
    struct Case
    {
        // The id decides how the text is read: the same "100 dB" that suits a gain by its unit is
        // refused for lo_left.
        const char* id;
        const char* text;
        float value;        // when the text is read
        // Also picks the branch in the loop: nullptr means that the text must be read.
        const char* problem; // when it is refused: part of the message
    };

    // Values snap to the control's own steps: "-3.3" for gain_lo_left is 0.2 from -3.5 and 0.3
    // from -3.0, so it becomes -3.5, while gain_input_right has coarser steps and takes "-3.4" to
    // -3.0. For hi_left a bare "12" means kHz, yet "12000" means Hz. "12.5 kHz" gives 12456, the
    // step shown that way; "12.2k" is no step's text and goes to 12000, 200 away, rather than to
    // 12456, 256 away. "1e999" is a number, too large, so it is outside the range, but "inf" is no
    // number at all.
    const Case cases[] {
        { "gain_lo_left", "-3.5", -3.5f, nullptr },
        { "gain_lo_left", "-3.5 dB", -3.5f, nullptr },
        { "gain_lo_left", "+10", 10.0f, nullptr },
        { "gain_lo_left", "-3.3", -3.5f, nullptr },
        { "gain_input_right", "-3.4", -3.0f, nullptr },
        { "gain_lo_left", "10.5", 0, "gain_lo_left: \"10.5\" is outside -10 to 10 dB" },
        { "gain_lo_left", "3 Hz", 0, "is not a gain in dB" },
        { "gain_lo_left", "2,5", 0, "gain_lo_left: \"2,5\" is not a gain in dB from -10 to 10 dB" },
        { "gain_lo_left", "3abc", 0, "is not a gain in dB" },
        { "gain_lo_left", "", 0, "is not a gain in dB" },
        { "gain_lo_left", "nan", 0, "is not a gain in dB" },
        { "gain_lo_left", "inf", 0, "is not a gain in dB" },
        { "gain_lo_left", "1e999", 0, "is outside" },

        { "hi_left", "12000", 12000.0f, nullptr },
        { "hi_left", "12k", 12000.0f, nullptr },
        { "hi_left", "12", 12000.0f, nullptr },
        { "hi_left", "12.0 kHz", 12000.0f, nullptr },
        // What the window shows for a step between tenths of a kHz is that step.
        { "hi_left", "5.2k", 5225.0f, nullptr },
        { "hi_left", "12.5 kHz", 12456.0f, nullptr },
        { "hi_left", "7.8k", 7765.0f, nullptr },
        { "hi_left", "12.2k", 12000.0f, nullptr },
        { "hi_left", "4k", 0, "hi_left: \"4k\" is outside 5.0 kHz to 25.0 kHz" },
        { "hi_left", "4000", 0, "is outside 5.0 kHz to 25.0 kHz" },
        { "hi_cut_right", "40k", 40000.0f, nullptr },
        { "hi_cut_right", "41k", 0, "is outside 8.0 kHz to 40.0 kHz" },
        { "lo_left", "100", 100.0f, nullptr },
        { "lo_left", "100 Hz", 100.0f, nullptr },
        { "lo_left", "101", 100.0f, nullptr },
        { "lo_left", "1k", 0, "is outside 20 Hz to 420 Hz" },
        { "lo_left", "100 dB", 0, "is not a frequency from 20 Hz to 420 Hz" },
        { "lo_left", "abc", 0, "is not a frequency" },

        { "in_button_left", "on", 1.0f, nullptr },
        { "in_button_left", "OFF", 0.0f, nullptr },
        { "in_button_left", "1", 1.0f, nullptr },
        { "in_button_left", "0", 0.0f, nullptr },
        { "hi_switch_right", "True", 1.0f, nullptr },
        { "hi_switch_right", "false", 0.0f, nullptr },
        { "in_button_left", "maybe", 0, "is not one of off, on" },
        { "in_button_left", "2", 0, "is not one of off, on" },

        { "mode", "Mid Side", 2.0f, nullptr },
        { "mode", "mid-side", 2.0f, nullptr },
        { "mode", "mid_side", 2.0f, nullptr },
        { "mode", "MS", 2.0f, nullptr },
        { "mode", "dual mono", 0.0f, nullptr },
        { "mode", "dual", 0.0f, nullptr },
        { "mode", "stereo", 1.0f, nullptr },
        { "mode", "Mono", 0, "mode: \"Mono\" is not one of Dual Mono, Stereo, Mid Side" },

        { "volume", "3", 0, "unknown parameter \"volume\"" },
    };

    for (auto& c : cases)
    {
        // Names the row as the user would type it, such as "mode=Mono".
        SCOPED_TRACE (juce::String (c.id) + "=" + c.text);
        const auto reading = ValueText::read (c.id, c.text);

        if (c.problem == nullptr)
        {
            // Fatal, because the next line dereferences the value, which is empty for a refused
            // text.
            ASSERT_TRUE (reading.value.has_value()) << reading.problem;
            EXPECT_FLOAT_EQ (*reading.value, c.value);
        }
        else
        {
            // A refusal must leave no value behind, so a caller cannot use a number that came with
            // a problem.
            EXPECT_FALSE (reading.value.has_value());
            EXPECT_TRUE (reading.problem.contains (c.problem)) << reading.problem;
        }
    }
}

// What get prints, set reads back as the same value: every step of every
// frequency, both ends and the middle of every other control.
TEST (ValueText, everyShownValueReadsBackAsItself)
{
    TestProcessor processor;

    for (auto& id : ParameterSet::allIds())
    {
        auto& parameter = processor.parameter (id);
        // A control with no more steps than the frequency table is walked step by step. One with
        // more is sampled at numSteps even places, which keeps the loop short for a control that
        // reports a huge count.
        const auto steps = parameter.getNumSteps() <= FrequencyTable::numSteps ? parameter.getNumSteps() : FrequencyTable::numSteps;

        for (int step = 0; step < steps; ++step)
        {
            // The host's side takes values from 0 to 1, so the steps are spread evenly over that
            // range: two steps give 0/1 and 1/1. jmax keeps a control with a single step from
            // dividing by zero.
            parameter.setValueNotifyingHost ((float) step / (float) juce::jmax (1, steps - 1));
            const auto shown = ValueText::show (parameter);
            const auto reading = ValueText::read (id, shown);

            ASSERT_TRUE (reading.value.has_value()) << id << " shown as " << shown << ": " << reading.problem;
            // Compares with what the parameter holds after it has taken the value, not with the
            // fraction sent in. Two steps shown with the same text would fail here, since one text
            // can be read as just one of them.
            EXPECT_FLOAT_EQ (*reading.value, processor.realValue (id)) << id << " shown as " << shown;
        }
    }
}

// Fixes the texts themselves; the round trip above would also pass with other units, if both
// directions agreed on them.
TEST (ValueText, showsValuesWithTheWindowsUnits)
{
    TestProcessor processor;
    processor.setRealValue ("gain_lo_left", -3.5f);
    // No whole tenth of a kHz: the text rounds to 12.5, and the table above reads that text back
    // as 12456.
    processor.setRealValue ("hi_left", 12456.0f);
    processor.setRealValue ("lo_left", 108.0f);
    processor.setRealValue ("in_button_left", 0.0f);
    // The third choice, counted from 0: Dual Mono, Stereo, Mid Side.
    processor.setRealValue ("mode", 2.0f);

    EXPECT_EQ (ValueText::show (processor.parameter ("gain_lo_left")), "-3.5 dB");
    EXPECT_EQ (ValueText::show (processor.parameter ("hi_left")), "12.5 kHz");
    EXPECT_EQ (ValueText::show (processor.parameter ("lo_left")), "108 Hz");
    EXPECT_EQ (ValueText::show (processor.parameter ("in_button_left")), "off");
    EXPECT_EQ (ValueText::show (processor.parameter ("mode")), "Mid Side");
}
