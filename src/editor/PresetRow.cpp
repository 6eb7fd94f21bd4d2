/*
 * Ties the preset box and the buttons of one channel to its PresetManager. Two things are tracked
 * apart: the manager's current preset name, and the name the box shows. Loads go through
 * loadAndShow, which brings the box back in line with the manager, while saves, renames and
 * deletes refill the boxes of both linked rows. The code sets the box without notification,
 * because a change that notifies is taken as the user's pick and loads a preset.
 */
#include "PresetRow.h"

#include "BinaryData.h"

#include <filesystem>

namespace
{
    // JUCE gives the path as UTF-8, and u8path reads it as such; a plain path constructor would
    // take the bytes in the system's own encoding on Windows and could miss folders with accented
    // names.
    std::filesystem::path pathOf (const juce::File& file)
    {
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }
}

PresetRow::PresetRow (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& channel,
                      const juce::File& presetFolder, const juce::File& logFolder)
    : channelName (channel),
      presetManager (parameterTree, presetFolder, logFolder)
{
    // Only the controls take clicks, as when they were the window's own.
    setInterceptsMouseClicks (false, true);

    // PresetBox calls both functions without checking that they are set, so they are filled in
    // here, before the box can be shown.
    presetBox.refresh = [this] { refreshPresetBox (presetBox); };
    presetBox.createActionsMenu = [this] { return createPresetActionsMenu(); };
}

PresetRow::~PresetRow()
{
    // Each control lets go of its custom look before the looks are destroyed, as JUCE expects.
    for (auto* button : { &previousPresetButton, &nextPresetButton, &savePresetButton, &reloadPresetButton })
        button->setLookAndFeel (nullptr);

    presetBox.setLookAndFeel (nullptr);
}

//==============================================================================
void PresetRow::setUp (juce::Button::Listener* saveListener, ArtworkCache& artwork)
{
    using namespace BinaryData;
    using Artwork = ArtworkCache::Artwork;
    const Artwork none;

    struct ButtonArtwork
    {
        juce::DrawableButton& button;
        Artwork normal, on;
        juce::Button::Listener* listener;
    };

    const Artwork left { dropdown_button_left_svg, dropdown_button_left_svgSize };
    const Artwork right { dropdown_button_right_svg, dropdown_button_right_svgSize };
    const Artwork save { save_arrow_svg, save_arrow_svgSize };

    // The save button gets the listener passed in instead of this row, so its clicks do not reach
    // buttonClicked. Reload has no picture for its "on" state.
    const ButtonArtwork buttons[] {
        { previousPresetButton, left, left, this },
        { nextPresetButton, right, right, this },
        { savePresetButton, save, save, saveListener },
        { reloadPresetButton, { reset_arrow_svg, reset_arrow_svgSize }, none, this },
    };

    for (auto& b : buttons)
    {
        addAndMakeVisible (b.button);
        b.button.setLookAndFeel (&presetButtonLook);

        if (b.listener != nullptr)
            b.button.addListener (b.listener);

        b.button.setClickingTogglesState (false);
        artwork.setImages (b.button, b.normal, none, b.on, none);
    }

    previousPresetButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    nextPresetButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    addAndMakeVisible (presetBox);
    presetBox.setLookAndFeel (&presetBoxLook);
    presetBox.setJustificationType (juce::Justification::centred);
    fillPresetBox (presetBox, {});
    presetBox.addListener (this);
    presetBox.setTextWhenNothingSelected ("Preset");
}

void PresetRow::resized()
{
    // Reload, previous, the box, next, save: the arrows hug the box.
    auto area = getLocalBounds();
    // Each call cuts a strip off what is left, so the outer buttons come first. In a row 300 wide,
    // reload takes 0 to 25, previous 25 to 50, save 275 to 300, next 250 to 275, and the box keeps
    // 50 to 250.
    reloadPresetButton.setBounds (area.removeFromLeft (25));
    previousPresetButton.setBounds (area.removeFromLeft (25));
    savePresetButton.setBounds (area.removeFromRight (25));
    nextPresetButton.setBounds (area.removeFromRight (25));
    presetBox.setBounds (area);
}

//==============================================================================
void PresetRow::fillPresetBox (juce::ComboBox& box, const juce::String& nameToSelect)
{
    box.clear (juce::dontSendNotification);

    // Item ids start at 1, one above the index. With "Kick" and "Warm" listed, "Warm" has index 1
    // and id 2; a name that is not listed has index -1, which gives id 0.
    const auto names = presetManager.getPresetNames();
    box.addItemList (names, 1);

    // Id 0 selects nothing, so the box shows "Preset".
    box.setSelectedId (names.indexOf (nameToSelect) + 1, juce::dontSendNotification);
}

