/*
 * Keeps a list with one entry per living scope, so that nested scopes on one undo manager share
 * the step the outermost one began.
 */
#include "NamedTransaction.h"

#include <algorithm>
#include <vector>

namespace velto
{
namespace
{
    // Undo managers with an open named transaction, once per open scope; message thread only.
    std::vector<const juce::UndoManager*>& openScopes()
    {
        static std::vector<const juce::UndoManager*> scopes;
        return scopes;
    }
} // namespace

NamedTransaction::NamedTransaction (juce::UndoManager* um, const juce::String& name) : undoManager (um)
{
    if (undoManager == nullptr)
        return;

    if (! isOpen (undoManager))
        undoManager->beginNewTransaction (name);

    // Added when joining too, so the end of an inner scope leaves the outer entry and isOpen()
    // stays true.
    openScopes().push_back (undoManager);
}

NamedTransaction::~NamedTransaction()
{
    if (undoManager == nullptr)
        return;

    auto& scopes = openScopes();
    const auto found = std::find (scopes.rbegin(), scopes.rend(), undoManager);
    jassert (found != scopes.rend());

    // base() points one past the element a reverse iterator names, hence the step on before
    // converting.
    if (found != scopes.rend())
        scopes.erase (std::next (found).base());
}

bool NamedTransaction::isOpen (const juce::UndoManager* um)
{
    const auto& scopes = openScopes();
    return um != nullptr && std::find (scopes.begin(), scopes.end(), um) != scopes.end();
}
} // namespace velto
