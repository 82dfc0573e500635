#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Names used in the parameter state tree, the host state and parameter snapshots. */
namespace velto::state
{
inline const juce::Identifier paramType { "PARAM" };
inline const juce::Identifier idProp { "id" };
inline const juce::Identifier valueProp { "value" };
inline const juce::Identifier snapshotType { "SNAPSHOT" };
inline const juce::Identifier presetNameId { "presetName" };
inline const juce::Identifier uiScaleId { "uiScale" };
inline const juce::Identifier stateVersionId { "stateVersion" };
inline const juce::Identifier savedById { "savedBy" };

/** A product's release time and the switch that mirrors its minimum (automatic release). */
inline const juce::String releaseId { "release" };
inline const juce::String autoReleaseId { "autoRelease" };

/** Release at or below this normalised value is automatic release. */
constexpr float automaticReleaseLimit = 0.0001f;

/** The child of tree whose "id" is id, or an invalid tree. */
juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& id);

/** Reads a stored parameter value the parameters can take: a number, or the text of a decimal
    number, finite as a float. False for "nan", "inf", other text and anything else. */
bool readValue (const juce::var& stored, float& value);

/** The value tree of outside XML, as juce::ValueTree::fromXml makes it, but with only the first
    of a property that a node repeats: the one getProperty reads, where createXml would write
    every copy and removeProperty would uncover the next. Repeats are found by the names the tree
    holds: fromXml reads an attribute "base64:NAME" whose value holds a '.' as the property NAME,
    a block of the byte count written before the '.'. Such an attribute is dropped where that
    count is not a plain number its digits can hold (JUCE would allocate it whatever it is) or
    NAME is empty. Takes the attributes off the XML's elements as it reads them. Time linear in
    the attributes, but for u different names in a node, which costs u * u. */
juce::ValueTree treeWithoutRepeats (juce::XmlElement& xml);

/** Whether the state has both release parameters and "release" sits at its minimum; the
    stored "autoRelease" value always mirrors this. */
bool releaseIsAutomatic (const juce::AudioProcessorValueTreeState& parameters);
} // namespace velto::state
