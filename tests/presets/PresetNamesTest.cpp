#include "PresetNameCases.h"
#include "PresetNames.h"

#include <gtest/gtest.h>

TEST (PresetNames, onlyNamesThatArePlainFileNamesOnEverySystemAreAllowed)
{
    for (const auto& c : PresetNameCases::checks())
        EXPECT_EQ (PresetNames::check (c.name).getErrorMessage(), c.reason != nullptr ? c.reason : "") << "\"" << c.name << "\"";
}

// Case is folded in every script and whatever the process's locale (the C
// locale folds ASCII alone), as Windows and macOS fold it in file names; marks
// still make another name.
TEST (PresetNames, namesDifferingOnlyInCaseAreOneInEveryScript)
{
    for (const auto& c : PresetNameCases::foldings())
    {
        SCOPED_TRACE ("\"" + c.saved + "\" and \"" + c.other + "\"");
        EXPECT_EQ (PresetNames::compare (c.saved, c.other) == 0, c.onePreset);
        EXPECT_EQ (PresetNames::compare (c.saved, c.other), -PresetNames::compare (c.other, c.saved));
    }
}

// Listed ignoring case, as a Windows folder lists them; names that differ only
// in case keep one order too, the capitals first.
TEST (PresetNames, namesSortIgnoringCaseCapitalsFirst)
{
    struct Case { juce::StringArray names, sorted; };
    const Case cases[] {
        { { "c", "B", "a" }, { "a", "B", "c" } },
        { { "kick", "KICK", "Kick" }, { "KICK", "Kick", "kick" } },
        { { "T9", "T10", "t1" }, { "t1", "T10", "T9" } },
        { { PresetNameCases::utf8 ("\xc3\x89lan"), "Zed", "elan" }, { "elan", "Zed", PresetNameCases::utf8 ("\xc3\x89lan") } },
        { {}, {} },
    };

    for (const auto& c : cases)
    {
        auto names = c.names;
        PresetNames::sort (names);
        EXPECT_EQ (names, c.sorted) << c.names.joinIntoString (", ");
    }
}

// A folder from an earlier version may hold names that differ only in case:
// the exact one is meant, and otherwise the first listed.
TEST (PresetNames, aNameFindsTheExactOneElseTheFirstInAnyCase)
{
    const juce::StringArray listed { "Kick", "kick", "Snare" };

    struct Case { const char* name; const char* found; juce::StringArray all; };
    const Case cases[] {
        { "Kick", "Kick", { "Kick", "kick" } },
        { "kick", "kick", { "Kick", "kick" } },
        { "KICK", "Kick", { "Kick", "kick" } },
        { "sNARE", "Snare", { "Snare" } },
        { "Kic", "", {} },
        { "", "", {} },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetNames::find (listed, c.name), c.found) << c.name;
        EXPECT_EQ (PresetNames::findAll (listed, c.name), c.all) << c.name;
    }
}

// The lowest number from 2 on that no preset has in any case, and none when
// the number would make the name too long.
TEST (PresetNames, aFreeNameTakesTheLowestNumberNotTaken)
{
    const auto longest = juce::String::repeatedString ("x", PresetNames::maximumFileNameBytes - 7);
    const auto roomForOneDigit = longest.dropLastCharacters (2);
    juce::StringArray oneToNine;

    for (int i = 2; i <= 9; ++i)
        oneToNine.add (roomForOneDigit + " " + juce::String (i));

    struct Case { juce::String name; juce::StringArray taken; juce::String free; };
    const Case cases[] {
        { "Warm", {}, "Warm 2" },
        { "Warm", { "WARM 2" }, "Warm 3" },
        { "Warm", { "Warm 2", "warm 3", "Warm 5" }, "Warm 4" },
        { longest, {}, "" },
        { roomForOneDigit, {}, roomForOneDigit + " 2" },
        { roomForOneDigit, oneToNine, "" },
        { "Live: Kick", {}, "" },
    };

    for (const auto& c : cases)
    {
        const auto isTaken = [&c] (const juce::String& name) { return PresetNames::find (c.taken, name).isNotEmpty(); };
        EXPECT_EQ (PresetNames::findFreeName (c.name, isTaken), c.free) << c.name;
    }
}

// A name that names no preset is answered with the presets it may have meant:
// those it begins, ignoring case, and those a few edits away, the closest first.
TEST (PresetNames, theClosestNamesAreTheFewEditsAwayTheClosestFirst)
{
    EXPECT_EQ (PresetNames::findClosest ({}, "Vocl", 3), juce::StringArray());

    juce::StringArray listed { "Vocal", "Vocal 2", "vocoder", "Bass", "Drums", "Brass Section" };
    PresetNames::sort (listed);

    struct Case { const char* typed; juce::StringArray closest; };
    const Case cases[] {
        { "Vocl", { "Vocal", "Vocal 2", "vocoder" } },
        { "VOCAL 3", { "Vocal 2", "Vocal" } },
        { "dums", { "Drums" } },
        { "bras", { "Brass Section", "Bass" } },
        { "b", { "Bass", "Brass Section" } },
        { "x", {} },
        { "Piano", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetNames::findClosest (listed, c.typed, 3), c.closest) << c.typed;

    EXPECT_EQ (PresetNames::findClosest (listed, "Vocl", 1), juce::StringArray ("Vocal"));
}
