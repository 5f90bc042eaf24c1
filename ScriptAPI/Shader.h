#pragma once
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.Shader: shaders by name, and the ids of property names that
// the material members take.
class Shader : public Object
{
public:
    // Null when no shader has that name.
    static Ref<Shader> Find(Ref<System::String> name);
    // The same name gives the same id every time; null gives -1.
    static int32_t PropertyToID(Ref<System::String> name);
};
} // namespace OrvelEngine
