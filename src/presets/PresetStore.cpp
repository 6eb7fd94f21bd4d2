#include "PresetStore.h"

#include "DesktopTrash.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace
{
    std::filesystem::path pathOf (const juce::File& file)
    {
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }

    // Where the files a failed write had already moved away are.
    juce::String inTheTrash (const juce::StringArray& names)
    {
        const auto quoted = "\"" + names.joinIntoString ("\" and \"") + "\"";
        return names.size() == 1 ? "the old preset " + quoted + " is in the trash."
                                 : "the old presets " + quoted + " are in the trash.";
    }

    // Written under a name that is never listed as a preset, then renamed over
    // the target, so that the target is always either the old file or the new
    // one. beforeRenaming runs once the bytes are all written; its failure
    // stops the write with nothing renamed.
    juce::Result writeAtomically (const juce::MemoryBlock& bytes, const juce::File& target,
                                  const std::function<juce::Result()>& beforeRenaming)
    {
        const auto folder = target.getParentDirectory();

        if (! folder.isDirectory())
        {
            if (const auto created = folder.createDirectory(); created.failed())
                return created;
        }

        juce::TemporaryFile temporary (target, folder.getNonexistentChildFile ("." + target.getFileNameWithoutExtension(),
                                                                               ".saving", false));

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk())
                return out.getStatus();

            out.write (bytes.getData(), bytes.getSize());
            out.flush();

            if (out.getStatus().failed())
                return out.getStatus();
        }

        // A write cut short by a full disk is not reported as an error by the
        // stream: only the size tells.
        if (temporary.getFile().getSize() != (juce::int64) bytes.getSize())
            return juce::Result::fail ("the disk is full (" + juce::String (temporary.getFile().getSize()) + " of "
                                       + juce::String (bytes.getSize()) + " bytes written)");

        if (beforeRenaming != nullptr)
            if (const auto ready = beforeRenaming(); ready.failed())
                return ready;

        if (! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail (juce::String (std::strerror (errno)));

        return juce::Result::ok();
    }
}

//==============================================================================
PresetStore::PresetStore (const juce::File& presetFolder)
    : folder (presetFolder)
{
    if (! folder.isDirectory())
        folder.createDirectory();
}

juce::File PresetStore::getDefaultFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    // Here the common documents folder is /opt, which only root may write:
    // presets are the user's own data, where the desktop keeps such data.
    const auto base = DesktopTrash::getDataHome();
   #else
    const auto base = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
   #endif

    return base.getChildFile ("Tamberlyn_Audio").getChildFile ("Vostrel_TQ9_Control");
}

juce::String PresetStore::getName (const juce::File& file)
{
    const auto fileName = file.getFileName();

    if (! fileName.containsChar ('.'))
        return fileName;

    return fileName.upToLastOccurrenceOf (".", false, false);
}

juce::StringArray PresetStore::listNames() const
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*." + extension))
        names.add (getName (file));

    return names;
}

juce::File PresetStore::getFile (const juce::String& name) const
{
    const auto fileName = name + "." + extension;
    const auto file = folder.getChildFile (fileName);

    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};

    return file;
}

//==============================================================================
juce::Result PresetStore::read (const juce::File& file, juce::MemoryBlock& data, size_t maximumBytes)
{
    if (! file.exists())
        return juce::Result::fail ("the file does not exist.");

    std::error_code error;

    if (! std::filesystem::is_regular_file (pathOf (file), error))
        return juce::Result::fail ("it is not a plain file.");

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return juce::Result::fail ("it cannot be read (" + in.getStatus().getErrorMessage() + ").");

    in.readIntoMemoryBlock (data, (ssize_t) maximumBytes);
    return juce::Result::ok();
}

juce::Result PresetStore::write (const juce::MemoryBlock& bytes, const juce::File& target)
{
    return writeAtomically (bytes, target, {});
}

juce::Result PresetStore::writeReplacing (const juce::MemoryBlock& bytes, const juce::File& target, const juce::Array<juce::File>& replaced)
{
    juce::StringArray trashed;
    const auto trashReplaced = [&]
    {
        for (const auto& old : replaced)
        {
            if (const auto moved = DesktopTrash::moveToTrash (old); moved.failed())
                return juce::Result::fail (moved.getErrorMessage() + (trashed.isEmpty() ? ", so nothing was replaced" : ""));

            trashed.add (getName (old));
        }

        return juce::Result::ok();
    };

    if (const auto written = writeAtomically (bytes, target, trashReplaced); written.failed())
        return juce::Result::fail (written.getErrorMessage() + (trashed.isEmpty() ? "." : "; " + inTheTrash (trashed)));

    return juce::Result::ok();
}

juce::Result PresetStore::rename (const juce::File& file, const juce::File& target)
{
    // Not File::moveFileTo: it deletes the target first, which for a change of
    // case on a system that ignores case is the file itself.
    std::error_code error;
    std::filesystem::rename (pathOf (file), pathOf (target), error);

    if (error)
        return juce::Result::fail (juce::String (error.message()) + ".");

    return juce::Result::ok();
}

juce::Result PresetStore::moveToTrash (const juce::File& file)
{
    return DesktopTrash::moveToTrash (file);
}
