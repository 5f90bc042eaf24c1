/*
 * Gathers the quads of many sprites into shared vertex, UV, colour and triangle arrays and sends
 * them to one skinned mesh. Attach takes a slot from the free list, ties its bone to the sprite's
 * transform and re-sorts the draw order; Detach hands the slot back through ReleaseSlot. Until
 * SetUp has found a renderer, sprites given to Attach wait in m_Pending. Changes only raise dirty
 * flags, and Upload, run from LateUpdate or EditorRefresh, reads and clears them. A slot's index
 * fixes its vertices and its bone for good, so reordering rewrites triangles and never moves
 * vertices.
 */
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include <algorithm>
#include "TouchUI/Sprites/SpriteLiterals.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

// --- Set-up and growth ---------------------------------------------------------

void SpriteBatchManager::SetUp()
{
    // Without a renderer the method returns with m_SetUp still false, so a later call tries again
    // and the queued sprites stay queued.
    if (m_SetUp)
        return;
    m_Renderer = SpriteScriptCalls::GetSkinnedRenderer(*this);
    if (!SpriteScriptCalls::IsLive(m_Renderer))
    {
        SpriteScriptCalls::LogError(SpriteLiterals::kNoSkinnedRenderer);
        return;
    }
    Material* material = SpriteScriptCalls::RendererSharedMaterial(m_Renderer);
    if (SpriteScriptCalls::IsLive(material))
        m_Texture = SpriteScriptCalls::MaterialMainTexture(material);
    if (!SpriteScriptCalls::IsLive(SpriteScriptCalls::SkinnedSharedMesh(m_Renderer)))
        SpriteScriptCalls::SetSkinnedSharedMesh(m_Renderer, SpriteScriptCalls::NewMesh());
    m_Mesh = SpriteScriptCalls::SkinnedSharedMesh(m_Renderer);
    SpriteScriptCalls::MeshMarkDynamic(m_Mesh);
    if (keepAcrossScenes)
    {
        SpriteScriptCalls::DontDestroyOnLoad(this);
        SpriteScriptCalls::DontDestroyOnLoad(m_Mesh);
    }
    GrowSlots(blockSize);
    SpriteScriptCalls::SetRotationIdentity(SpriteScriptCalls::TransformOf(*this));
    // Set before the queue is drained, because Attach would otherwise put each sprite straight
    // back into m_Pending.
    m_SetUp = true;
    std::vector<SpriteRoot*> waiting;
    waiting.swap(m_Pending);
    for (SpriteRoot* sprite : waiting)
        if (SpriteScriptCalls::IsLive(sprite))
            Attach(sprite);
}

// Writes the two triangles of the quad whose first vertex is b into the six entries belonging to a
// place in the draw order. Position 2 with b = 8 fills entries 12 to 17: 8, 9, 11, 11, 9, 10 for
// winding 0, and 8, 11, 9, 11, 10, 9 for any other value, which turns the faces the other way.
void SpriteBatchManager::WriteTriangles(int32_t position, int32_t b, int32_t winding)
{
    int32_t* t = &m_Triangles[static_cast<size_t>(position) * 6];
    if (winding == 0)
    {
        t[0] = b;
        t[1] = b + 1;
        t[2] = b + 3;
        t[3] = b + 3;
        t[4] = b + 1;
        t[5] = b + 2;
        return;
    }
    t[0] = b;
    t[1] = b + 3;
    t[2] = b + 1;
    t[3] = b + 3;
    t[4] = b + 2;
    t[5] = b + 1;
}

// Both callers pass the same transform twice, which gives the identity (up to rounding) for an
// invertible transform. A quad's vertices are therefore read in the local space of its bone.
Matrix4x4 SpriteBatchManager::BindPoseFor(Transform* bone, Transform* of)
{
    return SpriteScriptCalls::WorldToLocalMatrix(bone) * SpriteScriptCalls::LocalToWorldMatrix(of);
}

