/*
 * Checks the preset store against real files: how it creates and lists its folder, turns names
 * into files and back, reads with a limit, and replaces old presets by way of the trash. Most
 * tests build a StoreRig, whose store creates its folder under a random root that is deleted at
 * the end of the test, and then plant files there directly, past the store. The replacing test
 * adds a ScratchTrash in the same root, beside the preset folder, so the trash never shows in that
 * folder's listing.
 */
#include "PresetRig.h"
#include "PresetStore.h"

#if JUCE_LINUX || JUCE_MAC
 #include <sys/stat.h>
#endif

namespace
{
    /** A scratch folder of its own, removed afterwards; the store's folder is in it. */
    struct StoreRig
    {
        ~StoreRig() { root.deleteRecursively(); }

        juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tq9-store-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        PresetStore store { root.getChildFile ("presets") };
        // Bound to what the store returns, so the store has to be declared first.
        const juce::File& folder = store.getFolder();
    };

    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        // The count leaves out the terminating null, so "new" becomes exactly 3 bytes, and the
        // block keeps its own copy of them.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }
}

TEST (PresetStore, createsItsFolderWithAnyMissingParents)
{
    StoreRig rig;
    // Neither "x" nor "y" exists yet, so the constructor has to make both.
    const auto nested = rig.root.getChildFile ("x").getChildFile ("y");

    const PresetStore store (nested);

    EXPECT_TRUE (nested.isDirectory());
}

TEST (PresetStore, listsOnlyPresetFilesDirectlyInItsFolder)
{
    StoreRig rig;
    // Each decoy fails in one way: a folder with the right extension, a preset one level down,
    // another extension, and a hidden unfinished save. create() also makes the missing "sub"
    // folder.
    rig.folder.getChildFile ("x.preset").createDirectory();
    rig.folder.getChildFile ("sub").getChildFile ("deep.preset").create();
    rig.folder.getChildFile ("notes.txt").create();
    rig.folder.getChildFile (".half.saving").create();
    rig.folder.getChildFile ("Warm.preset").create();
    rig.folder.getChildFile ("Live.Set.preset").create();

    auto names = rig.store.listNames();
    // Sorted here so that the test does not depend on the order in which the store lists names.
    names.sort (false);

    EXPECT_EQ (names, juce::StringArray ({ "Live.Set", "Warm" }));
}

TEST (PresetStore, aPresetNameIsTheFileNameWithoutItsLastExtension)
{
    // The name comes from the path alone, as these files need not exist. Only the last extension
    // goes, so "Live.Set.preset" keeps "Live.Set", and the dot in "/dotted.folder/Plain" belongs
    // to the folder and cuts nothing.
    const std::pair<const char*, const char*> cases[] {
        { "/elsewhere/Warm.xyz", "Warm" },
        { "/elsewhere/Warm", "Warm" },
        { "/elsewhere/Live.Set.preset", "Live.Set" },
        { "/dotted.folder/Plain", "Plain" },
    };

    for (const auto& [path, name] : cases)
        EXPECT_EQ (PresetStore::getName (juce::File (path)), name) << path;
}

