// Runs a fuzz target over the files of its corpus, as a plain program, so that
// every build replays the inputs that once mattered.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
// Weak, so a target that defines no initialiser still links; the address is then null, which main
// tests before calling.
extern "C" __attribute__ ((weak)) int LLVMFuzzerInitialize (int* argc, char*** argv);

int main (int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize (&argc, &argv);

    int inputs = 0;

    for (int i = 1; i < argc; ++i)
    {
        // A relative argument is resolved against the working directory, while an absolute path is
        // taken as it is.
        const juce::File location (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        auto files = location.isDirectory() ? location.findChildFiles (juce::File::findFiles, true)
                                            : juce::Array<juce::File> { location };
        // Directory listings come in no guaranteed order; sorting makes each replay of a folder
        // run in the same one.
        files.sort();

        for (auto& file : files)
        {
            juce::MemoryBlock data;

            if (! file.loadFileAsData (data))
            {
                std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }

            LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (data.getData()), data.getSize());
            ++inputs;
        }
    }

    std::printf ("%d inputs replayed\n", inputs);
    // Replaying nothing counts as failure, so an empty corpus folder cannot pass unnoticed.
    return inputs > 0 ? 0 : 1;
}
