/*
 * Supplies rows of input and expected result for preset names, so that tests of the rules and
 * tests of the operations can hold to one list. checks() pairs a name with the exact message that
 * refuses it, and foldings() pairs two names with whether they count as one preset. Both build a
 * fresh vector on each call and share no state; text beyond ASCII is spelled in escaped bytes and
 * passes through utf8().
 */
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/** Tables of preset names shared by the tests of the rules and of the
    operations that apply them. */
namespace PresetNameCases
{
    // Decodes the bytes as UTF-8, since the juce::String constructor that takes a plain const
    // char* is meant for ASCII alone. The text must end in a null.
    inline juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    /** A name and why it cannot be a preset's; nullptr when it can. */
    struct Check
    {
        juce::String name;
        // Each row points at a string literal, so the pointer outlives the vector; one into a
        // temporary juce::String would not.
        const char* reason;
    };

    inline std::vector<Check> checks()
    {
        const auto* controls = "a preset name cannot contain control characters, such as a line break or a tab.";
        // The limit counts the bytes of the file name, the 7 of ".preset" included, and not
        // characters: 194 times "x" gives 194 + 7 = 201, and 97 two-byte letters give 2 * 97 + 7 =
        // 201 as well.
        const auto* tooLong = "a preset name is too long: its file name would have 201 bytes in UTF-8, and at most 200 are allowed.";
        const auto guitar = utf8 ("\xf0\x9f\x8e\xb8"); // four bytes

        // Where a name breaks two rules, its row fixes which one is reported: "../Kept" gets the
        // message about the slash and ".." the one about folders, not the one about a leading dot.
        // Device names are matched in any case on the part before the first dot, less trailing
        // spaces, so "CON .mix" is refused while "COM10" passes. "a\x7f" is split from "b" because
        // the escape would otherwise take the "b" as a further hex digit.
        return {
            { "", "a preset needs a name." },
            { "   ", "a preset needs a name." },
            { "live/kick/snare", "a preset name cannot contain \"/\", which separates folders." },
            { "../Kept", "a preset name cannot contain \"/\", which separates folders." },
            { "live\\kick", "a preset name cannot contain \"\\\", which separates folders." },
            { ".", "\".\" and \"..\" name folders, not presets." },
            { "..", "\".\" and \"..\" name folders, not presets." },
            { ".hidden", "a preset name cannot start with \".\", which would hide its file." },
            { "...", "a preset name cannot start with \".\", which would hide its file." },
            { "tab\there", controls },
            { "two\nlines", controls },
            { "a\x7f" "b", controls },
            { utf8 ("c1\xc2\x85"), controls },
            { "a<b", "a preset name cannot contain \"<\", which Windows does not allow in file names." },
            { "a>b", "a preset name cannot contain \">\", which Windows does not allow in file names." },
            { "Live: Kick", "a preset name cannot contain \":\", which Windows does not allow in file names." },
            { "12\" mix", "a preset name cannot contain \"\"\", which Windows does not allow in file names." },
            { "a|b", "a preset name cannot contain \"|\", which Windows does not allow in file names." },
            { "why?", "a preset name cannot contain \"?\", which Windows does not allow in file names." },
            { "best*", "a preset name cannot contain \"*\", which Windows does not allow in file names." },
            { "CON", "Windows keeps the name \"CON\" for a device." },
            { "nul", "Windows keeps the name \"nul\" for a device." },
            { "aux", "Windows keeps the name \"aux\" for a device." },
            { "PRN.mix", "Windows keeps the name \"PRN\" for a device." },
            { "CON .mix", "Windows keeps the name \"CON\" for a device." },
            { "COM1", "Windows keeps the name \"COM1\" for a device." },
            { "Lpt9.live", "Windows keeps the name \"Lpt9\" for a device." },
            { juce::String::repeatedString ("x", 194), tooLong },
            { juce::String::repeatedString (utf8 ("\xc3\xa9"), 97), tooLong },
            { juce::String::repeatedString (guitar, 49),
              "a preset name is too long: its file name would have 203 bytes in UTF-8, and at most 200 are allowed." },
            { juce::String::repeatedString ("x", 193), nullptr },
            { juce::String::repeatedString (utf8 ("\xc3\xa9"), 96), nullptr },
            { juce::String::repeatedString (guitar, 48), nullptr },
            { "Warm Vocal", nullptr },
            { "Live.Set", nullptr },
            { "a..b", nullptr },
            { "Warm.", nullptr },
            { " Kick (2) - v1_final ", nullptr },
            { utf8 ("\xc3\x9c" "ber Bass \xe2\x9c\x93 \xf0\x9f\x8e\xb8"), nullptr },
            { "COM10", nullptr },
            { "COM0", nullptr },
            { "Console", nullptr },
            { "Auxiliary", nullptr },
        };
    }

    /** Two names and whether they are one preset, as they would be one file
        on Windows and macOS. */
    struct Folding
    {
        juce::String saved, other;
        bool onePreset;
    };

    inline std::vector<Folding> foldings()
    {
        // Neither simple way of folding passes every row. Lower-casing turns the last letter of
        // ΛΟΓΟΣ into σ, while λογος ends in ς; upper-casing turns the dotless ı into a plain I,
        // which would make the KIRMIZI pair one preset. The Deseret letters are U+10400 and
        // U+10428, so folding has to work on whole code points and not on 16-bit units.
        return {
            { "Kick", "kICK", true },
            { utf8 ("\xc3\x89lan"), utf8 ("\xc3\xa9lan"), true },                                                  // Élan, élan
            { utf8 ("\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91"), utf8 ("\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1"), true }, // ΣΟΦΙΑ, σοφια
            { utf8 ("\xce\x9b\xce\x9f\xce\x93\xce\x9f\xce\xa3"), utf8 ("\xce\xbb\xce\xbf\xce\xb3\xce\xbf\xcf\x82"), true }, // ΛΟΓΟΣ, λογος
            { utf8 ("\xd0\x96\xd0\x98\xd0\x92\xd0\x9e"), utf8 ("\xd0\xb6\xd0\xb8\xd0\xb2\xd0\xbe"), true },             // ЖИВО, живо
            { utf8 ("\xf0\x90\x90\x80"), utf8 ("\xf0\x90\x90\xa8"), true },                                    // Deseret, beyond 16 bits
            { "a", utf8 ("\xc3\xa1"), false },                                                                  // a, á
            { "Elan", utf8 ("\xc3\xa9lan"), false },                                                            // Elan, élan
            { utf8 ("\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91"), utf8 ("\xcf\x83\xce\xbf\xcf\x86\xce\xaf\xce\xb1"), false }, // ΣΟΦΙΑ, σοφία
            { "KIRMIZI", utf8 ("k\xc4\xb1rm\xc4\xb1z\xc4\xb1"), false },                                        // dotless i stays itself
            { "Strasse", utf8 ("Stra\xc3\x9f" "e"), false },                                                   // ß has no one-letter capital
        };
    }
}