// Adds up to count slots and returns the old slot count, which is the index of the first new slot
// if any was added.
int32_t SpriteBatchManager::GrowSlots(int32_t count)
{
    // A block of no slots would leave an empty free list to take from.
    count = std::max(count, 1);
    const size_t old = m_Slots.size();
    // Past the mesh's vertex limit the engine refuses the whole mesh and
    // every sprite of the manager would vanish: the growth stops short.
    const int32_t room = kMaxSlots - static_cast<int32_t>(old);
    // With 16380 slots and a count of 10, room is 3 and only 3 are added. At 16383 nothing is
    // added, so callers must check the free list again afterwards.
    if (count > room)
    {
        SpriteScriptCalls::LogError(SpriteLiterals::kSlotLimitReached);
        count = room;
        if (count <= 0)
            return static_cast<int32_t>(old);
    }
    Transform* own = SpriteScriptCalls::TransformOf(*this);
    const size_t total = old + static_cast<size_t>(count);
    m_Slots.resize(total);
    m_Bones.resize(total);
    m_BindPoses.resize(total);
    m_Vertices.resize(total * 4);
    m_BoneWeights.resize(total * 4);
    m_UVs.resize(total * 4);
    m_Colors.resize(total * 4);
    m_Triangles.resize(total * 6);
    // The resizes above may have moved the arrays, so existing slots need the new addresses before
    // they write again. The slots themselves are separate heap objects, so pointers to them in the
    // lists and the draw order stay valid.
    for (size_t i = 0; i < old; ++i)
        m_Slots[i]->AttachSharedArrays(m_Vertices.data(), m_UVs.data(), m_SecondUVs.data(), m_Colors.data());
    const Matrix4x4 ownPose = BindPoseFor(own, own);
    for (size_t v = old; v < total; ++v)
    {
        m_Slots[v] = std::make_unique<SharedSpriteQuad>();
        SharedSpriteQuad* slot = m_Slots[v].get();
        const int32_t index = static_cast<int32_t>(v);
        slot->slotIndex = index;
        slot->set_manager(this);
        slot->AttachSharedArrays(m_Vertices.data(), m_UVs.data(), m_SecondUVs.data(), m_Colors.data());
        for (int k = 0; k < 4; ++k)
        {
            // Slot 3 owns vertices 12 to 15 for as long as it exists.
            slot->vertexIndices[k] = slot->uvIndices[k] = slot->colorIndices[k] = index * 4 + k;
            // All four corners follow one bone at full weight, and the bone's index is the slot's
            // index. Giving the slot to another sprite thus means replacing its bone entry, not
            // its weights.
            m_BoneWeights[v * 4 + static_cast<size_t>(k)] = SpriteBoneWeight{1.0F, 0.0F, 0.0F, 0.0F, index, 0, 0, 0};
        }
        m_FreeList.Add(slot);
        // The slot joins the end of the draw order, so its place there equals its index and the
        // triangles go to the matching entries. RebuildDrawOrder, which Attach calls, rewrites
        // them with triangleWinding.
        WriteTriangles(index, index * 4, 1);
        m_DrawOrder.push_back(slot);
        // A slot without a sprite hangs on the manager's own transform, so the bone array has no
        // empty entry.
        m_Bones[v] = own;
        m_BindPoses[v] = ownPose;
    }
    vertsChanged = uvsChanged = colorsChanged = true;
    m_TrianglesDirty = true;
    return static_cast<int32_t>(old);
}

// --- Sprites -----------------------------------------------------------------------

