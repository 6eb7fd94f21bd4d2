#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The preset files in one folder: each preset is a file named after it with
    the preset extension. The store lists, reads, writes, renames and trashes
    those files and copies them in and out; what a name may be and what a
    file may hold are decided elsewhere.

    The folder is shared by every user of the machine, so a file is read only
    when it is a plain one and never beyond a limit, and a write leaves either
    the old file or the new one, never half of one. A failure's reason is the
    end of a sentence for the user.
*/
class PresetStore
{
public:
    /** Makes the folder, with any missing parents, when it is not there. */
    explicit PresetStore (const juce::File& folder);

    /** "Tamberlyn_Audio/Vostrel_TQ9_Control" in the user's data folder on Linux
        ($XDG_DATA_HOME, by default ~/.local/share), in the common documents
        folder elsewhere. */
    static juce::File getDefaultFolder();

    /** The extension of every preset file, without its dot. */
    static constexpr const char* fileExtension = "preset";

    /** A file's name without its last extension; the whole name when it has none. */
    static juce::String getName (const juce::File& file);

    //==============================================================================
    const juce::File& getFolder() const noexcept { return folder; }
    const juce::String& getExtension() const noexcept { return extension; }

    /** The names of the preset files directly in the folder, in no particular order. */
    juce::StringArray listNames() const;

    /** The file a preset of that name has in the folder; no file when the name
        is a path ("../x", "/tmp/x", "~/x") that would reach outside it. */
    juce::File getFile (const juce::String& name) const;

    //==============================================================================
    /** Reads at most maximumBytes of a plain file: a named pipe would block the
        open, a device would never end, and a file that grows while it is read
        must not fill the memory. */
    static juce::Result read (const juce::File& file, juce::MemoryBlock& data, size_t maximumBytes);

    /** Writes the bytes as target, which need not be in the folder, replacing
        it whole or not at all. The bytes go to a hidden file beside it that is
        then renamed over it. A failure's reason has no full stop. */
    static juce::Result write (const juce::MemoryBlock& bytes, const juce::File& target);

    /** Writes the bytes as target and only then moves the files replaced to the
        trash, so that the preset is never lost: when the trash fails the new
        file is not renamed into place, and the reason, with its full stop, says
        which old files are in the trash already. */
    static juce::Result writeReplacing (const juce::MemoryBlock& bytes, const juce::File& target,
                                        const juce::Array<juce::File>& replaced);

    /** Gives a file a new name in place; a change of case alone on a system that
        ignores case keeps the file. */
    static juce::Result rename (const juce::File& file, const juce::File& target);

    /** Moves a file to the desktop's trash; without a trash it stays. */
    static juce::Result moveToTrash (const juce::File& file);

private:
    const juce::File folder;
    const juce::String extension { fileExtension };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStore)
};
