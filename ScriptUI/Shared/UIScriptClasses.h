#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"

// Script classes of the UI image that C++ code asks for by kind: the open
// generic definitions (made when the image registers) and the interfaces
// components are searched by.
namespace ScriptUI
{
enum class UIClassKind : int32_t
{
    IndexedListDefinition,
    ObjectPoolDefinition,
    RebuildableElement,
    VertexListModifier,
    RenderMaterialModifier,
    GraphicEnableListener,
    MaskSource,
    MaskStateListener,
    LayoutSizeSource,
    LayoutDriver,
    LayoutSelfDriver,
    LayoutGroupDriver,
    LayoutExclusion,
    Count,
};

// Null until the image has registered (or after the runtime stopped).
Durnex::Class* UIClass(UIClassKind kind);
void SetUIClass(UIClassKind kind, Durnex::Class* klass);
// The script type object of a UI class.
Durnex::Ref<System::Type> UITypeOf(UIClassKind kind);
} // namespace ScriptUI