SharedSpriteQuad* SpriteBatchManager::Attach(SpriteRoot* sprite)
{
    if (sprite == nullptr)
    {
        SpriteScriptCalls::LogError(SpriteLiterals::kNullSpriteToAttach);
        return nullptr;
    }
    // Attaching a sprite that already holds one of this manager's slots returns that slot and
    // changes nothing.
    if (sprite->manager == this && sprite->inManager)
        if (auto* held = dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad); held != nullptr && held->manager == this)
            return held;
    // Null here means queued, not failed: SetUp attaches the sprite later. The search keeps a
    // sprite from being queued twice.
    if (!m_SetUp)
    {
        if (std::find(m_Pending.begin(), m_Pending.end(), sprite) == m_Pending.end())
            m_Pending.push_back(sprite);
        return nullptr;
    }
    if (m_FreeList.get_Empty())
        GrowSlots(blockSize);
    // GrowSlots adds nothing once the slot limit is reached, so the list can still be empty.
    if (m_FreeList.get_Empty())
    {
        SpriteScriptCalls::LogError(SpriteLiterals::kNoFreeSlot);
        return nullptr;
    }
    SharedSpriteQuad* slot = m_FreeList.get_Head();
    m_FreeList.Remove(slot);
    slot = m_Slots[static_cast<size_t>(slot->slotIndex)].get();

    sprite->set_quad(slot);
    sprite->manager = this;
    sprite->inManager = true;
    // Copied before RebuildDrawOrder runs below, since the sort reads the slot's drawOrder and not
    // the sprite's.
    slot->drawOrder = sprite->drawOrder;
    Transform* bone = SpriteScriptCalls::TransformOf(*sprite);
    m_Bones[static_cast<size_t>(slot->slotIndex)] = bone;
    m_BindPoses[static_cast<size_t>(slot->slotIndex)] = BindPoseFor(bone, bone);
    m_ActiveList.Add(slot);
    slot->Init();
    RebuildDrawOrder();
    vertsChanged = uvsChanged = true;
    // The bone and bind pose set above reach the engine only in the full rebuild that this flag
    // triggers.
    m_TrianglesDirty = true;
    return slot;
}

// An object without a sprite component gives null with no error logged; only a null object is
// reported.
SharedSpriteQuad* SpriteBatchManager::Attach(GameObject* gameObject)
{
    if (gameObject == nullptr)
    {
        SpriteScriptCalls::LogError(SpriteLiterals::kNullSpriteToAttach);
        return nullptr;
    }
    SpriteRoot* sprite = SpriteScriptCalls::SpriteOnObject(gameObject);
    return sprite != nullptr ? Attach(sprite) : nullptr;
}

SpriteRoot* SpriteBatchManager::Spawn(GameObject* prefab)
{
    return Spawn(prefab, Vector3{0.0F, 0.0F, 0.0F}, Quaternion::get_identityRotation());
}

// The result is the clone's sprite even when Attach has merely queued it or found no slot. It is
// null when the clone has no sprite component, though the clone then still exists in the scene.
SpriteRoot* SpriteBatchManager::Spawn(GameObject* prefab, Vector3 position, Quaternion rotation)
{
    if (prefab == nullptr)
    {
        SpriteScriptCalls::LogError(SpriteLiterals::kNullPrefabToSpawn);
        return nullptr;
    }
    GameObject* clone = SpriteScriptCalls::InstantiateAt(prefab, position, rotation);
    if (clone == nullptr)
        return nullptr;
    SpriteRoot* sprite = SpriteScriptCalls::SpriteOnObject(clone);
    Attach(clone);
    return sprite;
}

void SpriteBatchManager::Detach(SpriteRoot* sprite)
{
    if (sprite == nullptr)
    {
        SpriteScriptCalls::LogError(SpriteLiterals::kNullSpriteToDetach);
        return;
    }
    // A sprite whose quad is not a shared slot is left untouched, its manager fields included.
    auto* slot = dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad);
    if (slot == nullptr)
        return;
    // If the sprite belongs to another manager its fields are kept, and ReleaseSlot ignores that
    // manager's slot in the same way.
    if (sprite->manager == this)
    {
        sprite->manager = nullptr;
        sprite->inManager = false;
    }
    ReleaseSlot(slot);
}

