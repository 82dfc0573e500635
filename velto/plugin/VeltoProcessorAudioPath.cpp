// The audio path around the product's effect: preparation, latency, and the per-block
// processing. Each stage is a class of its own (StallDetector, DryPath, BypassCrossfade,
// DeltaListen, ResumeDeclick); this file runs them in order.

#include "VeltoProcessor.h"

#include "velto/dsp/DenormalsOff.h"
#include "velto/dsp/TakeRequest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace velto
{
namespace
{
    constexpr float inputLimit = 1000000.0f;

    /** The host's timeline position while it plays, else -1. */
    juce::int64 playingPosition (juce::AudioPlayHead* playHead)
    {
        if (playHead != nullptr)
            if (const auto position = playHead->getPosition())
                if (position->getIsPlaying())
                    if (const auto time = position->getTimeInSamples())
                        return *time;

        return -1;
    }

    /** Non-finite samples become 0; magnitudes above the limit are clipped to it. */
    void sanitise (juce::AudioBuffer<float>& block, int numSamples) noexcept
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            auto* data = block.getWritePointer (c);

            for (int i = 0; i < numSamples; ++i)
            {
                const float x = data[i];

                if (! std::isfinite (x))
                    data[i] = 0.0f;
                else if (x > inputLimit)
                    data[i] = inputLimit;
                else if (x < -inputLimit)
                    data[i] = -inputLimit;
            }
        }
    }

    /** Whether the first two channels, all the feeds read, hold only what cleaning would keep. */
    bool isClean (const juce::AudioBuffer<float>& block) noexcept
    {
        for (int c = 0; c < juce::jmin (2, block.getNumChannels()); ++c)
        {
            const float* data = block.getReadPointer (c);

            for (int i = 0; i < block.getNumSamples(); ++i)
                if (! (std::abs (data[i]) <= inputLimit)) // false for NaN too
                    return false;
        }

        return true;
    }

    /**
        Feeds a meter and an analyzer with a block cleaned as the input is. The block itself stays
        as it is: a clean one (nearly always) goes to the feeds directly, any other through a
        cleaned copy on the stack, piece by piece.
    */
    void feedCleaned (const juce::AudioBuffer<float>& block, LevelMeterSource& meter, AnalyzerFifo& analyzer) noexcept
    {
        if (isClean (block))
        {
            meter.push (block);
            analyzer.push (block);
            return;
        }

        constexpr int pieceLength = 256;
        float left[pieceLength], right[pieceLength];
        float* piece[] = { left, right };
        const int channels = juce::jmin (2, block.getNumChannels());

        for (int start = 0; start < block.getNumSamples(); start += pieceLength)
        {
            const int n = juce::jmin (pieceLength, block.getNumSamples() - start);
            for (int c = 0; c < channels; ++c)
                std::copy_n (block.getReadPointer (c, start), n, piece[c]);

            juce::AudioBuffer<float> cleaned (piece, channels, n);
            sanitise (cleaned, n);
            meter.push (cleaned);
            analyzer.push (cleaned);
        }
    }

    /**
        Mono input on a stereo output: channel 1 takes channel 0. The sidechain moves to a
        private copy first, because it may share its memory with channel 1.
    */
    void upMixMono (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain,
                    juce::AudioBuffer<float>& sidechainCopy)
    {
        const int n = main.getNumSamples();

        if (sidechain != nullptr)
        {
            const int scChannels = sidechain->getNumChannels();

            if (sidechainCopy.getNumChannels() < juce::jmax (2, scChannels) || sidechainCopy.getNumSamples() < n)
                sidechainCopy.setSize (juce::jmax (2, scChannels, sidechainCopy.getNumChannels()),
                                       juce::jmax (n, sidechainCopy.getNumSamples()), false, false, true);

            for (int c = 0; c < scChannels; ++c)
                sidechainCopy.copyFrom (c, 0, *sidechain, c, 0, n);

            sidechain->setDataToReferTo (sidechainCopy.getArrayOfWritePointers(), scChannels, n);
        }

        if (n > 0)
            main.copyFrom (1, 0, main, 0, 0, n);
    }

    void logPreparationFailure (const juce::String& name, double sampleRate, int blockSize, bool usableRate) noexcept
    {
        try
        {
            juce::Logger::writeToLog (name + (usableRate ? ": not enough memory to prepare for " : ": cannot run at ")
                                      + juce::String::formatted ("%.0f", sampleRate) + " Hz and blocks of "
                                      + juce::String (blockSize) + " samples; the output stays silent");
        }
        catch (...)
        {
        }
    }
} // namespace

void VeltoProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // The host must never see an exception: without the memory the output stays silent. A rate
    // that sample counts cannot hold gets the same treatment.
    const int blockSize = juce::jlimit (0, maxPreparedBlockSize, maximumBlockSize);
    const bool usableRate = newSampleRate > 0.0 && newSampleRate <= (double) std::numeric_limits<int>::max();

    try
    {
        if (usableRate)
        {
            // Held while the audio path takes its memory and given back after: a preparation
            // that would leave less fails instead, and what comes after it (the wrapper's
            // buffers for the block, the host's next calls) still finds memory. JUCE's own code
            // does not survive every allocation that fails.
            preparationReserve.malloc (reserveFor (blockSize));
            prepareAudioPath (newSampleRate, blockSize);
            preparationReserve.free();
            outOfMemory.exchange (false);

            // Without a message manager nothing would run the timer (command-line tools).
            if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
                startTimer (latencyReportIntervalMs);

            return;
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    catch (const std::length_error&)
    {
    }

    preparationReserve.free();
    preparing.exchange (false);
    prepared.exchange (false);
    outOfMemory.exchange (true);
    stopTimer();
    logPreparationFailure (getName(), newSampleRate, maximumBlockSize, usableRate);
}

size_t VeltoProcessor::reserveFor (int blockSize) const noexcept
{
    // Once prepareToPlay returns, JUCE's VST3 wrapper sizes a float and a double buffer of the
    // block for the channels of every bus; a megabyte more covers the small allocations after it.
    const auto channels = (size_t) (getTotalNumInputChannels() + getTotalNumOutputChannels());
    return ((size_t) 1 << 20) + channels * (size_t) blockSize * (sizeof (float) + sizeof (double));
}

void VeltoProcessor::prepareAudioPath (double newSampleRate, int blockSize)
{
    preparing.exchange (true);

    // The preparation reports its own latency; one left by earlier blocks is out of date.
    latencyToReport.store (noLatencyToReport);

    const int channels = getMainBusNumOutputChannels();
    dryPath.prepare (channels, blockSize, newSampleRate);

    if (monoToStereo)
        sidechainCopy.setSize (2, blockSize, false, false, true);

    bypassCrossfade.prepare (newSampleRate, bypassParameter != nullptr && bypassParameter->get(),
                             dryPath.getCrossfadeSamples());
    deltaListen.prepare (newSampleRate, deltaOn.load());
    match.prepare (newSampleRate);
    stallDetector.prepare (newSampleRate);
    resumeDeclick.prepare (newSampleRate);

    inputSpectrum.sampleRate.store (newSampleRate);
    outputSpectrum.sampleRate.store (newSampleRate);

    // The product reports its latency from here; while preparing it applies at once.
    prepareEffect (newSampleRate, blockSize);

    preparing.exchange (false);
    prepared.exchange (true);

    resetEffect();
    effectJustReset = true;
    resetRequested.exchange (false);
    bypassCrossfade.reset (true);
    dryPath.setDelayNow (effectLatency.load());
}

void VeltoProcessor::releaseResources()
{
    // Nothing is freed, so a later preparation of the same shape reuses the memory.
    prepared.exchange (false);
    stopTimer();
}

void VeltoProcessor::setEffectLatency (int samples)
{
    if (samples != effectLatency.load())
    {
        effectLatency.store (samples);

        if (preparing.load())
            dryPath.setDelayNow (samples);
        else
            dryPath.moveTo (samples, dryPathAudible() || bypassCrossfade.extendsHold (samples));
    }

    // JUCE's setLatencySamples passes on only a latency the host does not have yet.
    if (preparing.load())
    {
        setLatencySamples (samples);
        return;
    }

    // A latency whose parameters have changed again since is left to the listener,
    // which reports the current one.
    const int current = latencyForCurrentParameters();

    if (current >= 0 && current != samples)
        return;

    // JUCE's report to the host locks and allocates: the audio thread leaves it to the timer,
    // also when it equals the one the host has, which a report in flight may be about to change.
    if (juce::MessageManager::existsAndIsCurrentThread())
        setLatencySamples (samples);
    else
        latencyToReport.store (samples);
}

void VeltoProcessor::timerCallback()
{
    const int samples = latencyToReport.exchange (noLatencyToReport);

    if (samples != noLatencyToReport && samples == effectLatency.load() && prepared.load() && ! preparing.load())
        setLatencySamples (samples);
}

bool VeltoProcessor::dryPathAudible() const
{
    return bypassCrossfade.isDryAudible() || deltaListen.isActive() || deltaOn.load();
}

void VeltoProcessor::resetDryDelay()
{
    dryPath.reset (effectLatency.load());
}

void VeltoProcessor::restartEffect (bool snapNextBlock)
{
    resetDryDelay();
    resetEffect();
    effectJustReset = true;
    bypassCrossfade.reset (snapNextBlock);
}

bool VeltoProcessor::toggleBypassCompare()
{
    const bool starting = ! compareActive;

    if (starting)
        levelMatchBeforeCompare = matchOn.load();

    const bool matchAfter = starting ? true : levelMatchBeforeCompare;
    const float bypass = starting ? 1.0f : 0.0f;

    compareActive = starting;
    matchOn.exchange (matchAfter);

    // A complete gesture, so the host and the undo history see a bypass edit.
    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (bypass);
    bypassParameter->endChangeGesture();

    return compareActive;
}

void VeltoProcessor::setLevelMatchEnabled (bool on) noexcept
{
    compareActive = false;
    matchOn.exchange (on);
}

void VeltoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    DenormalsOff noDenormals;

    if (! outOfMemory.load())
    {
        // A block longer than any before may need more memory (the dry path grows to it); without
        // it the plug-in is as after a failed preparation, silent until the next one succeeds.
        try
        {
            processPrepared (buffer);
            return;
        }
        catch (const std::bad_alloc&)
        {
        }
        catch (const std::length_error&)
        {
        }

        prepared.exchange (false);
        outOfMemory.exchange (true);
    }

    buffer.clear();
}

