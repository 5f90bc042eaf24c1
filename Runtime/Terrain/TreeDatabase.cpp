/*
 * Keeps a terrain's tree instances valid and derives a drawing record from each tree prototype.
 * RebuildPrototypeData builds the records, each with its own material copies, box measures and
 * bend factor. Changes to the instances go through ValidateTrees, which clamps positions, drops
 * unusable trees and only then logs; users of the terrain data are notified if it survived that.
 * Logging can run handlers that destroy the terrain data and this database with it, so after a
 * message the code checks that the owner is alive before it touches members again.
 */
#include "Runtime/Terrain/TreeDatabase.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr int kTreeCopyHideFlags = 13;

// Deletes the copies that still exist (a copy may have gone with an unload).
void DestroyTreeMaterials(std::vector<PPtr<Material>>& materials)
{
    for (PPtr<Material>& material : materials)
    {
        if (Material* copy = material.Get())
            DestroyObjectImmediate(copy);
        // The reference is reset but the list keeps its length, so a second pass over it finds
        // nothing to destroy.
        material = PPtr<Material>();
    }
}

// The format must take exactly one int. Text beyond 127 characters is cut off.
std::string TreeIndexMessage(const char* format, int32_t index)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, index);
    return text;
}
} // namespace

TreePrototypeData::~TreePrototypeData()
{
    DestroyMaterials();
}

TreePrototypeData::TreePrototypeData(TreePrototypeData&& other) noexcept
{
    *this = std::move(other);
}

TreePrototypeData& TreePrototypeData::operator=(TreePrototypeData&& other) noexcept
{
    // Without this test a self-assignment would destroy the very materials it is meant to keep.
    if (this == &other)
        return *this;
    DestroyMaterials();
    prefab = other.prefab;
    mesh = other.mesh;
    halfOverCutoff = std::move(other.halfOverCutoff);
    materials = std::move(other.materials);
    colors = std::move(other.colors);
    billboardMaterials = std::move(other.billboardMaterials);
    height = other.height;
    top = other.top;
    width = other.width;
    aspect = other.aspect;
    bounds = other.bounds;
    bendFactor = other.bendFactor;
    // A moved-from vector is only promised to be in some valid state. Clearing it makes sure that
    // the other record's destructor cannot destroy the copies that now belong here.
    other.materials.clear();
    other.billboardMaterials.clear();
    return *this;
}

void TreePrototypeData::DestroyMaterials()
{
    DestroyTreeMaterials(materials);
    DestroyTreeMaterials(billboardMaterials);
}

