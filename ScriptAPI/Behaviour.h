#pragma once
#include "ScriptAPI/Component.h"

namespace OrvelEngine
{
// OrvelEngine.Behaviour: a component that can be switched on and off.
class Behaviour : public Component
{
public:
    bool get_enabled();
    void set_enabled(bool enabled);
    // True while enabled on a game object active in the hierarchy.
    bool get_isActiveAndEnabled();
};

void DescribeBehaviourClass(Durnex::ClassBuilder<Behaviour>& builder);
} // namespace OrvelEngine
