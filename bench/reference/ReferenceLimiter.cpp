// x42-dpl, the open-source true-peak limiter, hosted through JUCE's LV2 hosting: the benchmark's
// measured reference. Only the C functions below leave the library.

#include "ReferenceLimiterApi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>

namespace
{
constexpr const char* uri = "http://gareus.org/oss/lv2/dpl#stereo";

void copyText (const juce::String& message, char* destination, int size)
{
    // A null destination or a size below 1 drops the message, so callers may pass no buffer.
    if (destination != nullptr && size > 0)
        message.copyToUTF8 (destination, (size_t) size);
}
} // namespace

struct ReferenceLimiter
{
    // Declared first so that it is destroyed last: members go in reverse order, and the format and
    // plug-in need JUCE running until they are gone.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    std::unique_ptr<juce::LV2PluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MidiBuffer midi;
    int blockSize = 0;
};

// C linkage keeps the names unmangled, so they match the REFERENCE_LIMITER_ strings used for
// lookup at run time.
#define REFERENCE_EXPORT extern "C" __attribute__ ((visibility ("default")))

REFERENCE_EXPORT ReferenceLimiter* referenceLimiterCreate (double sampleRate, int blockSize, char* error, int errorSize)
{
    // Held by a unique_ptr until the end, so either early return below tears down whatever was
    // already built.
    auto limiter = std::make_unique<ReferenceLimiter>();
    limiter->juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    limiter->format = std::make_unique<juce::LV2PluginFormat>();

    juce::OwnedArray<juce::PluginDescription> types;
    // The LV2 format identifies a plug-in by its URI, which takes the place of a file path here.
    limiter->format->findAllTypesForFile (types, uri);

    if (types.isEmpty())
    {
        copyText (juce::String ("no LV2 plug-in ") + uri + " (install x42-plugins)", error, errorSize);
        return nullptr;
    }

    juce::String message;
    limiter->plugin = limiter->format->createInstanceFromDescription (*types[0], sampleRate, blockSize, message);

    if (limiter->plugin == nullptr)
    {
        copyText ("x42-dpl did not load: " + message, error, errorSize);
        return nullptr;
    }

    limiter->blockSize = blockSize;
    limiter->plugin->setNonRealtime (false);
    // The bus layout has to be settled before prepareToPlay, which sets the plug-in up for it.
    limiter->plugin->enableAllBuses();
    limiter->plugin->prepareToPlay (sampleRate, blockSize);
    // Ownership passes to the caller, who gives it back through referenceLimiterDestroy.
    return limiter.release();
}

static juce::AudioProcessorParameter* findParameter (ReferenceLimiter* limiter, const char* name)
{
    // The match is exact and case-sensitive, and the first parameter with the name wins.
    for (auto* parameter : limiter->plugin->getParameters())
        if (parameter->getName (256) == juce::String (name))
            return parameter;

    return nullptr;
}

REFERENCE_EXPORT int referenceLimiterSet (ReferenceLimiter* limiter, const char* name, float value)
{
    auto* parameter = findParameter (limiter, name);

    if (parameter == nullptr)
        return 0;

    // setValue expects a normalised 0 to 1 value, so the plug-in's own text conversion maps the
    // number from its units first.
    parameter->setValue (parameter->getValueForText (juce::String (value)));
    return 1;
}

REFERENCE_EXPORT int referenceLimiterGet (ReferenceLimiter* limiter, const char* name, char* text, int textSize)
{
    auto* parameter = findParameter (limiter, name);

    if (parameter == nullptr)
        return 0;

    // With an empty label the joining space would trail the value; trim removes it.
    copyText ((parameter->getCurrentValueAsText() + " " + parameter->getLabel()).trim(), text, textSize);
    return 1;
}

REFERENCE_EXPORT void referenceLimiterProcess (ReferenceLimiter* limiter, float* const* channels, int n)
{
    // The buffer refers to the caller's channels without copying, so the result lands in place.
    // The length is capped at the prepared block size: with 512, a call for 600 samples processes
    // 512 and leaves the last 88 unchanged.
    juce::AudioBuffer<float> buffer (channels, 2, std::min (n, limiter->blockSize));
    limiter->plugin->processBlock (buffer, limiter->midi);
}

REFERENCE_EXPORT int referenceLimiterLatency (ReferenceLimiter* limiter)
{
    return limiter->plugin->getLatencySamples();
}

REFERENCE_EXPORT void referenceLimiterIdle (ReferenceLimiter*)
{
    // Runs the library's message loop for about 5 ms, whichever limiter is passed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

REFERENCE_EXPORT void referenceLimiterDestroy (ReferenceLimiter* limiter)
{
    if (limiter == nullptr)
        return;

    // The plug-in goes before the format that created it, and delete then shuts JUCE down last.
    limiter->plugin->releaseResources();
    limiter->plugin.reset();
    limiter->format.reset();
    delete limiter;
}