// Returns false only when the terrain data was destroyed along the way. A prototype that cannot be
// used still returns true after its message, leaving a record that is only partly filled: without
// a prefab, for example, it has no mesh and no materials.
bool TreePrototypeData::Build(const TreePrototype& prototype, TerrainData& owner, float bend)
{
    // A log handler run by a warning here may destroy the terrain data (and
    // the caller's records with it), the prefab, its mesh or a material: each
    // is looked up again before it is used after a warning.
    const ObjectLifeCheck ownerLife(owner);
    const InstanceID ownerID = owner.GetInstanceID();
    prefab = prototype.prefab.GetInstanceID();
    GameObject* gameObject = prototype.prefab.Get();
    if (gameObject == nullptr)
    {
        ErrorStringObject(std::string("A tree couldn't be loaded because the prefab is missing.\nPlease select any "
                                      "instance of the ") +
                              owner.GetName() + " asset in a scene and make it reference only tree prefabs that exist.",
                          ownerID);
        return ownerLife.IsAlive();
    }
    // The name and id are copied, and the messages composed, while the prefab surely exists; later
    // warnings need them even if a handler has destroyed it.
    const std::string prefabName = gameObject->GetName();
    const InstanceID prefabID = gameObject->GetInstanceID();
    auto* filter = static_cast<MeshFilter*>(gameObject->FindComponent(MeshFilter::kClassID));
    auto* renderer = static_cast<Renderer*>(gameObject->FindComponent(Renderer::kClassID));
    Mesh* treeMesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    const std::string noMeshMessage =
        "The tree " + prefabName + " couldn't be instanced because the prefab contains no valid mesh renderer";
    const std::string missingMaterialMessage =
        "The tree " + prefabName + " couldn't be instanced because one of the materials is missing";
    if (treeMesh == nullptr || renderer == nullptr)
    {
        WarningStringObject(noMeshMessage, prefabID);
        return ownerLife.IsAlive();
    }
    mesh = treeMesh->GetInstanceID();

    // All slots are checked before anything is copied, so a missing material ends the build with
    // no copies made.
    const int slots = renderer->GetMaterialCount();
    std::vector<Material*> sources(static_cast<size_t>(slots), nullptr);
    for (int slot = 0; slot < slots; ++slot)
    {
        sources[size_t(slot)] = renderer->GetMaterial(slot).Get();
        if (sources[size_t(slot)] == nullptr)
        {
            WarningStringObject(missingMaterialMessage, prefabID);
            return ownerLife.IsAlive();
        }
    }
    // The raw pointers in sources may dangle after a warning. Each one is used only after its life
    // check here has passed.
    std::vector<ObjectLifeCheck> sourceLives;
    sourceLives.reserve(sources.size());
    for (Material* source : sources)
        sourceLives.emplace_back(*source);
    // What a handler destroyed leaves the record as if it had been missing.
    const auto abandon = [&](const std::string& message, bool keepMesh) {
        // The copies must be destroyed while the lists still refer to them, since clearing the
        // lists alone would leave them behind. The warning comes last because its handler may
        // destroy the owner.
        DestroyMaterials();
        halfOverCutoff.clear();
        materials.clear();
        colors.clear();
        billboardMaterials.clear();
        if (!keepMesh)
            mesh = 0;
        WarningStringObject(message, prefabID);
        return ownerLife.IsAlive();
    };
    // The four lists get the same length, so SetupMaterial needs to check a slot against only one
    // of them.
    halfOverCutoff.assign(size_t(slots), 0.0F);
    materials.assign(size_t(slots), PPtr<Material>());
    colors.assign(size_t(slots), ColorRGBA(0, 0, 0, 0));
    billboardMaterials.assign(size_t(slots), PPtr<Material>());
    for (int slot = 0; slot < slots; ++slot)
    {
        if (!sourceLives[size_t(slot)].IsAlive())
            return abandon(missingMaterialMessage, true);
        // False means that the shader names no billboard shader. The slot keeps both its copies
        // and the build goes on after the warning.
        if (SetupMaterial(slot, *sources[size_t(slot)]))
            continue;
        WarningStringObject("The tree " + prefabName +
                                " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not "
                                "work correctly.",
                            prefabID);
        if (!ownerLife.IsAlive())
            return false;
    }

    // Looked up again by id, because a handler of the warnings above may have destroyed the mesh.
    treeMesh = PPtr<Mesh>(mesh).Get();
    if (treeMesh == nullptr)
        return abandon(noMeshMessage, false);
    bounds = treeMesh->GetBounds();
    const Vector3f& centre = bounds.GetCenter();
    const Vector3f& extent = bounds.GetExtent();
    height = 2.0F * extent.y;
    top = centre.y + extent.y;
    // The farthest the box reaches along x or z from the prefab's origin, not from the box's
    // centre: a box from x = -1 to 3 that is no deeper in z reaches 3, although its extent is 2.
    const float reach = std::max({std::fabs(centre.x - extent.x), std::fabs(centre.x + extent.x),
                                  std::fabs(centre.z - extent.z), std::fabs(centre.z + extent.z)});
    // A box from (-1, 0, -1) to (1, 8, 1) has height 8, top 8 and reach 1, which gives width 1.9
    // and aspect 0.2375.
    width = 1.9F * reach;
    aspect = width / height;
    bendFactor = bend;
    return true;
}

bool TreePrototypeData::SetupMaterial(int slot, Material& source)
{
    if (slot < 0 || slot >= static_cast<int>(materials.size()))
        return true;
    const size_t at = size_t(slot);
    static const CachedPropertyName colorName("_Color");
    static const CachedPropertyName cutoffName("_Cutoff");
    colors[at] = source.HasProperty(colorName) ? source.GetColor(colorName) : ColorRGBA(1, 1, 1, 1);
    // A material without "_Cutoff" gets the same factor as one with a cutoff of 0.5, while a
    // cutoff of 0.25 gives 2.
    halfOverCutoff[at] = 1.0F;
    if (source.HasProperty(cutoffName))
        halfOverCutoff[at] = 0.5F / source.GetFloat(cutoffName);

    // The record owns its copies, so an earlier one for this slot is destroyed before its
    // reference is overwritten.
    if (Material* previous = materials[at].Get())
        DestroyObjectImmediate(previous);
    if (Material* previous = billboardMaterials[at].Get())
        DestroyObjectImmediate(previous);
    // Two copies are needed because the second one is switched to the billboard shader below while
    // the first keeps the source's shader. The prefab's own material is not changed.
    materials[at] = PPtr<Material>(Material::CreateCopy(source, kTreeCopyHideFlags));
    Material* copy = Material::CreateCopy(source, kTreeCopyHideFlags);
    billboardMaterials[at] = PPtr<Material>(copy);

    Material& billboard = *copy;
    Shader* shader = billboard.GetShader();
    Shader* billboardShader = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    if (billboardShader == nullptr)
        return false;
    billboard.SetShader(billboardShader);
    billboard.SetColor(colorName, colors[at]);
    billboard.SetFloat(FastPropertyName("_HalfOverCutoff"), halfOverCutoff[at]);
    // An identity matrix moves no point, so the copy starts out without any bend.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    billboard.SetMatrix(FastPropertyName("_TerrainEngineBendTree"), identity);
    return true;
}