// Whatever a name holds, its file is directly in the folder or there is none.
TEST (PresetStore, aNameThatIsAPathHasNoFile)
{
    StoreRig rig;

    struct Case { juce::String name; juce::String fileName; };
    // An empty fileName stands for no file, compared below with a default juce::File.
    // "sub/../../outside" goes down one level and up two, ending beside the folder, while
    // "sub/inside" stays within it but not directly. juce::File::getChildFile() returns an
    // absolute path as it is, so joining the name to the folder would not by itself keep the last
    // rows inside.
    const Case cases[] {
        { "Warm", "Warm.preset" },
        { "Live.Set", "Live.Set.preset" },
        { "../outside", {} },
        { "sub/../../outside", {} },
        { "sub/inside", {} },
        { "/tmp/elsewhere", {} },
        { "~/elsewhere", {} },
        { rig.root.getChildFile ("outside").getFullPathName(), {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (rig.store.getFile (c.name), c.fileName.isEmpty() ? juce::File() : rig.folder.getChildFile (c.fileName)) << c.name;
}

// Only a plain file is read, and no more of it than asked for.
TEST (PresetStore, readsOnlyPlainFilesUpToTheLimit)
{
    StoreRig rig;
    rig.folder.getChildFile ("Plain.preset").replaceWithText ("0123456789");
    rig.folder.getChildFile ("Folder.preset").createDirectory();
   #if JUCE_LINUX || JUCE_MAC
    // Opening a pipe that has no writer normally blocks, so a read that opened it before looking
    // at its type could hang the test instead of failing it. The assertion ends the test here if
    // the pipe cannot be made, since a row below relies on it.
    ASSERT_EQ (mkfifo (rig.folder.getChildFile ("Pipe.preset").getFullPathName().toRawUTF8(), 0600), 0);
   #endif

    struct Case { const char* file; size_t limit; const char* read; const char* problem; };
    // The limit is in bytes, and reaching it is no error: 4 of the 10 bytes give "0123" with an
    // empty message. A refused file must leave the data empty.
    const Case cases[] {
        { "Plain.preset", 100, "0123456789", nullptr },
        { "Plain.preset", 4, "0123", nullptr },
        { "Gone.preset", 100, "", "the file does not exist." },
        { "Folder.preset", 100, "", "it is not a plain file." },
       #if JUCE_LINUX || JUCE_MAC
        { "Pipe.preset", 100, "", "it is not a plain file." },
       #endif
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock data;
        const auto read = PresetStore::read (rig.folder.getChildFile (c.file), data, c.limit);

        EXPECT_EQ (read.getErrorMessage(), c.problem != nullptr ? c.problem : "") << c.file;
        EXPECT_EQ (data.toString(), c.read) << c.file;
    }
}

// The old files go to the trash only once the new one is written in full;
// when the trash fails part way the new file stays unwritten and the reason
// says which old files are in the trash already.
TEST (PresetStore, aReplacingWriteTrashesTheOldFilesLast)
{
    struct Case
    {
        const char* what;
        juce::StringArray replaced;
        bool trashWorks;
        juce::String problem;
        juce::StringArray left, trashed;
    };

    // The rows need a file system that tells "Kick" from "kick", as both are planted as separate
    // files. In "the second gone", "Kick" reaches the trash, "Gone" has no file and stops the
    // operation, and so "KICK.preset" never appears while "kick" and "Snare" stay. The lists
    // follow the order of listing(), capitals first.
    const Case cases[] {
        { "one replaced", { "Kick" }, true, {}, { "KICK.preset", "Snare.preset", "kick.preset" }, { "Kick.preset" } },
        { "two replaced", { "Kick", "kick" }, true, {}, { "KICK.preset", "Snare.preset" }, { "Kick.preset", "kick.preset" } },
        { "none replaced", {}, true, {}, { "KICK.preset", "Kick.preset", "Snare.preset", "kick.preset" }, {} },
        { "the second gone", { "Kick", "Gone" }, true,
          "it cannot be moved to the trash (No such file or directory); the old preset \"Kick\" is in the trash.",
          { "Snare.preset", "kick.preset" }, { "Kick.preset" } },
        { "no trash", { "Kick" }, false, "there is no trash to move it to (", { "Kick.preset", "Snare.preset", "kick.preset" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StoreRig rig;
        const ScratchTrash trash (rig.root);

        // With a plain file at the data folder's path, no Trash folder can be created below it.
        // This has to be in place before the write.
        if (! c.trashWorks)
            trash.dataHome.replaceWithText ("a file where the data folder should be");

        for (const auto* name : { "Kick", "kick", "Snare" })
            rig.folder.getChildFile (juce::String (name) + ".preset").replaceWithText (name);

        juce::Array<juce::File> replaced;

        for (const auto& name : c.replaced)
            replaced.add (rig.store.getFile (name));

        const auto written = PresetStore::writeReplacing (bytesOf ("new"), rig.store.getFile ("KICK"), replaced);

        // The expected problem is only a prefix, which leaves open the system's own wording after
        // "(". An empty one matches any message, so the next check is what catches an unexpected
        // failure.
        EXPECT_TRUE (written.getErrorMessage().startsWith (c.problem)) << written.getErrorMessage();
        EXPECT_EQ (written.wasOk(), c.problem.isEmpty());
        EXPECT_EQ (listing (rig.folder), c.left);
        EXPECT_EQ (c.trashWorks ? listing (trash.files) : juce::StringArray(), c.trashed);

        if (written.wasOk())
        {
            EXPECT_EQ (rig.folder.getChildFile ("KICK.preset").loadFileAsString(), "new");
        }
    }
}

TEST (PresetStore, theDefaultFolderIsTheUsersOwnOnLinux)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    struct Case { const char* dataHome; juce::File base; };
    // Only an absolute XDG_DATA_HOME counts. A relative or unset one falls back to .local/share in
    // the home folder, as the XDG base directory convention has it; nullptr stands for unset.
    const Case cases[] {
        { "/srv/data", juce::File ("/srv/data") },
        { "relative/data", home.getChildFile (".local/share") },
        { "", home.getChildFile (".local/share") },
        { nullptr, home.getChildFile (".local/share") },
    };

    for (auto& c : cases)
    {
        const ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME", c.dataHome);
        // Only the path is compared; no store is built on it, so this test does not create the
        // user's real folder through one.
        EXPECT_EQ (PresetStore::getDefaultFolder(), c.base.getChildFile ("Tamberlyn_Audio/Vostrel_TQ9_Control"))
            << (c.dataHome != nullptr ? c.dataHome : "(unset)");
    }
}
