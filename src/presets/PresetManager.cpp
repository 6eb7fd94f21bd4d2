#include "PresetManager.h"

#include "AudioPluginAudioProcessor.h"
#include "SafeXmlParser.h"
#include "StateReplacement.h"
#include "StateSanitiser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <locale.h>
 #include <unistd.h>
 #include <wctype.h>
#endif

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // A channel's 17 values in a whole state, as text.
    ChannelValues valuesIn (const juce::ValueTree& state, const juce::String& channel)
    {
        ChannelValues values;

        for (size_t i = 0; i < ChannelValues::presetOrder().size(); ++i)
        {
            const auto child = state.getChildWithProperty (idProperty, ParameterSet::channelId (ChannelValues::presetOrder()[i], channel));
            values.texts[i] = child.getProperty (valueProperty).toString();
        }

        return values;
    }

    // A preset tree of a channel's values, without its version.
    juce::ValueTree monoTreeOf (const ChannelValues& values)
    {
        juce::ValueTree preset (AudioPluginAudioProcessor::stateType);

        for (size_t i = 0; i < ChannelValues::presetOrder().size(); ++i)
        {
            juce::ValueTree param (PresetManager::paramType);
            param.setProperty (idProperty, juce::String (ChannelValues::presetOrder()[i]), nullptr);
            param.setProperty (valueProperty, values.texts[i], nullptr);
            preset.appendChild (param, nullptr);
        }

        return preset;
    }

    std::filesystem::path pathOf (const juce::File& file)
    {
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }

    // Only a plain file is read: a named pipe would block the open and a
    // device would never end.
    bool isRegularFile (const juce::File& file)
    {
        std::error_code error;
        return std::filesystem::is_regular_file (pathOf (file), error);
    }

    // UTF-8 (with or without a byte-order mark), or UTF-16 with its mark;
    // empty when the bytes are not valid UTF-8.
    juce::String decodeText (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const char*> (data.getData());
        auto size = (int) data.getSize();

        if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                          || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
            return juce::String::createStringFromData (bytes, size);

        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        {
            bytes += 3;
            size -= 3;
        }

        if (size == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, size))
            return {};

        return juce::String::fromUTF8 (bytes, size);
    }

    // Never reads more than a preset can be: a file that grows while it is
    // read, or a huge one, is refused like a malformed one. Without a document,
    // problem says why, as the end of a sentence for the user; data holds the
    // bytes read.
    std::unique_ptr<juce::XmlElement> readPresetDocument (const juce::File& file, juce::String& problem,
                                                          juce::MemoryBlock& data)
    {
        if (! file.exists())
        {
            problem = "the file does not exist.";
            return nullptr;
        }

        if (! isRegularFile (file))
        {
            problem = "it is not a plain file.";
            return nullptr;
        }

        juce::FileInputStream in (file);

        if (! in.openedOk())
        {
            problem = "it cannot be read (" + in.getStatus().getErrorMessage() + ").";
            return nullptr;
        }

        in.readIntoMemoryBlock (data, SafeXmlParser::maximumBytes + 1);
        auto document = PresetManager::parsePresetData (data);

        if (document == nullptr)
            problem = data.getSize() > (size_t) SafeXmlParser::maximumBytes ? "it is larger than a preset can be."
                                                                             : "it is damaged or not a preset.";

        return document;
    }

    // What a failed save, load, rename, deletion, export or import says: the
    // preset's file, or its name when it has no file, what did not happen, and why.
    juce::Result presetFailure (const juce::String& name, const juce::File& file, const char* notDone,
                                const juce::String& reason)
    {
        const auto where = file == juce::File() ? "\"" + name + "\"" : file.getFullPathName();
        return juce::Result::fail ("The preset " + where + " was not " + notDone + ": " + reason);
    }

    const char* const nameOutsideFolder = "a preset name cannot name another folder.";

    // Where the files a failed save had already moved away are.
    juce::String inTheTrash (const juce::StringArray& names)
    {
        const auto quoted = "\"" + names.joinIntoString ("\" and \"") + "\"";
        return names.size() == 1 ? "the old preset " + quoted + " is in the trash."
                                 : "the old presets " + quoted + " are in the trash.";
    }

    // Why a name is refused when another preset has it already, in any case.
    juce::String nameTaken (const juce::String& existing)
    {
        return "a preset named \"" + existing + "\" is already in the preset folder.";
    }

    // The system's own words for the last failed call, e.g. "Permission denied".
    juce::String lastSystemError()
    {
        return juce::String (std::strerror (errno));
    }

    // Written under a name that is never listed as a preset, then renamed over
    // the preset, so that the preset file is always either the old or the new one.
    // beforeRenaming runs once the bytes are all written; its failure stops the
    // write with nothing renamed.
    juce::Result writeAtomically (const juce::MemoryBlock& bytes, const juce::File& target,
                                  const std::function<juce::Result()>& beforeRenaming = {})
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
            return juce::Result::fail (lastSystemError());

        return juce::Result::ok();
    }

    juce::MemoryBlock textOf (const juce::XmlElement& xml)
    {
        juce::MemoryOutputStream text;
        xml.writeTo (text);
        return text.getMemoryBlock();
    }

    // The user's data folder: $XDG_DATA_HOME, by default ~/.local/share.
    juce::File getDataHome()
    {
        const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        return juce::File::isAbsolutePath (dataHome)
                   ? juce::File (dataHome)
                   : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    }

   #if JUCE_LINUX || JUCE_BSD
    // A path as the trash's records hold it: a URL path, every byte but the
    // plain ones escaped.
    juce::String escapedPath (const juce::File& file)
    {
        juce::String escaped;
        const auto path = file.getFullPathName();

        for (const auto* c = path.toRawUTF8(); *c != 0; ++c)
        {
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

    // The desktop's trash in the user's data folder, made when there is none
    // yet: the file goes into its files folder, and a record of where it came
    // from and when into its info folder, so that the file manager can put it
    // back. The framework's own move writes no record, looks in ~/.Trash first
    // and gives up when the trash has never been made. A failure's reason
    // leaves the file where it was.
    juce::Result moveToTrash (const juce::File& file)
    {
        const auto trash = getDataHome().getChildFile ("Trash");
        const auto files = trash.getChildFile ("files");
        const auto info = trash.getChildFile ("info");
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
            std::error_code ignored;
            std::filesystem::permissions (pathOf (trash), std::filesystem::perms::owner_all, ignored);
        }

        const auto record = "[Trash Info]\nPath=" + escapedPath (file) + "\nDeletionDate="
                            + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

        // The record is made first and exclusively: it claims the name in the trash.
        for (int number = 1; number < 10000; ++number)
        {
            const auto name = number == 1 ? file.getFileName()
                                          : file.getFileNameWithoutExtension() + "." + juce::String (number) + file.getFileExtension();
            const auto recordFile = info.getChildFile (name + ".trashinfo");
            const auto trashed = files.getChildFile (name);
            const auto descriptor = ::open (recordFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

            if (descriptor < 0 && errno == EEXIST)
                continue;

            if (descriptor < 0)
                return juce::Result::fail ("the trash cannot be written (" + lastSystemError() + ")");

            const auto written = ::write (descriptor, record.toRawUTF8(), record.getNumBytesAsUTF8());
            ::close (descriptor);

            if (written != (ssize_t) record.getNumBytesAsUTF8() || trashed.exists())
            {
                recordFile.deleteFile();

                if (trashed.exists())
                    continue;

                return juce::Result::fail ("the trash cannot be written");
            }

            if (std::rename (file.getFullPathName().toRawUTF8(), trashed.getFullPathName().toRawUTF8()) != 0)
            {
                const auto why = lastSystemError();
                recordFile.deleteFile();
                return juce::Result::fail ("it cannot be moved to the trash (" + why + ")");
            }

            return juce::Result::ok();
        }

        return juce::Result::fail ("the trash holds too many files of that name");
    }
   #else
    juce::Result moveToTrash (const juce::File& file)
    {
        if (! file.moveToTrash())
            return juce::Result::fail ("there is no trash to move it to");

        return juce::Result::ok();
    }
   #endif

    // A character as it compares in preset names: every case of it folds
    // alike ("Σ", "σ" and "ς" to "σ"). The framework's folding follows the C
    // locale, which knows ASCII alone, and a plug-in must not change the
    // process's locale, so the tables come from a locale of our own. The
    // Turkic dotted and dotless I stay themselves, as Unicode's folding
    // leaves them; without the tables, the framework's folding serves.
   #if JUCE_LINUX || JUCE_BSD
    juce::juce_wchar foldCase (juce::juce_wchar c)
    {
        struct CaseTables
        {
            ~CaseTables()
            {
                if (locale != (locale_t) 0)
                    freelocale (locale);
            }

            const locale_t locale = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) 0);
        };

        static const CaseTables tables;

        if (tables.locale == (locale_t) 0)
            return juce::CharacterFunctions::toLowerCase (c);

        if (c == 0x130 || c == 0x131)
            return c;

        return (juce::juce_wchar) towlower_l (towupper_l ((wint_t) c, tables.locale), tables.locale);
    }
   #elif JUCE_WINDOWS
    juce::juce_wchar foldCase (juce::juce_wchar c)
    {
        if (c == 0x130 || c == 0x131 || c > 0x10ffff)
            return c;

        // In UTF-16, which the system's tables take.
        const auto beyondBasicPlane = c > 0xffff;
        const auto count = beyondBasicPlane ? 2 : 1;
        const auto offset = (juce::uint32) c - 0x10000;
        WCHAR units[2] { (WCHAR) (beyondBasicPlane ? 0xd800 + (offset >> 10) : (juce::uint32) c),
                         (WCHAR) (beyondBasicPlane ? 0xdc00 + (offset & 0x3ff) : 0) };

        for (const DWORD flags : { (DWORD) LCMAP_UPPERCASE, (DWORD) LCMAP_LOWERCASE })
        {
            WCHAR mapped[2] {};

            if (LCMapStringW (LOCALE_INVARIANT, flags, units, count, mapped, count) != count)
                return juce::CharacterFunctions::toLowerCase (c);

            units[0] = mapped[0];
            units[1] = mapped[1];
        }

        if (! beyondBasicPlane)
            return (juce::juce_wchar) units[0];

        return (juce::juce_wchar) (0x10000 + (((juce::uint32) units[0] - 0xd800) << 10) + ((juce::uint32) units[1] - 0xdc00));
    }
   #else
    juce::juce_wchar foldCase (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::toLowerCase (c);
    }
   #endif

    // The part of a name Windows reads as a device's name, whatever follows it.
    bool isWindowsDeviceName (const juce::String& name)
    {
        const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

        if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
            return true;

        return base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT"))
               && base.getLastCharacter() >= '1' && base.getLastCharacter() <= '9';
    }

    // Writes the bytes as target and only then moves the files replaced to the
    // trash, so that the preset is never lost; a failure's reason ends its sentence.
    juce::Result writeReplacing (const juce::MemoryBlock& bytes, const juce::File& target, const juce::Array<juce::File>& replaced)
    {
        juce::StringArray trashed;
        const auto trashReplaced = [&]
        {
            for (const auto& old : replaced)
            {
                if (const auto moved = moveToTrash (old); moved.failed())
                    return juce::Result::fail (moved.getErrorMessage() + (trashed.isEmpty() ? ", so nothing was replaced" : ""));

                trashed.add (PresetManager::getPresetName (old));
            }

            return juce::Result::ok();
        };

        if (const auto written = writeAtomically (bytes, target, trashReplaced); written.failed())
            return juce::Result::fail (written.getErrorMessage() + (trashed.isEmpty() ? "." : "; " + inTheTrash (trashed)));

        return juce::Result::ok();
    }

    // Case-folded characters, for comparing names by their edits.
    std::vector<juce::juce_wchar> foldedCharacters (const juce::String& name)
    {
        std::vector<juce::juce_wchar> folded;

        for (const auto c : name)
            folded.push_back (foldCase (c));

        return folded;
    }

    // The fewest single-character edits that make a into b (whole), and into
    // the closest beginning of b: "Vocl" is one from "Vocal" and from the
    // beginning of "Vocal 2".
    std::pair<int, int> editDistances (const std::vector<juce::juce_wchar>& a, const std::vector<juce::juce_wchar>& b)
    {
        std::vector<int> row (b.size() + 1);

        for (size_t j = 0; j < row.size(); ++j)
            row[j] = (int) j;

        for (size_t i = 1; i <= a.size(); ++i)
        {
            auto diagonal = row[0];
            row[0] = (int) i;

            for (size_t j = 1; j <= b.size(); ++j)
            {
                const auto above = row[j];
                row[j] = std::min ({ above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
                diagonal = above;
            }
        }

        return { row.back(), *std::min_element (row.begin(), row.end()) };
    }
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterState,
                              const juce::File& folder,
                              const juce::File& logFolder)
    : presetFolder (folder),
      parameters (&parameterState)
{
    if (! presetFolder.isDirectory())
        presetFolder.createDirectory();

    logger = PresetLog::create (logFolder);
}

juce::File PresetManager::getDefaultPresetFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    // Here the common documents folder is /opt, which only root may write:
    // presets are the user's own data, where the desktop keeps such data.
    const auto base = getDataHome();
   #else
    const auto base = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
   #endif

    return base.getChildFile ("Tamberlyn_Audio").getChildFile ("Vostrel_TQ9_Control");
}