bool TreeDatabase::RebuildPrototypeData()
{
    const ObjectLifeCheck owner(m_Owner);
    // Destroying the old records also destroys their material copies.
    m_PrototypeData.clear();
    m_PrototypeData.resize(m_TreePrototypes.size());
    // Each record is built apart: a handler of its warnings may change the
    // lists, or destroy the terrain data with them.
    for (size_t i = 0; i < m_PrototypeData.size() && i < m_TreePrototypes.size(); ++i)
    {
        // Copied, because a reference into the list would dangle if a handler resized it during
        // the build.
        const TreePrototype prototype = m_TreePrototypes[i];
        TreePrototypeData record;
        // On failure the database may be gone, so only locals are touched on the way out.
        if (!record.Build(prototype, m_Owner, prototype.bendFactor) || !owner.IsAlive())
            return false;
        // The list may have become shorter during the build. The record is then dropped, and its
        // destructor destroys its copies.
        if (i < m_PrototypeData.size())
            m_PrototypeData[i] = std::move(record);
    }
    return true;
}

void TreeDatabase::RefreshPrototypes()
{
    // False means that the terrain data no longer exists, so there is nobody left to notify.
    if (RebuildPrototypeData())
        m_Owner.NotifyUsers(kTerrainFlushAll);
}

// Repairs all the data first and reports afterwards, so no member is needed once a handler may
// have run. The result tells the caller whether the terrain data still exists; removed trees alone
// do not make it false.
bool TreeDatabase::ValidateTrees()
{
    const int32_t prototypeCount = static_cast<int32_t>(m_TreePrototypes.size());
    // A set, so that many trees with the same bad index cause one message.
    std::set<int32_t> invalid;
    size_t unscaled = 0;
    size_t kept = 0;
    // A NaN fails both bounds of a clamp and would stay where no terrain is:
    // it goes to the near edge.
    const auto inside = [](float value) { return value >= 0.0F ? std::min(value, 1.0F) : 0.0F; };
    for (TreeInstance& tree : m_Instances)
    {
        tree.position.x = inside(tree.position.x);
        tree.position.y = inside(tree.position.y);
        tree.position.z = inside(tree.position.z);
        if (tree.index < 0 || tree.index >= prototypeCount)
        {
            invalid.insert(tree.index);
            continue;
        }
        // As a script's tree is refused: the collider's capsule of such a
        // scale would be refused by the physics with every other tree's.
        if (!std::isfinite(tree.widthScale) || !std::isfinite(tree.heightScale))
        {
            ++unscaled;
            continue;
        }
        // Moves the kept trees forward in their order. The write position never passes the read
        // position, so no unread tree is overwritten: with two prototypes and the indices 0, 5, 1,
        // the third tree moves to slot 1 and the list shrinks to two.
        m_Instances[kept++] = tree;
    }
    m_Instances.resize(kept);
    // The wind bends every tree of a prototype by its factor: one that is no
    // finite number turns the bend, and so the drawn trees, into no number.
    size_t unbendable = 0;
    for (TreePrototype& prototype : m_TreePrototypes)
    {
        if (std::isfinite(prototype.bendFactor))
            continue;
        prototype.bendFactor = TreePrototype().bendFactor;
        ++unbendable;
    }
    // A handler of these errors may destroy the terrain data, this database with it.
    const ObjectLifeCheck owner(m_Owner);
    // The messages need only this id and local values, so the loop below can continue even after
    // the owner is gone.
    const InstanceID ownerID = m_Owner.GetInstanceID();
    for (int32_t index : invalid)
        ErrorStringObject(TreeIndexMessage("Tree removed: invalid prototype index %d", index), ownerID);
    if (unscaled != 0 && owner.IsAlive())
        ErrorStringObject(FormatString("Trees removed: %zu trees have a width or height scale that is not a finite number",
                                       unscaled),
                          ownerID);
    if (unbendable != 0 && owner.IsAlive())
        ErrorStringObject(FormatString("Tree prototypes: %zu have a bend factor that is not a finite number; it is taken "
                                       "as %g",
                                       unbendable, double(TreePrototype().bendFactor)),
                          ownerID);
    return owner.IsAlive();
}

