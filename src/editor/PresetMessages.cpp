/*
 * Builds the texts and buttons of the preset row's message boxes and shows them without waiting
 * for the user. The two questions share one base, which sets the icon, the title and the first
 * button; each then adds its own buttons. Their order matters, since the caller gets the answer as
 * a number.
 */
#include "PresetMessages.h"

namespace
{
    // Worded as the framework's own question before an export replaces a file.
    juce::String describeTakenName (const juce::String& existing)
    {
        // NAME is replaced after translation, so a translated text has to keep that word as it is.
        return juce::translate ("There's already a preset called: NAME").replace ("NAME", existing) + "\n\n";
    }

    juce::MessageBoxOptions createQuestion (const juce::String& message, juce::Component* associated)
    {
        // "Replace" is added here, ahead of the buttons the callers append, so it is answer 1 in
        // both questions.
        return juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::WarningIcon)
            .withTitle (juce::translate ("Preset already exists"))
            .withMessage (message)
            .withButton (juce::translate ("Replace"))
            .withAssociatedComponent (associated);
    }
}

void PresetMessages::showQuestionBox (const juce::MessageBoxOptions& options, std::function<void (int)> answered)
{
    juce::AlertWindow::showAsync (options, std::move (answered));
}

void PresetMessages::showWarning (const juce::String& title, const juce::Result& failure)
{
    // With a single button there is no answer to act on, hence no callback.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (failure.getErrorMessage())
                                      .withButton (juce::translate ("OK")),
                                  nullptr);
}

void PresetMessages::showSaveFailure (const juce::Result& failure)
{
    showWarning (juce::translate ("Preset not saved"), failure);
}

void PresetMessages::showLoadFailure (const juce::Result& failure)
{
    showWarning (juce::translate ("Preset not loaded"), failure);
}

void PresetMessages::showImportFailure (const juce::Result& failure)
{
    showWarning (juce::translate ("Preset not imported"), failure);
}

juce::MessageBoxOptions PresetMessages::createReplaceQuestion (const juce::String& existing, const juce::String& name,
                                                               juce::Component* associated)
{
    auto message = describeTakenName (existing)
                   + juce::translate ("Are you sure you want to replace it? The old preset goes to the trash.");

    // The comparison minds case: saving "warm" over "Warm" adds the sentence, saving "Warm" over
    // "Warm" does not.
    if (name != existing)
        message << " " << juce::translate ("The new one is called: NAME").replace ("NAME", name);

    return createQuestion (message, associated).withButton (juce::translate ("Cancel"));
}

juce::MessageBoxOptions PresetMessages::createImportQuestion (const juce::String& existing, const juce::File& file,
                                                              const juce::String& freeName, juce::Component* associated)
{
    // The replacement of FILE applies to the second sentence alone, before the two are joined, so
    // a preset whose own name contains "FILE" is still shown correctly.
    auto message = describeTakenName (existing)
                   + juce::translate ("Replace it with the file FILE? The old preset goes to the trash.")
                         .replace ("FILE", file.getFullPathName());

    if (freeName.isNotEmpty())
        message << " " << juce::translate ("Keeping both imports the file as: NAME").replace ("NAME", freeName);

    // "Keep Both" has to stay second: PresetImport takes answer 2 for it.
    return createQuestion (message, associated)
        .withButton (juce::translate ("Keep Both"))
        .withButton (juce::translate ("Cancel"));
}
