#include "ScriptAPI/GuiWindowCallback.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
namespace
{
Durnex::Image* s_DelegateImage = nullptr;
} // namespace

// The image the engine classes were registered in; the delegate classes
// are made there when first asked for.
Durnex::Image* Detail::EngineDelegateNamespace::PlainImage()
{
    Durnex::Class* anchor = Durnex::ClassOf<Object>();
    return anchor != nullptr ? Durnex::ClassImage(anchor) : s_DelegateImage;
}

void RegisterGuiWindowCallbackClass(Durnex::Image* image)
{
    s_DelegateImage = image;
    Durnex::ClassOf<GuiWindowCallback>();
}
} // namespace OrvelEngine
