#include "VeltoProcessor.h"

#include "StateTree.h"
#include "SwitchParameter.h"

#include <cmath>
#include <new>

namespace velto
{
using state::uiScaleId;

VeltoProcessor::VeltoProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                const juce::String& shortName, std::vector<FactoryPreset> factoryPresets,
                                Options options)
    : juce::AudioProcessor (makeBuses (options)), monoToStereo (options.monoToStereo),
      parameters (*this, &undoHistory, "VELTO_STATE", withCommonParameters (std::move (layout))),
      presets (parameters, shortName, std::move (factoryPresets)), compare (parameters)
{
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (params::ids::bypass));
    jassert (bypassParameter != nullptr);

    // Last, so that nothing done during construction reaches the listener.
    addListener (this);
}

VeltoProcessor::VeltoProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                const juce::String& shortName, std::vector<FactoryPreset> factoryPresets)
    : VeltoProcessor (std::move (layout), shortName, std::move (factoryPresets), Options {})
{
}

VeltoProcessor::~VeltoProcessor()
{
    // Stopped before this base's members go; the callback uses nothing of the product, whose
    // part is already gone by now.
    stopTimer();
    removeListener (this);
}

juce::AudioProcessor::BusesProperties VeltoProcessor::makeBuses (const Options& options)
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    if (options.sidechain)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);

    return buses;
}

juce::AudioProcessorValueTreeState::ParameterLayout VeltoProcessor::withCommonParameters (
    juce::AudioProcessorValueTreeState::ParameterLayout layout)
{
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { params::ids::bypass, 1 }, "Bypass", false));
    return layout;
}

namespace
{
    // A text for the host, or none without the memory for it: the host must never see an exception.
    juce::String textOrNone (const char* text) noexcept
    {
        try
        {
            return text;
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }
    }
} // namespace

const juce::String VeltoProcessor::getName() const
{
    return textOrNone ("Nubray Limiter");
}

const juce::String VeltoProcessor::getProgramName (int)
{
    return textOrNone ("Default");
}

double VeltoProcessor::getTailLengthSeconds() const
{
    // Unprepared, the output is silence and has no tail: a host reads this after activating
    // the plug-in (the only answer JUCE's VST3 wrapper lets a plug-in give there).
    const auto rate = getSampleRate();
    return rate > 0.0 && ! preparationFailed() ? getLatencySamples() / rate : 0.0;
}

void VeltoProcessor::reset()
{
    resetRequested.exchange (true);
}

juce::AudioProcessorParameter* VeltoProcessor::getBypassParameter() const
{
    return bypassParameter;
}

bool VeltoProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layout.getMainInputChannelSet();
    const bool upMix =
        monoToStereo && input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo();

    if (input != output && ! upMix)
        return false;

    if (layout.inputBuses.size() > 1)
    {
        const auto sidechain = layout.getChannelSet (true, 1);

        if (! sidechain.isDisabled() && sidechain != juce::AudioChannelSet::mono()
            && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

bool VeltoProcessor::fillPhaseMatchedDry (juce::AudioBuffer<float>&, int, int)
{
    return false;
}

float VeltoProcessor::getUiScale() const
{
    // A scale that is not a finite number ("abc", "nan") counts as absent.
    float scale = 1.0f;
    return state::readValue (parameters.state.getProperty (uiScaleId), scale) ? scale : 1.0f;
}

void VeltoProcessor::setUiScale (float scale)
{
    parameters.state.setProperty (uiScaleId, static_cast<double> (scale), nullptr);
}
} // namespace velto
