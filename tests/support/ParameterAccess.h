#pragma once

#include "velto/plugin/VeltoProcessor.h"

namespace velto::test
{
/** A parameter's current value in real units. */
inline float real (VeltoProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

/** Sets a parameter in real units the way host automation does: no gesture. */
inline void setReal (VeltoProcessor& processor, const char* id, float value)
{
    auto* p = processor.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}
} // namespace velto::test