// A sprite destroyed while queued must not be attached at set-up (nor be
// left in the queue: nothing else keeps its script object alive).
void SpriteBatchManager::ForgetSprite(SpriteRoot* sprite)
{
    m_Pending.erase(std::remove(m_Pending.begin(), m_Pending.end(), sprite), m_Pending.end());
}

void SpriteBatchManager::ReleaseSlot(SharedSpriteQuad* slot)
{
    // Only this manager's slots go back to its free list: another manager's
    // slot indexes arrays that are not ours.
    if (slot == nullptr || slot->manager != this)
        return;
    // The slot's triangles stay in the mesh while it is free, so its corners are collapsed to one
    // point to leave nothing to draw. Both the slot's own copy and the shared array are cleared.
    for (int k = 0; k < 4; ++k)
    {
        slot->vertices[k] = Vector3{0.0F, 0.0F, 0.0F};
        m_Vertices[static_cast<size_t>(slot->vertexIndices[k])] = Vector3{0.0F, 0.0F, 0.0F};
    }
    m_ActiveList.Remove(slot);
    // The sprite's transform may be about to disappear, so the bone goes back to the manager's
    // transform, provided the manager's own object still exists.
    if (SpriteScriptCalls::ObjectExists(*this))
        m_Bones[static_cast<size_t>(slot->slotIndex)] = SpriteScriptCalls::TransformOf(*this);
    slot->ClearHidden();
    // The sprite may have been given another quad by now; only a link back to this slot is cut.
    if (slot->sprite != nullptr && slot->sprite->spriteQuad == slot)
        slot->sprite->spriteQuad = nullptr;
    slot->sprite = nullptr;
    m_FreeList.Add(slot);
    // Vertices alone are marked, which avoids a full rebuild. The changed bone entry goes to the
    // renderer with the next rebuild.
    vertsChanged = true;
}

// Walks the active slots, so a sprite still waiting in m_Pending does not count as held.
bool SpriteBatchManager::HoldsSprite(SpriteRoot* sprite)
{
    if (sprite == nullptr)
        return false;
    for (SharedSpriteQuad* slot = m_ActiveList.get_Head(); slot != nullptr; slot = slot->next)
        if (slot->sprite == sprite)
            return true;
    return false;
}

// Free slots are returned as well; null only means that the index is out of range.
SharedSpriteQuad* SpriteBatchManager::GetSlot(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Slots.size())
        return nullptr;
    return m_Slots[static_cast<size_t>(index)].get();
}

// --- Draw order ----------------------------------------------------------------------

int32_t SpriteBatchManager::PositionOf(const SharedSpriteQuad* slot) const
{
    // Null and slots of another manager both give -1, which the reordering methods below use as
    // their test for a slot they may move.
    if (slot == nullptr)
        return -1;
    auto it = std::find(m_DrawOrder.begin(), m_DrawOrder.end(), slot);
    return it != m_DrawOrder.end() ? static_cast<int32_t>(it - m_DrawOrder.begin()) : -1;
}

// Sorts all slots by drawOrder and writes their triangles in that sequence. If slots 0, 1 and 2
// have orders 5, 1 and 3, the list becomes 1, 2, 0 and the quads written start at vertices 4, 8
// and 0.
void SpriteBatchManager::RebuildDrawOrder()
{
    std::sort(m_DrawOrder.begin(), m_DrawOrder.end(),
              [](const SharedSpriteQuad* a, const SharedSpriteQuad* b) { return SlotLayerComparer::Compare(a, b) < 0; });
    for (size_t k = 0; k < m_DrawOrder.size(); ++k)
        WriteTriangles(static_cast<int32_t>(k), m_DrawOrder[k]->vertexIndices[0], triangleWinding);
    m_TrianglesDirty = true;
}

