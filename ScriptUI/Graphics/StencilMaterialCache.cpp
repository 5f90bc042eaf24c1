/*
 * Hands out material copies that draw only where the stencil test against a given id passes, and
 * counts their users. Acquire looks for an entry with the same base and id before it makes a new
 * one, and Release finds the entry again by the copy itself. Both work on the one static list, so
 * each successful Acquire needs exactly one Release.
 */
#include "ScriptUI/Graphics/StencilMaterialCache.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/UIDestroyUtility.h"

namespace ScriptUI
{
namespace E = OrvelEngine;

namespace
{
const char* const kStencilProperty = "_Stencil";
const char* const kStencilComparisonProperty = "_StencilComp";
// The engine's "equal" stencil comparison.
const int32_t kStencilCompareEqual = 3;

Ref<System::String> Text(const std::string& text) { return Durnex::NewString(text.c_str()); }
std::string NameOf(Ref<E::Material> material) { return Durnex::StringToUtf8(material->get_name()); }
} // namespace

Ref<StencilEntryList> StencilMaterialCache::m_List;

Ref<StencilEntryList> StencilMaterialCache::Entries()
{
    // The list is made on first use, whether that comes from Acquire or from Release.
    if (m_List.Get() == nullptr)
        m_List = Durnex::New<StencilEntryList>();
    return m_List;
}

Ref<E::Material> StencilMaterialCache::Acquire(Ref<E::Material> baseMaterial, int32_t stencilID)
{
    if (stencilID <= 0 || !baseMaterial)
        return Ref<E::Material>();
    // This check comes before the search, so a refused base never gets an entry and the caller has
    // nothing to release.
    if (!baseMaterial->HasProperty(Text(kStencilProperty)))
    {
        const std::string warning = "Material " + NameOf(baseMaterial) +
                                    " doesn't have a stencil ID property, so it cannot be drawn under a mask";
        E::Debug::WriteWarningWithContext(Ref<System::Object>(Text(warning).Get()), Ref<E::Object>(baseMaterial));
        return Ref<E::Material>();
    }
    Ref<StencilEntryList> entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<StencilMaterialEntry> entry = entries->get_Item(i);
        // Both parts of the key must match: one base used at ids 1 and 3 has two entries and two
        // copies.
        if (E::Object::op_Equality(entry->baseMat, baseMaterial) && entry->stencilID == stencilID)
        {
            ++entry->count;
            return entry->customMat;
        }
    }
    Ref<StencilMaterialEntry> entry = Durnex::New<StencilMaterialEntry>();
    // The count starts at 1 for the caller that is getting the new copy.
    entry->count = 1;
    entry->baseMat = baseMaterial;
    // The copy takes the base's properties as they are now; a later hit returns it without copying
    // them again.
    entry->customMat = Durnex::New<E::Material>(baseMaterial);
    entry->customMat->set_name(Text("Stencil Id:" + std::to_string(stencilID) + ", " + NameOf(baseMaterial) + " (masked)"));
    entry->customMat->set_hideFlags(E::HideFlags::HideAndDontSave);
    entry->stencilID = stencilID;
    // The comparison property is optional, unlike the stencil id: without it the copy still gets
    // its id but no comparison is written.
    if (baseMaterial->HasProperty(Text(kStencilComparisonProperty)))
        entry->customMat->SetIntAsFloat(Text(kStencilComparisonProperty), kStencilCompareEqual);
    entry->customMat->SetIntAsFloat(Text(kStencilProperty), stencilID);
    entries->Add(entry);
    return entry->customMat;
}

void StencilMaterialCache::Release(Ref<E::Material> stencilMaterial)
{
    if (!stencilMaterial)
        return;
    Ref<StencilEntryList> entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<StencilMaterialEntry> entry = entries->get_Item(i);
        if (!E::Object::op_Equality(entry->customMat, stencilMaterial))
            continue;
        // After two Acquire calls the count is 2: the first Release leaves 1 and keeps the copy,
        // the second reaches 0 and destroys it.
        if (--entry->count == 0)
        {
            UIDestroyUtility::DestroyNow(Ref<E::Object>(entry->customMat));
            entry->baseMat = nullptr;
            // Removing inside the forward loop works because the method returns right after it;
            // going on would skip the entry that moved into this place.
            entries->RemoveAt(i);
        }
        return;
    }
}

void RegisterStencilMaterialCacheClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<StencilMaterialEntry>(image, kScriptUINamespace, "StencilMaterialEntry")
        .Field("baseMat", &StencilMaterialEntry::baseMat)
        .Field("customMat", &StencilMaterialEntry::customMat)
        .Field("count", &StencilMaterialEntry::count)
        .Field("stencilID", &StencilMaterialEntry::stencilID)
        .Build();
    // The cache has no instances, so scripts see it as a static class; Entries is not registered
    // and serves native callers only.
    ClassBuilder<StaticClass>(image, kScriptUINamespace, "StencilMaterialCache")
        .StaticField("m_List", &StencilMaterialCache::m_List, {.flags = kFieldPrivate})
        .Method<&StencilMaterialCache::Acquire>("Acquire")
        .Method<&StencilMaterialCache::Release>("Release")
        .Build();
}
} // namespace ScriptUI
