/*
 * Puts a file in the desktop's trash. On Linux and BSD, moveToTrash makes the trash's folders
 * inside getDataHome when they are missing, claims a free name by creating a record of the file's
 * path and deletion time, and then renames the file to that name. When a step after the claim
 * fails, it tries to delete the record again. Other platforms use the framework's own move.
 */
#include "DesktopTrash.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdio>
 #include <cstring>
 #include <filesystem>
 #include <fcntl.h>
 #include <unistd.h>
#endif

juce::File DesktopTrash::getDataHome()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    return juce::File::isAbsolutePath (dataHome)
               ? juce::File (dataHome)
               : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // A path as the trash's records hold it: a URL path, every byte but the
    // plain ones escaped.
    juce::String escapedPath (const juce::File& file)
    {
        juce::String escaped;
        const auto path = file.getFullPathName();

        for (const auto* c = path.toRawUTF8(); *c != 0; ++c)
        {
            // Where char is signed, a byte above 127 would be negative and give the wrong hex
            // digits. A space becomes "%20", and an e with an acute accent, two bytes in UTF-8,
            // becomes "%C3%A9".
            const auto byte = (unsigned char) *c;

            const auto plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
                               || std::strchr ("/-_.~", byte) != nullptr;

            if (plain)
                escaped << (char) byte;
            else
                escaped << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
        }

        return escaped;
    }

    // The system's own words for the last failed call, e.g. "Permission denied".
    juce::String lastSystemError()
    {
        return juce::String (std::strerror (errno));
    }
}

// The framework's own move writes no record, looks in ~/.Trash first and
// gives up when the trash has never been made.
juce::Result DesktopTrash::moveToTrash (const juce::File& file)
{
    const auto trash = getDataHome().getChildFile ("Trash");
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");
    // Must be read before the loop below, because making a subfolder makes the trash folder too.
    const auto trashExisted = trash.isDirectory();

    for (const auto& folder : { files, info })
    {
        if (! folder.isDirectory() && folder.createDirectory().failed())
            return juce::Result::fail ("there is no trash to move it to (" + folder.getFullPathName()
                                       + " cannot be made)");
    }

    // What is in the trash is the user's alone.
    if (! trashExisted)
    {
        // Failing to set the permissions does not stop the move.
        std::error_code ignored;
        std::filesystem::permissions (std::filesystem::u8path (trash.getFullPathName().toStdString()),
                                      std::filesystem::perms::owner_all, ignored);
    }

    const auto record = "[Trash Info]\nPath=" + escapedPath (file) + "\nDeletionDate="
                        + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    // The record is made first and exclusively: it claims the name in the trash.
    for (int number = 1; number < 10000; ++number)
    {
        // A second "a.xml" is tried as "a.2.xml", then "a.3.xml", up to 9999.
        const auto name = number == 1 ? file.getFileName()
                                      : file.getFileNameWithoutExtension() + "." + juce::String (number) + file.getFileExtension();
        const auto recordFile = info.getChildFile (name + ".trashinfo");
        const auto trashed = files.getChildFile (name);
        const auto descriptor = ::open (recordFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        // Only a taken name is worth another number; other errors end the move.
        if (descriptor < 0 && errno == EEXIST)
            continue;

        if (descriptor < 0)
            return juce::Result::fail ("the trash cannot be written (" + lastSystemError() + ")");

        const auto written = ::write (descriptor, record.toRawUTF8(), record.getNumBytesAsUTF8());
        ::close (descriptor);

        // A file can sit in the trash without a record. The rename would silently replace it, so
        // its name counts as taken and the record just made is withdrawn.
        if (written != (ssize_t) record.getNumBytesAsUTF8() || trashed.exists())
        {
            recordFile.deleteFile();

            if (trashed.exists())
                continue;

            return juce::Result::fail ("the trash cannot be written");
        }

        // A rename cannot cross file systems, so a file on another volume than the trash fails
        // here and stays where it was.
        if (std::rename (file.getFullPathName().toRawUTF8(), trashed.getFullPathName().toRawUTF8()) != 0)
        {
            // Read before the record is deleted, since that call can change errno.
            const auto why = lastSystemError();
            recordFile.deleteFile();
            return juce::Result::fail ("it cannot be moved to the trash (" + why + ")");
        }

        return juce::Result::ok();
    }

    return juce::Result::fail ("the trash holds too many files of that name");
}
#else
juce::Result DesktopTrash::moveToTrash (const juce::File& file)
{
    // The framework reports only success or failure, so the reason is a fixed text.
    if (! file.moveToTrash())
        return juce::Result::fail ("there is no trash to move it to");

    return juce::Result::ok();
}
#endif
