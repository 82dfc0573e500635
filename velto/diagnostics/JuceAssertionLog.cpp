/*
 * Reports a failed JUCE assertion as one line on standard error, built in a stack buffer. The
 * installed filter, held in an atomic, is asked first and can drop the line; without one, the line
 * is written.
 */
#include "JuceAssertionLog.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace velto
{
namespace
{
    std::atomic<JuceAssertionFilter> assertionFilter { nullptr };

    // Appends text to a fixed line, cutting it where the line is full.
    struct Line
    {
        // Not null-terminated: only the first length characters are valid.
        char text[512];
        size_t length = 0;

        void add (const char* s)
        {
            while (*s != 0 && length < sizeof (text) - 1)
                text[length++] = *s++;
        }

        void add (int number)
        {
            char digits[16];
            int count = 0;
            // Widened before negating, since the lowest int has no positive int counterpart.
            auto value = number < 0 ? -(long) number : (long) number;

            // Lowest digit first, so 120 is stored as 0, 2, 1 and copied out backwards below;
            // do-while gives 0 its digit.
            do
                digits[count++] = (char) ('0' + value % 10);
            while ((value /= 10) != 0 && count < (int) sizeof (digits));

            if (number < 0)
                add ("-");

            while (count > 0 && length < sizeof (text) - 1)
                text[length++] = digits[--count];
        }
    };
} // namespace

void setJuceAssertionFilter (JuceAssertionFilter filter) noexcept
{
    assertionFilter.store (filter);
}

void logJuceAssertion (const char* file, int line) noexcept
{
    const char* slash = std::strrchr (file, '/');
    const char* fileName = slash != nullptr ? slash + 1 : file;

    // Loaded once, so the pointer tested is the one called even if another thread swaps the
    // filter.
    if (const auto filter = assertionFilter.load(); filter != nullptr && ! filter (fileName, line))
        return;

    Line message;
    message.add ("JUCE Assertion failure in ");
    message.add (fileName);
    message.add (":");
    message.add (line);
    message.add ("\n");

    // One write, so that lines from two threads do not interleave.
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message.text, message.length);
}
} // namespace velto
