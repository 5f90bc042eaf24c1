#pragma once
#include "ScriptAPI/RenderingClasses.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"

// OrvelEngine.UI.StencilMaterialCache: one stencil variant per base
// material and stencil id, shared by the graphics that draw at that mask
// depth and counted; the last release destroys it.
namespace ScriptUI
{
using Durnex::Ref;

class StencilMaterialEntry : public System::Object
{
public:
    Ref<OrvelEngine::Material> baseMat;
    Ref<OrvelEngine::Material> customMat;
    int32_t count;
    int32_t stencilID;
};

using StencilEntryList = System::Collections::Generic::List<Ref<StencilMaterialEntry>>;

struct StencilMaterialCache
{
    // The variant of the base for the id: none for an id below 1, a none
    // or destroyed base, or a base without the stencil-reference property
    // (a warning names it).
    static Ref<OrvelEngine::Material> Acquire(Ref<OrvelEngine::Material> baseMaterial, int32_t stencilID);
    // One user less; a material that is no cached variant: nothing.
    static void Release(Ref<OrvelEngine::Material> stencilMaterial);
    // The entries, in order of creation.
    static Ref<StencilEntryList> Entries();

    static Ref<StencilEntryList> m_List;
};

void RegisterStencilMaterialCacheClasses(Durnex::Image* image);
} // namespace ScriptUI
