#include "PresetNames.h"

#include "PresetStore.h"

#include <algorithm>
#include <tuple>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
 #include <locale.h>
 #include <wctype.h>
#endif

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
    // A character as it compares in preset names: every case of it folds
    // alike ("Σ", "σ" and "ς" to "σ"). The framework's folding follows the C
    // locale, which knows ASCII alone, and a plug-in must not change the
    // process's locale, so the tables come from a locale of our own. The
    // Turkic dotted and dotless I stay themselves, as Unicode's folding
    // leaves them; without the tables, the framework's folding serves.
   #if JUCE_LINUX || JUCE_BSD
    juce::juce_wchar foldCase (juce::juce_wchar c)
    {
        struct CaseTables
        {
            ~CaseTables()
            {
                if (locale != (locale_t) 0)
                    freelocale (locale);
            }

            const locale_t locale = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) 0);
        };

        static const CaseTables tables;

        if (tables.locale == (locale_t) 0)
            return juce::CharacterFunctions::toLowerCase (c);

        if (c == 0x130 || c == 0x131)
            return c;

        return (juce::juce_wchar) towlower_l (towupper_l ((wint_t) c, tables.locale), tables.locale);
    }
   #elif JUCE_WINDOWS
    juce::juce_wchar foldCase (juce::juce_wchar c)
    {
        if (c == 0x130 || c == 0x131 || c > 0x10ffff)
            return c;

        // In UTF-16, which the system's tables take.
        const auto beyondBasicPlane = c > 0xffff;
        const auto count = beyondBasicPlane ? 2 : 1;
        const auto offset = (juce::uint32) c - 0x10000;
        WCHAR units[2] { (WCHAR) (beyondBasicPlane ? 0xd800 + (offset >> 10) : (juce::uint32) c),
                         (WCHAR) (beyondBasicPlane ? 0xdc00 + (offset & 0x3ff) : 0) };

        for (const DWORD flags : { (DWORD) LCMAP_UPPERCASE, (DWORD) LCMAP_LOWERCASE })
        {
            WCHAR mapped[2] {};

            if (LCMapStringW (LOCALE_INVARIANT, flags, units, count, mapped, count) != count)
                return juce::CharacterFunctions::toLowerCase (c);

            units[0] = mapped[0];
            units[1] = mapped[1];
        }

        if (! beyondBasicPlane)
            return (juce::juce_wchar) units[0];

        return (juce::juce_wchar) (0x10000 + (((juce::uint32) units[0] - 0xd800) << 10) + ((juce::uint32) units[1] - 0xdc00));
    }
   #else
    juce::juce_wchar foldCase (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::toLowerCase (c);
    }
   #endif

    // The part of a name Windows reads as a device's name, whatever follows it.
    bool isWindowsDeviceName (const juce::String& name)
    {
        const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

        if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
            return true;

        return base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT"))
               && base.getLastCharacter() >= '1' && base.getLastCharacter() <= '9';
    }

    // Case-folded characters, for comparing names by their edits.
    std::vector<juce::juce_wchar> foldedCharacters (const juce::String& name)
    {
        std::vector<juce::juce_wchar> folded;

        for (const auto c : name)
            folded.push_back (foldCase (c));

        return folded;
    }

    // The fewest single-character edits that make a into b (whole), and into
    // the closest beginning of b: "Vocl" is one from "Vocal" and from the
    // beginning of "Vocal 2".
    std::pair<int, int> editDistances (const std::vector<juce::juce_wchar>& a, const std::vector<juce::juce_wchar>& b)
    {
        std::vector<int> row (b.size() + 1);

        for (size_t j = 0; j < row.size(); ++j)
            row[j] = (int) j;

        for (size_t i = 1; i <= a.size(); ++i)
        {
            auto diagonal = row[0];
            row[0] = (int) i;

            for (size_t j = 1; j <= b.size(); ++j)
            {
                const auto above = row[j];
                row[j] = std::min ({ above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
                diagonal = above;
            }
        }

        return { row.back(), *std::min_element (row.begin(), row.end()) };
    }
}

//==============================================================================
juce::Result PresetNames::check (const juce::String& name)
{
    const auto refuse = [] (const juce::String& reason) { return juce::Result::fail (reason); };
    const auto quoted = [] (juce::juce_wchar c) { return "\"" + juce::String::charToString (c) + "\""; };

    if (name.trim().isEmpty())
        return refuse ("a preset needs a name.");

    for (const auto c : name)
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            return refuse ("a preset name cannot contain control characters, such as a line break or a tab.");

    for (const auto c : { '/', '\\' })
        if (name.containsChar (c))
            return refuse ("a preset name cannot contain " + quoted (c) + ", which separates folders.");

    for (const auto c : juce::String ("<>:\"|?*"))
        if (name.containsChar (c))
            return refuse ("a preset name cannot contain " + quoted (c) + ", which Windows does not allow in file names.");

    if (name == "." || name == "..")
        return refuse ("\".\" and \"..\" name folders, not presets.");

    if (name.startsWithChar ('.'))
        return refuse ("a preset name cannot start with \".\", which would hide its file.");

    if (isWindowsDeviceName (name))
        return refuse ("Windows keeps the name \"" + name.upToFirstOccurrenceOf (".", false, false).trimEnd()
                       + "\" for a device.");

    const auto bytes = (int) (name + "." + PresetStore::fileExtension).getNumBytesAsUTF8();

    if (bytes > maximumFileNameBytes)
        return refuse ("a preset name is too long: its file name would have " + juce::String (bytes)
                       + " bytes in UTF-8, and at most " + juce::String (maximumFileNameBytes) + " are allowed.");

    return juce::Result::ok();
}

int PresetNames::compare (const juce::String& a, const juce::String& b)
{
    for (auto p = a.getCharPointer(), q = b.getCharPointer();;)
    {
        const auto c = foldCase (p.getAndAdvance());
        const auto d = foldCase (q.getAndAdvance());

        if (c != d)
            return c < d ? -1 : 1;

        if (c == 0)
            return 0;
    }
}

void PresetNames::sort (juce::StringArray& names)
{
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        const auto ignoringCase = compare (a, b);
        return ignoringCase != 0 ? ignoringCase < 0 : a.compare (b) < 0;
    });
}

