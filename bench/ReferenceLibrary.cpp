/*
 * Loads the reference limiter from a shared library at run time and forwards calls to it through
 * function pointers. The constructor opens the library, looks up the functions and creates one
 * limiter; a failure at any step leaves the limiter null and a reason in error. set() and get()
 * check for that themselves, while process(), getLatency() and idle() call straight through, so
 * callers must ask isLoaded() first.
 */
#include "ReferenceLibrary.h"

#include <dlfcn.h>

namespace bench
{
namespace
{
    // Gives null for a name the library does not export; the constructor checks for this.
    template <typename Function> Function find (void* handle, const char* name)
    {
        return reinterpret_cast<Function> (dlsym (handle, name));
    }
} // namespace

ReferenceLibrary::ReferenceLibrary (double sampleRate, int blockSize)
{
    // Local binding: the library's JUCE never meets the benchmark's.
    handle = dlopen (NUBRAY_REFERENCE_LIBRARY, RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        // dlerror may return null, and building a string from null is undefined, so the path
        // stands in for the reason.
        const char* reason = dlerror();
        error =
            std::string ("reference library not loaded: ") + (reason != nullptr ? reason : NUBRAY_REFERENCE_LIBRARY);
        return;
    }

    auto create = find<ReferenceLimiterCreate> (handle, REFERENCE_LIMITER_CREATE);
    setFunction = find<ReferenceLimiterSet> (handle, REFERENCE_LIMITER_SET);
    getFunction = find<ReferenceLimiterGet> (handle, REFERENCE_LIMITER_GET);
    processFunction = find<ReferenceLimiterProcess> (handle, REFERENCE_LIMITER_PROCESS);
    latencyFunction = find<ReferenceLimiterLatency> (handle, REFERENCE_LIMITER_LATENCY);
    idleFunction = find<ReferenceLimiterIdle> (handle, REFERENCE_LIMITER_IDLE);
    destroyFunction = find<ReferenceLimiterDestroy> (handle, REFERENCE_LIMITER_DESTROY);

    // Checked before anything is created, so a limiter never exists without the function that
    // destroys it.
    if (create == nullptr || setFunction == nullptr || getFunction == nullptr || processFunction == nullptr
        || latencyFunction == nullptr || idleFunction == nullptr || destroyFunction == nullptr)
    {
        error = "reference library lacks its functions";
        return;
    }

    // Zero-filled, so it is a valid empty string even if nothing is written to it.
    char message[512] {};
    limiter = create (sampleRate, blockSize, message, (int) sizeof (message));

    if (limiter == nullptr)
        error = message;
}

ReferenceLibrary::~ReferenceLibrary()
{
    if (limiter != nullptr)
        destroyFunction (limiter);

    // The library stays mapped: its JUCE leaves threads and statics behind that an unload
    // would pull from under them.
}

bool ReferenceLibrary::set (const char* name, float value)
{
    return limiter != nullptr && setFunction (limiter, name, value) != 0;
}

std::string ReferenceLibrary::get (const char* name)
{
    char text[128] {};

    // The null test comes first, so the function pointer is not called when loading failed.
    if (limiter == nullptr || getFunction (limiter, name, text, (int) sizeof (text)) == 0)
        return {};

    return text;
}
} // namespace bench
