#pragma once

#include "ReferenceLimiterApi.h"

#include <string>

namespace bench
{
/**
    The reference limiter library (x42-dpl through JUCE's LV2 hosting), loaded at run time; one
    instance of the plug-in for a rate and block size.
*/
class ReferenceLibrary
{
public:
    /** Loads the library and the plug-in; isLoaded() tells whether it worked, getError() why not. */
    ReferenceLibrary (double sampleRate, int blockSize);
    ~ReferenceLibrary();

    bool isLoaded() const noexcept { return limiter != nullptr; }
    const std::string& getError() const noexcept { return error; }

    /** Sets a parameter by name in its own units; false when the plug-in has no such parameter. */
    bool set (const char* name, float value);

    /** A parameter's value as the plug-in shows it, with its unit; empty when there is no such parameter. */
    std::string get (const char* name);

    /** Two channels of n samples in place. */
    void process (float* const* channels, int n) { processFunction (limiter, channels, n); }

    int getLatency() { return latencyFunction (limiter); }

    /** Lets the plug-in's own messages through between timed runs. */
    void idle() { idleFunction (limiter); }

private:
    void* handle = nullptr;
    ReferenceLimiter* limiter = nullptr;
    ReferenceLimiterSet setFunction = nullptr;
    ReferenceLimiterGet getFunction = nullptr;
    ReferenceLimiterProcess processFunction = nullptr;
    ReferenceLimiterLatency latencyFunction = nullptr;
    ReferenceLimiterIdle idleFunction = nullptr;
    ReferenceLimiterDestroy destroyFunction = nullptr;
    std::string error;
};
} // namespace bench