juce::String PresetManager::getPresetName (const juce::File& file)
{
    const auto fileName = file.getFileName();

    if (! fileName.containsChar ('.'))
        return fileName;

    return fileName.upToLastOccurrenceOf (".", false, false);
}

juce::Result PresetManager::checkPresetName (const juce::String& name) const
{
    const auto refuse = [] (const juce::String& reason) { return juce::Result::fail (reason); };
    const auto quoted = [] (juce::juce_wchar c) { return "\"" + juce::String::charToString (c) + "\""; };

    if (name.trim().isEmpty())
        return refuse ("a preset needs a name.");

    for (const auto c : name)
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            return refuse ("a preset name cannot contain control characters, such as a line break or a tab.");

    for (const auto c : { '/', '\\' })
        if (name.containsChar (c))
            return refuse ("a preset name cannot contain " + quoted (c) + ", which separates folders.");

    for (const auto c : juce::String ("<>:\"|?*"))
        if (name.containsChar (c))
            return refuse ("a preset name cannot contain " + quoted (c) + ", which Windows does not allow in file names.");

    if (name == "." || name == "..")
        return refuse ("\".\" and \"..\" name folders, not presets.");

    if (name.startsWithChar ('.'))
        return refuse ("a preset name cannot start with \".\", which would hide its file.");

    if (isWindowsDeviceName (name))
        return refuse ("Windows keeps the name \"" + name.upToFirstOccurrenceOf (".", false, false).trimEnd()
                       + "\" for a device.");

    const auto bytes = (int) (name + "." + presetExtension).getNumBytesAsUTF8();

    if (bytes > maximumFileNameBytes)
        return refuse ("a preset name is too long: its file name would have " + juce::String (bytes)
                       + " bytes in UTF-8, and at most " + juce::String (maximumFileNameBytes) + " are allowed.");

    return juce::Result::ok();
}

