// nubray-host: a small offline VST3 host that loads the built bundle and reports on it or
// renders audio through it.

#include "EditorSession.h"
#include "FactoryInfo.h"
#include "PluginHost.h"
#include "Presets.h"
#include "Render.h"
#include "Report.h"
#include "StateFile.h"
#include "WavFile.h"

#include <iostream>
#include <sys/stat.h>

namespace
{
const char* const usage =
    "usage:\n"
    "  nubray-host [--plugin BUNDLE] info [--rate HZ] [--block N]\n"
    "    prepares the plug-in at 48000 Hz (or HZ) and reports it, with its latency there.\n"
    "  nubray-host presets\n"
    "    lists the factory presets, then the user's presets, as the plug-in lists them.\n"
    "  nubray-host [--plugin BUNDLE] render [IN.wav] OUT.wav [--block N] [--bits 16|24|32f] [--preset NAME]\n"
    "                                [--set ID=VALUE ...]\n"
    "    without IN.wav a built-in demo signal (drum-like hits over noise, 0 dBFS peak) is rendered;\n"
    "    the output lines up with the input and is as long; it has the input's sample format\n"
    "    (16 or 24-bit PCM, else 32-bit float) unless --bits chooses; N is 1 to 65536 (512);\n"
    "    --preset loads a preset by its listed name first, then the --set changes apply;\n"
    "    ID is a parameter's ID or name, VALUE one of a choice's texts (\"16x\", \"On\") or a number\n"
    "    in range with an optional unit (\"6\", \"-1 dB\", \"0.25 s\"); the settings used are printed.\n"
    "  nubray-host [--plugin BUNDLE] state save FILE [--set ID=VALUE ...]\n"
    "    writes the state of a new instance (after the --set changes) as a host keeps it;\n"
    "  nubray-host [--plugin BUNDLE] state load FILE\n"
    "    gives that state to a new instance and prints its parameter values.\n"
    "  nubray-host [--plugin BUNDLE] editor OUT.png [--scale S] [--seconds T] [--preset NAME] [--set ID=VALUE ...]\n"
    "    opens the plug-in's editor in a window (needs a display: xvfb-run), plays the demo signal\n"
    "    through it in real time for T seconds (default 3), writes a PNG of the editor and prints\n"
    "    its size and the share of one CPU core spent outside the audio thread; S is the host's\n"
    "    display scale (default 1).\n";

struct Arguments
{
    juce::File bundle = offline_host::builtBundle();
    juce::String command;
    juce::StringArray positional;
    juce::StringPairArray sets;
    juce::StringArray setOrder;
    juce::String preset;
    int blockSize = 512;
    double sampleRate = 48000.0;
    bool rateGiven = false;
    juce::String bits;
    float scale = 1.0f;
    double seconds = 3.0;
};

constexpr int maxBlockSize = 65536;

// A whole number written plainly, within a range; "1e9", "512.5" or "12x" are not.
bool readWholeNumber (const juce::String& text, int low, int high, int& value)
{
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return false;

    value = text.getIntValue();
    return value >= low && value <= high;
}

bool parseArguments (const juce::StringArray& args, Arguments& parsed, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();

        if (arg == "--plugin" && hasValue)
            parsed.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (arg == "--preset" && hasValue)
            parsed.preset = args[++i];
        else if (arg == "--block" && hasValue)
        {
            if (! readWholeNumber (args[++i], 1, maxBlockSize, parsed.blockSize))
            {
                error = "--block takes a whole number of samples from 1 to " + juce::String (maxBlockSize) + ", not \""
                    + args[i] + "\"";
                return false;
            }
        }
        else if (arg == "--rate" && hasValue)
        {
            int rate = 0;
            if (! readWholeNumber (args[++i], 8000, 768000, rate))
            {
                error = "--rate takes a whole number of Hz from 8000 to 768000, not \"" + args[i] + "\"";
                return false;
            }
            parsed.sampleRate = rate;
            parsed.rateGiven = true;
        }
        else if (arg == "--scale" && hasValue)
            parsed.scale = args[++i].getFloatValue();
        else if (arg == "--seconds" && hasValue)
            parsed.seconds = args[++i].getDoubleValue();
        else if (arg == "--bits" && hasValue)
        {
            offline_host::SampleFormat format;
            parsed.bits = args[++i];
            if (! offline_host::parseOutputBits (parsed.bits, format))
            {
                error = "--bits takes 16, 24 or 32f, not \"" + parsed.bits + "\"";
                return false;
            }
        }
        else if (arg == "--set" && hasValue)
        {
            const auto assignment = args[++i];
            if (! assignment.containsChar ('='))
            {
                error = "--set needs ID=VALUE";
                return false;
            }
            parsed.setOrder.add (assignment.upToFirstOccurrenceOf ("=", false, false));
            parsed.sets.set (parsed.setOrder[parsed.setOrder.size() - 1],
                             assignment.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg.startsWith ("--"))
        {
            error = "unknown option " + arg;
            return false;
        }
        else if (parsed.command.isEmpty())
            parsed.command = arg;
        else
            parsed.positional.add (arg);
    }

    return parsed.command.isNotEmpty();
}

int fail (const juce::String& message)
{
    std::cerr << "nubray-host: " << message << "\n";
    return 1;
}

int runInfo (const Arguments& args)
{
    if (args.preset.isNotEmpty())
        return fail ("--preset goes with render");

    offline_host::FactoryInfo factory;
    juce::String error;

    if (! offline_host::readFactoryInfo (args.bundle, factory, error))
        return fail (error);

    if (! args.bits.isEmpty() || ! args.setOrder.isEmpty() || ! args.positional.isEmpty())
        return fail ("info takes only --rate and --block");

    offline_host::PluginHost host;
    if (! host.load (args.bundle, args.sampleRate, args.blockSize, error))
        return fail (error);

    // The latency is the plug-in's answer once prepared; the restart that reports it arrives
    // through the message loop.
    auto& plugin = *host.getInstance();
    if (! offline_host::prepare (plugin, plugin.getMainBusNumInputChannels(), args.sampleRate, args.blockSize, error))
        return fail (error);
    offline_host::PluginHost::pumpMessages (50);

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

juce::String parameterValues (juce::AudioPluginInstance& plugin);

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

    for (const auto& id : args.setOrder)
        if (! host.setParameterFromText (id, args.sets[id], error))
            return false;

    offline_host::PluginHost::pumpMessages (50);
    return true;
}

int runEditor (const Arguments& args)
{
    if (args.positional.size() != 1)
        return fail ("editor needs OUT.png");

    if (args.rateGiven || args.bits.isNotEmpty())
        return fail ("--rate and --bits do not go with editor");

    if (args.scale < 0.25f || args.scale > 4.0f || args.seconds <= 0.0 || args.seconds > 600.0)
        return fail ("--scale takes 0.25 to 4, --seconds more than 0 and at most 600");

    const auto presets = offline_host::listPresets (offline_host::userPresetFolder());
    const offline_host::Preset* preset = nullptr;
    juce::String error;
    offline_host::PluginHost host;

    if (! loadConfigured (args, args.sampleRate, presets, host, preset, error))
        return fail (error);

    const auto png = juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[0]);
    offline_host::EditorReport report;

