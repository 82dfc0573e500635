#pragma once

#include "velto/gui/toolkit/Theme.h"

namespace velto::test
{
/** Puts the process-wide themes, lock and override back to their start state, now and at the end. */
struct ScopedThemeReset
{
    ScopedThemeReset() { reset(); }
    ~ScopedThemeReset() { reset(); }

    static void reset()
    {
        Theme::get() = Theme();
        Theme::screen() = Theme();
        Theme::lockedSkin().reset();
        Theme::skinOverride().reset();
    }
};
} // namespace velto::test
