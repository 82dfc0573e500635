#include "OpaqueBackstop.h"

#include <cmath>

namespace velto
{
OpaqueBackstop::StandIn::StandIn()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
}

OpaqueBackstop::OpaqueBackstop (juce::Component& t) : target (&t)
{
    target->addComponentListener (this);
    update();
}

OpaqueBackstop::~OpaqueBackstop()
{
    if (target != nullptr)
        target->removeComponentListener (this);
    leave();
}

const juce::Component* OpaqueBackstop::getStandIn() const noexcept
{
    return standIn.getParentComponent() != nullptr ? &standIn : nullptr;
}

void OpaqueBackstop::componentBeingDeleted (juce::Component&)
{
    // Clearing the pointer after unregistering keeps the destructor from touching a target that is
    // gone.
    target->removeComponentListener (this);
    target = nullptr;
    leave();
}

void OpaqueBackstop::leave()
{
    if (auto* parent = standIn.getParentComponent())
        parent->removeChildComponent (&standIn);
}

void OpaqueBackstop::update()
{
    auto* parent = target != nullptr ? target->getParentComponent() : nullptr;

    if (parent == nullptr || ! target->isTransformed() || ! target->isOpaque())
    {
        leave();
        return;
    }

    // Only whole pixels the target covers: a pixel it covers in part still needs what lies below.
    const auto area = target->getBounds().toFloat().transformedBy (target->getTransform());
    // Left and top round up, right and bottom down: 10.3 to 50.7 becomes 11 to 50.
    const auto inside = juce::Rectangle<int>::leftTopRightBottom (
        (int) std::ceil (area.getX()), (int) std::ceil (area.getY()), (int) std::floor (area.getRight()),
        (int) std::floor (area.getBottom()));

    if (standIn.getParentComponent() != parent)
    {
        leave();
        // Inserting at the target's own index pushes the target up one place, in front.
        parent->addChildComponent (standIn, parent->getIndexOfChildComponent (target));
    }
    else if (parent->getIndexOfChildComponent (&standIn) > parent->getIndexOfChildComponent (target))
    {
        standIn.toBehind (target);
    }

    standIn.setBounds (inside);
    standIn.setVisible (target->isVisible() && ! inside.isEmpty());
}
} // namespace velto
