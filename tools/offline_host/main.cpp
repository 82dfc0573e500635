// nubray-host: a small offline VST3 host that loads the built bundle and reports on it or
// renders audio through it.

#include "AutomaticRelease.h"
#include "CommandLine.h"
#include "EditorSession.h"
#include "FactoryInfo.h"
#include "LoadWatchdog.h"
#include "PluginHost.h"
#include "Presets.h"
#include "Render.h"
#include "Report.h"
#include "StateFile.h"
#include "StopSignals.h"
#include "WavReader.h"
#include "WavWriter.h"
#include "velto/storage/AtomicFile.h"
#include "velto/storage/PresetFile.h"

#include <atomic>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using offline_host::Arguments;
using offline_host::StopSignals;

int fail (const juce::String& message)
{
    std::cerr << "nubray-host: " << message << "\n";
    return 1;
}

/** The command being run ("render", "state save"...), and the file it writes and how far it got:
    what a signal that ends the process leaves is said in its message. */
juce::String commandName;

struct Output
{
    juce::File file;
    bool existed = false; // a file of that name was there before
    bool placed = false;  // the new file is in place, whole
};

Output output;

void willWrite (const juce::File& file)
{
    output = { file, file.exists(), false };
}

/** Ends the process by a signal received, saying what is left: nothing written, the old file as
    it was, or the new file whole. The process ends by the signal, so that the shell reports it
    (130 for Ctrl-C) and a script stops. */
[[noreturn]] void endBy (int signal)
{
    // The main thread and the load watchdog's may both get here: the first one speaks, and the
    // signal it raises ends the other too.
    static std::atomic<bool> ending { false };
    if (ending.exchange (true))
        for (;;)
            ::pause();

    const auto path = output.file.getFullPathName();
    std::cerr << "nubray-host: ";

    if (output.placed)
    {
        std::cerr << StopSignals::name (signal) << " came after " << path << " was written whole; it stays";
    }
    else
    {
        std::cerr << (commandName.isEmpty() ? juce::String() : commandName + " ") << "stopped by "
                  << StopSignals::name (signal);

        if (output.file != juce::File())
            std::cerr << "; " << (output.existed ? path + " left as it was" : "nothing written to " + path);
    }

    std::cerr << "\n";
    StopSignals::endProcessBy (signal);
}

/** A plug-in load that never ends (see LoadWatchdog): ended by the signal that came meanwhile, or
    with status 1. Nothing was written yet; the main thread is stuck, so nothing is cleaned up. */
[[noreturn]] void loadStuck (int signal)
{
    if (signal != 0)
        endBy (signal);

    std::cerr << "nubray-host: the plug-in did not finish loading in " << offline_host::LoadWatchdog::loadSeconds
              << " s (not enough memory? see ulimit -v)" << std::endl;
    ::_exit (1);
}

/** A step of a command: a signal received so far ends the process here. */
void stopIfSignalled()
{
    if (const int signal = StopSignals::received(); signal != 0)
        endBy (signal);
}

/** AtomicFile's last question before an output is put in place: whether no signal has come. */
bool stillWanted()
{
    StopSignals::pauseAt ("synced");
    return StopSignals::received() == 0;
}

void outputPlaced()
{
    output.placed = true;
    StopSignals::pauseAt ("written");
}

/** The line that says the user's Default preset is where the settings start, as the plug-in starts
    from it whenever it reads; empty without one. */
juce::String userDefaultLine()
{
    if (velto::PresetFile::read (offline_host::userDefaultPresetFile()) == nullptr)
        return {};

    return "preset: Default (user default, the starting point of every render and state save)\n";
}

int runInfo (const Arguments& args)
{
    offline_host::FactoryInfo factory;
    juce::String error;

    if (! offline_host::readFactoryInfo (args.bundle, factory, error))
        return fail (error);

    offline_host::PluginHost host;
    if (! host.load (args.bundle, args.sampleRate, args.blockSize, error))
        return fail (error);

    stopIfSignalled();

    // The latency is the plug-in's answer once prepared; the restart that reports it arrives
    // through the message loop.
    auto& plugin = *host.getInstance();
    if (! offline_host::prepare (plugin, plugin.getMainBusNumInputChannels(), args.sampleRate, args.blockSize, error))
        return fail (error);
    offline_host::PluginHost::pumpMessages (50);
    stopIfSignalled();

    std::cout << offline_host::describePlugin (host, factory) << "prepared at: " << juce::String (args.sampleRate, 0)
              << " Hz, blocks of " << args.blockSize << " samples\n";
    plugin.releaseResources();
    return 0;
}

