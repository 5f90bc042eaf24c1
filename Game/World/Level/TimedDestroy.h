#pragma once
// Removes its own game object a set time after it starts, through the
// engine's delayed destroy. Spawners set the delay on the copies they make
// before those start.
#include "ScriptAPI/SceneClasses.h"

class TimedDestroy : public OrvelEngine::DurnexBehaviour
{
public:
    float delay = 0.0F;

    void Start();
};