int PresetManager::compareNames (const juce::String& a, const juce::String& b)
{
    for (auto p = a.getCharPointer(), q = b.getCharPointer();;)
    {
        const auto c = foldCase (p.getAndAdvance());
        const auto d = foldCase (q.getAndAdvance());

        if (c != d)
            return c < d ? -1 : 1;

        if (c == 0)
            return 0;
    }
}

juce::File PresetManager::getPresetFile (const juce::String& name) const
{
    const auto fileName = name + "." + presetExtension;
    const auto file = presetFolder.getChildFile (fileName);

    // A name that is a path ("../x", "/tmp/x", "~/x") would reach outside the
    // folder: it names no preset.
    if (file.getParentDirectory() != presetFolder || file.getFileName() != fileName)
        return {};

    return file;
}

//==============================================================================
juce::StringArray PresetManager::getPresetNames() const
{
    juce::StringArray names;

    for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles, false, "*." + presetExtension))
        names.add (getPresetName (file));

    // By name, ignoring case, as a Windows folder lists them, so that every
    // platform steps through them alike; names that differ only in case keep
    // one order too.
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        const auto ignoringCase = compareNames (a, b);
        return ignoringCase != 0 ? ignoringCase < 0 : a.compare (b) < 0;
    });

    return names;
}

