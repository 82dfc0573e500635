#pragma once

#include "PluginHost.h"

#include <functional>

namespace offline_host
{
/** What an editor session measured. */
struct EditorReport
{
    int width = 0, height = 0;  // the editor's size in the host's window, in screen pixels
    double cpuOutsideAudio = 0; // share of one core the process spent outside the audio thread
};

/**
    Opens the plug-in's editor in a window of its own, plays the material through the plug-in
    in real time on an audio thread for the given time, then writes a PNG of the editor as the
    X server shows it. keepPlaying is asked as it plays and once more before the picture is
    written: false ends the session early, without a picture. Needs a display; runs on the
    message thread.
*/
bool runEditorSession (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& material, double sampleRate,
                       int blockSize, float scale, double seconds, const juce::File& png, EditorReport& report,
                       const std::function<bool()>& keepPlaying, juce::String& error);
} // namespace offline_host
