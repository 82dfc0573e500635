/*
 * Connects a dropdown to a choice parameter by filling its hooks with lambdas that read the
 * parameter live, so no index is stored here. A pick travels through selectIndex to the parameter
 * attachment, whose callback repaints the dropdown and refreshes its help text. The lambdas
 * capture this attachment, which is why the destructor has to empty the hooks.
 */
#include "ChoiceAttachment.h"

namespace velto::onyx
{
ChoiceAttachment::ChoiceAttachment (GlassDropdown& d, juce::AudioParameterChoice& p, juce::UndoManager* undoManager,
                                    juce::StringArray help)
    : dropdown (&d), parameter (&p), choiceHelp (std::move (help)),
      attachment (
          p, [this] (float) { valueChanged(); }, undoManager)
{
    d.getText = [this] { return parameter->getCurrentChoiceName(); };
    d.getIndex = [this] { return parameter->getIndex(); };
    d.getCount = [this] { return parameter->choices.size(); };
    d.selectIndex = [this] (int i) { attachment.setValueAsCompleteGesture ((float) i); };
    d.buildMenu = [this] (juce::PopupMenu& menu) {
        const int current = parameter->getIndex();

        for (int i = 0; i < parameter->choices.size(); ++i)
        {
            juce::PopupMenu::Item item (parameter->choices[i]);
            item.setTicked (i == current);
            // The menu may outlive the dropdown and this attachment: the action goes through the
            // dropdown's hook, which this attachment empties when it is destroyed.
            item.setAction ([safe = dropdown, i] {
                if (safe != nullptr && safe->selectIndex)
                    safe->selectIndex (i);
            });
            menu.addItem (std::move (item));
        }
    };
    d.setTitle (parameter->getName (32));

    // Runs valueChanged once, so the help text fits the starting choice before anything has
    // changed.
    attachment.sendInitialUpdate();
}

ChoiceAttachment::~ChoiceAttachment()
{
    // The safe pointer is null if the dropdown was deleted first; then there are no hooks left to
    // empty.
    if (dropdown != nullptr)
    {
        dropdown->getText = nullptr;
        dropdown->getIndex = nullptr;
        dropdown->getCount = nullptr;
        dropdown->selectIndex = nullptr;
        dropdown->buildMenu = nullptr;
    }
}

void ChoiceAttachment::valueChanged()
{
    if (dropdown == nullptr)
        return;

    // The new value need not be passed on: painting fetches the name again through getText.
    dropdown->repaint();
    updateHelp();
}

void ChoiceAttachment::updateHelp()
{
    const int i = parameter->getIndex();

    if (i >= 0 && i < choiceHelp.size())
    {
        dropdown->getProperties().set ("veltoHelp", choiceHelp[i]);
        dropdown->setDescription (choiceHelp[i]);
    }
}
} // namespace velto::onyx
