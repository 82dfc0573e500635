#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velto
{
/**
    An empty opaque stand-in behind a component that carries a transform, such as an editor
    scaled by its host. When JUCE paints a parent it leaves out the areas of opaque children,
    but only of children without a transform: a parent that fills itself (JUCE's plug-in
    wrapper fills black) would fill the whole area under the scaled editor before every repaint.
    The stand-in covers the editor's area untransformed, paints nothing and takes no clicks.

    Message thread only. Follows the target's parent, bounds, transform and visibility.
*/
class OpaqueBackstop : private juce::ComponentListener
{
public:
    explicit OpaqueBackstop (juce::Component& target);
    ~OpaqueBackstop() override;

    OpaqueBackstop (const OpaqueBackstop&) = delete;
    OpaqueBackstop& operator= (const OpaqueBackstop&) = delete;

    /** The stand-in, while it covers for the target; null otherwise. */
    const juce::Component* getStandIn() const noexcept;

private:
    struct StandIn : juce::Component
    {
        StandIn();
        void paint (juce::Graphics&) override {}
    };

    void componentMovedOrResized (juce::Component&, bool, bool) override { update(); }
    void componentParentHierarchyChanged (juce::Component&) override { update(); }
    void componentVisibilityChanged (juce::Component&) override { update(); }
    void componentBeingDeleted (juce::Component&) override;

    void update();
    void leave();

    juce::Component* target;
    StandIn standIn;
};
} // namespace velto
