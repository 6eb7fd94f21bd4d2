#include "ProgramLookAndFeel.h"

#include "BinaryData.h"

#include <tuple>
#include <utility>

namespace
{
    juce::Typeface::Ptr loadTypeface (const char* data, int size)
    {
        juce::MemoryInputStream stream (data, (size_t) size, false);
        return new juce::CustomTypeface (stream);
    }

    /** Reads the two typefaces once, on a thread of its own when started early
        and otherwise on the caller's; each look and feel takes what was read.
    */
    class TypefaceLoader
    {
    public:
        static TypefaceLoader& instance()
        {
            static TypefaceLoader loader;
            return loader;
        }

        void start()
        {
            const juce::ScopedLock sl (lock);

            if (started)
                return;

            started = true;

            if (! juce::Thread::launch ([this] { load(); }))
                load();
        }

        /** The typefaces; nothing of them stays here, so nothing outlives the framework. */
        std::pair<juce::Typeface::Ptr, juce::Typeface::Ptr> take()
        {
            start();
            loaded.wait();

            const juce::ScopedLock sl (lock);
            started = false;
            loaded.reset();
            return { std::exchange (regular, nullptr), std::exchange (bold, nullptr) };
        }

    private:
        void load()
        {
            auto newRegular = loadTypeface (BinaryData::DejaVuSans_typeface, BinaryData::DejaVuSans_typefaceSize);
            auto newBold = loadTypeface (BinaryData::DejaVuSansBold_typeface, BinaryData::DejaVuSansBold_typefaceSize);

            {
                const juce::ScopedLock sl (lock);
                regular = std::move (newRegular);
                bold = std::move (newBold);
            }

            loaded.signal();
        }

        juce::CriticalSection lock;
        juce::WaitableEvent loaded { true };
        bool started = false;
        juce::Typeface::Ptr regular, bold;
    };
}

void ProgramLookAndFeel::startLoadingTypefaces()
{
    TypefaceLoader::instance().start();
}

ProgramLookAndFeel::ProgramLookAndFeel()
{
    std::tie (regular, bold) = TypefaceLoader::instance().take();

    juce::Font::setFallbackFontName (systemSansName);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    // Fonts looked up before now keep the system's typeface otherwise.
    juce::Typeface::clearTypefaceCache();
}

ProgramLookAndFeel::~ProgramLookAndFeel()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    juce::Font::setFallbackFontName ({});
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr ProgramLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName())
        return font.isBold() ? bold : regular;

    if (name == systemSansName)
    {
        juce::Font system (font);
        system.setTypefaceName (juce::Font::getDefaultSansSerifFontName());
        return juce::Font::getDefaultTypefaceForFont (system);
    }

    return LookAndFeel_V4::getTypefaceForFont (font);
}
