#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace velto::onyx
{
/**
    The process-wide store of blurred shadow images of glasses, knobs and keys, keyed by the
    shape family, quantised size and sub-unit position, colour, radius and offset. Emptied when a
    new image would make it hold more than 257; deleted at shutdown. Message thread only.
*/
class ShadowCache : private juce::DeletedAtShutdown
{
public:
    ~ShadowCache() override;

    /** The cache, created on first use. */
    static ShadowCache& get();
    /** The cache if it exists, else null. */
    static ShadowCache* existing();

    /** The key a path's shadow is stored under. */
    static juce::String keyFor (juce::Rectangle<float> bounds, juce::Colour colour, int radius, juce::Point<int> offset,
                                const char* tag);

    /** Draws the path's soft shadow, rendering it into the cache on a miss. */
    void draw (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
               const char* tag);

    /** The number of images held. */
    size_t size() const { return images.size(); }
    /** True when an image is held under the key. */
    bool contains (const juce::String& key) const { return images.count (key) > 0; }

    /** The most images the cache holds before a new key empties it. */
    static constexpr size_t capacity = 256;

private:
    ShadowCache() = default;

    struct KeyHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
    };

    std::unordered_map<juce::String, juce::Image, KeyHash> images;
    static ShadowCache* instance;
};
} // namespace velto::onyx
