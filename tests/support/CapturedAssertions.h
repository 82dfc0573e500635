#pragma once

#include "velto/diagnostics/JuceAssertionLog.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace velto::test
{
/**
    Takes JUCE's failed assertions instead of writing them while it lives (one at a time), those
    of one file only when given its name (without a folder); the others are written as usual.
    Allocates nothing as it takes one, so that it works where memory has run out; keeps the first
    64.
*/
class CapturedAssertions
{
public:
    explicit CapturedAssertions (const char* onlyFile = nullptr) : only (onlyFile)
    {
        current().store (this);
        velto::setJuceAssertionFilter (&take);
    }

    ~CapturedAssertions()
    {
        velto::setJuceAssertionFilter (nullptr);
        current().store (nullptr);
    }

    CapturedAssertions (const CapturedAssertions&) = delete;
    CapturedAssertions& operator= (const CapturedAssertions&) = delete;

    /** Each taken as "FILE:LINE". */
    juce::StringArray taken() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        juce::StringArray out;
        for (size_t i = 0; i < std::min (count, records.size()); ++i)
            out.add (juce::String (records[i].file) + ":" + juce::String (records[i].line));
        return out;
    }

    /** How many were taken, also past the 64 kept. */
    int size() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) count;
    }

private:
    struct Record
    {
        char file[64];
        int line;
    };

    static std::atomic<CapturedAssertions*>& current()
    {
        static std::atomic<CapturedAssertions*> instance { nullptr };
        return instance;
    }

    // The filter: false keeps the assertion from being written.
    static bool take (const char* fileName, int line)
    {
        auto* self = current().load();

        if (self == nullptr || (self->only != nullptr && std::strcmp (fileName, self->only) != 0))
            return true;

        const std::lock_guard<std::mutex> lock (self->mutex);
        if (self->count < self->records.size())
        {
            auto& record = self->records[self->count];
            std::strncpy (record.file, fileName, sizeof (record.file) - 1);
            record.file[sizeof (record.file) - 1] = 0;
            record.line = line;
        }

        ++self->count;
        return false;
    }

    const char* only;
    mutable std::mutex mutex;
    std::array<Record, 64> records {};
    size_t count = 0;
};
} // namespace velto::test
