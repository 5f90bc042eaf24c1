#include "ScriptAPI/RectTransform.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterRectTransformClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<RectTransform>(image, "OrvelEngine", "RectTransform").Parent<Transform>().Build();
}
} // namespace OrvelEngine