juce::String PresetManager::findPreset (const juce::String& name) const
{
    const auto names = getPresetNames();

    // Folders written by earlier versions may hold names that differ only in
    // case: the exact one is that preset, and otherwise the first listed.
    if (names.contains (name))
        return name;

    for (const auto& listed : names)
        if (compareNames (listed, name) == 0)
            return listed;

    return {};
}

juce::File PresetManager::findPresetFile (const juce::String& name) const
{
    const auto listed = findPreset (name);
    return getPresetFile (listed.isNotEmpty() ? listed : name);
}

juce::Array<juce::File> PresetManager::findFilesOfName (const juce::String& name) const
{
    juce::Array<juce::File> files;

    for (const auto& listed : getPresetNames())
        if (compareNames (listed, name) == 0)
            files.add (getPresetFile (listed));

    return files;
}

juce::Result PresetManager::savePreset (const juce::String& name, const juce::String& channel, Existing existing)
{
    if (const auto checked = checkPresetName (name); checked.failed())
        return presetFailure (name, {}, "saved", checked.getErrorMessage());

    const auto file = getPresetFile (name);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "saved", reason); };

    if (file == juce::File())
        return refuse (nameOutsideFolder);

    // A folder of that name is left alone.
    if (file.isDirectory())
        return refuse ("a folder of that name is in the way.");

    const auto replaced = findFilesOfName (name);

    if (! replaced.isEmpty() && existing == Existing::refuse)
        return presetFailure (name, {}, "saved", nameTaken (findPreset (name)));

    const auto xml = createPresetXml (parameters->copyState(), channel);

    if (xml == nullptr)
        return refuse ("the values could not be written.");

    // The new file takes the name as given.
    if (const auto written = writeReplacing (textOf (*xml), file, replaced); written.failed())
        return refuse (written.getErrorMessage());

    currentPresetName = name;
    return juce::Result::ok();
}