// Whether two names lead to the same file (also through links or a second name).
bool sameFile (const juce::File& a, const juce::File& b)
{
    struct stat first, second;

    if (::stat (a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;

    return a == b;
}

juce::String parameterValues (const offline_host::PluginHost& host);

// The temporary file a render writes through has a short name of its own, so that an output
// name up to the file system's limit leaves it room.
const juce::String temporaryRenderName ("nubray-render.wav");

/** The --set changes, then the release rule once for them and any preset loaded before, all
    taken together as the plug-in takes a restored state. */
bool applySets (const Arguments& args, offline_host::PluginHost& host, juce::String& error)
{
    for (const auto& id : args.setOrder)
        if (! host.setParameterFromText (id, args.sets[id], error))
            return false;

    offline_host::applyReleaseRule (host);
    offline_host::PluginHost::pumpMessages (50);
    return true;
}

// A path that ends in a separator, "." or ".." names a folder; JUCE would drop that ending and
// write a file of the folder's name.
bool namesAFolder (const juce::String& path)
{
    const auto last = path.fromLastOccurrenceOf ("/", false, false);
    return path.endsWithChar ('/') || last == "." || last == "..";
}

/** Loads the bundle, then the --preset and the --set changes, as render and editor both do. */
bool loadConfigured (const Arguments& args, double sampleRate, const std::vector<offline_host::Preset>& presets,
                     offline_host::PluginHost& host, const offline_host::Preset*& preset, juce::String& error)
{
    preset = args.preset.isNotEmpty() ? offline_host::findPreset (presets, args.preset) : nullptr;

    if (args.preset.isNotEmpty() && preset == nullptr)
    {
        error = "no preset named \"" + args.preset + "\" (see nubray-host presets)";
        return false;
    }

    if (! host.load (args.bundle, sampleRate, args.blockSize, error))
        return false;

    if (preset != nullptr && ! offline_host::applyPreset (host, *preset, error))
        return false;

    return applySets (args, host, error);
}

int runEditor (const Arguments& args)
{
    const auto png = juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[0]);
    willWrite (png);

    const auto presets = offline_host::listPresets (offline_host::userPresetFolder());
    const offline_host::Preset* preset = nullptr;
    juce::String error;
    offline_host::PluginHost host;

    if (! loadConfigured (args, args.sampleRate, presets, host, preset, error))
        return fail (error);

    // The editor names the preset as after a load in the plug-in (render leaves the state alone).
    if (preset != nullptr && ! offline_host::makeCurrent (host, *preset, error))
        return fail (error);

    stopIfSignalled();
    offline_host::EditorReport report;
    const auto keepPlaying = [] {
        StopSignals::pauseAt ("playing");
        return StopSignals::received() == 0;
    };

    if (! offline_host::runEditorSession (*host.getInstance(), offline_host::makeDemoSignal (args.sampleRate, 6.0),
                                          args.sampleRate, args.blockSize, args.scale, args.seconds, png, report,
                                          keepPlaying, error))
    {
        stopIfSignalled();
        return fail (error);
    }

    outputPlaced();

    std::cout << "editor: " << report.width << " x " << report.height << "\n"
              << "cpu outside the audio thread: " << juce::String (report.cpuOutsideAudio * 100.0, 1)
              << " % of one core\n"
              << (preset != nullptr ? "preset: " + preset->name + "\n" : juce::String())
              << "wrote: " << png.getFullPathName() << "\n";
    return 0;
}

int runRender (const Arguments& args)
{
    const auto outName = args.positional[args.positional.size() - 1];

    if (namesAFolder (outName))
        return fail ("the output \"" + outName + "\" names a folder; name a file");

    // SIGINT (a terminal's Ctrl-C), SIGTERM, SIGHUP and SIGQUIT stop the render between two blocks
    // instead of ending the process half way through a file.
    const auto stopRequested = [] (juce::String& e) {
        const int signal = StopSignals::received();

        if (signal != 0)
            e = "stopped by " + StopSignals::name (signal);

        return signal != 0;
    };

    juce::String error;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outFile = cwd.getChildFile (outName);
    const bool fromFile = args.positional.size() == 2;
    willWrite (outFile);

    // The input is read and the output written a block at a time, so no length of file decides
    // what is kept in memory; only the demo signal is held whole.
    offline_host::WavReader reader;
    juce::AudioBuffer<float> demo;

    if (fromFile)
    {
        const auto inFile = cwd.getChildFile (args.positional[0]);

        if (sameFile (inFile, outFile))
            return fail ("the output " + outFile.getFullPathName() + " is the input; name another file");

        if (! reader.open (inFile, error))
            return fail (error);

        if (reader.getWarning().isNotEmpty())
            std::cerr << "nubray-host: warning: " << reader.getWarning() << "\n";
    }
    else
    {
        demo = offline_host::makeDemoSignal (48000.0, 6.0);
    }

    // An output that cannot be written (a name or path longer than the system takes, a
    // write-protected file) is refused before the work, not after it.
    if (! velto::AtomicFile::canReplace (outFile, error, temporaryRenderName))
        return fail (error);

    const int channels = fromFile ? reader.getNumChannels() : demo.getNumChannels();
    const double sampleRate = fromFile ? reader.getSampleRate() : 48000.0;
    const juce::int64 frames = fromFile ? reader.getNumFrames() : demo.getNumSamples();

    auto format = offline_host::outputFormatFor (fromFile ? reader.getFormat() : offline_host::SampleFormat::float32);
    if (args.bits.isNotEmpty())
        offline_host::parseOutputBits (args.bits, format);

    const auto presets = offline_host::listPresets (offline_host::userPresetFolder());
    const offline_host::Preset* preset = nullptr;
    offline_host::PluginHost host;

    if (! loadConfigured (args, sampleRate, presets, host, preset, error))
        return fail (error);

    // Everything the render needs is had before the temporary file exists: a plug-in that cannot
    // prepare (short of memory) or memory that runs out here leaves no file behind.
    auto& plugin = *host.getInstance();

    if (! offline_host::prepare (plugin, channels, sampleRate, args.blockSize, error))
        return fail (error);

    juce::AudioBuffer<float> renderBlock (channels, args.blockSize);
    const int latency = juce::jmax (0, plugin.getLatencySamples());
    stopIfSignalled();

    // What is about to be rendered, before the work starts.
    std::cout << (preset != nullptr ? "preset: " + preset->name + "\n" : userDefaultLine()) << parameterValues (host)
              << "input: " << (fromFile ? describe (reader.getFormat()) : juce::String ("demo signal")) << ", "
              << channels << " ch, " << juce::String (sampleRate, 0) << " Hz, " << frames << " frames\n"
              << "output: " << describe (format) << ", block " << args.blockSize << "\n"
              << std::flush;

    float inputPeak = 0.0f, outputPeak = 0.0f;
    int demoRead = 0;
    juce::String renderError;

    const auto source = [&] (juce::AudioBuffer<float>& block, int n, juce::String& e) {
        if (stopRequested (e) || (fromFile && ! reader.read (block, 0, n, e)))
            return false;

        for (int c = 0; c < channels && ! fromFile; ++c)
            block.copyFrom (c, 0, demo, c, demoRead, n);

        demoRead += n;
        inputPeak = juce::jmax (inputPeak, offline_host::samplePeak (block, 0, n));
        return true;
    };

    // Written through a temporary file: a render or write that fails or is stopped leaves any old
    // file as it was. The temporary file has a short name of its own, so that an output name up
    // to the file system's limit leaves it room. A signal while the finished file is synced to
    // disk still stops the render: the check after the sync comes before the rename.
    const bool written = velto::AtomicFile::replace (
        outFile,
        [&] (juce::OutputStream& out) {
            offline_host::WavWriter writer (out, channels, frames, sampleRate, format);
            const auto sink = [&] (const juce::AudioBuffer<float>& block, int start, int n, juce::String& e) {
                outputPeak = juce::jmax (outputPeak, offline_host::samplePeak (block, start, n));
                return ! stopRequested (e) && writer.write (block, start, n);
            };

            return writer.writeHeader()
                && offline_host::streamPrepared (plugin, renderBlock, frames, true, source, sink, renderError)
                && writer.finish() && ! stopRequested (renderError);
        },
        error, juce::TemporaryFile::useHiddenFile, temporaryRenderName, stillWanted);

    plugin.releaseResources();

    if (! written)
    {
        stopIfSignalled();
        return fail (renderError.isNotEmpty() ? renderError : error);
    }

    outputPlaced();

    const auto toDb = [] (float x) { return juce::String (juce::Decibels::gainToDecibels (x, -200.0f), 2); };
    std::cout << "input peak: " << toDb (inputPeak) << " dBFS\n"
              << "output peak: " << toDb (outputPeak) << " dBFS\n"
              << "latency: " << latency << " samples (compensated)\n"
              << "wrote: " << outFile.getFullPathName() << "\n";

    // A signal after the last check, while the file was renamed into place: the output is whole
    // and stays, and the process still ends by the signal, so that a script stops here.
    stopIfSignalled();
    return 0;
}

juce::String parameterValues (const offline_host::PluginHost& host)
{
    juce::String out;
    for (auto* parameter : host.getInstance()->getParameters())
        out << parameter->getName (256) << ": " << offline_host::valueText (host, *parameter) << "\n";
    return out;
}

int runPresets()
{
    for (const auto& preset : offline_host::listPresets (offline_host::userPresetFolder()))
        std::cout << preset.category.paddedRight (' ', 10) << "  " << preset.name << "\n";

    return 0;
}

int runState (const Arguments& args)
{
    const auto action = args.positional[0];
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[1]);
    juce::String error;
    offline_host::PluginHost host;

    if (action == "save")
        willWrite (file);

    if (! host.load (args.bundle, 48000.0, args.blockSize, error))
        return fail (error);

    stopIfSignalled();
    auto& plugin = *host.getInstance();

    if (action == "save")
    {
        if (! applySets (args, host, error))
            return fail (error);

        if (! offline_host::saveState (plugin, file, error, stillWanted))
        {
            stopIfSignalled();
            return fail (error);
        }

        outputPlaced();
        std::cout << userDefaultLine() << parameterValues (host) << "wrote: " << file.getFullPathName() << "\n";
        return 0;
    }

    if (! offline_host::loadState (plugin, file, error))
        return fail (error);

    // The plug-in settles the restored values on its own message thread.
    offline_host::PluginHost::pumpMessages (50);
    std::cout << parameterValues (host);
    return 0;
}
// Each command's names and options were checked as the command line was read.
int runCommand (const Arguments& args)
{
    if (args.command == "info")
        return runInfo (args);
    if (args.command == "render")
        return runRender (args);
    if (args.command == "state")
        return runState (args);
    if (args.command == "presets")
        return runPresets();
    if (args.command == "editor")
        return runEditor (args);

    std::cerr << offline_host::usage;
    return 2;
}

