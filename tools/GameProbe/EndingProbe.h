#pragma once
// Logs the closing story's steps as they are raised ("EndingProbe
// frame=140 page=3", "EndingProbe frame=300 event=SequenceEnded"), so
// recorded runs can follow the ending scene's pages.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/SceneClasses.h"

class EndingProbe : public OrvelEngine::DurnexBehaviour
{
public:
    void OnEnable();
    void OnDisable();
    void OnPageShown(int32_t page);
    void OnSequenceEnded();

private:
    Durnex::Ref<Durnex::Delegate<void(int32_t)>> m_PageHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_EndHandler;
};

// Registers the class in the probe image.
void RegisterEndingProbe(Durnex::Image* image);