juce::Result PresetManager::renamePreset (const juce::String& nameInAnyCase, const juce::String& newName)
{
    const auto file = findPresetFile (nameInAnyCase);
    const auto name = file == juce::File() ? nameInAnyCase : getPresetName (file);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "renamed", reason); };

    if (file == juce::File() || ! file.existsAsFile())
        return refuse (file == juce::File() ? nameOutsideFolder : "the file does not exist.");

    if (const auto checked = checkPresetName (newName); checked.failed())
        return refuse (checked.getErrorMessage());

    if (newName == name)
        return juce::Result::ok();

    // Names that differ only in case are one file on Windows and macOS, so
    // another preset's name in any case is taken; this preset's own is not.
    const auto target = getPresetFile (newName);

    for (const auto& existing : getPresetNames())
        if (existing != name && compareNames (existing, newName) == 0)
            return refuse (nameTaken (existing));

    if (target.exists() && compareNames (newName, name) != 0)
        return refuse ("\"" + target.getFileName() + "\" is already in the preset folder.");

    // Not File::moveFileTo: it deletes the target first, which for a change of
    // case on a system that ignores case is the preset itself.
    std::error_code error;
    std::filesystem::rename (pathOf (file), pathOf (target), error);

    if (error)
        return refuse (juce::String (error.message()) + ".");

    if (currentPresetName.toString() == name)
        currentPresetName = newName;

    return juce::Result::ok();
}

juce::Result PresetManager::deletePreset (const juce::String& nameInAnyCase)
{
    const auto file = findPresetFile (nameInAnyCase);
    const auto name = file == juce::File() ? nameInAnyCase : getPresetName (file);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "deleted", reason); };

    if (file == juce::File() || ! file.existsAsFile())
        return refuse (file == juce::File() ? nameOutsideFolder : "the file does not exist.");

    if (const auto trashed = moveToTrash (file); trashed.failed())
        return refuse (trashed.getErrorMessage() + ", so nothing was deleted.");

    if (currentPresetName.toString() == name)
        currentPresetName = juce::String();

    return juce::Result::ok();
}

juce::Result PresetManager::exportPreset (const juce::String& name, const juce::File& destination)
{
    const auto file = findPresetFile (name);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "exported", reason); };

    if (file == juce::File())
        return refuse (nameOutsideFolder);

    juce::String problem;
    juce::MemoryBlock data;

    if (readPresetDocument (file, problem, data) == nullptr)
        return refuse (problem);

    if (destination.isDirectory())
        return refuse ("a folder is in the way at " + destination.getFullPathName() + ".");

    // A copy goes into a folder that is there: a mistyped path makes none.
    if (! destination.getParentDirectory().isDirectory())
        return refuse ("there is no folder " + destination.getParentDirectory().getFullPathName() + ".");

    if (const auto written = writeAtomically (data, destination); written.failed())
        return refuse ("it could not be written to " + destination.getFullPathName() + " (" + written.getErrorMessage() + ").");

    return juce::Result::ok();
}

