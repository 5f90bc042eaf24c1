#include "Runtime/IMGUI/GUIState.h"

namespace
{
GUIStateBackend* s_Backend = nullptr;
} // namespace

void SetGUIStateBackend(GUIStateBackend* backend)
{
    s_Backend = backend;
}

void CreateGUIState()
{
    if (s_Backend != nullptr)
        s_Backend->CreateState();
}

void DestroyGUIState()
{
    if (s_Backend != nullptr)
        s_Backend->DestroyState();
}
