/*
 * Parses artwork on first request, keeps the drawing, and serves later requests for the same data,
 * buttons' images included, from the kept one.
 */
#include "ArtworkCache.h"

const juce::Drawable* ArtworkCache::get (const char* data, int size)
{
    if (data == nullptr)
        return nullptr;

    // The key is the data's address, not its content; a parse that fails leaves an empty entry and
    // is tried again next time.
    auto& drawing = drawings[data];

    if (drawing == nullptr)
        drawing = juce::Drawable::createFromImageData (data, (size_t) size);

    return drawing.get();
}

void ArtworkCache::setImages (juce::DrawableButton& button, Artwork normal, Artwork over, Artwork on, Artwork overOn)
{
    const auto drawable = [this] (Artwork a) { return get (a.data, a.size); };

    // setImages copies the drawables.
    button.setImages (drawable (normal), drawable (over), nullptr, nullptr,
                      drawable (on), drawable (overOn), nullptr, nullptr);
}
