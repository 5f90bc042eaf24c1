#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"

namespace Durnex
{
struct Image;
}

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.AttributeHelperEngine: the engine's questions about the
// attributes of a script component class. Every walk up the bases stops
// before OrvelEngine.DurnexBehaviour; each class is asked about its own
// attributes only.
struct AttributeHelperEngine
{
    // The types the class and its bases require, the class's first; null
    // without any. A class directly under DurnexBehaviour with exactly one
    // attribute gets that attribute's three slots, nulls kept.
    static Ref<Durnex::Array<Ref<System::Type>>> GetRequiredComponents(Ref<System::Type> klass);
    // The base-most class of the walk that allows one instance per object;
    // null when none does.
    static Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type);
    // Whether a class of the walk runs in edit mode.
    static bool CheckIsEditorScript(Ref<System::Type> klass);
};

void RegisterAttributeHelperEngineClass(Durnex::Image* image);
} // namespace OrvelEngine
