// Loads the built VST3 bundle through JUCE's VST3 hosting, the way a DAW does, and checks
// what a host sees of it.

#include "FactoryInfo.h"
#include "PluginHost.h"
#include "Render.h"

#include <gtest/gtest.h>

namespace
{
using offline_host::PluginHost;

// gtest builds a new fixture for each test, so each one starts with its own freshly loaded plug-in
// at default settings, and parameters changed in one test don't carry over to the next.
class OfflineHost : public testing::Test
{
protected:
    void SetUp() override
    {
        // These checks are fatal on purpose: gtest skips the test body after a fatal failure in
        // SetUp(), so a missing bundle is reported by its path and not as a crash in the tests.
        ASSERT_TRUE (offline_host::builtBundle().isDirectory()) << offline_host::builtBundle().getFullPathName();
        juce::String error;
        ASSERT_TRUE (host.load (offline_host::builtBundle(), 48000.0, 512, error)) << error;
    }

    // Dereferences without a check, relying on SetUp() having loaded the plug-in.
    juce::AudioPluginInstance& plugin() { return *host.getInstance(); }

    PluginHost host;
};

TEST (OfflineHostFactory, IdentityOfTheModule)
{
    // Reads the module's factory without the fixture, so this test can still tell what the bundle
    // declares when the plug-in itself doesn't load.
    offline_host::FactoryInfo info;
    juce::String error;
    ASSERT_TRUE (offline_host::readFactoryInfo (offline_host::builtBundle(), info, error)) << error;

    EXPECT_EQ (info.vendor, "Quorvin Engineering");
    EXPECT_EQ (info.url, "");
    EXPECT_EQ (info.email, "");
    // Fatal because the next lines index both entries. Their order counts too: the audio class
    // comes first, the controller second.
    ASSERT_EQ (info.classes.size(), 2u);
    EXPECT_EQ (info.classes[0].category, "Audio Module Class");
    EXPECT_EQ (info.classes[1].category, "Component Controller Class");

    for (const auto& c : info.classes)
    {
        EXPECT_EQ (c.name, "Nubray Limiter");
        EXPECT_TRUE (c.fourCharTail.endsWith ("VltoVtam")) << c.fourCharTail;
    }
}

TEST_F (OfflineHost, IdentityAsAHostSeesIt)
{
    const auto& description = host.getDescription();
    EXPECT_EQ (description.name, "Nubray Limiter");
    EXPECT_EQ (description.manufacturerName, "Quorvin Engineering");
    EXPECT_EQ (description.version, "1.0.12");
    EXPECT_EQ (description.category, "Fx|Fx|Dynamics|Mastering");
    EXPECT_FALSE (description.isInstrument);

    EXPECT_FALSE (plugin().acceptsMidi());
    EXPECT_FALSE (plugin().producesMidi());
    // JUCE's VST3 wrapper offers a program list only for more than one program, so a host
    // sees none for the single "Default" program.
    EXPECT_EQ (plugin().getNumPrograms(), 0);
    EXPECT_EQ (plugin().getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin().getMainBusNumOutputChannels(), 2);
}

TEST_F (OfflineHost, OpensTheLimitersOwnEditorAtItsDesignSize)
{
    ASSERT_TRUE (plugin().hasEditor());
    // createEditor() hands ownership to the caller. The local unique_ptr deletes the editor at the
    // end of the test body, before the fixture destroys the host and the plug-in it belongs to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin().createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_EQ (editor->getHeight(), 600);
}

TEST_F (OfflineHost, MonoAndStereoLayouts)
{
    // Input and output must have the same channel count: mono into stereo is the pair the plug-in
    // has to refuse.
    const std::tuple<juce::AudioChannelSet, juce::AudioChannelSet, bool> cases[] = {
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
    };

    for (const auto& [in, out, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (plugin().checkBusesLayoutSupported (layout), accepted)
            << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST_F (OfflineHost, ParameterListAsAHostSeesIt)
{
    struct Row
    {
        const char* id;
        const char* name;
        bool automatable;
        const char* defaultText;
    };

    // Rows are compared by index, so they must stand in the plug-in's own parameter order; a
    // parameter added there needs its row at the same position here.
    const Row rows[] = {
        { "gain", "Gain", true, "0.0 dB" },
        { "ceiling", "Ceiling", true, "-1.0 dB" },
        { "release", "Release", true, "80.0 ms" },
        { "lookahead", "Lookahead", false, "1.50 ms" },
        { "style", "Style", true, "Transparent" },
        { "oversampling", "True Peak", false, "4x" },
        { "dither", "Dither", true, "Off" },
        { "autoRelease", "Auto Release", false, "Off" },
        { "noiseShaping", "Noise Shaping", true, "Off" },
        { "link", "Stereo Link", true, "100%" },
        { "bypass", "Bypass", true, "Off" },
    };

    const auto& parameters = plugin().getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (rows));

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        ASSERT_NE (hosted, nullptr);
        SCOPED_TRACE (rows[i].id);

        // A host sees an id derived from the plug-in's textual one, so the expected value goes
        // through the same mapping.
        EXPECT_EQ (hosted->getParameterID(), juce::String (offline_host::vst3IdForParameter (rows[i].id)));
        EXPECT_EQ (parameter->getName (100), rows[i].name);
        EXPECT_EQ (parameter->isAutomatable(), rows[i].automatable);
        // The default is a normalised value that the plug-in turns into text, so one comparison
        // covers both the default and its formatting, such as "-1.0 dB" for the ceiling.
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), rows[i].defaultText);
    }

