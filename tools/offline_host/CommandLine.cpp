#include "CommandLine.h"

#include "SampleFormat.h"
#include "velto/storage/PresetFile.h"

namespace offline_host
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
    "    The settings are taken as a restored state: \"Auto Release\" On sets the release to its\n"
    "    minimum, where the limiter releases automatically (printed \"Release: Auto\").\n"
    "  nubray-host [--plugin BUNDLE] state save FILE [--set ID=VALUE ...]\n"
    "    writes the state of a new instance (after the --set changes) as a host keeps it;\n"
    "  nubray-host [--plugin BUNDLE] state load FILE\n"
    "    gives that state to a new instance and prints its parameter values.\n"
    "  nubray-host [--plugin BUNDLE] editor OUT.png [--scale S] [--seconds T] [--preset NAME] [--set ID=VALUE ...]\n"
    "    opens the plug-in's editor in a window (needs a display: xvfb-run), plays the demo signal\n"
    "    through it in real time for T seconds (more than 0, at most 600; default 3), writes a PNG\n"
    "    of the editor and prints its size and the share of one CPU core spent outside the audio\n"
    "    thread; S is the host's display scale, 0.25 to 4 (default 1); the header names the\n"
    "    --preset as after loading it in the plug-in.\n";

namespace
{
    constexpr int maxBlockSize = 65536;

    // A whole number written plainly, within a range; "1e9", "512.5" or "12x" are not.
    bool readWholeNumber (const juce::String& text, int low, int high, int& value)
    {
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return false;

        value = text.getIntValue();
        return value >= low && value <= high;
    }

} // namespace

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
        // Decimal numbers are read strictly: "nan", "inf", "0x10" or "2x" are refused.
        else if (arg == "--scale" && hasValue)
        {
            double scale = 0.0;
            if (! velto::PresetFile::readNumber (args[++i], scale) || scale < 0.25 || scale > 4.0)
            {
                error = "--scale takes a number from 0.25 to 4, not \"" + args[i] + "\"";
                return false;
            }
            parsed.scale = (float) scale;
        }
        else if (arg == "--seconds" && hasValue)
        {
            if (! velto::PresetFile::readNumber (args[++i], parsed.seconds) || parsed.seconds <= 0.0
                || parsed.seconds > 600.0)
            {
                error = "--seconds takes a number of seconds more than 0 and at most 600, not \"" + args[i] + "\"";
                return false;
            }
        }
        else if (arg == "--bits" && hasValue)
        {
            SampleFormat format;
            parsed.bits = args[++i];
            if (! parseOutputBits (parsed.bits, format))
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

} // namespace offline_host
