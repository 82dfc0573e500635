#include "AutomaticRelease.h"

namespace offline_host
{
namespace
{
    // The normalised "release" at or below which the limiter releases automatically.
    constexpr float automaticReleaseLimit = 0.0001f;

    bool releasesAutomatically (const PluginHost& host)
    {
        const auto* release = host.parameterWithId ("release");
        return release != nullptr && release->getValue() <= automaticReleaseLimit;
    }
} // namespace

void applyReleaseRule (PluginHost& host)
{
    auto* autoRelease = host.parameterWithId ("autoRelease");
    auto* release = host.parameterWithId ("release");

    if (autoRelease == nullptr || release == nullptr)
        return;

    if (autoRelease->getValue() >= 0.5f && release->getValue() > automaticReleaseLimit)
        release->setValueNotifyingHost (0.0f);

    // Only the switch off with the release at its minimum is left to settle.
    if (autoRelease->getValue() < 0.5f && releasesAutomatically (host))
        autoRelease->setValueNotifyingHost (1.0f);
}

juce::String valueText (const PluginHost& host, juce::AudioProcessorParameter& parameter)
{
    if (&parameter == host.parameterWithId ("release") && releasesAutomatically (host))
        return "Auto";

    return parameter.getCurrentValueAsText();
}
} // namespace offline_host
