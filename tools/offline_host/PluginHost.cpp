#include "PluginHost.h"

#include "ParameterText.h"

namespace offline_host
{
namespace
{
    /**
        A JUCE plug-in loaded without an editor runs its own message thread, so the restart it
        requests when its latency changes reaches the host from that thread. JUCE's hosting
        forwards it to the host's message thread and copes, but asserts first. That assertion
        alone is dropped; every other message is written as JUCE would write it.
    */
    class ForeignThreadRestartFilter : public juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            const bool restartFromPluginThread =
                message.startsWith ("JUCE Assertion failure in juce_VST3PluginFormat.cpp")
                && ! juce::MessageManager::existsAndIsCurrentThread();

            if (! restartFromPluginThread)
                juce::Logger::outputDebugString (message);
        }
    };

    void installRestartFilter()
    {
        // Lives for the whole process: JUCE asserts when a logger still in use is deleted.
        static juce::Logger* const filter = [] {
            auto* logger = new ForeignThreadRestartFilter();

            if (juce::Logger::getCurrentLogger() == nullptr)
                juce::Logger::setCurrentLogger (logger);

            return logger;
        }();

        juce::ignoreUnused (filter);
    }
} // namespace

bool PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    installRestartFilter();
    instance.reset();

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
