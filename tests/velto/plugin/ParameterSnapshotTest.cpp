#include "support/ParameterAccess.h"
#include "support/TestProducts.h"

#include "velto/plugin/ParameterSnapshot.h"

#include <gtest/gtest.h>

namespace
{
using velto::ParameterSnapshot;
using velto::test::PassThroughProduct;
using velto::test::real;
using velto::test::setReal;

/** Records what a host sees of parameter changes: "begin level", "set level", "end level". */
class HostLog : public juce::AudioProcessorListener
{
public:
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("set", index); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end", index); }

    juce::String text() const { return events.joinIntoString (", "); }

private:
    void add (const char* what, int index)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        events.add (juce::String (what) + " " + (parameter != nullptr ? parameter->paramID : "?"));
    }

    juce::AudioProcessor& processor;
    juce::StringArray events;
};

juce::ValueTree snapshotOf (std::initializer_list<std::pair<const char*, juce::var>> values,
                            const juce::Identifier& type = "SNAPSHOT")
{
    juce::ValueTree snapshot (type);
    for (const auto& [id, value] : values)
    {
        juce::ValueTree child ("PARAM");
        if (id != nullptr)
            child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        snapshot.appendChild (child, nullptr);
    }
    return snapshot;
}

TEST (ParameterSnapshot, CaptureHoldsEveryParameterButBypassInOrder)
{
    PassThroughProduct processor;
    setReal (processor, "level", -7.5f);
    setReal (processor, "bypass", 1.0f);

    const auto snapshot = ParameterSnapshot::capture (processor.apvts());
    EXPECT_TRUE (snapshot.hasType ("SNAPSHOT"));
    EXPECT_EQ (snapshot.getNumProperties(), 0);
    ASSERT_EQ (snapshot.getNumChildren(), 2);

    EXPECT_TRUE (snapshot.getChild (0).hasType ("PARAM"));
    EXPECT_EQ (snapshot.getChild (0).getProperty ("id").toString(), "level");
    EXPECT_FLOAT_EQ ((float) snapshot.getChild (0).getProperty ("value"), -7.5f);
    EXPECT_EQ (snapshot.getChild (1).getProperty ("id").toString(), "mix");
    EXPECT_FLOAT_EQ ((float) snapshot.getChild (1).getProperty ("value"), 100.0f);
}

TEST (ParameterSnapshot, ApplyChangesEachDifferingParameterInItsOwnGesture)
{
    PassThroughProduct processor;
    HostLog host (processor);

    ParameterSnapshot::apply (
        processor.apvts(),
        snapshotOf ({ { "level", 6.0 }, { "mix", 100.0 }, { "bypass", 1.0 }, { "unknown", 3.0 }, { nullptr, 4.0 } }));

    // mix already holds 100, bypass is never applied, unknown and id-less children are skipped.
    EXPECT_EQ (host.text(), "begin level, set level, end level");
    EXPECT_FLOAT_EQ (real (processor, "level"), 6.0f);
    EXPECT_EQ (real (processor, "bypass"), 0.0f);
}

TEST (ParameterSnapshot, ApplyTakesChildrenOfAnyTypeAndKeepsWhatIsMissing)
{
    PassThroughProduct processor;
    setReal (processor, "mix", 30.0f);

    juce::ValueTree snapshot ("SOMETHING");
    juce::ValueTree child ("OTHER");
    child.setProperty ("id", "level", nullptr).setProperty ("value", "-12.5", nullptr);
    snapshot.appendChild (child, nullptr);

    ParameterSnapshot::apply (processor.apvts(), snapshot);
    EXPECT_FLOAT_EQ (real (processor, "level"), -12.5f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 30.0f);
}

TEST (ParameterSnapshot, SmallestChangeThatOpensAGesture)
{
    struct Case
    {
        const char* what;
        float normalisedOffset;
        bool changes;
    };

    const Case cases[] = {
        { "same value", 0.0f, false },       { "below 1e-7", 0.6e-7f, false }, { "at 1e-7 and above", 1.2e-7f, true },
        { "a visible change", 0.01f, true }, { "downwards", -0.01f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PassThroughProduct processor;
        auto& level = *processor.apvts().getParameter ("level");
        level.setValueNotifyingHost (0.5f);
        HostLog host (processor);

        ParameterSnapshot::setValue (level, level.convertFrom0to1 (0.5f + c.normalisedOffset));
        EXPECT_EQ (host.text(), c.changes ? "begin level, set level, end level" : "");
    }
}

TEST (ParameterSnapshot, ValueThatIsNotANumberChangesNothing)
{
    PassThroughProduct processor;
    HostLog host (processor);

    ParameterSnapshot::apply (processor.apvts(),
                              snapshotOf ({ { "level", std::numeric_limits<double>::quiet_NaN() }, { "mix", "nan" } }));
    EXPECT_EQ (host.text(), "");
    EXPECT_EQ (real (processor, "level"), 0.0f);
    EXPECT_EQ (real (processor, "mix"), 100.0f);
}

TEST (ParameterSnapshot, ResetToDefaultsLeavesBypass)
{
    PassThroughProduct processor;
    setReal (processor, "level", 9.0f);
    setReal (processor, "bypass", 1.0f);
    HostLog host (processor);

    ParameterSnapshot::resetToDefaults (processor.apvts());
    EXPECT_EQ (host.text(), "begin level, set level, end level");
    EXPECT_NEAR (real (processor, "level"), 0.0f, 1e-5f);
    EXPECT_EQ (real (processor, "bypass"), 1.0f);
}

TEST (ParameterSnapshot, CapturedSnapshotAppliesBackWithoutAnyChange)
{
    PassThroughProduct processor;
    juce::Random random (7);

    for (int round = 0; round < 200; ++round)
    {
        for (const char* id : { "level", "mix" })
            processor.apvts().getParameter (id)->setValueNotifyingHost (random.nextFloat());

        const auto snapshot = ParameterSnapshot::capture (processor.apvts());
        HostLog host (processor);
        ParameterSnapshot::apply (processor.apvts(), snapshot);
        ASSERT_EQ (host.text(), "") << "round " << round;
    }
}
} // namespace
