/*
 * Turns the words of the command line into an Arguments value, or into one error text that says
 * what was expected. The work runs in stages: a search for a help request, a split into options
 * and plain words, a match of the words against a table of command forms, checks of the options
 * and the number of files, and last the reading of the values. A misplaced option is therefore
 * reported before a bad value. A new option needs an entry in optionValues, a place in the forms
 * that take it and a branch in readOption.
 */
#include "CommandLine.h"

#include "SampleFormat.h"
#include "velto/storage/PresetFile.h"

#include <algorithm>
#include <vector>

namespace offline_host
{
// The limits written here repeat the checks in readOption and the commands repeat commandForms.
// Nothing ties them together, so a change there has to be made here too.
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
    "    --preset loads a preset by its listed name first, then the --set changes apply; without\n"
    "    --preset the settings start, as in the plug-in, from the user's Default preset when there\n"
    "    is one (Documents/Quorvin Engineering/Tamrick/Default.veltopreset), and the output says so;\n"
    "    ID is a parameter's ID or name, VALUE one of a choice's texts (\"16x\", \"On\") or a number\n"
    "    in range with an optional unit (\"6\", \"-1 dB\", \"0.25 s\"); the settings used are printed.\n"
    "    The settings are taken as a restored state: \"Auto Release\" On sets the release to its\n"
    "    minimum, where the limiter releases automatically (printed \"Release: Auto\").\n"
    "  nubray-host [--plugin BUNDLE] state save FILE [--set ID=VALUE ...]\n"
    "    writes the state of a new instance (after the --set changes) as a host keeps it; a new\n"
    "    instance starts from the user's Default preset when there is one, and the output says so;\n"
    "  nubray-host [--plugin BUNDLE] state load FILE\n"
    "    gives that state to a new instance and prints its parameter values.\n"
    "  nubray-host [--plugin BUNDLE] editor OUT.png [--scale S] [--seconds T] [--preset NAME] [--set ID=VALUE ...]\n"
    "    opens the plug-in's editor in a window (needs a display: xvfb-run), plays the demo signal\n"
    "    through it in real time for T seconds (more than 0, at most 600; default 3), writes a PNG\n"
    "    of the editor and prints its size and the share of one CPU core spent outside the audio\n"
    "    thread; S is the host's display scale, 0.25 to 4 (default 1); the header names the\n"
    "    --preset as after loading it in the plug-in.\n"
    "  nubray-host --help\n"
    "    prints this text (also -h).\n"
    "\"-\" is not taken as an output: the host writes files only (./- names a file called \"-\").\n";

namespace
{
    // Used by both the check of --block and its error message, while the usage text spells the
    // number out.
    constexpr int maxBlockSize = 65536;

    // Every option takes a value; this is how the usage writes it.
    const std::pair<const char*, const char*> optionValues[] = {
        { "--plugin", "BUNDLE" }, { "--rate", "HZ" },      { "--block", "N" }, { "--bits", "16|24|32f" },
        { "--preset", "NAME" },   { "--set", "ID=VALUE" }, { "--scale", "S" }, { "--seconds", "T" },
    };

    /** What one command takes: how many file names, and which options. */
    struct CommandForm
    {
        // The full name, for state including its second word, as in "state save".
        juce::String name;
        juce::String files; // as the usage writes them
        // Counts file names only, without the command and without the save or load of state.
        int minFiles, maxFiles;
        juce::StringArray options;
        // A form that sets this needs a minFiles of at least 1, because the check for "-" reads
        // the last name without asking whether there is one.
        bool writesLastFile = false; // the last name is the command's output
    };

    // Built on the first call and never changed, so the pointers findForm returns stay valid until
    // the program ends.
    const std::vector<CommandForm>& commandForms()
    {
        static const std::vector<CommandForm> forms {
            { "info", {}, 0, 0, { "--plugin", "--rate", "--block" } },
            { "presets", {}, 0, 0, {} },
            { "render", "[IN.wav] OUT.wav", 1, 2, { "--plugin", "--block", "--bits", "--preset", "--set" }, true },
            { "state save", "FILE", 1, 1, { "--plugin", "--set" }, true },
            { "state load", "FILE", 1, 1, { "--plugin" } },
            { "editor", "OUT.png", 1, 1, { "--plugin", "--scale", "--seconds", "--preset", "--set" }, true },
        };
        return forms;
    }