juce::String PresetNames::find (const juce::StringArray& listed, const juce::String& name)
{
    if (listed.contains (name))
        return name;

    for (const auto& candidate : listed)
        if (compare (candidate, name) == 0)
            return candidate;

    return {};
}

juce::StringArray PresetNames::findAll (const juce::StringArray& listed, const juce::String& name)
{
    juce::StringArray found;

    for (const auto& candidate : listed)
        if (compare (candidate, name) == 0)
            found.add (candidate);

    return found;
}

juce::String PresetNames::findFreeName (const juce::String& name, const std::function<bool (const juce::String&)>& isTaken)
{
    // A name too long for one more number stays too long for the next.
    for (int number = 2; number < 10000; ++number)
    {
        const auto candidate = name + " " + juce::String (number);

        if (check (candidate).failed())
            return {};

        if (! isTaken (candidate))
            return candidate;
    }

    return {};
}

juce::StringArray PresetNames::findClosest (const juce::StringArray& listed, const juce::String& name, int maximum)
{
    const auto typed = foldedCharacters (name);

    // A third of the name may be mistyped; a single character only as the
    // beginning of a name, or everything would be one edit from it.
    const auto allowed = std::min ((int) (typed.size() + 2) / 3, std::max (0, (int) typed.size() - 1));

    struct Candidate
    {
        juce::String name;
        int toBeginning, toWhole, listed;
    };

    std::vector<Candidate> candidates;

    for (int i = 0; i < listed.size(); ++i)
    {
        const auto [toWhole, toBeginning] = editDistances (typed, foldedCharacters (listed[i]));

        if (toBeginning <= allowed)
            candidates.push_back ({ listed[i], toBeginning, toWhole, i });
    }

    std::sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b)
    {
        return std::tie (a.toBeginning, a.toWhole, a.listed) < std::tie (b.toBeginning, b.toWhole, b.listed);
    });

    juce::StringArray closest;

    for (const auto& candidate : candidates)
        if (closest.size() < maximum)
            closest.add (candidate.name);

    return closest;
}
