#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The message boxes of the preset row: its questions before a preset is
    replaced, and the warnings that tell the user why an action on a preset
    failed.
*/
struct PresetMessages
{
    /** Shows a question in the framework's message box and calls back with its
        answer: 1 for the first button, 2 for the second, 0 for "Cancel".
    */
    static void showQuestionBox (const juce::MessageBoxOptions& options, std::function<void (int)> answered);

    /** Tells the user, in a message box with the given title, why an action failed. */
    static void showWarning (const juce::String& title, const juce::Result& failure);

    /** Tells the user, in a message box, that a preset was not saved and why. */
    static void showSaveFailure (const juce::Result& failure);

    /** Tells the user, in a message box, that a preset was not loaded and why. */
    static void showLoadFailure (const juce::Result& failure);

    /** Tells the user, in a message box titled "Preset not imported", which
        presets were not imported and why.
    */
    static void showImportFailure (const juce::Result& failure);

    /** Whether a save replaces the preset existing with one called name:
        "Replace" or "Cancel".
    */
    static juce::MessageBoxOptions createReplaceQuestion (const juce::String& existing, const juce::String& name,
                                                          juce::Component* associated);

    /** Whether an import replaces the preset existing with the file, keeps both
        (the file then named freeName, offered only when there is one) or
        leaves the file out: "Replace", "Keep Both" or "Cancel".
    */
    static juce::MessageBoxOptions createImportQuestion (const juce::String& existing, const juce::File& file,
                                                         const juce::String& freeName, juce::Component* associated);
};
