// nubray-host: a small offline VST3 host that loads the built bundle and reports on it or
// renders audio through it.

#include "EditorSession.h"
#include "FactoryInfo.h"
#include "PluginHost.h"
#include "Presets.h"
#include "Render.h"
#include "Report.h"
#include "StateFile.h"

#include <iostream>

namespace
{
const char* const usage =
    "usage:\n"
    "  nubray-host [--plugin BUNDLE] info\n"
    "  nubray-host presets\n"
    "    lists the factory presets, then the user's presets, as the plug-in lists them.\n"
    "  nubray-host [--plugin BUNDLE] render [IN.wav] OUT.wav [--block N] [--preset NAME] [--set ID=VALUE ...]\n"
    "    without IN.wav a built-in demo signal (drum-like hits over noise, 0 dBFS peak) is rendered;\n"
    "    --preset loads a preset by its listed name first, then the --set changes apply;\n"
    "    ID is a parameter's ID or name, VALUE a text the plug-in parses (\"6\", \"16x\", \"-1 dB\").\n"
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
    float scale = 1.0f;
    double seconds = 3.0;
};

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
            parsed.blockSize = args[++i].getIntValue();
        else if (arg == "--scale" && hasValue)
            parsed.scale = args[++i].getFloatValue();
        else if (arg == "--seconds" && hasValue)
            parsed.seconds = args[++i].getDoubleValue();
        else if (arg == "--set" && hasValue)
        {
            const auto assignment = args[++i];
            if (! assignment.containsChar ('='))
            {
                error = "--set needs ID=VALUE";
                return false;
            }
            parsed.setOrder.add (assignment.upToFirstOccurrenceOf ("=", false, false));
            parsed.sets.set (parsed.setOrder[parsed.setOrder.size() - 1], assignment.fromFirstOccurrenceOf ("=", false, false));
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

    offline_host::PluginHost host;
    if (! host.load (args.bundle, 48000.0, args.blockSize, error))
        return fail (error);

    std::cout << offline_host::describePlugin (host, factory);
    return 0;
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

    for (const auto& id : args.setOrder)
        if (! host.setParameterFromText (id, args.sets[id], error))
            return false;

    offline_host::PluginHost::pumpMessages (50);
    return true;
}

int runRender (const Arguments& args)
{
    if (args.positional.isEmpty() || args.positional.size() > 2)
        return fail ("render needs [IN.wav] OUT.wav");

    juce::String error;
    juce::AudioBuffer<float> input;
    double sampleRate = 48000.0;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (args.positional.size() == 2)
    {
        if (! offline_host::readWav (cwd.getChildFile (args.positional[0]), input, sampleRate, error))
            return fail (error);
    }
    else
    {
        input = offline_host::makeDemoSignal (sampleRate, 6.0);
    }

    const auto presets = offline_host::listPresets (offline_host::userPresetFolder());
    const offline_host::Preset* preset = nullptr;
    offline_host::PluginHost host;

    if (! loadConfigured (args, sampleRate, presets, host, preset, error))
        return fail (error);

    juce::AudioBuffer<float> output;
    if (! offline_host::renderThrough (*host.getInstance(), input, sampleRate, args.blockSize, output, error))
        return fail (error);

    if (! offline_host::writeWav (cwd.getChildFile (args.positional[args.positional.size() - 1]), output, sampleRate, error))
        return fail (error);

    const auto toDb = [] (float x) { return juce::String (juce::Decibels::gainToDecibels (x, -200.0f), 2); };
    std::cout << "input peak: " << toDb (offline_host::samplePeak (input)) << " dBFS\n"
              << "output peak: " << toDb (offline_host::samplePeak (output)) << " dBFS\n"
              << "latency: " << host.getInstance()->getLatencySamples() << " samples\n"
              << (preset != nullptr ? "preset: " + preset->name + "\n" : juce::String())
              << "wrote: " << cwd.getChildFile (args.positional[args.positional.size() - 1]).getFullPathName() << "\n";
    return 0;
}

int runEditor (const Arguments& args)
{
    if (args.positional.size() != 1)
        return fail ("editor needs OUT.png");

    if (args.scale < 0.25f || args.scale > 4.0f || args.seconds <= 0.0 || args.seconds > 600.0)
        return fail ("--scale takes 0.25 to 4, --seconds more than 0 and at most 600");

    const double sampleRate = 48000.0;
    const auto presets = offline_host::listPresets (offline_host::userPresetFolder());
    const offline_host::Preset* preset = nullptr;
    juce::String error;
    offline_host::PluginHost host;

    if (! loadConfigured (args, sampleRate, presets, host, preset, error))
        return fail (error);

    const auto png = juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[0]);
    offline_host::EditorReport report;

    if (! offline_host::runEditorSession (*host.getInstance(), offline_host::makeDemoSignal (sampleRate, 6.0), sampleRate,
                                          args.blockSize, args.scale, args.seconds, png, report, error))
        return fail (error);

    std::cout << "editor: " << report.width << " x " << report.height << "\n"
              << "cpu outside the audio thread: " << juce::String (report.cpuOutsideAudio * 100.0, 1)
              << " % of one core\n"
              << (preset != nullptr ? "preset: " + preset->name + "\n" : juce::String())
              << "wrote: " << png.getFullPathName() << "\n";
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
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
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