// Moves the entry at `from` to `to`, shifting the entries between by one
// place; triangles and list move together.
namespace
{
// Both places must be valid. With A, B, C, D, moving from 0 to 2 gives B, C, A, D: entries 6 to 17
// of the triangles slide down to 0, and the six saved ones land at 12.
void MoveEntry(std::vector<SharedSpriteQuad*>& order, std::vector<int32_t>& triangles, int32_t from, int32_t to)
{
    if (from == to)
        return;
    int32_t saved[6];
    std::copy_n(&triangles[static_cast<size_t>(from) * 6], 6, saved);
    SharedSpriteQuad* slot = order[static_cast<size_t>(from)];
    if (from < to)
    {
        std::copy(&triangles[static_cast<size_t>(from + 1) * 6], &triangles[static_cast<size_t>(to + 1) * 6],
                  &triangles[static_cast<size_t>(from) * 6]);
        std::copy(order.begin() + from + 1, order.begin() + to + 1, order.begin() + from);
    }
    else
    {
        // Here the entries shift towards the end and the ranges overlap, so copying runs from the
        // back; a forward copy would overwrite entries not yet read.
        std::copy_backward(&triangles[static_cast<size_t>(to) * 6], &triangles[static_cast<size_t>(from) * 6],
                           &triangles[static_cast<size_t>(from + 1) * 6]);
        std::copy_backward(order.begin() + to, order.begin() + from, order.begin() + from + 1);
    }
    std::copy_n(saved, 6, &triangles[static_cast<size_t>(to) * 6]);
    order[static_cast<size_t>(to)] = slot;
}
} // namespace

// The slot takes the last entry's drawOrder plus one, so a later sort keeps it on top: among
// orders 1, 4 and 9, the first becomes 10. Moving one entry spares the full sort. The sprite's own
// drawOrder is not changed.
void SpriteBatchManager::BringToTop(SharedSpriteQuad* slot)
{
    const int32_t p = PositionOf(slot);
    if (p < 0)
        return;
    slot->drawOrder = m_DrawOrder.back()->drawOrder + 1;
    MoveEntry(m_DrawOrder, m_Triangles, p, static_cast<int32_t>(m_DrawOrder.size()) - 1);
    m_TrianglesDirty = true;
}

// Mirror of BringToTop: among orders 1, 4 and 9, the slot with 9 becomes 0 and moves to the front.
void SpriteBatchManager::SendToBottom(SharedSpriteQuad* slot)
{
    const int32_t p = PositionOf(slot);
    if (p < 0)
        return;
    slot->drawOrder = m_DrawOrder.front()->drawOrder - 1;
    MoveEntry(m_DrawOrder, m_Triangles, p, 0);
    m_TrianglesDirty = true;
}

void SpriteBatchManager::PlaceAbove(SharedSpriteQuad* slot, SharedSpriteQuad* other)
{
    const int32_t p = PositionOf(slot);
    const int32_t q = PositionOf(other);
    // Nothing happens if the slot is already above the other one. An unmanaged other is covered
    // too, since its -1 is below any valid p.
    if (p < 0 || q < p)
        return;
    slot->drawOrder = other->drawOrder + 1;
    // The entries between shift down by one, other included, so the slot lands directly above it:
    // in A, B, C, D, placing A above C gives B, C, A, D.
    MoveEntry(m_DrawOrder, m_Triangles, p, q);
    m_TrianglesDirty = true;
}

void SpriteBatchManager::PlaceBelow(SharedSpriteQuad* slot, SharedSpriteQuad* other)
{
    const int32_t p = PositionOf(slot);
    const int32_t q = PositionOf(other);
    // An unmanaged `other` has no place to go below.
    if (p < 0 || q < 0 || p < q)
        return;
    slot->drawOrder = other->drawOrder - 1;
    // Here other shifts up by one and the slot takes its place: in A, B, C, D, placing D below B
    // gives A, D, B, C.
    MoveEntry(m_DrawOrder, m_Triangles, p, q);
    m_TrianglesDirty = true;
}