    // The name must match exactly, capitals included; null means there is no such command.
    const CommandForm* findForm (const juce::String& name)
    {
        for (const auto& form : commandForms())
            if (form.name == name)
                return &form;

        return nullptr;
    }

    // Gives "a", "a and b" or "a, b and c", and an empty text for an empty list.
    juce::String listed (const juce::StringArray& items)
    {
        if (items.size() < 2)
            return items.joinIntoString ({});

        return items.joinIntoString (", ", 0, items.size() - 1) + " and " + items[items.size() - 1];
    }

    // "render does not take --rate; --rate goes with info".
    juce::String notTaken (const CommandForm& form, const juce::String& option)
    {
        // Not empty for a known option, since each entry of optionValues is taken by at least one
        // form.
        juce::StringArray takers;
        for (const auto& other : commandForms())
            if (other.options.contains (option))
                takers.add (other.name);

        return form.name + " does not take " + option + "; " + option + " goes with " + listed (takers);
    }

    juce::String wrongFiles (const CommandForm& form, const juce::StringArray& files)
    {
        // Only called when the number of files is out of range, so a form that takes none has at
        // least one name here to quote.
        if (form.maxFiles == 0)
            return form.name + (form.options.isEmpty() ? " takes no arguments" : " takes only its options") + ", not \""
                + files[0] + "\"";

        // Three names give "render needs [IN.wav] OUT.wav, not 3 names"; with no names the text
        // ends after the needed files.
        return form.name + " needs " + form.files
            + (files.isEmpty() ? juce::String() : ", not " + juce::String (files.size()) + " names");
    }

    // A whole number written plainly, within a range; "1e9", "512.5" or "12x" are not.
    bool readWholeNumber (const juce::String& text, int low, int high, int& value)
    {
        // Nine digits at most keep the number below 1000000000, which fits an int, so the
        // conversion cannot overflow. Signs and spaces are refused as well, while leading zeros
        // pass: "0512" is 512.
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return false;

        // Written before the range check, so the caller's variable changes even when the result is
        // false.
        value = text.getIntValue();
        return value >= low && value <= high;
    }

    // The value of one option the command takes, checked as it is read.
    bool readOption (const juce::String& option, const juce::String& value, Arguments& parsed, juce::String& error)
    {
        // A relative path counts from the working directory, an absolute one stays as it is.
        if (option == "--plugin")
            parsed.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--preset")
            parsed.preset = value;
        else if (option == "--block")
        {
            if (! readWholeNumber (value, 1, maxBlockSize, parsed.blockSize))
                error = "--block takes a whole number of samples from 1 to " + juce::String (maxBlockSize) + ", not \""
                    + value + "\"";
        }
        else if (option == "--rate")
        {
            int rate = 0;
            // Read into a local first, so a refused rate leaves the sampleRate in parsed alone.
            if (readWholeNumber (value, 8000, 768000, rate))
                parsed.sampleRate = rate;
            else
                error = "--rate takes a whole number of Hz from 8000 to 768000, not \"" + value + "\"";
        }
        // Decimal numbers are read strictly: "nan", "inf", "0x10" or "2x" are refused.
        else if (option == "--scale")
        {
            double scale = 0.0;
            // Both ends are allowed, and the range is checked before the value is narrowed to
            // float.
            if (velto::PresetFile::readNumber (value, scale) && scale >= 0.25 && scale <= 4.0)
                parsed.scale = (float) scale;
            else
                error = "--scale takes a number from 0.25 to 4, not \"" + value + "\"";
        }
        else if (option == "--seconds")
        {
            // Zero is refused and 600 allowed. The number goes straight into parsed, so after an
            // error it may hold the refused value.
            if (! velto::PresetFile::readNumber (value, parsed.seconds) || parsed.seconds <= 0.0
                || parsed.seconds > 600.0)
                error = "--seconds takes a number of seconds more than 0 and at most 600, not \"" + value + "\"";
        }
        else if (option == "--bits")
        {
            // Only there to test the text; what is kept is the text itself, in bits.
            SampleFormat format;
            parsed.bits = value;
            if (! parseOutputBits (value, format))
                error = "--bits takes 16, 24 or 32f, not \"" + value + "\"";
        }
        else if (option == "--set")
        {
            // Without a "=" this is the whole text, which is then not used.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false);

            if (value.containsChar ('='))
            {
                // Split at the first "=", so "a=b=c" sets "a" to "b=c". The IDs are also listed in
                // setOrder, which keeps the order they were given in.
                parsed.setOrder.add (id);
                parsed.sets.set (id, value.fromFirstOccurrenceOf ("=", false, false));
            }
            else
            {
                error = "--set needs ID=VALUE, not \"" + value + "\"";
            }
        }

        // Success is judged by the error text alone, so error has to be empty when parseArguments
        // is called; a text left over from before would make a good option fail.
        return error.isEmpty();
    }
} // namespace

// True means that parsed is ready or that help was asked for. On false, error holds the reason,
// except that it is left untouched when there were no arguments at all, and parsed may be partly
// filled.
bool parseArguments (const juce::StringArray& args, Arguments& parsed, juce::String& error)
{
    // An explicit request for help, anywhere but as an option's value, is answered whatever else is there.
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--help" || args[i] == "-h")
        {
            // Returns before any command is read, so the caller has to look at help before
            // command.
            parsed.help = true;
            return true;
        }

        const auto takesValue = [&] (const auto& option) { return args[i] == option.first; };
        // Steps over the option's value, so "--preset -h" asks for a preset named "-h" and not for
        // help.
        if (std::any_of (std::begin (optionValues), std::end (optionValues), takesValue))
            ++i;
    }

