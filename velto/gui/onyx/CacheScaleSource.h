#pragma once

namespace velto::onyx
{
/**
    What a component that encloses bitmap caches answers about their render scale: the editor
    shell implements it so that it can freeze the scale while the user resizes the window live.
    Caches outside any such component use their own clamped display scale.
*/
class CacheScaleSource
{
public:
    virtual ~CacheScaleSource() = default;

    /** The render scale to use, given the cache's own clamped display scale. */
    virtual float scaleForCaches (float displayScale) = 0;
};
} // namespace velto::onyx
