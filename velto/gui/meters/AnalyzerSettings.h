#pragma once

#include "SpectrumEngine.h"

namespace velto
{
/**
    The process-wide analyzer settings, shared by every spectrum analyzer in the process (also
    across plug-in instances in one host) and never saved. Setters exchange atomically; any
    thread may read.
*/
class AnalyzerSettings
{
public:
    enum class View : int
    {
        prePost = 0,
        postOnly = 1,
        preOnly = 2,
        off = 3
    };

    enum class Speed : int
    {
        slow = 0,
        medium = 1,
        fast = 2
    };

    /** Which traces the analyzers show. */
    static View view();
    /** Sets which traces the analyzers show. */
    static void setView (View v);
    /** Ballistics of the traces. */
    static Speed speed();
    /** Sets the ballistics of the traces. */
    static void setSpeed (Speed s);
    /** Whether every analyzer stops analysing. */
    static bool frozen();
    /** Stops or resumes every analyzer. */
    static void setFrozen (bool f);
    /** Shown dB range below the top of the scale; 0 = the axis's own range. */
    static float rangeDb();
    /** Sets the range, clamped to 0..140 dB. */
    static void setRangeDb (float db);
    /** Spectral tilt in dB per octave around 1 kHz. */
    static float tiltDb();
    /** Sets the tilt, clamped to 0..9 dB per octave. */
    static void setTiltDb (float db);
    /** Back to pre and post, medium speed, not frozen, the axis's range and 4.5 dB per octave. */
    static void reset();

    /** The ballistics of a speed (any value but slow and fast is medium) with the current tilt. */
    static SpectrumEngine::Feel feel (Speed s);
};
} // namespace velto
