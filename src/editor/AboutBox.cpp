/*
 * Builds the about box's title and text from product constants and the build's plugin format list,
 * and hands both to a message box that opens without holding up the caller.
 */
#include "AboutBox.h"

#include "ProductInfo.h"

void AboutBox::show()
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (getTitle())
                                      .withMessage (getText())
                                      .withButton ("OK"),
                                  nullptr);
}

juce::String AboutBox::getTitle()
{
    return juce::String (ProductInfo::name) + " Beta " + ProductInfo::version;
}

juce::String AboutBox::getText()
{
    // The format list is split at its commas only: no quote characters are given and nothing is
    // trimmed, so a space after a comma would stay in the text.
    return juce::String ("The Vostrel TQ9 Control software gives you the ability to save and recall settings to the Vostrel TQ9 hardware connected by USB. "
                         "Vostrel TQ9 Control is available in several formats, please choose whichever best suits your workflow. \n \n Plugin: ")
         + describePluginFormats (juce::StringArray::fromTokens (TQ9_PLUGIN_FORMATS, ",", ""))
         + " \n"
           "The Vostrel TQ9 Control plugin can be inserted on an audio track as part of your DAW session (some DAWs also support plugins on clips or mixer channels). "
           "The plugin does not have to be on the same track that you use to route audio to and from your Vostrel TQ9 hardware but it probably makes sense to do this just to match your mental model and save an extra track. "
           "The Vostrel TQ9 Control plugin allows the digital audio to pass through unaltered. \n \n Standalone Application \n "
           "The standalone version of Vostrel TQ9 Control is much the same as the plugin version, except it does not live on an audio track in your DAW session it is its own application. "
           "This also communicates to the hardware by USB. \n \n For more information please visit "
         + ProductInfo::makerUrl;
}

juce::String AboutBox::describePluginFormats (const juce::StringArray& formats)
{
    // Without this test a lone "VST3" would come out as " or VST3", and an empty list as " or "
    // alone.
    if (formats.size() < 2)
        return formats.joinIntoString ({});

    // The third argument is how many to join, not the last index: for VST3, LV2 and AU it is 2,
    // giving "VST3, LV2", and then " or AU" is added.
    return formats.joinIntoString (", ", 0, formats.size() - 1) + " or " + formats[formats.size() - 1];
}