    // First the shape: the options with their values, and the words around them.
    std::vector<std::pair<juce::String, juce::String>> options;
    juce::StringArray words;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Only two dashes make an option; "-" and "-x" are words, which lets the check for "-" as
        // an output see it further down.
        if (! arg.startsWith ("--"))
        {
            words.add (arg);
            continue;
        }

        const auto* known = std::find_if (std::begin (optionValues), std::end (optionValues),
                                          [&] (const auto& option) { return arg == option.first; });

        if (known == std::end (optionValues))
        {
            error = "unknown option " + arg;
            return false;
        }

        // Gives, for example, "--rate needs a value: --rate HZ".
        if (i + 1 == args.size())
        {
            error = arg + " needs a value: " + arg + " " + known->second;
            return false;
        }

        // The next argument is the value whatever it looks like: in "--preset --block" the preset
        // is named "--block". The increment keeps it from being read again as an option or a word.
        options.emplace_back (arg, args[++i]);
    }

    if (words.isEmpty())
    {
        // With no arguments at all the error stays as it was, so the caller can tell an empty
        // command line from options without a command.
        if (! args.isEmpty())
            error = "no command given";
        return false;
    }

    parsed.command = words[0];
    // Keeps the save or load of state as its first entry, while the copy in files loses it below
    // so that only file names are counted.
    parsed.positional = juce::StringArray (words.begin() + 1, words.size() - 1);
    auto formName = parsed.command;
    auto files = parsed.positional;

    // state's first word says what it does, and the form depends on it.
    if (parsed.command == "state")
    {
        if (files.isEmpty() || (files[0] != "save" && files[0] != "load"))
        {
            error = "state needs save FILE or load FILE";
            return false;
        }

        // Turns "state" into "state save" or "state load", the names used in commandForms.
        formName << " " << files[0];
        files.remove (0);
    }

    const auto* form = findForm (formName);

    if (form == nullptr)
    {
        error = "no command \"" + parsed.command + "\" (info, presets, render, state or editor)";
        return false;
    }

    // Runs before the files are counted and before any value is read, so "render --rate abc" is
    // told that render does not take --rate, not that "abc" is no number.
    for (const auto& [option, value] : options)
    {
        if (! form->options.contains (option))
        {
            error = notTaken (*form, option);
            return false;
        }
    }

    if (files.size() < form->minFiles || files.size() > form->maxFiles)
    {
        error = wrongFiles (*form, files);
        return false;
    }

    // The host writes files only: "-" would become a file of that name, not standard output.
    if (form->writesLastFile && files[files.size() - 1] == "-")
    {
        error = form->name + " cannot write to standard output (\"-\"); name a file (./- for a file named \"-\")";
        return false;
    }

    // Read in the order given, so with "--block 64 --block 128" the last one stands. The first bad
    // value ends the reading, with the earlier ones already stored.
    for (const auto& [option, value] : options)
        if (! readOption (option, value, parsed, error))
            return false;

    return true;
}

} // namespace offline_host
