#pragma once
// The start-up scene's one script: the first launch (and the first after a
// progress reset) goes to the intro, every later one to the menu.
#include "ScriptAPI/SceneClasses.h"

class StartupLoader : public OrvelEngine::DurnexBehaviour
{
public:
    void Start();
};
