#include "ArtworkCache.h"

const juce::Drawable* ArtworkCache::get (const char* data, int size)
{
    if (data == nullptr)
        return nullptr;

    auto& drawing = drawings[data];

    if (drawing == nullptr)
        drawing = juce::Drawable::createFromImageData (data, (size_t) size);

    return drawing.get();
}
