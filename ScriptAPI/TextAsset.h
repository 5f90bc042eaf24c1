#pragma once
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.TextAsset: the script twin of a text asset; its text as the
// engine holds it.
class TextAsset : public Object
{
public:
    Ref<System::String> get_text();
};

void RegisterTextAssetClass(Durnex::Image* image);
} // namespace OrvelEngine
