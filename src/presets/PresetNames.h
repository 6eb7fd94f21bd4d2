#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    What a preset name may be, and when two names are one preset.

    Presets move between systems, so a name must make a plain file name on
    each, and names that differ only in case are one preset, as their files are
    one on Windows and macOS.
*/
class PresetNames
{
public:
    /** The longest preset file name, in bytes of UTF-8. Systems allow 255 bytes
        (or UTF-16 units, never more than the bytes); the rest leaves room for what
        a save, the trash and a copy add to the name. */
    static constexpr int maximumFileNameBytes = 200;

    /** Whether a name can be a preset's; the failure's message is the reason, as
        the end of a sentence. No folder separator, nothing Windows forbids in
        a file name or keeps for a device, no control character, no leading dot
        (the file would be hidden), and at most maximumFileNameBytes of UTF-8 with
        the extension. */
    static juce::Result check (const juce::String& name);

    /** Orders preset names ignoring case, in every script and whatever the
        process's locale: 0 when the names are one preset ("Élan" and "élan",
        "ΣΟΦΙΑ" and "σοφια"). Characters fold by Unicode's simple case mappings,
        not by the C locale's, which fold ASCII alone; accents and other marks
        still count. */
    static int compare (const juce::String& a, const juce::String& b);

    /** Sorts names as presets are listed: ignoring case, as a Windows folder
        lists them, so that every platform steps through them alike; names that
        differ only in case, the capitals first. */
    static void sort (juce::StringArray& names);

    /** The listed name that a name names in any case: the exact one when a
        folder from an earlier version holds several that differ only in case,
        and otherwise the first listed. Empty when none does. */
    static juce::String find (const juce::StringArray& listed, const juce::String& name);

    /** Every listed name that is the name in any case. */
    static juce::StringArray findAll (const juce::StringArray& listed, const juce::String& name);

    /** The name with the lowest number from 2 on appended ("Warm 2") that
        check allows and isTaken refuses. Empty when no such name is allowed. */
    static juce::String findFreeName (const juce::String& name, const std::function<bool (const juce::String&)>& isTaken);

    /** The listed names closest to a name, the closest first, at most maximum:
        names that start with it, ignoring case, or that are a few edits of it
        (or of their own beginning) away; ties keep the listed order. */
    static juce::StringArray findClosest (const juce::StringArray& listed, const juce::String& name, int maximum);
};
