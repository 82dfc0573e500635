// A failed jassert of a release build is written to standard error without allocating, so that
// one that fails because memory ran out does not end the process; a filter can drop one.

#include "velto/diagnostics/JuceAssertionLog.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
/** Standard error goes into a pipe for as long as this lives; text() reads what came. */
class CapturedStandardError
{
public:
    CapturedStandardError()
    {
        EXPECT_EQ (::pipe2 (ends, O_NONBLOCK), 0);
        saved = ::dup (STDERR_FILENO);
        ::dup2 (ends[1], STDERR_FILENO);
    }

    ~CapturedStandardError()
    {
        restore();
        ::close (ends[0]);
        ::close (ends[1]);
    }

    void restore()
    {
        if (saved < 0)
            return;

        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        saved = -1;
    }

    std::string text()
    {
        restore();
        std::string out;
        char buffer[256];
        for (ssize_t n; (n = ::read (ends[0], buffer, sizeof (buffer))) > 0;)
            out.append (buffer, (size_t) n);
        return out;
    }

private:
    int ends[2] = { -1, -1 };
    int saved = -1;
};

bool dropsThisFile (const char* fileName, int)
{
    return std::string (fileName) != "JuceAssertionLogTest.cpp";
}
} // namespace

TEST (JuceAssertionLog, AFailedAssertionIsWrittenWithoutAllocating)
{
    CapturedStandardError captured;
    int allocations = -1, line = 0;
    {
        velto::test::ScopedAllocationCounter counter;
        line = __LINE__ + 1;
        jassertfalse;
        allocations = counter.count();
    }

    EXPECT_EQ (captured.text(), "JUCE Assertion failure in JuceAssertionLogTest.cpp:" + std::to_string (line) + "\n");
    if (velto::test::ScopedAllocationCounter::countsMalloc)
    {
        EXPECT_EQ (allocations, 0);
    }
}

TEST (JuceAssertionLog, AFilterDropsTheAssertionsItIsGiven)
{
    CapturedStandardError captured;
    velto::setJuceAssertionFilter (dropsThisFile);
    jassertfalse;
    velto::setJuceAssertionFilter (nullptr);
    EXPECT_EQ (captured.text(), "");
}