// --- Uploads -------------------------------------------------------------------------

void SpriteBatchManager::LateUpdate()
{
    Upload(false);
}

void SpriteBatchManager::EditorRefresh()
{
    if (SpriteScriptCalls::IsPlaying())
        return;
    Upload(true);
}

void SpriteBatchManager::Upload(bool editTime)
{
    // The flags are left raised on this exit, so the changes are sent once a live mesh is
    // available.
    if (!m_SetUp || !SpriteScriptCalls::IsLive(m_Mesh))
        return;
    const int32_t vertexCount = static_cast<int32_t>(m_Vertices.size());
    if (m_TrianglesDirty)
    {
        // The rebuild sends every channel, so all pending flags are settled at once.
        m_TrianglesDirty = vertsChanged = uvsChanged = colorsChanged = m_BoundsDirty = false;
        // Bones, bind poses and bone weights are sent only in this branch. Code that changes any
        // of them must set m_TrianglesDirty.
        SpriteScriptCalls::SetSkinnedBones(GetSkinnedRenderer(), m_Bones.data(), static_cast<int32_t>(m_Bones.size()));
        SpriteScriptCalls::MeshClear(m_Mesh);
        // Vertices go in first and triangles last, so that the per-vertex arrays and the indices
        // refer to vertices the mesh already has.
        SpriteScriptCalls::MeshSetVertices(m_Mesh, m_Vertices.data(), vertexCount);
        SpriteScriptCalls::MeshSetBindPoses(m_Mesh, m_BindPoses.data(), static_cast<int32_t>(m_BindPoses.size()));
        SpriteScriptCalls::MeshSetBoneWeights(m_Mesh, m_BoneWeights.data(), static_cast<int32_t>(m_BoneWeights.size()));
        SpriteScriptCalls::MeshSetUV(m_Mesh, m_UVs.data(), vertexCount);
        SpriteScriptCalls::MeshSetColors(m_Mesh, m_Colors.data(), vertexCount);
        SpriteScriptCalls::MeshSetTriangles(m_Mesh, m_Triangles.data(), static_cast<int32_t>(m_Triangles.size()));
        if (!editTime)
        {
            SpriteScriptCalls::MeshRecalculateNormals(m_Mesh);
            if (boundsFollowVertices)
                SpriteScriptCalls::MeshRecalculateBounds(m_Mesh);
        }
        return;
    }
    if (vertsChanged)
    {
        vertsChanged = false;
        if (boundsFollowVertices || editTime)
            m_BoundsDirty = true;
        SpriteScriptCalls::MeshSetVertices(m_Mesh, m_Vertices.data(), vertexCount);
    }
    // Comes after the vertex upload because the bounds are computed from the mesh's vertices. It
    // also serves RefreshBounds, which can ask for new bounds when no vertex has changed.
    if (m_BoundsDirty)
    {
        SpriteScriptCalls::MeshRecalculateBounds(m_Mesh);
        m_BoundsDirty = false;
    }
    if (colorsChanged)
    {
        colorsChanged = false;
        SpriteScriptCalls::MeshSetColors(m_Mesh, m_Colors.data(), vertexCount);
    }
    if (uvsChanged)
    {
        uvsChanged = false;
        SpriteScriptCalls::MeshSetUV(m_Mesh, m_UVs.data(), vertexCount);
    }
}

// The engine calls RefreshBounds by name, first after the given seconds and then at that interval.
// That call only raises a flag; the bounds are recomputed in the next Upload. Renaming the method
// means changing kRefreshBoundsMethod too, which StopBoundsRefresh also relies on.
void SpriteBatchManager::StartBoundsRefresh(float seconds)
{
    m_BoundsInterval = seconds;
    SpriteScriptCalls::InvokeRepeating(*this, kRefreshBoundsMethod, seconds, seconds);
}

