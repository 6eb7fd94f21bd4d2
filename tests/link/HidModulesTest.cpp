// Two copies of the link in one process, as a host that loads both the VST3
// and the LV2 plug-in has them: each module carries its own copy of our code,
// both call the one system HID library, whose process-wide error text
// enumerating replaces. The modules are loaded as hosts load plug-ins
// (RTLD_LOCAL) and enumerate at once, one thread each, through their own
// copies of HidDevice.
//   tq9_hid_modules_test [gtest options] <module> <module>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <link.h>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    std::vector<std::string> modulePaths;

    // A vendor id no unit has: every enumeration finds nothing, the case in
    // which the library replaces its error text each time.
    constexpr std::uint16_t absentVendorId = 0xfffe;
    constexpr int rounds = 20000;

    /** The addresses, relative to the module's base, of the named symbols in
        its symbol table. The modules export only their formats' entry points,
        so the dynamic linker cannot find our functions in them.
    */
    std::map<std::string, std::uintptr_t> readSymbols (const std::string& path, const std::vector<std::string>& names)
    {
        std::ifstream in (path, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::map<std::string, std::uintptr_t> found;

        const auto readAt = [&bytes] (auto& into, std::size_t offset)
        {
            if (offset + sizeof (into) > bytes.size())
                return false;

            std::memcpy (&into, bytes.data() + offset, sizeof (into));
            return true;
        };

        Elf64_Ehdr header {};

        if (! readAt (header, 0) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
            return found;

        for (std::size_t i = 0; i < header.e_shnum; ++i)
        {
            Elf64_Shdr table {}, strings {};

            if (! readAt (table, header.e_shoff + i * header.e_shentsize) || table.sh_type != SHT_SYMTAB
                || ! readAt (strings, header.e_shoff + table.sh_link * header.e_shentsize))
                continue;

            for (std::size_t offset = table.sh_offset; offset + sizeof (Elf64_Sym) <= table.sh_offset + table.sh_size; offset += sizeof (Elf64_Sym))
            {
                Elf64_Sym symbol {};

                if (! readAt (symbol, offset) || symbol.st_value == 0 || strings.sh_offset + symbol.st_name >= bytes.size())
                    continue;

                const std::string name (bytes.data() + strings.sh_offset + symbol.st_name,
                                        ::strnlen (bytes.data() + strings.sh_offset + symbol.st_name, bytes.size() - strings.sh_offset - symbol.st_name));

                for (const auto& wanted : names)
                    if (name == wanted)
                        found[name] = symbol.st_value;
            }
        }

        return found;
    }

    /** One module, and a HidDevice made and used by the module's own copy of
        the code.
    */
    class ModuleLink
    {
    public:
        explicit ModuleLink (const std::string& path)
        {
            module = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

            if (module == nullptr)
            {
                problem = ::dlerror();
                return;
            }

            const auto symbols = readSymbols (path, { constructorName, enumerateName, destructorName });

            if (symbols.size() != 3)
            {
                problem = path + " has no symbol table with HidDevice in it";
                return;
            }

            link_map* map = nullptr;
            ::dlinfo (module, RTLD_DI_LINKMAP, &map);
            construct = reinterpret_cast<Construct> (map->l_addr + symbols.at (constructorName));
            enumerateUnits = reinterpret_cast<Enumerate> (map->l_addr + symbols.at (enumerateName));
            destroy = reinterpret_cast<Destroy> (map->l_addr + symbols.at (destructorName));

            construct (device, absentVendorId);
            hasDevice = true;
        }

        ~ModuleLink()
        {
            if (hasDevice)
                destroy (device);
        }

        /** One enumeration; false if it found a unit, which it never should. */
        bool enumerateFindsNothing() const
        {
            const auto list = enumerateUnits (device);
            return list.begin == list.end;
        }

        const void* getEnumerate() const { return reinterpret_cast<const void*> (enumerateUnits); }

        std::string problem;

    private:
        // The functions' linker names and how they are called on x86-64: the
        // object first, the returned vector (three pointers, all null while
        // empty) through memory.
        static constexpr const char* constructorName = "_ZN9HidDeviceC1Et";
        static constexpr const char* enumerateName = "_ZNK9HidDevice9enumerateEv";
        static constexpr const char* destructorName = "_ZN9HidDeviceD1Ev";

        struct VectorWords { const void* begin; const void* end; const void* capacity; };
        using Construct = void (*) (void*, std::uint16_t);
        using Enumerate = VectorWords (*) (const void*);
        using Destroy = void (*) (void*);

        void* module = nullptr;
        Construct construct = nullptr;
        Enumerate enumerateUnits = nullptr;
        Destroy destroy = nullptr;
        // Ample room for the device, whose size only the module knows.
        alignas (64) unsigned char device[4096] {};
        bool hasDevice = false;
    };

    // What the modules write into the runtime folder goes into one of the
    // run's own. They remove their files as the process ends, after main:
    // the folder goes last.
    std::string runtimeFolder;

    void makeRuntimeFolder()
    {
        char pattern[] = "/tmp/tq9-runtime-XXXXXX";

        if (::mkdtemp (pattern) == nullptr)
            return;

        runtimeFolder = pattern;
        ::setenv ("XDG_RUNTIME_DIR", pattern, 1);
        std::atexit ([]
        {
            if (::rmdir (runtimeFolder.c_str()) != 0)
            {
                std::fprintf (stderr, "The modules left files in %s\n", runtimeFolder.c_str());
                std::_Exit (1);
            }
        });
    }
}

TEST (HidModules, twoCopiesEnumeratingAtOnceKeepTheLibraryIntact)
{
    ASSERT_EQ (modulePaths.size(), 2u) << "usage: tq9_hid_modules_test <module> <module>";

    const ModuleLink first { modulePaths[0] }, second { modulePaths[1] };
    ASSERT_EQ (first.problem, "");
    ASSERT_EQ (second.problem, "");
    ASSERT_NE (first.getEnumerate(), second.getEnumerate()) << "one module loaded twice";

    std::atomic<int> found { 0 };
    const auto enumerate = [&found] (const ModuleLink& link)
    {
        for (int round = 0; round < rounds; ++round)
            if (! link.enumerateFindsNothing())
                ++found;
    };

    std::thread one (enumerate, std::cref (first)), other (enumerate, std::cref (second));
    one.join();
    other.join();

    EXPECT_EQ (found, 0);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    modulePaths.assign (argv + 1, argv + argc);
    makeRuntimeFolder();
    return RUN_ALL_TESTS();
}
