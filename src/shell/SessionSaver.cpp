#include "SessionSaver.h"

#include "AudioPluginAudioProcessor.h"
#include "LyraseneStandaloneWindow.h"

SessionSaver::SessionSaver (juce::LyrasenePluginHolder& holderToSave, juce::Component& windowToSave,
                            juce::PropertiesFile& settingsToWrite)
    : holder (holderToSave), window (windowToSave), settings (settingsToWrite)
{
    if (auto* processor = holder.processor.get())
        processor->addListener (this);

    startTimer (checkIntervalMs);
}

SessionSaver::~SessionSaver()
{
    stopTimer();

    if (auto* processor = holder.processor.get())
        processor->removeListener (this);
}

void SessionSaver::saveNow()
{
    if (mayHaveChanged())
        holder.savePluginState();

    // The settings compare each value with the one they hold, so only a real
    // change marks the file for writing.
    settings.setValue (juce::LyraseneStandaloneWindow::windowXKey, window.getX());
    settings.setValue (juce::LyraseneStandaloneWindow::windowYKey, window.getY());
    // The position is in logical coordinates at this scale, so they go together.
    settings.setValue (juce::LyraseneStandaloneWindow::windowScaleKey,
                       juce::roundToInt (juce::Desktop::getInstance().getGlobalScaleFactor() * 100.0f));
    settings.saveIfNeeded();
}

void SessionSaver::timerCallback()
{
    saveNow();
}

bool SessionSaver::mayHaveChanged()
{
    auto changed = parameterChanged.exchange (false);

    // The unit chosen and the auto-connect option are saved with the state
    // but are no parameters, and nothing announces their changes: they are
    // compared instead, which costs far less than making the state each time.
    if (auto* processor = dynamic_cast<AudioPluginAudioProcessor*> (holder.processor.get()))
    {
        auto unitChoice = processor->controlThread.getDeviceName() + "\n" + processor->controlThread.getChosenDeviceName();

        if (unitChoice != lastUnitChoice || processor->autoConnect != lastAutoConnect)
        {
            lastUnitChoice = std::move (unitChoice);
            lastAutoConnect = processor->autoConnect;
            changed = true;
        }
    }

    return changed;
}

void SessionSaver::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    parameterChanged = true;
}

void SessionSaver::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    parameterChanged = true;
}
