/*
 * Keeps five separate atomics at namespace scope, so readers and writers share one set of values
 * without a lock of their own. Range and tilt are limited as they are stored, and feel() joins the
 * current tilt to a fixed row of numbers for the given speed. Callers get copies, so they have to
 * ask again to notice a change.
 */
#include "AnalyzerSettings.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace velto
{
namespace
{
    std::atomic<AnalyzerSettings::View> viewSetting { AnalyzerSettings::View::prePost };
    std::atomic<AnalyzerSettings::Speed> speedSetting { AnalyzerSettings::Speed::medium };
    std::atomic<bool> frozenSetting { false };
    std::atomic<float> rangeSetting { 0.0f };
    std::atomic<float> tiltSetting { 4.5f };
} // namespace

AnalyzerSettings::View AnalyzerSettings::view()
{
    return viewSetting.load();
}
void AnalyzerSettings::setView (View v)
{
    viewSetting.exchange (v);
}
AnalyzerSettings::Speed AnalyzerSettings::speed()
{
    return speedSetting.load();
}
void AnalyzerSettings::setSpeed (Speed s)
{
    speedSetting.exchange (s);
}
bool AnalyzerSettings::frozen()
{
    return frozenSetting.load();
}
void AnalyzerSettings::setFrozen (bool f)
{
    frozenSetting.exchange (f);
}
float AnalyzerSettings::rangeDb()
{
    return rangeSetting.load();
}
void AnalyzerSettings::setRangeDb (float db)
{
    rangeSetting.exchange (juce::jlimit (0.0f, 140.0f, db));
}
float AnalyzerSettings::tiltDb()
{
    return tiltSetting.load();
}
void AnalyzerSettings::setTiltDb (float db)
{
    tiltSetting.exchange (juce::jlimit (0.0f, 9.0f, db));
}

// These values repeat the initial ones above and have to be changed together with them. The five
// stores are separate, so another thread can briefly see the new view with the old tilt.
void AnalyzerSettings::reset()
{
    setView (View::prePost);
    setSpeed (Speed::medium);
    setFrozen (false);
    setRangeDb (0.0f);
    setTiltDb (4.5f);
}

SpectrumEngine::Feel AnalyzerSettings::feel (Speed s)
{
    const auto tilt = tiltDb();
    switch (s)
    {
    case Speed::slow:
        return { 110.0f, 35.0f, 650.0f, tilt, 1.0f / 8.0f };
    case Speed::fast:
        return { 20.0f, 8.0f, 130.0f, tilt, 1.0f / 12.0f };
    case Speed::medium:
    default:
        return { 50.0f, 20.0f, 300.0f, tilt, 1.0f / 12.0f };
    }
}
} // namespace velto