void VeltoProcessor::processPrepared (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const juce::int64 samplePos = playingPosition (getPlayHead());

    if (n <= maxPreparedBlockSize)
    {
        processPiece (buffer, samplePos);
        return;
    }

    // A block beyond the bound goes through in pieces of the prepared size.
    const int piece = juce::jlimit (256, maxPreparedBlockSize, dryPath.getLength());

    for (int start = 0; start < n; start += piece)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       juce::jmin (piece, n - start));
        processPiece (view, samplePos >= 0 ? samplePos + start : -1);
    }
}

void VeltoProcessor::processPiece (juce::AudioBuffer<float>& buffer, juce::int64 samplePos)
{
    const int n = buffer.getNumSamples();

    // A reset the host asked for; right after a block it de-clicks the jump it causes.
    if (takeRequest (resetRequested))
    {
        restartEffect (true);
        resumeDeclick.setResumePending (stallDetector.lastBlockIsRecent());
    }

    // A stall restarts the effect; a stream that went on through it ramps up again from dry
    // after a hold of one latency, others snap.
    const auto stall = stallDetector.check (samplePos, isNonRealtime());

    if (stall != StallDetector::Outcome::none)
    {
        const bool continuing = stall == StallDetector::Outcome::continuing;
        restartEffect (! continuing);

        if (continuing && ! bypassParameter->get())
            bypassCrossfade.startFromDry();
    }

    // Output channels without an input carry nothing.
    for (int c = getTotalNumInputChannels(); c < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, n);

    // The buses' channels, as views kept in members: a view built here costs the filling of
    // its storage on every call. A buffer that holds only the main bus's channels serves as
    // its own view; taking the pointers marks it as not clear, as taking a view does.
    float* const* channels = buffer.getArrayOfWritePointers();
    const int mainChannels = getChannelCountOfBus (false, 0);
    juce::AudioBuffer<float>* mainBus = &buffer;

    if (buffer.getNumChannels() != mainChannels)
    {
        mainView.setDataToReferTo (channels, mainChannels, n);
        mainBus = &mainView;
    }

    auto& main = *mainBus;
    juce::AudioBuffer<float>* sidechain = nullptr;

    if (getBusCount (true) > 1 && getBus (true, 1)->isEnabled() && getChannelCountOfBus (true, 1) > 0)
    {
        sidechainView.setDataToReferTo (channels + getChannelIndexInProcessBlockBuffer (true, 1, 0),
                                        getChannelCountOfBus (true, 1), n);
        sidechain = &sidechainView;
    }

    if (getChannelCountOfBus (true, 0) == 1 && main.getNumChannels() == 2)
        upMixMono (main, sidechain, sidechainCopy);

    dryPath.ensureLength (n);
    sanitise (main, n);

    if (sidechain != nullptr)
        sanitise (*sidechain, n);

    inputLevels.push (main);
    inputSpectrum.push (main);

    const bool bypassOn = bypassParameter->get();

    // A snapping bypassed path starts at the latency of the current parameters.
    if (bypassCrossfade.isSnapping() && bypassOn)
        if (const int latency = latencyForCurrentParameters(); latency >= 0)
            dryPath.setDelayNow (latency);

    const int k = juce::jmin (main.getNumChannels(), dryPath.getNumChannels(), (int) DryPath::maxChannels);
    float* output[DryPath::maxChannels] {};

    for (int c = 0; c < k; ++c)
        output[c] = main.getWritePointer (c);

    dryPath.delay (main, k, n);

    if (bypassCrossfade.beginBlock (bypassOn, effectJustReset, effectLatency.load()))
        runEffect (main, sidechain, output, k);
    else
        passDry (main, k);

    deltaListen.process (deltaOn.load(), dryPath.getChannels(), output, k, n);
    resumeDeclick.process (output, k, n);
    stallDetector.blockEnded (samplePos, n);

    // The effect may leave non-finite or huge samples; the displays read them cleaned.
    feedCleaned (main, outputLevels, outputSpectrum);
}