juce::Result PresetManager::exportPreset (const juce::String& name, juce::OutputStream& destination)
{
    const auto file = findPresetFile (name);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "exported", reason); };

    if (file == juce::File())
        return refuse (nameOutsideFolder);

    juce::String problem;
    juce::MemoryBlock data;

    if (readPresetDocument (file, problem, data) == nullptr)
        return refuse (problem);

    if (! destination.write (data.getData(), data.getSize()))
        return refuse ("it could not be written out.");

    destination.flush();
    return juce::Result::ok();
}

juce::Result PresetManager::importPreset (const juce::File& file, Existing existing, const juce::String& asName)
{
    const auto name = asName.isNotEmpty() ? asName : getPresetName (file);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "imported", reason); };

    if (const auto checked = checkPresetName (name); checked.failed())
        return refuse (checked.getErrorMessage());

    // Ignoring case, as renaming does: on Windows and macOS the two would be one file.
    const auto replaced = findFilesOfName (name);

    if (! replaced.isEmpty() && existing == Existing::refuse)
        return refuse (nameTaken (findPreset (name)));

    const auto target = getPresetFile (name);

    if (target == juce::File())
        return refuse (nameOutsideFolder);

    if (target.exists() && ! replaced.contains (target))
        return refuse ("\"" + target.getFileName() + "\" is already in the preset folder.");

    juce::String problem;
    juce::MemoryBlock data;
    const auto document = readPresetDocument (file, problem, data);

    if (document == nullptr)
        return refuse (problem);

    // What a load would install is what is written: values that are no numbers
    // or out of range never reach the folder. Both channels have the same
    // ranges, so either serves.
    const juce::String channel (ParameterSet::sideName (ParameterSet::Side::left));
    const auto xml = createPresetXml (getSafeState (*document, channel), channel);

    if (xml == nullptr)
        return refuse ("the values could not be written.");

    if (const auto written = writeReplacing (textOf (*xml), target, replaced); written.failed())
        return refuse ("it could not be written to " + target.getFullPathName() + ": " + written.getErrorMessage());

    // A current preset replaced keeps being current under the name it has now.
    if (! replaced.isEmpty() && compareNames (currentPresetName.toString(), name) == 0)
        currentPresetName = name;

    return juce::Result::ok();
}

juce::Result PresetManager::checkPresetFile (const juce::File& file) const
{
    juce::String problem;
    juce::MemoryBlock data;

    if (readPresetDocument (file, problem, data) == nullptr)
        return presetFailure (getPresetName (file), file, "imported", problem);

    return juce::Result::ok();
}

juce::String PresetManager::getFreeName (const juce::String& name) const
{
    // A name too long for one more number stays too long for the next.
    for (int number = 2; number < 10000; ++number)
    {
        const auto candidate = name + " " + juce::String (number);

        if (checkPresetName (candidate).failed())
            return {};

        if (findPreset (candidate).isEmpty() && ! getPresetFile (candidate).exists())
            return candidate;
    }

    return {};
}

juce::StringArray PresetManager::findClosestNames (const juce::String& name, int maximum) const
{
    const auto typed = foldedCharacters (name);

    // A third of the name may be mistyped; a single character only as the
    // beginning of a name, or everything would be one edit from it.
    const auto allowed = std::min ((int) (typed.size() + 2) / 3, std::max (0, (int) typed.size() - 1));

    struct Candidate
    {
        juce::String name;
        int toBeginning, toWhole, listed;
    };

    std::vector<Candidate> candidates;
    const auto names = getPresetNames();

    for (int i = 0; i < names.size(); ++i)
    {
        const auto [toWhole, toBeginning] = editDistances (typed, foldedCharacters (names[i]));

        if (toBeginning <= allowed)
            candidates.push_back ({ names[i], toBeginning, toWhole, i });
    }

    std::sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b)
    {
        return std::tie (a.toBeginning, a.toWhole, a.listed) < std::tie (b.toBeginning, b.toWhole, b.listed);
    });

    juce::StringArray closest;

    for (const auto& candidate : candidates)
        if (closest.size() < maximum)
            closest.add (candidate.name);

    return closest;
}