    if (! offline_host::runEditorSession (*host.getInstance(), offline_host::makeDemoSignal (args.sampleRate, 6.0),
                                          args.sampleRate, args.blockSize, args.scale, args.seconds, png, report,
                                          error))
        return fail (error);

    std::cout << "editor: " << report.width << " x " << report.height << "\n"
              << "cpu outside the audio thread: " << juce::String (report.cpuOutsideAudio * 100.0, 1)
              << " % of one core\n"
              << (preset != nullptr ? "preset: " + preset->name + "\n" : juce::String())
              << "wrote: " << png.getFullPathName() << "\n";
    return 0;
}

int runRender (const Arguments& args)
{
    if (args.positional.isEmpty() || args.positional.size() > 2)
        return fail ("render needs [IN.wav] OUT.wav");

    if (args.rateGiven)
        return fail ("--rate goes with info; render runs at the input's rate");

    juce::String error;
    offline_host::WavContents input;
    input.sampleRate = 48000.0;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outFile = cwd.getChildFile (args.positional[args.positional.size() - 1]);

    if (args.positional.size() == 2)
    {
        const auto inFile = cwd.getChildFile (args.positional[0]);

        if (sameFile (inFile, outFile))
            return fail ("the output " + outFile.getFullPathName() + " is the input; name another file");

        if (! offline_host::readWav (inFile, input, error))
            return fail (error);

        if (input.warning.isNotEmpty())
            std::cerr << "nubray-host: warning: " << input.warning << "\n";
    }
    else
    {
        input.samples = offline_host::makeDemoSignal (input.sampleRate, 6.0);
    }

    auto format = offline_host::outputFormatFor (input.format);
    if (args.bits.isNotEmpty())
        offline_host::parseOutputBits (args.bits, format);

    const auto presets = offline_host::listPresets (offline_host::userPresetFolder());
    const offline_host::Preset* preset = nullptr;
    offline_host::PluginHost host;

    if (! loadConfigured (args, input.sampleRate, presets, host, preset, error))
        return fail (error);

    // What is about to be rendered, before the work starts.
    std::cout << (preset != nullptr ? "preset: " + preset->name + "\n" : juce::String())
              << parameterValues (*host.getInstance())
              << "input: " << (args.positional.size() == 2 ? describe (input.format) : juce::String ("demo signal"))
              << ", " << input.samples.getNumChannels() << " ch, " << juce::String (input.sampleRate, 0) << " Hz, "
              << input.samples.getNumSamples() << " frames\n"
              << "output: " << describe (format) << ", block " << args.blockSize << "\n"
              << std::flush;

    juce::AudioBuffer<float> output;
    int latency = 0;
    if (! offline_host::renderAligned (*host.getInstance(), input.samples, input.sampleRate, args.blockSize, output,
                                       latency, error))
        return fail (error);

    if (! offline_host::writeWav (outFile, output, input.sampleRate, format, error))
        return fail (error);

    const auto toDb = [] (float x) { return juce::String (juce::Decibels::gainToDecibels (x, -200.0f), 2); };
    std::cout << "input peak: " << toDb (offline_host::samplePeak (input.samples)) << " dBFS\n"
              << "output peak: " << toDb (offline_host::samplePeak (output)) << " dBFS\n"
              << "latency: " << latency << " samples (compensated)\n"
              << "wrote: " << outFile.getFullPathName() << "\n";
    return 0;
}
juce::String parameterValues (juce::AudioPluginInstance& plugin)
{
    juce::String out;
    for (auto* parameter : plugin.getParameters())
        out << parameter->getName (256) << ": " << parameter->getCurrentValueAsText() << "\n";
    return out;
}