void VeltoProcessor::runEffect (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain,
                                float* const* output, int numChannels)
{
    const int n = main.getNumSamples();
    const bool restart = effectJustReset;

    // The product may report a new latency while it processes.
    const int latencyBefore = effectLatency.load();
    processEffect (main, sidechain);
    bypassCrossfade.latencyChanged (latencyBefore, effectLatency.load());

    effectJustReset = false;

    // After a restart the dry path blends over to the product's phase-matched dry signal once the hold is over.
    if (restart)
        dryPath.restartPhaseBlend (bypassCrossfade.getHoldSamples());

    dryPath.blendPhaseMatched (fillPhaseMatchedDry (dryPath.getPhaseMatchedBuffer(), numChannels, n), numChannels, n);

    match.process (dryPath.getBuffer(), main, numChannels, n, matchOn.load());
    bypassCrossfade.process (dryPath.getChannels(), output, numChannels, n);
    bypassCrossfade.endEffectBlock (n);
}

void VeltoProcessor::passDry (juce::AudioBuffer<float>& main, int numChannels)
{
    // The dry delay follows latency changes of the parameters while the effect is not running.
    if (const int latency = latencyForCurrentParameters(); latency >= 0)
        dryPath.follow (latency);

    for (int c = 0; c < numChannels; ++c)
        main.copyFrom (c, 0, dryPath.getBuffer(), c, 0, main.getNumSamples());

    processBypassed (main);

    effectJustReset = true;
    bypassCrossfade.endBypassedBlock();
}
} // namespace velto