juce::Result PresetManager::loadPreset (const juce::String& name, const juce::String& channel)
{
    logger->logMessage ("loadPreset Loading preset: " + name);

    if (name.isEmpty())
        return juce::Result::ok();

    logger->logMessage ("loadPreset getChildFile");
    const auto file = findPresetFile (name);
    logger->logMessage ("loadPreset after getChildFile");
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "loaded", reason); };

    if (file == juce::File() || ! file.existsAsFile())
    {
        const auto path = file == juce::File() ? name : file.getFullPathName();
        logger->logMessage ("Preset file " + path + " does not exist");
        return refuse (file == juce::File() ? nameOutsideFolder : "the file does not exist.");
    }

    logger->logMessage ("loadPreset XmlDocument");
    juce::String problem;
    juce::MemoryBlock data;
    const auto xml = readPresetDocument (file, problem, data);
    logger->logMessage ("loadPreset XmlDocument after");

    if (xml == nullptr)
    {
        logger->logMessage ("Preset file " + file.getFullPathName() + " is not a readable preset");
        return refuse (problem);
    }

    applyPreset (*xml, channel);
    // The steps applying takes, in their order: lines carry no time, so the
    // log reads as if each were written when its step ended.
    logger->logMessage ("loadPreset XmlDocument after fromXml");
    logger->logMessage ("loadPreset XmlDocument after getStereoValueTree");
    logger->logMessage ("loadPreset XmlDocument after replaceState");

    // As listed, whatever the case asked for.
    currentPresetName = getPresetName (file);
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> PresetManager::parsePresetData (const juce::MemoryBlock& data)
{
    if (data.getSize() > (size_t) SafeXmlParser::maximumBytes)
        return nullptr;

    return SafeXmlParser::parse (decodeText (data));
}

void PresetManager::applyPreset (const juce::XmlElement& document, const juce::String& channel)
{
    StateReplacement::replace (*parameters, getSafeState (document, channel));
}

juce::ValueTree PresetManager::getSafeState (const juce::XmlElement& document, const juce::String& channel) const
{
    auto state = getStereoValueTree (juce::ValueTree::fromXml (document), channel);
    StateSanitiser::makeSafe (state, *parameters);
    return state;
}

juce::Result PresetManager::loadPreviousPreset (const juce::String& channel)
{
    return loadStepped (Step::previous, channel);
}

juce::Result PresetManager::loadNextPreset (const juce::String& channel)
{
    return loadStepped (Step::next, channel);
}

juce::Result PresetManager::reloadCurrentPreset (const juce::String& channel)
{
    return loadStepped (Step::none, channel);
}

juce::Result PresetManager::loadStepped (Step step, const juce::String& channel)
{
    const auto names = getPresetNames();

    if (names.isEmpty())
        return juce::Result::ok();

    const auto current = names.indexOf (currentPresetName.toString(), false);

    // An unlisted current preset has the empty name: nothing is reloaded.
    if (step == Step::none)
        return loadPreset (names[current], channel);

    // One unreadable file must not stop the stepping, so it is passed over. The
    // loaded preset comes last, as a step from the only preset has always reloaded it.
    const auto offset = step == Step::next ? 1 : names.size() - 1;
    auto index = current >= 0 ? current : (step == Step::next ? names.size() - 1 : 0);
    juce::StringArray passedOver;

    for (auto candidates = names.size(); --candidates >= 0;)
    {
        index = (index + offset) % names.size();
        const auto loaded = loadPreset (names[index], channel);

        if (loaded.wasOk())
            break;

        passedOver.add (loaded.getErrorMessage());
    }

    return passedOver.isEmpty() ? juce::Result::ok() : juce::Result::fail (passedOver.joinIntoString ("\n"));
}

//==============================================================================
ChannelValues PresetManager::getChannelValues (const juce::String& channel) const
{
    return valuesIn (parameters->copyState(), channel);
}

juce::ValueTree PresetManager::getMonoValueTree (const juce::String& channel) const
{
    return monoTreeOf (getChannelValues (channel));
}

std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml (const juce::ValueTree& state, const juce::String& channel) const
{
    auto preset = monoTreeOf (valuesIn (state, channel));
    juce::ValueTree version (versionType);
    version.setProperty (valueProperty, presetVersion, nullptr);
    preset.appendChild (version, nullptr);
    return preset.createXml();
}

juce::ValueTree PresetManager::getStereoValueTree (const juce::ValueTree& preset, const juce::String& channel) const
{
    auto state = parameters->copyState();

    for (const auto* baseId : ChannelValues::presetOrder())
    {
        const auto text = preset.getChildWithProperty (idProperty, juce::String (baseId)).getProperty (valueProperty).toString();
        auto target = state.getChildWithProperty (idProperty, ParameterSet::channelId (baseId, channel));

        if (target.isValid())
            target.setProperty (valueProperty, text, nullptr);
    }

    return state;
}