int runPresets (const Arguments& args)
{
    if (! args.positional.isEmpty() || args.preset.isNotEmpty() || ! args.setOrder.isEmpty())
        return fail ("presets takes no arguments");

    for (const auto& preset : offline_host::listPresets (offline_host::userPresetFolder()))
        std::cout << preset.category.paddedRight (' ', 10) << "  " << preset.name << "\n";

    return 0;
}

int runState (const Arguments& args)
{
    if (args.preset.isNotEmpty())
        return fail ("--preset goes with render");

    if (args.bits.isNotEmpty() || args.rateGiven)
        return fail ("--bits goes with render, --rate with info");

    const auto action = args.positional[0];

    if (args.positional.size() != 2 || (action != "save" && action != "load"))
        return fail ("state needs save FILE or load FILE");

    if (action == "load" && ! args.setOrder.isEmpty())
        return fail ("--set goes with state save");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[1]);
    juce::String error;
    offline_host::PluginHost host;

    if (! host.load (args.bundle, 48000.0, args.blockSize, error))
        return fail (error);

    auto& plugin = *host.getInstance();

    if (action == "save")
    {
        for (const auto& id : args.setOrder)
            if (! host.setParameterFromText (id, args.sets[id], error))
                return fail (error);

        offline_host::PluginHost::pumpMessages (50);

        if (! offline_host::saveState (plugin, file, error))
            return fail (error);

        std::cout << parameterValues (plugin) << "wrote: " << file.getFullPathName() << "\n";
        return 0;
    }

    if (! offline_host::loadState (plugin, file, error))
        return fail (error);

    // The plug-in settles the restored values on its own message thread.
    offline_host::PluginHost::pumpMessages (50);
    std::cout << parameterValues (plugin);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // As a standalone application JUCE installs its X error handlers, without which a window on
    // a bare Xvfb (no window manager) ends the process.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs.add (juce::String::fromUTF8 (argv[i]));

    Arguments args;
    juce::String error;

    if (! parseArguments (rawArgs, args, error))
    {
        if (error.isNotEmpty())
            std::cerr << "nubray-host: " << error << "\n";
        std::cerr << usage;
        return 2;
    }

    if (args.command == "info")
        return runInfo (args);
    if (args.command == "render")
        return runRender (args);
    if (args.command == "state")
        return runState (args);
    if (args.command == "presets")
        return runPresets (args);
    if (args.command == "editor")
        return runEditor (args);

    std::cerr << usage;
    return 2;
}
