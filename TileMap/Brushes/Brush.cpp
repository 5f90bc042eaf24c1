/*
 * Holds the parts of a brush that need no grid access: defaults, flag bits, labels, the shared
 * static objects and the finishing step for tile objects. Flag changes go through SetFlagBit,
 * which reads and writes the word through the virtual accessors, so a brush that redirects its
 * flags is respected. PostProcessTile asks the virtual GetMaterialMappings for two lists, lets
 * ApplyMaterialMappings swap the materials, then sets tag and layer. The shared context and
 * scratch tile are made on first use and stay until ResetStatics drops them.
 */
#include "TileMap/Brushes/Brush.h"
#include <algorithm>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/TileData.h"

const char* const Brush::kDefaultTag = "Untagged";
const char* const Brush::kLabelSeparator = " : ";

namespace
{
Durnex::Ref<BrushContext> s_SharedBrushContext;
Durnex::Ref<TileData> s_Scratch;
constexpr int kUserFlagCount = 16;
} // namespace

void Brush::ctor()
{
    SyncedFlag = true;
    CreationKind = 1;
    Tag = Durnex::NewString(kDefaultTag);
    ApplyFacingCorrection = true;
    // GetTileMatrix multiplies by this and CalculateOffsetFromMatrix divides by it in scale mode
    // 2, so the zero-filled value would not do.
    CustomScale = OrvelEngine::Vector3::get_allOnes();
    ScriptableObject::ctor();
}

Durnex::Ref<BrushContext> Brush::get_SharedContext()
{
    if (s_SharedBrushContext.Get() == nullptr)
        s_SharedBrushContext = Durnex::New<BrushContext>();
    return s_SharedBrushContext;
}

Durnex::Ref<TileData> Brush::get_ScratchTile()
{
    if (s_Scratch.Get() == nullptr)
        s_Scratch = Durnex::New<TileData>();
    return s_Scratch;
}

// Drops the event's subscribers along with the shared objects, so handlers must subscribe again
// afterwards.
void Brush::ResetStatics()
{
    s_SharedBrushContext = nullptr;
    s_Scratch = nullptr;
    BrushTilePainted.Clear();
}

bool Brush::HasUserFlag(int32_t flag)
{
    if (flag < 1 || flag > kUserFlagCount)
        Durnex::ThrowArgumentOutOfRangeException("flag");
    // Flags count from 1 but bits from 0: flag 1 tests 0x1 and flag 16 tests 0x8000.
    return (get_Flags() & (1 << (flag - 1))) != 0;
}

void Brush::SetUserFlag(int32_t flag, bool on)
{
    if (flag < 1 || flag > kUserFlagCount)
        Durnex::ThrowArgumentOutOfRangeException("flag");
    SetFlagBit(flag - 1, on);
}

bool Brush::get_IsSolid()
{
    return (static_cast<uint32_t>(get_Flags()) & kSolidFlag) != 0;
}

void Brush::set_IsSolid(bool on)
{
    // Bit 19 is 1 << 19 = 0x80000, the value of kSolidFlag that the getter tests; the two must
    // stay in step.
    SetFlagBit(19, on);
}

void Brush::SetFlagBit(int32_t bit, bool on)
{
    const int32_t mask = 1 << bit;
    const int32_t flags = get_Flags();
    set_Flags(on ? (flags | mask) : (flags & ~mask));
}

// The result has 16 entries whatever the text holds. "a;;b" gives "a", "", "b" and then thirteen
// empty strings, so an empty part keeps its position.
Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> Brush::GetUserFlagLabels()
{
    using Labels = Durnex::Array<Ref<System::String>>;
    Ref<Labels> labels = Labels::New(kUserFlagCount);
    const std::string text = UserFlagLabels.Get() != nullptr ? Durnex::StringToUtf8(UserFlagLabels) : std::string();
    int32_t count = 0;
    if (!text.empty())
    {
        size_t start = 0;
        for (;;)
        {
            const size_t end = text.find(';', start);
            const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Parts past the sixteenth are counted but not stored, which is why the filling loop
            // below clamps its start.
            if (count < kUserFlagCount)
                (*labels)[count] = Durnex::NewString(part.c_str());
            ++count;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    for (int32_t i = count < kUserFlagCount ? count : kUserFlagCount; i < kUserFlagCount; ++i)
        (*labels)[i] = Durnex::NewString("");
    return labels;
}

Durnex::Ref<System::String> Brush::get_DisplayName()
{
    return get_name();
}

Durnex::Ref<System::String> Brush::get_Label()
{
    const std::string text = Durnex::StringToUtf8(get_DisplayName()) + kLabelSeparator + Durnex::StringToUtf8(get_KindText());
    return Durnex::NewString(text.c_str());
}

void Brush::PrepareTileData(Ref<BrushContext>, Ref<TileData> tile, int32_t)
{
    // PaintTile and Refresh give up when the flags are still zero after this step; this bit lets a
    // brush without flags of its own paint.
    tile->flags |= TileFlags::kPrepared;
}

void Brush::PostProcessTile(Ref<BrushContext>, Ref<TileData> tile)
{
    if (tile.Get() == nullptr)
        return;
    Ref<OrvelEngine::GameObject> object = tile->gameObject;
    if (!object)
        return;
    Ref<Durnex::Array<Ref<OrvelEngine::Material>>> from;
    Ref<Durnex::Array<Ref<OrvelEngine::Material>>> to;
    if (GetMaterialMappings(from, to))
        ApplyMaterialMappings(object, from, to);
    if (OverrideTag)
        object->set_tag(Tag);
    if (OverrideLayer)
        object->set_layer(Layer);
    // Comes last, so the hook sees the object with its materials, tag and layer already set.
    EditorHooks::NotifyObjectCreated(object);
}

Durnex::Ref<OrvelEngine::Material> Brush::RemapMaterial(Ref<OrvelEngine::Material> material,
                                                        const Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& from,
                                                        const Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& to)
{
    if (from.Get() == nullptr || to.Get() == nullptr)
        return material;
    for (int32_t i = 0; i < from->Length(); ++i)
    {
        // The first match decides. With from [A, B] and to [X], A becomes X, while B has no
        // partner and stays B.
        if ((*from)[i].Get() == material.Get())
            return i < to->Length() ? (*to)[i] : material;
    }
    return material;
}

void Brush::ApplyMaterialMappings(Ref<OrvelEngine::GameObject> object, const Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& from,
                                  const Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& to)
{
    const int32_t pairs = std::min(Durnex::ArrayLength(from.Get()), Durnex::ArrayLength(to.Get()));
    if (pairs <= 0)
        return;
    for (const Ref<OrvelEngine::MeshRenderer>& renderer : *object->GetComponentsInSelfAndChildren<OrvelEngine::MeshRenderer>(false))
    {
        Ref<Durnex::Array<Ref<OrvelEngine::Material>>> materials = renderer->get_sharedMaterials();
        if (materials.Get() == nullptr)
            continue;
        for (int32_t j = 0; j < pairs; ++j)
        {
            for (Ref<OrvelEngine::Material>& material : *materials)
            {
                // Pairs run one after another over the same slots, so replacements can chain: from
                // [A, B] and to [B, C] turn a slot holding A into B and then into C.
                if (material == (*from)[j])
                    material = (*to)[j];
            }
        }
        renderer->set_sharedMaterials(materials);
    }
}