void SpriteBatchManager::StopBoundsRefresh()
{
    SpriteScriptCalls::CancelInvoke(*this, kRefreshBoundsMethod);
}

// --- Queries ---------------------------------------------------------------------------

Renderer* SpriteBatchManager::GetSkinnedRenderer()
{
    // Looks the renderer up again if it was destroyed or not yet found, so this also works before
    // SetUp.
    if (!SpriteScriptCalls::IsLive(m_Renderer))
        m_Renderer = SpriteScriptCalls::GetSkinnedRenderer(*this);
    return m_Renderer;
}

Material* SpriteBatchManager::SharedMaterial()
{
    Renderer* renderer = GetSkinnedRenderer();
    return SpriteScriptCalls::IsLive(renderer) ? SpriteScriptCalls::RendererSharedMaterial(renderer) : nullptr;
}

Texture* SpriteBatchManager::LiveTexture()
{
    // m_Texture is read from the material once, in SetUp, so a texture put on the material later
    // is not noticed here. With no live texture both UV conversions below return (0, 0).
    return SpriteScriptCalls::IsLive(m_Texture) ? m_Texture : nullptr;
}

// Converts an extent, so it divides by the full size and does not flip y: 64 by 32 pixels on a 256
// by 128 texture gives (0.25, 0.25).
Vector2 SpriteBatchManager::PixelSizeToUV(float x, float y)
{
    Texture* texture = LiveTexture();
    if (texture == nullptr)
        return Vector2{0.0F, 0.0F};
    return Vector2{x / static_cast<float>(SpriteScriptCalls::TextureWidth(texture)), y / static_cast<float>(SpriteScriptCalls::TextureHeight(texture))};
}

// Pixel rows count from the top of the image.
Vector2 SpriteBatchManager::PixelToUV(float x, float y)
{
    Texture* texture = LiveTexture();
    if (texture == nullptr)
        return Vector2{0.0F, 0.0F};
    // Positions run from 0 to size minus one, so the outermost pixels map exactly to 0 and 1. On a
    // 256 by 128 texture, pixel (0, 0) gives (0, 1) and pixel (255, 127) gives (1, 0).
    const float w = static_cast<float>(SpriteScriptCalls::TextureWidth(texture)) - 1.0F;
    const float h = static_cast<float>(SpriteScriptCalls::TextureHeight(texture)) - 1.0F;
    return Vector2{x / w, 1.0F - y / h};
}

void SpriteBatchManager::OnDestroy()
{
    // Cuts the sprites' links to slots that are about to go; a sprite that has since moved to
    // another quad is skipped.
    for (SharedSpriteQuad* slot = m_ActiveList.get_Head(); slot != nullptr; slot = slot->next)
        if (slot->sprite != nullptr && slot->sprite->spriteQuad == slot)
        {
            slot->sprite->spriteQuad = nullptr;
            slot->sprite->inManager = false;
        }
}

// OnDestroy must run first because it walks the active list and reads the slots. The lists are
// then emptied before m_Slots frees the quads they link. Swapping with an empty vector gives the
// memory back, whereas clear() would keep the capacity.
void SpriteBatchManager::Finalize()
{
    OnDestroy();
    m_FreeList.Clear();
    m_ActiveList.Clear();
    std::vector<std::unique_ptr<SharedSpriteQuad>>().swap(m_Slots);
    std::vector<SharedSpriteQuad*>().swap(m_DrawOrder);
    std::vector<SpriteRoot*>().swap(m_Pending);
    std::vector<Transform*>().swap(m_Bones);
    std::vector<SpriteBoneWeight>().swap(m_BoneWeights);
    std::vector<Matrix4x4>().swap(m_BindPoses);
    std::vector<Vector3>().swap(m_Vertices);
    std::vector<int32_t>().swap(m_Triangles);
    std::vector<Vector2>().swap(m_UVs);
    std::vector<Vector2>().swap(m_SecondUVs);
    std::vector<Color>().swap(m_Colors);
}