void PresetRow::refreshPresetBox (juce::ComboBox& box)
{
    // The text is read before the box is cleared. If that preset has gone from the folder, nothing
    // is selected.
    fillPresetBox (box, box.getText());
}

void PresetRow::refreshBothBoxes()
{
    for (auto* row : getBothRows())
        row->refreshPresetBox (row->presetBox);
}

juce::Array<PresetRow*> PresetRow::getBothRows()
{
    // A row linked to itself is listed once, so that no change is applied to it twice.
    juce::Array<PresetRow*> rows { this };

    if (otherRow != nullptr && otherRow != this)
        rows.add (otherRow);

    return rows;
}

juce::String PresetRow::getSelectedPresetName() const
{
    return presetBox.getSelectedId() != 0 ? presetBox.getText() : juce::String();
}

void PresetRow::showLoadedPreset()
{
    // Goes by the manager, not by the box, which already shows the user's pick even if its load
    // failed. The list is searched as it stands, without a refill.
    const auto loaded = presetManager.getCurrentPresetName().toString();
    auto id = 0;

    for (int i = 0; i < presetBox.getNumItems() && id == 0; ++i)
        if (presetBox.getItemText (i) == loaded)
            id = presetBox.getItemId (i);

    // Id 0 selects nothing, so the box shows "Preset".
    presetBox.setSelectedId (id, juce::dontSendNotification);
}

void PresetRow::showPresetLoadedElsewhere (const juce::String& name)
{
    // Only the name is taken over here, as the channel has the preset already; selecting it in the
    // box starts no second load.
    presetManager.getCurrentPresetName() = name;
    // The box may not list it yet: it may have been saved or imported since.
    fillPresetBox (presetBox, name);
}

//==============================================================================
void PresetRow::loadAndShow (const std::function<juce::Result()>& load)
{
    // onLoadFinished follows every onLoadStarting, after a failed load too, and the failure is
    // reported last, when the box is right again.
    if (onLoadStarting != nullptr)
        onLoadStarting();

    const auto loaded = load();
    // A preset that did not load must not look loaded.
    showLoadedPreset();

    if (onLoadFinished != nullptr)
        onLoadFinished();

    if (loaded.failed() && onLoadFailure != nullptr)
        onLoadFailure (loaded);
}

void PresetRow::buttonClicked (juce::Button* button)
{
    using Load = juce::Result (PresetManager::*) (const juce::String&);
    // The three loads share one signature, so a member pointer picks one and a single call below
    // runs it. Any other button is ignored.
    Load load = nullptr;

    if (button == &previousPresetButton)
        load = &PresetManager::loadPreviousPreset;
    else if (button == &nextPresetButton)
        load = &PresetManager::loadNextPreset;
    else if (button == &reloadPresetButton)
        load = &PresetManager::reloadCurrentPreset;
    else
        return;

    loadAndShow ([this, load] { return (presetManager.*load) (channelName); });
}

void PresetRow::comboBoxChanged (juce::ComboBox*)
{
    loadAndShow ([this] { return presetManager.loadPreset (presetBox.getItemText (presetBox.getSelectedItemIndex()), channelName); });
}

//==============================================================================
juce::Result PresetRow::saveChosenFile (const juce::File& chosen, juce::ComboBox& otherBox)
{
    // Cancelled.
    if (chosen == juce::File())
        return juce::Result::ok();

    const auto name = getTypedName (chosen);
    // This is the name as the existing preset has it, which may differ in case from the one typed.
    const auto existing = presetManager.findPreset (name);

    if (existing.isEmpty())
        return saveTypedName (name, PresetManager::Existing::refuse, otherBox);

    // The boxes go with the rows.
    const juce::Component::SafePointer<juce::Component> box (&presetBox);
    // Two pointers, because otherBox belongs to the other channel and may go separately. The first
    // also stands for this row, which the answer needs.
    const juce::Component::SafePointer<juce::ComboBox> other (&otherBox);

    showQuestion (PresetMessages::createReplaceQuestion (existing, name, &presetBox), [this, box, other, name] (int result)
    {
        if (box == nullptr || other == nullptr || result != 1)
            return;

        if (const auto saved = saveTypedName (name, PresetManager::Existing::replace, *other); saved.failed())
            onSaveFailure (saved);
    });

    // The question may still be open: ok means that it was asked, not that the preset was saved.
    return juce::Result::ok();
}