    EXPECT_EQ (plugin().getBypassParameter(), parameters.getLast());
}

TEST_F (OfflineHost, ValueTextsAreParsedByThePlugin)
{
    juce::String error;
    ASSERT_TRUE (host.setParameterFromText ("gain", "6", error)) << error;
    // The first call finds its parameter by id, this one by its displayed name; line by line the
    // checks below look both up by id.
    ASSERT_TRUE (host.setParameterFromText ("True Peak", "16x", error)) << error;
    // Runs the message loop so that the changes are delivered before the values are read back.
    PluginHost::pumpMessages (100);

    EXPECT_EQ (host.findParameter ("gain")->getCurrentValueAsText(), "+6.0 dB");
    EXPECT_EQ (host.findParameter ("oversampling")->getCurrentValueAsText(), "16x");
    EXPECT_FALSE (host.setParameterFromText ("nonsense", "1", error));
}

TEST_F (OfflineHost, RendersTheDemoSignal)
{
    // The signal peaks at full scale, 1 dB over the default ceiling, so the limiter has to act on
    // it.
    const auto input = offline_host::makeDemoSignal (48000.0, 1.0);
    EXPECT_NEAR (offline_host::samplePeak (input), 1.0f, 1e-6f);

    // Neither size divides 48000 (37 leaves 11 samples, 512 leaves 384), so uneven ends are
    // covered as well as a very small block.
    for (int blockSize : { 37, 512 })
    {
        juce::AudioBuffer<float> output;
        juce::String error;
        ASSERT_TRUE (offline_host::renderThrough (plugin(), input, 48000.0, blockSize, output, error)) << error;
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

        for (int c = 0; c < output.getNumChannels(); ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (c, i)));

        // Limited under the default ceiling of -1 dB.
        EXPECT_LE (offline_host::samplePeak (output), std::pow (10.0f, -0.05f));
        // The ceiling of -1 dB is about 0.891 and this lower bound, -2 dB, about 0.794. A peak
        // between them shows limiting, where silence or a heavy level drop would fail.
        EXPECT_GT (offline_host::samplePeak (output), std::pow (10.0f, -0.1f));
    }

    EXPECT_GE (plugin().getTailLengthSeconds(), 0.0);
}

TEST_F (OfflineHost, ReportedLatencyIsWhereAnImpulseComesOut)
{
    // Each pass sets both parameters on the same instance, so the latency has to follow a change
    // and not just be right after loading.
    const std::pair<const char*, const char*> settings[] = { { "4x", "1.5 ms" },
                                                             { "16x", "5 ms" },
                                                             { "Off", "0.1 ms" } };

    for (const auto& [truePeak, lookahead] : settings)
    {
        SCOPED_TRACE (juce::String (truePeak) + ", " + lookahead);
        juce::String error;
        ASSERT_TRUE (host.setParameterFromText ("oversampling", truePeak, error)) << error;
        ASSERT_TRUE (host.setParameterFromText ("lookahead", lookahead, error)) << error;
        PluginHost::pumpMessages (50);

        // The impulse must leave the plug-in inside the 4096 samples, which allows a latency of up
        // to 3795. At 0.5, about -6 dB, it stays under the ceiling, so limiting shouldn't alter
        // it.
        constexpr int impulseAt = 300;
        juce::AudioBuffer<float> input (2, 4096), output;
        input.clear();
        input.setSample (0, impulseAt, 0.5f);
        input.setSample (1, impulseAt, 0.5f);
        ASSERT_TRUE (offline_host::renderThrough (plugin(), input, 48000.0, 512, output, error)) << error;

        const auto* out = output.getReadPointer (0);
        // Compares magnitudes, so a negative peak is found too; the result is a pointer, and its
        // distance from out is the sample index.
        const auto peak = std::max_element (out, out + output.getNumSamples(),
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); });
        // A reported latency of zero can't pass. The bound also applies to the 0.1 ms lookahead,
        // which is just 4.8 samples at 48 kHz.
        EXPECT_GT (plugin().getLatencySamples(), 88);
        // renderThrough() leaves the delay in its output: with a latency of 200 the peak would be
        // at index 500.
        EXPECT_EQ (peak - out, impulseAt + plugin().getLatencySamples());
        EXPECT_NEAR (*peak, 0.5f, 0.05f); // a little lower where the path is band-limited
    }
}
} // namespace
