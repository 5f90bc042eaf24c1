#pragma once

// The immediate-mode GUI's global managers, made at engine start and
// destroyed at teardown. The GUI code installs their owner once it has
// them; until then the calls do nothing.
void CreateGUIState();
void DestroyGUIState();

class GUIStateBackend
{
public:
    virtual void CreateState() = 0;
    virtual void DestroyState() = 0;

protected:
    ~GUIStateBackend() = default;
};

// Null takes it away again. The back end must outlive its use.
void SetGUIStateBackend(GUIStateBackend* backend);