juce::String PresetRow::getTypedName (const juce::File& chosen) const
{
    const auto& folder = presetManager.getPresetFolder();
    const auto parent = chosen.getParentDirectory();
    // With an error code, equivalent returns false for a path that cannot be examined, where the
    // plain overload would throw.
    std::error_code error;

    // The dialog may reach the folder by another path, through a link.
    if (parent == folder || std::filesystem::equivalent (pathOf (parent), pathOf (folder), error))
        return PresetManager::getPresetName (chosen);

    // The dialog makes "live/kick/snare" typed in the folder its sub-folder's
    // file "snare": the path from the folder on is what was typed.
    if (chosen.isAChildOf (folder))
        return parent.getRelativePathFrom (folder) + juce::File::getSeparatorString() + PresetManager::getPresetName (chosen);

    // Chosen in another folder: only the name counts, and the preset goes into the preset folder.
    return PresetManager::getPresetName (chosen);
}

juce::Result PresetRow::saveTypedName (const juce::String& name, PresetManager::Existing existing, juce::ComboBox& otherBox)
{
    // Looked up before the save, which may put the new spelling in place of the old. If "Warm" is
    // saved over as "warm", this still holds "Warm", the name the other row has to follow from.
    const auto replaced = presetManager.findPreset (name);
    const auto saved = presetManager.savePreset (name, channelName, existing);

    // Leaving here keeps both boxes as they were after a failed save.
    if (saved.failed())
        return saved;

    fillPresetBox (presetBox, presetManager.getCurrentPresetName().toString());

    // A preset replaced under its name in another case is the same preset:
    // the other channel keeps it under the new one, as after a rename.
    if (otherRow != nullptr && replaced.isNotEmpty() && replaced != name)
        otherRow->followRename (replaced, name);

    // otherBox may be the linked row's own box; it is then simply refilled twice.
    refreshPresetBox (otherBox);

    if (otherRow != nullptr)
        otherRow->refreshPresetBox (otherRow->presetBox);

    return saved;
}

//==============================================================================
juce::Result PresetRow::renameSelectedPreset (const juce::String& newName)
{
    const auto name = getSelectedPresetName();

    if (name.isEmpty())
        return juce::Result::fail ("No preset was renamed: none is selected.");

    // The old name was copied from the box beforehand, since followRename changes what the box
    // shows and both rows need the same old name.
    const auto renamed = presetManager.renamePreset (name, newName);

    if (renamed.wasOk())
        for (auto* row : getBothRows())
            row->followRename (name, newName);

    return renamed;
}

juce::Result PresetRow::deleteSelectedPreset()
{
    const auto name = getSelectedPresetName();

    if (name.isEmpty())
        return juce::Result::fail ("No preset was deleted: none is selected.");

    // Both rows follow only once the file is gone; after a failure they keep their selection.
    const auto deleted = presetManager.deletePreset (name);

    if (deleted.wasOk())
        for (auto* row : getBothRows())
            row->followDelete (name);

    return deleted;
}

juce::Result PresetRow::exportSelectedPreset (const juce::File& destination)
{
    const auto name = getSelectedPresetName();

    if (name.isEmpty())
        return juce::Result::fail ("No preset was exported: none is selected.");

    return presetManager.exportPreset (name, destination);
}

void PresetRow::followRename (const juce::String& name, const juce::String& newName)
{
    auto& current = presetManager.getCurrentPresetName();

    // The current preset and the one shown are compared separately, as the box may show another
    // preset than the loaded one.
    if (current.toString() == name)
        current = newName;

    // The box is refilled even if it showed another preset, because its list has changed. When
    // "Warm" becomes "Hot", a box showing "Kick" stays on "Kick" but now lists "Hot".
    const auto shown = getSelectedPresetName();
    fillPresetBox (presetBox, shown == name ? newName : shown);
}

void PresetRow::followDelete (const juce::String& name)
{
    auto& current = presetManager.getCurrentPresetName();

    // An empty current name means that no preset is current. The channel's sound is not touched
    // here.
    if (current.toString() == name)
        current = juce::String();

    const auto shown = getSelectedPresetName();
    // An empty name matches no item, so the box falls back to its placeholder; a box that showed
    // another preset keeps it.
    fillPresetBox (presetBox, shown == name ? juce::String() : shown);
}
