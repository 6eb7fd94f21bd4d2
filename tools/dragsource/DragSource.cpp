#include "DragSource.h"

DragSource::DragSource (const juce::String& title, const juce::StringArray& filesToDrag)
    : Component (title), files (filesToDrag)
{
    // Away from the middle of the screen, where programs open their windows.
    setBounds (20, 20, 240, 120);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

void DragSource::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkslategrey);
    g.setColour (juce::Colours::white);
    g.drawFittedText (juce::String (files.size()) + " file(s): drag from here", getLocalBounds().reduced (8),
                      juce::Justification::centred, 2);
}

void DragSource::mouseDrag (const juce::MouseEvent&)
{
    // One drag only: the framework refuses a second while the first runs.
    if (dragStarted)
        return;

    dragStarted = juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, this, [] { juce::JUCEApplicationBase::quit(); });
}
