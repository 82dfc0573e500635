#include "PluginHost.h"

#include "FactoryInfo.h"
#include "LoadWatchdog.h"
#include "ParameterText.h"
#include "StopSignals.h"
#include "velto/diagnostics/JuceAssertionLog.h"

#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>

namespace offline_host
{
namespace
{
    /**
        As a JUCE plug-in loads, it starts a message thread of its own; when there is no room for
        the thread's stack, JUCE waits 10 s for it at every load and goes on without one; with
        too little beside the stack, the thread dies as it starts and the load waits for it
        forever. The plug-in's library is mapped first, then room for the stack and 16 MB more
        (measured: 12 MB was the least that no limit hung with) is looked for.
    */
    bool roomToLoad (const juce::File& bundle, juce::String& error)
    {
        const auto library = moduleBinary (bundle);

        // Kept for the whole process: JUCE's hosting opens the same library again, for nothing.
        if (::dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL) == nullptr)
        {
            const char* reason = ::dlerror();
            error =
                "cannot load " + library.getFullPathName() + (reason != nullptr ? ": " + juce::String (reason) : "");
            return false;
        }

        size_t stack = (size_t) 8 << 20;
        pthread_attr_t defaults;

        if (::pthread_getattr_default_np (&defaults) == 0)
        {
            ::pthread_attr_getstacksize (&defaults, &stack);
            ::pthread_attr_destroy (&defaults);
        }

        const auto room = stack + ((size_t) 16 << 20);
        void* probe = ::mmap (nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);

        if (probe == MAP_FAILED)
        {
            error = "not enough memory to load the plug-in: its message thread needs "
                + juce::String ((int) (room >> 20)) + " MB of address space free (see ulimit -v)";
            return false;
        }

        ::munmap (probe, room);
        return true;
    }

    /**
        A JUCE plug-in loaded without an editor runs its own message thread, so the restart it
        requests when its latency changes reaches the host from that thread. JUCE's hosting
        forwards it to the host's message thread and copes, but asserts first. That assertion
        alone is dropped; every other one is written as JUCE would write it.
    */
    bool notARestartFromThePluginThread (const char* fileName, int)
    {
        return std::strcmp (fileName, "juce_VST3PluginFormat.cpp") != 0
            || juce::MessageManager::existsAndIsCurrentThread();
    }
} // namespace

bool PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    velto::setJuceAssertionFilter (notARestartFromThePluginThread);
    instance.reset();
    const LoadWatchdog::Watch watch;
    StopSignals::pauseAt ("loading");

    if (! roomToLoad (bundle, error))
        return false;

    if (formats.getNumFormats() == 0)
        formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return false;
    }

    description = *found.getFirst();
    instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    return instance != nullptr;
}

juce::File builtBundle()
{
    return juce::File (juce::String (OFFLINE_HOST_DEFAULT_BUNDLE));
}

juce::uint32 vst3IdForParameter (const juce::String& parameterId)
{
    return static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
}

juce::AudioProcessorParameter* PluginHost::findParameter (const juce::String& key) const
{
    if (instance == nullptr)
        return nullptr;

    const auto hashed = juce::String (vst3IdForParameter (key));

    for (auto* parameter : instance->getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        const auto vstId = hosted != nullptr ? hosted->getParameterID() : juce::String();

        if (parameter->getName (256).equalsIgnoreCase (key) || vstId == key || vstId == hashed)
            return parameter;
    }

    return nullptr;
}

juce::AudioProcessorParameter* PluginHost::parameterWithId (const juce::String& parameterId) const
{
    if (instance == nullptr)
        return nullptr;

    const auto vstId = juce::String (vst3IdForParameter (parameterId));

    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == vstId)
                return parameter;

    return nullptr;
}

bool PluginHost::setParameterFromText (const juce::String& key, const juce::String& text, juce::String& error)
{
    auto* parameter = findParameter (key);

    if (parameter == nullptr)
    {
        error = "unknown parameter \"" + key + "\"";
        return false;
    }

    float normalised = 0.0f;

    if (! normalisedFromText (*parameter, text, normalised, error))
        return false;

    parameter->setValueNotifyingHost (normalised);
    return true;
}

void PluginHost::pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace offline_host