int runCommandLine (const juce::StringArray& rawArgs)
{
    offline_host::Arguments args;
    juce::String error;

    if (! offline_host::parseArguments (rawArgs, args, error))
    {
        if (error.isNotEmpty())
            std::cerr << "nubray-host: " << error << "\n";
        std::cerr << offline_host::usage;
        return 2;
    }

    if (args.help)
    {
        std::cout << offline_host::usage;
        return 0;
    }

    commandName = args.command + (args.command == "state" ? " " + args.positional[0] : juce::String());

    // Whatever still fails ends with a message, not an abort; a file being written is left as it
    // was, since the temporary file is removed on the way out.
    try
    {
        return runCommand (args);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("out of memory (see the process's limits, ulimit -v)");
    }
    catch (const std::exception& e)
    {
        return fail (juce::String ("stopped: ") + e.what());
    }
}

int runWithJuce (int argc, char* argv[])
{
    // As a standalone application JUCE installs its X error handlers, without which a window on
    // a bare Xvfb (no window manager) ends the process.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;
    StopSignals::pauseAt ("starting");
    StopSignals::juceStarted();

    juce::StringArray rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs.add (juce::String::fromUTF8 (argv[i]));

    const int status = runCommandLine (rawArgs);
    StopSignals::pauseAt ("finished");
    return status;
}
} // namespace

int main (int argc, char* argv[])
{
    // From the first instruction to the last, a SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the process
    // by that signal: a command stops at its next step, and one that comes after the last step
    // (while JUCE shuts down) is seen here.
    StopSignals::catchFromStart();
    offline_host::LoadWatchdog::start (loadStuck);

    const int status = runWithJuce (argc, argv);

    // The default actions come back before the last look at the record: a signal from here on
    // ends the process at once, and one that came before ends it now.
    if (const int signal = StopSignals::defaultActionsBack(); signal != 0)
        endBy (signal);

    return status;
}
