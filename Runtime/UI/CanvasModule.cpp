/*
 * Hands the module registry one function that registers the callbacks of the four canvas classes,
 * so nothing is registered until the registry runs that step.
 */
#include "Runtime/UI/CanvasModule.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/BaseObject/Managers.h"

namespace
{
void RegisterCanvasClasses()
{
    CanvasRenderer::RegisterClassCallbacks();
    CanvasGroup::RegisterClassCallbacks();
    RectTransform::RegisterClassCallbacks();
    Canvas::RegisterClassCallbacks();
}
} // namespace

void RegisterCanvasModule()
{
    ModuleRegistry::AddModule(&RegisterCanvasClasses, nullptr);
}
