#pragma once

// Force-included ahead of every source that sees JUCE: a failed jassert of a release build is
// written out without allocating. JUCE's own log formats a juce::String in a noexcept function,
// so an assertion short of memory ended the process.

#ifdef __cplusplus
namespace velto
{
/** Writes "JUCE Assertion failure in FILE:LINE" to standard error, unless the filter drops it.
    Allocates nothing and never throws; any thread. */
void logJuceAssertion (const char* file, int line) noexcept;

/** A filter for logJuceAssertion: false drops the assertion (the file name is without its
    folder). Called on the asserting thread; it must not allocate either. */
using JuceAssertionFilter = bool (*) (const char* fileName, int line);

/** Installs the filter (nullptr: none); any thread. */
void setJuceAssertionFilter (JuceAssertionFilter filter) noexcept;
} // namespace velto

#define JUCE_LOG_CURRENT_ASSERTION velto::logJuceAssertion (__FILE__, __LINE__);
#endif