// Gives the height as a fraction of the terrain's height, the unit of position.y: 25 on a terrain
// 100 high is 0.25. A terrain of zero height gives 0 and avoids the division.
float TreeDatabase::SurfaceHeight(const TreeInstance& tree) const
{
    const Heightmap& heightmap = m_Owner.GetHeightmap();
    const float heightScale = heightmap.GetSize().y;
    if (heightScale == 0.0F)
        return 0.0F;
    return heightmap.GetInterpolatedHeight(tree.position.x, tree.position.z) / heightScale;
}

void TreeDatabase::RecalculateTreePositions()
{
    // Heights are set before validation, so its clamp covers them as well and turns a NaN height
    // into 0.
    for (TreeInstance& tree : m_Instances)
        tree.position.y = SurfaceHeight(tree);
    if (ValidateTrees())
        m_Owner.NotifyUsers(kTerrainTreeInstancesChanged);
}

bool TreeDatabase::AddTree(const TreeInstance& tree)
{
    ORVEL_GUARD_OBJECT(!(tree.index < 0 || tree.index >= static_cast<int32_t>(m_TreePrototypes.size())),
                       TreeIndexMessage("Cannot add tree instance: invalid prototype index %d", tree.index),
                       m_Owner.GetInstanceID(), false);
    // The collider gives every tree a capsule of its scale, and the physics
    // refuses one without a finite size together with all the others.
    ORVEL_GUARD_OBJECT(std::isfinite(tree.widthScale) && std::isfinite(tree.heightScale),
                       FormatString("Cannot add tree instance: width scale %g or height scale %g is not a finite number",
                                    double(tree.widthScale), double(tree.heightScale)),
                       m_Owner.GetInstanceID(), false);
    m_Instances.push_back(tree);
    TreeInstance& added = m_Instances.back();
    // The height passed in by the caller is replaced, so a new tree stands on the ground.
    added.position.y = SurfaceHeight(added);
    if (ValidateTrees())
        m_Owner.NotifyUsers(kTerrainTreeInstancesChanged);
    return true;
}

// Works in terrain fractions, with position.y compared to the tree's z. On a terrain 1024 m wide
// and long, a radius of 0.0625 covers 64 m. A prototypeIndex of -1 matches trees of all
// prototypes.
int32_t TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex)
{
    // Every distance test against NaN fails, and a failed test removes the tree:
    // a NaN from a script would clear the whole terrain.
    ORVEL_GUARD_OBJECT(!(std::isnan(position.x) || std::isnan(position.y) || std::isnan(radius)),
                       "Cannot remove trees: the position or radius is not a number", m_Owner.GetInstanceID(), 0);
    std::vector<TreeInstance> staying;
    staying.reserve(m_Instances.size());
    const float radiusSqr = radius * radius;
    for (const TreeInstance& tree : m_Instances)
    {
        const float dx = tree.position.x - position.x;
        const float dz = tree.position.z - position.y;
        // A tree exactly on the circle is removed. For radius 0.5 the limit is 0.25: offsets of
        // 0.25 and 0.25 give 0.125 and the tree goes, while 0.5 and 0.25 give 0.3125 and it stays.
        if ((prototypeIndex != -1 && prototypeIndex != tree.index) || dx * dx + dz * dz > radiusSqr)
            staying.push_back(tree);
    }
    const int32_t removed = static_cast<int32_t>(m_Instances.size() - staying.size());
    // Returns before the swap, so users are not notified when nothing changed.
    if (removed == 0)
        return 0;
    m_Instances.swap(staying);
    if (ValidateTrees())
        m_Owner.NotifyUsers(kTerrainTreeInstancesChanged);
    // Counts only the trees within the circle, not others that ValidateTrees may have dropped. It
    // is a local value, so it can be returned even if the database is gone.
    return removed;
}
