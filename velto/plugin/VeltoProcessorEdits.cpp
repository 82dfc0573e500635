// The processor's own parameter listener: change gestures become undo steps, edits are copied
// into the state tree, and a latency-changing edit reaches the host at once.

#include "VeltoProcessor.h"

#include "NamedTransaction.h"
#include "StateTree.h"

#include <cmath>
#include <new>

namespace velto
{
namespace
{
    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }
} // namespace

void VeltoProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (! onMessageThread())
        return;

    // One step per gesture; gestures that begin while another is open join its step, and a
    // parameter that begins again without having ended starts a new one. The gestures of a
    // framework operation join the named step that the operation opened.
    const bool beginsAgain = openGestures.count (parameterIndex) > 0;

    // Called from the host's calls: without the memory, the gesture takes no step of its own.
    try
    {
        if (! NamedTransaction::isOpen (&undoHistory) && (openGestures.empty() || beginsAgain))
        {
            openGestures.clear();
            undoHistory.beginNewTransaction();
        }

        openGestures.insert (parameterIndex);
    }
    catch (const std::bad_alloc&)
    {
    }
}

void VeltoProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (onMessageThread())
        openGestures.erase (parameterIndex);
}

void VeltoProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // A host may send a value that is not a number; JUCE's parameters store it as it comes.
    // The parameter goes back to its default at once, on whatever thread this is (no allocation).
    if (std::isnan (newValue))
    {
        if (auto* parameter = getParameters()[parameterIndex])
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        return;
    }

    // Changes on the audio thread (host automation) take none of this: the block checks the
    // latency itself, and nothing here may allocate or lock there.
    if (! onMessageThread())
        return;

    // Called from the host's calls: without the memory, the state tree takes the value later,
    // when the parameter state copies it.
    try
    {
        if (prepared.load() && ! preparing.load())
        {
            const auto latency = latencyForCurrentParameters();

            if (latency >= 0)
            {
                // Reported here at once; one the audio thread left is of parameters before this edit.
                latencyToReport.store (noLatencyToReport);

                if (latency != getLatencySamples())
                    setLatencySamples (latency);
            }
        }

        writeParameterToState (parameterIndex);
    }
    catch (const std::bad_alloc&)
    {
    }
}

void VeltoProcessor::writeParameterToState (int parameterIndex)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[parameterIndex]);

    if (parameter == nullptr)
        return;

    auto child = state::paramChild (parameters.state, parameter->paramID);

    if (! child.isValid())
        return;

    // The value exactly as the parameter state holds it, so that the tree and the parameter
    // agree and the parameter state finds nothing left to copy.
    const auto value = parameter->convertFrom0to1 (parameter->getValue());

    const bool undoable = (openGestures.count (parameterIndex) > 0 || NamedTransaction::isOpen (&undoHistory))
        && ! undoHistory.isPerformingUndoRedo();

    if (undoable)
    {
        child.setProperty (state::valueProp, value, &undoHistory);
    }
    else if (static_cast<float> (child.getProperty (state::valueProp)) != value)
    {
        // Edits without a gesture (host automation, the framework's own sets) are copied without
        // undo: left to the parameter state's timer they would reach the undo manager later as
        // stray steps that revert them.
        child.setProperty (state::valueProp, value, nullptr);
    }
}
} // namespace velto
