// The editor asked for while memory runs out: the host gets no editor rather than an exception,
// and one once memory comes back.
//
// Only the editor's own object fails here: part way through its construction, JUCE's own code
// (the noexcept AudioProcessorEditor constructor, StringArray's list constructor) does not
// survive a failing allocation, whatever the plug-in does.

#include "support/AllocationCounter.h"
#include "tamrick/TamrickProcessor.h"
#include "velto/gui/support/ThemeReset.h"

#include <gtest/gtest.h>

#include <memory>

TEST (EditorOutOfMemory, WithoutTheMemoryForItTheHostGetsNoEditorAndNoException)
{
    velto::test::ScopedThemeReset theme;
    tamrick::TamrickProcessor processor;

    juce::AudioProcessorEditor* editor = nullptr;
    bool escaped = false;
    int failures = 0;
    {
        const velto::test::ScopedFailingNew failing (0);
        try
        {
            editor = processor.createEditor();
        }
        catch (...)
        {
            escaped = true;
        }
        failures = failing.failures();
    }

    EXPECT_FALSE (escaped);
    EXPECT_EQ (failures, 1);
    EXPECT_EQ (editor, nullptr);
    delete editor;

    const std::unique_ptr<juce::AudioProcessorEditor> again (processor.createEditor());
    EXPECT_NE (again, nullptr);
}
