/*
 * Writes a plain text account of a loaded plug-in, a line for each fact, class or parameter.
 * describePlugin joins the host's description and the factory's data with what it asks the live
 * instance, and takes the bus and layout lines from two helpers. It does not prepare the plug-in,
 * so latency and tail are what the instance reports at the time of the call. As it also opens the
 * editor, it belongs on JUCE's message thread.
 */
#include "Report.h"

namespace offline_host
{
namespace
{
    // Disabled buses are listed as well, marked as such; a direction without buses reads "none".
    juce::String busesText (juce::AudioProcessor& processor, bool isInput)
    {
        juce::StringArray names;
        for (int i = 0; i < processor.getBusCount (isInput); ++i)
            if (auto* bus = processor.getBus (isInput, i))
                names.add (bus->getName() + " (" + bus->getCurrentLayout().getDescription() + ", "
                           + (bus->isEnabled() ? "enabled" : "disabled") + ")");
        return names.isEmpty() ? "none" : names.joinIntoString (", ");
    }

    // Tries the four pairings of mono and stereo, input first, and lists those the plug-in
    // accepts, such as "mono->mono stereo->stereo". Each trial has one input and one output bus,
    // so a plug-in with a different number of buses matches none and the line stays empty.
    juce::String layoutsText (juce::AudioProcessor& processor)
    {
        juce::StringArray accepted;
        const std::pair<const char*, juce::AudioChannelSet> sets[] = { { "mono", juce::AudioChannelSet::mono() },
                                                                       { "stereo", juce::AudioChannelSet::stereo() } };
        for (auto& [inName, in] : sets)
            for (auto& [outName, out] : sets)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (in);
                layout.outputBuses.add (out);
                if (processor.checkBusesLayoutSupported (layout))
                    accepted.add (juce::String (inName) + "->" + outName);
            }
        return accepted.joinIntoString (" ");
    }
} // namespace

juce::String describePlugin (const PluginHost& host, const FactoryInfo& factory)
{
    // Dereferenced unchecked: the host must have loaded an instance before this is called.
    auto& plugin = *host.getInstance();
    const auto& description = host.getDescription();
    juce::String out;

    out << "name: " << description.name << "\n"
        << "vendor: " << description.manufacturerName << "\n"
        << "version: " << description.version << "\n"
        << "category: " << description.category << "\n"
        << "url: \"" << factory.url << "\"\n"
        << "email: \"" << factory.email << "\"\n";

    for (const auto& c : factory.classes)
        out << "class: " << c.category << " | " << c.name << " | " << c.classId << " | " << c.fourCharTail << "\n";

    out << "inputs: " << busesText (plugin, true) << "\n"
        << "outputs: " << busesText (plugin, false) << "\n"
        << "layouts: " << layoutsText (plugin) << "\n"
        << "midi: in " << (plugin.acceptsMidi() ? "yes" : "no") << ", out " << (plugin.producesMidi() ? "yes" : "no")
        << "\n";

    const auto& parameters = plugin.getParameters();
    out << "parameters: " << parameters.size() << "\n";

    for (auto* parameter : parameters)
    {
        // Only hosted parameters carry an ID; for others the line shows "?" instead.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        // Normalised, from 0 to 1; the line gives this number and then the plug-in's own text for
        // it.
        const float defaultValue = parameter->getDefaultValue();

        // Min and max are the texts for the normalised values 0 and 1, which shows the range in
        // the parameter's units without knowing its scale. Names and texts are limited to 256
        // characters.
        out << "param " << parameter->getParameterIndex() << ": id "
            << (hosted != nullptr ? hosted->getParameterID() : "?") << " | " << parameter->getName (256) << " | min "
            << parameter->getText (0.0f, 256) << " | max " << parameter->getText (1.0f, 256) << " | steps "
            << parameter->getNumSteps() << " | default " << juce::String (defaultValue, 4) << " = "
            << parameter->getText (defaultValue, 256) << " | "
            << (parameter->isAutomatable() ? "automatable" : "not automatable")
            << (parameter == plugin.getBypassParameter() ? " | bypass" : "") << "\n";
    }

    out << "latency: " << plugin.getLatencySamples() << " samples\n"
        << "tail: " << juce::String (plugin.getTailLengthSeconds(), 6) << " s\n"
        << "programs: " << plugin.getNumPrograms();

    // Continues the line begun with the count: two programs give 2 "A", "B", and none leaves just
    // the 0.
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        out << (i == 0 ? " " : ", ") << "\"" << plugin.getProgramName (i) << "\"";

    out << "\n";

    // The plug-in's own editor, opened off screen for its size and closed again.
    if (! plugin.hasEditor())
        out << "editor: none\n";
    else if (std::unique_ptr<juce::AudioProcessorEditor> editor { plugin.createEditor() })
        out << "editor: " << editor->getWidth() << " x " << editor->getHeight() << "\n";
    else
        out << "editor: could not be opened\n";

    return out;
}
} // namespace offline_host
