#pragma once

// The plain C interface of the reference limiter library: x42-dpl hosted through its own JUCE
// copy with LV2 hosting, kept apart from the benchmark's JUCE (its symbols stay inside the
// library) and loaded at run time.

#ifdef __cplusplus
extern "C"
{
#endif

    struct ReferenceLimiter;

    /** Loads the stereo x42-dpl for a rate and largest block; null with a message in error on failure. */
    typedef struct ReferenceLimiter* (*ReferenceLimiterCreate) (double sampleRate, int blockSize, char* error,
                                                                int errorSize);

    /** Sets a parameter by its name from a value in its own units (dB, 0/1); returns 0 when no parameter has the name.
     */
    typedef int (*ReferenceLimiterSet) (struct ReferenceLimiter*, const char* name, float value);

    /** A parameter's value as the plug-in shows it (text with its unit) into text; returns 0 when no parameter has the
     * name. */
    typedef int (*ReferenceLimiterGet) (struct ReferenceLimiter*, const char* name, char* text, int textSize);

    /** Processes n samples of two channels in place (n at most the block size given to create). */
    typedef void (*ReferenceLimiterProcess) (struct ReferenceLimiter*, float* const* channels, int n);

    /** The latency the plug-in reports, in samples. */
    typedef int (*ReferenceLimiterLatency) (struct ReferenceLimiter*);

    /** Handles what the plug-in left for the message thread; call between timed runs. */
    typedef void (*ReferenceLimiterIdle) (struct ReferenceLimiter*);

    typedef void (*ReferenceLimiterDestroy) (struct ReferenceLimiter*);

#define REFERENCE_LIMITER_CREATE "referenceLimiterCreate"
#define REFERENCE_LIMITER_SET "referenceLimiterSet"
#define REFERENCE_LIMITER_GET "referenceLimiterGet"
#define REFERENCE_LIMITER_PROCESS "referenceLimiterProcess"
#define REFERENCE_LIMITER_LATENCY "referenceLimiterLatency"
#define REFERENCE_LIMITER_IDLE "referenceLimiterIdle"
#define REFERENCE_LIMITER_DESTROY "referenceLimiterDestroy"

#ifdef __cplusplus
}
#endif
