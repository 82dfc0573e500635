// factory_preset_export FILE: writes the limiter's factory presets as C++ initialisers, one
// preset per line, for the offline host to compile in.

#include "tamrick/TamrickProcessor.h"

#include <cstdio>
#include <iostream>

namespace
{
// A C++ string literal; bytes outside printable ASCII, quotes and backslashes as octal escapes.
juce::String literal (const juce::String& text)
{
    juce::String out ("\"");

    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = static_cast<unsigned char> (*p);

        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?')
        {
            out << static_cast<char> (c);
        }
        else
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\%03o", c);
            out << escaped;
        }
    }

    return out + "\"";
}

juce::String number (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", static_cast<double> (value));
    return text;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: factory_preset_export FILE\n";
        return 2;
    }

    juce::String out ("// Written at build time from the limiter's factory presets; do not edit.\n");

    for (const auto& preset : tamrick::TamrickProcessor::createPresets())
    {
        juce::StringArray values;
        for (const auto& [id, value] : preset.values)
            values.add ("{ " + literal (id) + ", " + number (value) + " }");

        out << "{ " << literal (preset.name) << ", " << literal (preset.category) << ", { "
            << values.joinIntoString (", ") << " } },\n";
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));

    // Left alone when unchanged, so that the host is not rebuilt for nothing.
    if (file.existsAsFile() && file.loadFileAsString() == out)
        return 0;

    if (! file.getParentDirectory().createDirectory().wasOk() || ! file.replaceWithText (out, false, false, "\n"))
    {
        std::cerr << "factory_preset_export: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
