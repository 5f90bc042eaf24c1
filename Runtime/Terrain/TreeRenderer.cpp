/*
 * Sorts a terrain's trees by their distance to the camera and draws near ones as meshes and far
 * ones as billboards textured from the imposter atlas. Render fixes the distances, CullTrees walks
 * the partition and fills the lists of mesh trees, near billboards and visible leaves, and the
 * later steps draw from those lists. Billboards are submitted at once, while mesh trees only get
 * their properties set and are fetched afterwards through CollectRenderers. Trees are known by
 * their position in the instance list, so the slots, the partition and the lists must be rebuilt
 * when trees are renumbered.
 */
#include "Runtime/Terrain/TreeRenderer.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeBspNode.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeImposter.h"

namespace
{
constexpr int kTreeHideFlags = 13;
constexpr int kBillboardMeshHideFlags = 4;
// Below this the fade counts as absent; RenderMeshTrees would otherwise divide by a length of
// zero.
constexpr float kSmallestCrossFade = 1e-6F;
constexpr float kSmallestWind = 1e-5F;
// The squash amount a mesh tree reaches at the far end of the cross-fade band, where it is almost
// flat.
constexpr float kFarSquash = 0.04F;
constexpr float kDegreesToRadians = 0.017453292F;

Shader* FindTreeShader(const char* name)
{
    const ScriptMapper* mapper = ScriptMapper::Get();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

FastPropertyName MainTexName()
{
    return FastPropertyName("_MainTex");
}

// The squared horizontal distance from p to the box; 0 inside its x and z extent.
float SqrHorizontalDistance(const Vector3f& p, const AABB& box)
{
    float sum = 0.0F;
    for (int axis : {0, 2})
    {
        const float lo = box.GetCenter()[axis] - box.GetExtent()[axis];
        const float hi = box.GetCenter()[axis] + box.GetExtent()[axis];
        const float d = p[axis] < lo ? lo - p[axis] : (p[axis] > hi ? p[axis] - hi : 0.0F);
        sum += d * d;
    }
    return sum;
}

const TreePrototypeData* PrototypeOf(const TreeDatabase& database, const TreeInstance& tree)
{
    const std::vector<TreePrototypeData>& prototypes = database.GetPrototypeData();
    // Null stands for an index without a record. The callers cope with it: no mesh renderers, a
    // box without size for culling, and a default record for the billboard.
    return tree.index >= 0 && size_t(tree.index) < prototypes.size() ? &prototypes[size_t(tree.index)] : nullptr;
}

uint8_t ColourByte(float value)
{
    // Adding a half rounds to the nearest byte: 0.5 gives 128. The clamp keeps the conversion
    // inside the range of uint8_t.
    return uint8_t(std::clamp(value, 0.0F, 1.0F) * 255.0F + 0.5F);
}

void AddVector4(RendererPropertyBlock& block, const char* name, float x, float y, float z, float w)
{
    const float value[4] = {x, y, z, w};
    block.AddVector(FastPropertyName(name), value);
}

void AddColumn(RendererPropertyBlock& block, const char* name, const Matrix4x4f& matrix, int column, float w)
{
    const Vector4f axis = matrix.GetColumn(column);
    AddVector4(block, name, axis.x, axis.y, axis.z, w);
}

const char* const kLightDirectionNames[TreeRenderer::kTreeLightSlots] = {
    "_TerrainTreeLightDirections0", "_TerrainTreeLightDirections1", "_TerrainTreeLightDirections2", "_TerrainTreeLightDirections3"};
const char* const kLightColorNames[TreeRenderer::kTreeLightSlots] = {"_TerrainTreeLightColors0", "_TerrainTreeLightColors1",
                                                                      "_TerrainTreeLightColors2", "_TerrainTreeLightColors3"};
} // namespace

// m_Database stays null when no prototype has a material, and the drawing and rebuilding methods
// then return at once. The source members are set in either case, so IsDatabaseAlive still works
// for such a renderer.
TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition, int lightmapIndex)
    : m_SourceDatabase(database), m_SourceOwner(&database.GetOwner()),
      m_SourceOwnerId(database.GetOwner().GetInstanceID()), m_LightmapIndex(lightmapIndex),
      m_ColorSpace(ProjectColorSpace()), m_RendererPool(kPoolBlockSize, kMemTerrain)
{
    const std::vector<TreePrototypeData>& prototypes = database.GetPrototypeData();
    const bool anyMaterial =
        std::any_of(prototypes.begin(), prototypes.end(), [](const TreePrototypeData& p) { return !p.materials.empty(); });
    if (!anyMaterial)
        return;
    m_Database = &database;
    m_TerrainSize = database.GetOwner().GetHeightmap().GetSize();
    m_TerrainPosition = terrainPosition;
    m_Imposter = std::make_unique<TreeImposter>(database);

    Shader* shader = FindTreeShader("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.");
        shader = FindTreeShader("Diffuse");
    }
    m_BillboardMaterial = Material::CreateWithShader(shader, kTreeHideFlags);
    SetBillboardTexture();

    if (!database.GetInstances().empty() && !prototypes.empty())
    {
        // The partition and the renderers both need the terrain's size and position set above.
        // CreateTreeRenderers appends one slot per call, so the trees must be passed in rising
        // order from 0.
        m_Root = TreeBspNode::Build(database, m_TerrainPosition, m_TerrainSize, TreeBspNode::kLeafSize);
        for (size_t i = 0; i < database.GetInstances().size(); ++i)
            CreateTreeRenderers(int32_t(i));
    }
}

TreeRenderer::~TreeRenderer()
{
    // The leaves in m_VisibleLeaves belong to m_Root, so their meshes are released while the tree
    // of nodes still exists. Likewise the renderers are destroyed before the pool gives up the
    // memory they live in.
    ReleaseBillboardMeshes();
    if (m_BillboardMaterial != nullptr)
        DestroyObjectImmediate(m_BillboardMaterial);
    m_BillboardMaterial = nullptr;
    DestroyTreeRenderers();
    m_RendererPool.Purge(true);
    m_Root.reset();
    m_Imposter.reset();
}

// The remembered owner is compared as an address and not read, so the question can be asked after
// the object has gone.
bool TreeRenderer::IsDatabaseAlive() const
{
    // The table lookup does not load: an unloaded and reloaded terrain data is another object.
    return FindLiveObject(m_SourceOwnerId) == m_SourceOwner;
}

void TreeRenderer::SetBillboardTexture()
{
    // Needed after each change of the texture to sample, that is after a new imposter or a true
    // result of UpdateForCamera. The property test covers a material whose shader has no such
    // texture.
    if (m_BillboardMaterial != nullptr && m_Imposter != nullptr && m_BillboardMaterial->HasProperty(MainTexName()))
        m_BillboardMaterial->SetTexture(MainTexName(), m_Imposter->GetTexture());
}

TreeMeshIntermediateRenderer* TreeRenderer::GetRenderer(size_t index) const
{
    return index < m_RendererNodes.size() ? static_cast<TreeMeshIntermediateRenderer*>(m_RendererNodes[index].renderer) : nullptr;
}

void TreeRenderer::CreateTreeRenderers(int32_t tree)
{
    // The slot is added before anything can fail, so that slot i belongs to tree i even for a tree
    // without a mesh.
    m_TreeSlots.push_back(TreeSlot());
    const TreeInstance& instance = m_Database->GetInstances()[size_t(tree)];
    const TreePrototypeData* prototype = PrototypeOf(*m_Database, instance);
    Mesh* mesh = prototype != nullptr ? PPtr<Mesh>::Dereference(prototype->mesh) : nullptr;
    if (mesh == nullptr)
        return;
    const Vector3f world = TreeBspNode::WorldPosition(instance, m_TerrainPosition, m_TerrainSize);
    Matrix4x4f matrix;
    // The matrix holds the translation alone. The tree's scale reaches the shader through the
    // _Scale property, so the bounds have to be scaled by hand here.
    matrix.MakeTranslation(world);
    const AABB& meshBounds = mesh->GetBounds();
    Vector3f centre = meshBounds.GetCenter(), extent = meshBounds.GetExtent();
    // Moving the centre keeps the bottom of the box where it was: centre 5 and extent 5 at height
    // scale 1.5 become 7.5 and 7.5, a box from 0 to 15.
    centre.y += extent.y * (instance.heightScale - 1.0F);
    extent = Vector3f(extent.x * instance.widthScale, extent.y * instance.heightScale, extent.z * instance.widthScale);
    const AABB local(centre, extent);

    // Material k is paired with submesh k, and a surplus on either side is not drawn.
    const int count = int(std::min(prototype->materials.size(), mesh->GetSubMeshCount()));
    // The tree's renderers lie in one run that starts at the present end of m_RendererNodes, so
    // the slot must be written before the loop appends to it.
    m_TreeSlots.back() = TreeSlot{int32_t(m_RendererNodes.size()), count};
    for (int k = 0; k < count; ++k)
    {
        void* storage = m_RendererPool.Allocate(sizeof(TreeMeshIntermediateRenderer), alignof(TreeMeshIntermediateRenderer));
        auto* renderer = new (storage) TreeMeshIntermediateRenderer();
        renderer->Setup(matrix, mesh, local, prototype->materials[size_t(k)], k);
        SceneNode node;
        node.renderer = renderer;
        node.layer = 0;
        m_RendererNodes.push_back(node);
        // Kept parallel to m_RendererNodes, since CollectRenderers reads both with the same index.
        // These bounds are in world space, those given to Setup are relative to the tree.
        m_RendererBounds.emplace_back(local.GetCenter() + world, local.GetExtent());
    }
}

void TreeRenderer::DestroyTreeRenderers()
{
    for (SceneNode& node : m_RendererNodes)
        delete static_cast<TreeMeshIntermediateRenderer*>(node.renderer);
    m_RendererNodes.clear();
    // The blocks can be reused once the renderers are destroyed. m_RendererBounds is not touched
    // here; Rebuild clears it before new renderers are appended, or the two lists would drift
    // apart.
    m_RendererPool.Purge(false);
}

void TreeRenderer::ReleaseBillboardMeshes()
{
    // Going through the visible leaves is enough, because CullTrees deletes the mesh of a leaf
    // that drops out of this list.
    for (TreeBspNode* leaf : m_VisibleLeaves)
        leaf->DeleteBillboardMesh();
    m_VisibleLeaves.clear();
    for (Mesh* mesh : m_NearBillboardMeshes)
        DestroyObjectImmediate(mesh);
    m_NearBillboardMeshes.clear();
}

void TreeRenderer::OnTreeAdded()
{
    if (m_Database == nullptr || m_Database->GetInstances().empty())
        return;
    // When there is no partition yet or the insertion fails, the whole partition is built anew
    // from the instance list.
    if (m_Root == nullptr || !m_Root->Insert(m_TerrainPosition, m_TerrainSize, TreeBspNode::kLeafSize))
    {
        // The old leaves go with their meshes.
        m_VisibleLeaves.clear();
        m_Root = TreeBspNode::Build(*m_Database, m_TerrainPosition, m_TerrainSize, TreeBspNode::kLeafSize);
    }
    // Earlier trees without slots (a renderer built over no trees) get theirs first.
    while (m_TreeSlots.size() < m_Database->GetInstances().size())
        CreateTreeRenderers(int32_t(m_TreeSlots.size()));
}

void TreeRenderer::Rebuild()
{
    if (m_Database == nullptr)
        return;
    // The pointers are dropped before the nodes they point to.
    m_VisibleLeaves.clear();
    m_Root.reset();
    if (!m_Database->GetInstances().empty())
        m_Root = TreeBspNode::Build(*m_Database, m_TerrainPosition, m_TerrainSize, TreeBspNode::kLeafSize);
    DestroyTreeRenderers();
    m_RendererBounds.clear();
    m_TreeSlots.clear();
    // These lists hold tree numbers from before the rebuild, which may now name other trees or
    // none. The next culling fills them again.
    m_MeshTrees.clear();
    m_NearBillboards.clear();
    for (size_t i = 0; i < m_Database->GetInstances().size(); ++i)
        CreateTreeRenderers(int32_t(i));
}

void TreeRenderer::Render(Camera& camera, const std::vector<Light*>& lights, int, int layer, float billboardDistance,
                          float treeDistance, float crossFadeLength)
{
    if (m_Database == nullptr)
        return;
    // Trees renumbered or dropped without a rebuild would leave the slots
    // and the partition pointing past the instances.
    if (m_TreeSlots.size() != m_Database->GetInstances().size())
    {
        ++m_SlotRepairCount;
        Rebuild();
    }
    if (m_Root == nullptr)
        return;
    // The support for render textures is compared with what the imposter found when it was built.
    // If it has changed, a new imposter is made and its texture bound to the material.
    if (m_Imposter == nullptr || m_Imposter->IsValid() != RenderTexturesSupported())
    {
        m_Imposter = std::make_unique<TreeImposter>(*m_Database);
        SetBillboardTexture();
    }
    const bool imposter = m_Imposter->IsValid();

    // With an imposter the fade band is cut to fit between the two distances: billboards from 50,
    // trees up to 60 and a fade of 20 leave a band of 10. Without one there is nothing to show
    // beyond the meshes, so the trees end at the billboard distance.
    float b = billboardDistance, t = treeDistance, fade = 0.0F;
    if (imposter)
    {
        b = std::min(b, t);
        fade = crossFadeLength < 0.0F ? 0.0F : std::min(crossFadeLength, t - b);
    }
    else
        t = b;
    m_SqrTreeDistance = t * t;
    m_CrossFadeLength = fade;
    // The band counts as mesh range, so a tree goes on being drawn as a mesh while it flattens and
    // turns into a billboard only at the end of the band. Squares spare the culling a root per
    // tree.
    m_SqrBillboardDistance = (b + fade) * (b + fade);

    const Transform* cameraTransform = camera.GetGameObject().GetTransform();
    const Vector3f cameraPosition = cameraTransform != nullptr ? cameraTransform->GetPosition() : Vector3f(0, 0, 0);
    Plane planes[kClipPlaneCount];
    ComputeClipPlanes(camera.GetWorldToClipMatrix(), planes);

    // BuildBillboardMesh bakes the converted colours into the vertices, so meshes from the other
    // colour space are of no use. They must go before CullTrees collects the leaves for this
    // frame.
    if (ProjectColorSpace() != m_ColorSpace)
    {
        m_ColorSpace = ProjectColorSpace();
        ReleaseBillboardMeshes();
    }

    CullTrees(cameraPosition, planes);

    if (Teolin::PropertySheet* globals = Teolin::PropertySheet::GetGlobal())
    {
        // Slots without a light get a black colour, so a light from an earlier call does not
        // linger. Their direction is left as it was, as it has no effect with a black light.
        const size_t lit = std::min<size_t>(kTreeLightSlots, lights.size());
        for (size_t i = 0; i < size_t(kTreeLightSlots); ++i)
        {
            if (i < lit && lights[i] != nullptr)
            {
                const Transform* lightTransform = lights[i]->GetGameObject().GetTransform();
                const Vector3f forward =
                    lightTransform != nullptr ? lightTransform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
                // The vector points towards the light: one shining straight down, (0, -1, 0), is
                // stored as (0, 1, 0).
                globals->SetVector(FastPropertyName(kLightDirectionNames[i]), Vector4f(-forward.x, -forward.y, -forward.z, 0.0F));
                const ColorRGBA& colour = lights[i]->GetFinalColor();
                globals->SetVector(FastPropertyName(kLightColorNames[i]), Vector4f(colour.r, colour.g, colour.b, colour.a));
            }
            else
                globals->SetVector(FastPropertyName(kLightColorNames[i]), Vector4f(0, 0, 0, 0));
        }
    }
    if (const RenderSettings* settings = GetRenderSettings())
        settings->ApplyAmbient();

    // The atlas is brought up to date before the billboard properties are set, because these take
    // the axes and the pitch of its last rendering.
    if (imposter && m_Imposter->UpdateForCamera(camera))
        SetBillboardTexture();
    SetBillboardCameraProperties(camera);
    // CullNode collected the leaves from far to near, and they are submitted in that order.
    for (TreeBspNode* leaf : m_VisibleLeaves)
        if (leaf->billboardMesh != nullptr)
            DrawBillboardMesh(*leaf->billboardMesh, camera, layer);
    if (imposter)
        DrawNearBillboards(camera, layer);
    RenderMeshTrees(camera, layer, b);
}

// Farthest first, in as many meshes as 16-bit indices need; meshes left
// over from a longer list go, except the first.
void TreeRenderer::DrawNearBillboards(Camera& camera, int layer)
{
    // Rounded up, so one tree more than a mesh can hold asks for a second mesh, and no trees ask
    // for none.
    const size_t chunks = (m_NearBillboards.size() + kMostTreesPerBillboardMesh - 1) / kMostTreesPerBillboardMesh;
    // The first mesh stays over frames without near billboards.
    while (m_NearBillboardMeshes.size() > std::max<size_t>(chunks, 1))
    {
        DestroyObjectImmediate(m_NearBillboardMeshes.back());
        m_NearBillboardMeshes.pop_back();
    }
    while (m_NearBillboardMeshes.size() < chunks)
    {
        Mesh* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemGeometry, kCreateObjectDefault));
        mesh->ResetToDefaults();
        mesh->AwakeAfterLoad(AwakeMode(4));
        mesh->SetHideFlags(kBillboardMeshHideFlags);
        // The vertices of these meshes are written anew on each call, unlike those of the leaf
        // meshes.
        mesh->MarkDynamic();
        m_NearBillboardMeshes.push_back(mesh);
    }
    for (size_t chunk = 0; chunk < chunks; ++chunk)
    {
        const size_t first = chunk * kMostTreesPerBillboardMesh;
        const size_t count = std::min(kMostTreesPerBillboardMesh, m_NearBillboards.size() - first);
        Mesh& mesh = *m_NearBillboardMeshes[chunk];
        // The list is sorted farthest first, so indices in list order already draw from back to
        // front, within a chunk and from one chunk to the next.
        BuildBillboardMesh(mesh, m_NearBillboards.data() + first, count, true);
        DrawBillboardMesh(mesh, camera, layer);
    }
}

void TreeRenderer::CullTrees(const Vector3f& cameraPosition, const Plane* planes)
{
    if (m_Database == nullptr)
        return;
    if (m_TreeSlots.size() != m_Database->GetInstances().size())
    {
        ++m_SlotRepairCount;
        Rebuild();
    }
    // Meshes of leaves that stay visible are kept over the frame. Each leaf drawn last time is
    // marked as not yet drawn, CullNode marks those it reaches again, and the mesh of a leaf still
    // carrying the first mark is deleted. The deletion therefore has to follow the walk.
    std::vector<TreeBspNode*> previous;
    previous.swap(m_VisibleLeaves);
    for (TreeBspNode* leaf : previous)
        if (leaf->billboardState == TreeBspNode::kMeshDrawnThisFrame)
            leaf->billboardState = TreeBspNode::kMeshNotDrawnYet;
    m_MeshTrees.clear();
    m_NearBillboards.clear();
    CullNode(m_Root.get(), cameraPosition, planes, m_NearBillboards);
    for (TreeBspNode* leaf : previous)
        if (leaf->billboardState == TreeBspNode::kMeshNotDrawnYet)
            leaf->DeleteBillboardMesh();

    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    // The distances were written by CullLeafTrees during the walk above, so the sort cannot come
    // earlier.
    std::sort(m_NearBillboards.begin(), m_NearBillboards.end(), [&instances](int32_t a, int32_t c) {
        return instances[size_t(a)].cameraDistanceSqr > instances[size_t(c)].cameraDistanceSqr;
    });
}

// Nothing is submitted here: the method works out fade, wind and tint of each mesh tree and stores
// them in its renderers. The distance must be the limited one from Render, because the fade is
// measured together with m_CrossFadeLength.
void TreeRenderer::RenderMeshTrees(Camera& camera, int layer, float billboardDistance)
{
    const TimeSource* clock = GetTimeSource();
    const float time = clock != nullptr ? clock->GetTimeSinceLevelLoad() : 0.0F;
    // The full value serves when there is no imposter to derive a squash from its pitch.
    float squash = 1.0F;
    if (m_Imposter != nullptr && m_Imposter->IsValid())
    {
        float offset = 0.0F;
        m_Imposter->GetBillboardParams(offset, squash);
    }
    const Transform* cameraTransform = camera.GetGameObject().GetTransform();
    const Vector3f forward = cameraTransform != nullptr ? cameraTransform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    const bool lightmapped = m_LightmapIndex != -1;
    RendererPropertyBlock block;
    for (int32_t tree : m_MeshTrees)
    {
        const TreeSlot& slot = m_TreeSlots[size_t(tree)];
        if (slot.firstRenderer < 0 || slot.rendererCount <= 0)
            continue;
        const TreeInstance& instance = instances[size_t(tree)];
        const TreePrototypeData* prototype = PrototypeOf(*m_Database, instance);
        Mesh* mesh = prototype != nullptr ? PPtr<Mesh>::Dereference(prototype->mesh) : nullptr;
        if (mesh == nullptr)
            continue;
        float fade = 1.0F;
        if (std::fabs(m_CrossFadeLength) >= kSmallestCrossFade)
        {
            // x falls from 1 at the billboard distance to 0 at the end of the band, and the cubic
            // smooths both ends. With distance 50 and a band of 10, a tree at 55 gets 0.5 and one
            // at 52.5 gets about 0.84; nearer trees are clamped to 1.
            const float x = std::clamp((billboardDistance + m_CrossFadeLength - std::sqrt(instance.cameraDistanceSqr)) / m_CrossFadeLength,
                                       0.0F, 1.0F);
            fade = 3.0F * x * x - 2.0F * x * x * x;
        }
        const Vector3f world = TreeBspNode::WorldPosition(instance, m_TerrainPosition, m_TerrainSize);
        const Vector3f& extent = prototype->bounds.GetExtent();
        const AABB windBox(world, Vector3f(instance.widthScale * extent.x, instance.heightScale * extent.y, instance.widthScale * extent.z));
        const Vector4f wind = ComputeWindForBounds(GetActiveWindZones(), windBox);
        const float g = std::sqrt(wind.x * wind.x + wind.z * wind.z);
        // In still air the strength is 0 and so is the sine below, which makes the rotation an
        // identity; the length of this default axis then does not matter.
        Vector3f axis(wind.z, 0.0F, 1.0F);
        float strength = 0.0F;
        if (g > kSmallestWind)
        {
            // A horizontal unit axis at right angles to the wind. Wind along +x gives (0, 0, -1),
            // and a turn around it leans the tree's top towards +x.
            axis = Vector3f(wind.z / g, 0.0F, -wind.x / g);
            strength = g;
        }
        // The world position enters the noise, so that trees in different places sway out of step,
        // and time moves the sample along.
        const float nx = PerlinNoise2D(world.x * 0.22F - time * 4.7F, world.x * 9.005F);
        const float nz = PerlinNoise2D(world.z * 0.22F - time * 4.3F, world.z * 9.005F);
        // The fade scales this sway and the lean below, so a tree stands upright by the end of the
        // band, as it does in the atlas, where it is drawn without rotation.
        const float a = fade * prototype->bendFactor * kDegreesToRadians * wind.w;
        const Quaternionf r1 = QuaternionFromEuler(Vector3f(a * (nx + 0.69F) / 1.483F * 0.7F, 0.0F, a * (nz + 0.69F) / 1.483F * 0.5F));
        // Seven degrees per unit of bend factor and wind strength outside the band. The quaternion
        // takes the sine and cosine of half that angle.
        const float angle = fade * prototype->bendFactor * 7.0F * kDegreesToRadians * strength;
        const float s = std::sin(angle * 0.5F);
        const Quaternionf r2(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5F));
        Matrix4x4f bend;
        RotationMatrix4x4FromQuaternion(r2 * r1, bend);

        // Adding 1 lets a full lightmap channel keep the colour exactly: 200 with 255 gives 200,
        // and 200 with 127 gives 100.
        const auto tintChannel = [](uint8_t c, uint8_t l) { return float((int(c) * (int(l) + 1)) >> 8) / 255.0F; };
        const ColorRGBA tint(tintChannel(instance.color.r, instance.lightmapColor.r), tintChannel(instance.color.g, instance.lightmapColor.g),
                             tintChannel(instance.color.b, instance.lightmapColor.b), tintChannel(instance.color.a, instance.lightmapColor.a));
        // The slot's count dates from when the renderers were made, while the materials and the
        // mesh are looked up now and may have fewer entries.
        const int n = int(std::min({size_t(slot.rendererCount), prototype->materials.size(), mesh->GetSubMeshCount()}));
        for (int k = 0; k < n; ++k)
        {
            block.Clear();
            block.AddMatrix(FastPropertyName("_TerrainEngineBendTree"), bend.GetPtr());
            const ColorRGBA& own = k < int(prototype->colors.size()) ? prototype->colors[size_t(k)] : ColorRGBA(1, 1, 1, 1);
            block.AddColor(FastPropertyName("_Color"), ColorRGBA(tint.r * own.r, tint.g * own.g, tint.b * own.b, tint.a * own.a));
            const float halfOverCutoff = k < int(prototype->halfOverCutoff.size()) ? prototype->halfOverCutoff[size_t(k)] : 1.0F;
            // A stored value of 1 gives a cutoff of 0.5, and 2 gives 0.25. A slot without an entry
            // is treated as 1.
            block.AddFloat(FastPropertyName("_Cutoff"), 0.5F / halfOverCutoff);
            AddVector4(block, "_Scale", instance.widthScale, instance.heightScale, instance.widthScale, 1.0F);
            // The fourth component is a distance: half the scaled width times the squash, so width
            // 6 at scale 1 and squash 0.1 give 0.3.
            AddVector4(block, "_SquashPlaneNormal", forward.x, forward.y, forward.z, 0.5F * prototype->width * instance.widthScale * squash);
            // Runs from 1 for a full mesh down to 0.04 at the end of the band; a fade of 0.5 gives
            // 0.52.
            block.AddFloat(FastPropertyName("_SquashAmount"), fade + (1.0F - fade) * kFarSquash);
            const float windValue[4] = {wind.x, wind.y, wind.z, wind.w};
            block.AddVector(FastPropertyName("_Wind"), windValue);

            SceneNode& node = m_RendererNodes[size_t(slot.firstRenderer + k)];
            auto* renderer = static_cast<TreeMeshIntermediateRenderer*>(node.renderer);
            renderer->SetLayer(layer);
            // Shadows are cast and received only by trees short of the band; within it the mesh is
            // already being flattened.
            renderer->SetCastShadows(fade >= 1.0F);
            renderer->SetReceiveShadows(fade >= 1.0F);
            // The terrain's own index only decides whether the trees count as lightmapped; the
            // value handed on is the common one for trees.
            renderer->SetLightmapIndex(lightmapped ? kLightmappedTreeIndex : -1);
            renderer->SetPropertyBlock(block);
            // CollectRenderers copies the nodes, so the layer has to be set before it is called.
            node.layer = uint32_t(layer);
        }
    }
}

void TreeRenderer::SetBillboardCameraProperties(Camera& camera)
{
    if (m_Imposter == nullptr || !m_Imposter->IsValid())
        return;
    float offset = 0.0F, squash = 0.0F;
    m_Imposter->GetBillboardParams(offset, squash);
    // The axes are those of the camera that drew the atlas, not of the one now viewing. The atlas
    // may lag behind by a turn within the tolerance, and the quads have to match the picture.
    const Matrix4x4f& matrix = m_Imposter->GetCameraMatrix();
    m_BillboardProperties.Clear();
    AddColumn(m_BillboardProperties, "_TreeBillboardCameraRight", matrix, 0, 0.0F);
    // The spare fourth components carry the other values: the squash amount goes with the up axis
    // and the offset factor with the camera position below.
    AddColumn(m_BillboardProperties, "_TreeBillboardCameraUp", matrix, 1, squash);
    AddColumn(m_BillboardProperties, "_TreeBillboardCameraFront", matrix, 2, 0.0F);
    const Transform* transform = camera.GetGameObject().GetTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    AddVector4(m_BillboardProperties, "_TreeBillboardCameraPos", position.x, position.y, position.z, offset);
    AddVector4(m_BillboardProperties, "_TreeBillboardDistances", m_SqrTreeDistance, 0.0F, 0.0F, 0.0F);
}

void TreeRenderer::DrawBillboardMesh(Mesh& mesh, Camera& camera, int layer)
{
    // The vertices are already in world space, so the matrix is the identity.
    MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create(Matrix4x4f::Identity(), &mesh, mesh.GetBounds(),
                                                                          PPtr<Material>(m_BillboardMaterial), layer, true, true, 0, &camera);
    if (renderer != nullptr)
        renderer->SetPropertyBlock(m_BillboardProperties);
}

void TreeRenderer::CollectRenderers(std::vector<SceneNode>& renderers, std::vector<AABB>& bounds) const
{
    // Relies on the mesh trees of the last culling and on the properties that RenderMeshTrees put
    // into their renderers, so it belongs after Render. The output is appended; entries already in
    // the two lists stay.
    for (int32_t tree : m_MeshTrees)
    {
        if (size_t(tree) >= m_TreeSlots.size())
            continue;
        const TreeSlot& slot = m_TreeSlots[size_t(tree)];
        if (slot.firstRenderer == -1 || slot.rendererCount <= 0)
            continue;
        for (int32_t k = 0; k < slot.rendererCount; ++k)
        {
            renderers.push_back(m_RendererNodes[size_t(slot.firstRenderer + k)]);
            bounds.push_back(m_RendererBounds[size_t(slot.firstRenderer + k)]);
        }
    }
}

void TreeRenderer::CullNode(TreeBspNode* node, const Vector3f& p, const Plane* planes, std::vector<int32_t>& nearBillboards)
{
    if (node == nullptr)
        return;
    // Height is left out of the distance, so a camera high above a tree still counts as close to
    // it. A node past the tree distance is dropped with everything below it.
    const float d2 = SqrHorizontalDistance(p, node->bounds);
    if (d2 > m_SqrTreeDistance)
        return;
    if (!node->IsLeaf())
    {
        // The side away from the camera is visited first, which puts the leaves into
        // m_VisibleLeaves from far to near.
        if (Dot(node->splitNormal, p) + node->splitDistance > 0.0F)
        {
            CullNode(node->back.get(), p, planes, nearBillboards);
            CullNode(node->front.get(), p, planes, nearBillboards);
        }
        else
        {
            CullNode(node->front.get(), p, planes, nearBillboards);
            CullNode(node->back.get(), p, planes, nearBillboards);
        }
        return;
    }
    // A leaf too big for one billboard mesh is drawn tree by tree even from afar.
    if (d2 <= m_SqrBillboardDistance || node->trees.size() > kMostTreesPerBillboardMesh)
    {
        CullLeafTrees(*node, p, planes, nearBillboards);
        return;
    }
    // Only leaves drawn as a whole are tested against the frustum here. For the nearer ones
    // CullLeafTrees tests single billboards and lists mesh trees even when they are out of view.
    if (!AABBInsideFrustum(node->bounds, planes))
        return;
    const Vector3f& centre = node->bounds.GetCenter();
    const Vector3f& extent = node->bounds.GetExtent();
    // Column and row say on which side of the box the camera lies, which selects a drawing order
    // for the trees. A camera within the x extent and beyond +z gives 1 + 0 = 1. Case 4, inside
    // both extents, does not get here, as a distance of 0 takes the branch above.
    const int column = p.x > centre.x + extent.x ? 2 : (p.x > centre.x - extent.x ? 1 : 0);
    const int row = p.z > centre.z + extent.z ? 0 : (p.z > centre.z - extent.z ? 3 : 6);
    const int32_t cameraCase = column + row;
    node->currentCase = cameraCase;
    // Has to come before the comparison: a newly built mesh has no indices, and its sortedCase of
    // -1 forces the ordering below. Otherwise the indices are rewritten only when the camera
    // changes sides.
    EnsureLeafMesh(*node);
    if (cameraCase != node->sortedCase)
    {
        node->sortedCase = cameraCase;
        node->OrderBillboardIndices(cameraCase);
    }
}

// Each tree by its own horizontal distance: nothing at or past the tree
// distance, a mesh inside the band, beyond it a near billboard when in view.
void TreeRenderer::CullLeafTrees(TreeBspNode& leaf, const Vector3f& p, const Plane* planes, std::vector<int32_t>& nearBillboards)
{
    std::vector<TreeInstance>& instances = m_Database->GetInstances();
    for (int32_t tree : leaf.trees)
    {
        TreeInstance& instance = instances[size_t(tree)];
        const Vector3f world = TreeBspNode::WorldPosition(instance, m_TerrainPosition, m_TerrainSize);
        const float dx = world.x - p.x, dz = world.z - p.z;
        const float e2 = dx * dx + dz * dz;
        // Stored in the instance because the sort of the near billboards and the fade of the mesh
        // trees both read it later.
        instance.cameraDistanceSqr = e2;
        if (e2 >= m_SqrTreeDistance)
            continue;
        if (e2 < m_SqrBillboardDistance)
        {
            m_MeshTrees.push_back(tree);
            continue;
        }
        const TreePrototypeData* prototype = PrototypeOf(*m_Database, instance);
        // The prototype's box is scaled around the tree's foot, centre included, so a taller tree
        // has its centre higher up. An unknown prototype is tested as a single point.
        const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
        const AABB box = prototype != nullptr ? AABB(world + Scale(s, prototype->bounds.GetCenter()), Scale(s, prototype->bounds.GetExtent()))
                                              : AABB(world, Vector3f(0, 0, 0));
        if (AABBInsideFrustum(box, planes))
            nearBillboards.push_back(tree);
    }
}

void TreeRenderer::EnsureLeafMesh(TreeBspNode& leaf)
{
    // An existing mesh is used again as it is; only the mark and the list entry below are renewed.
    if (leaf.billboardState == TreeBspNode::kNoMesh)
    {
        leaf.DeleteBillboardMesh();
        Mesh* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemGeometry, kCreateObjectDefault));
        mesh->ResetToDefaults();
        mesh->AwakeAfterLoad(AwakeMode(4));
        mesh->SetHideFlags(kBillboardMeshHideFlags);
        mesh->SetName("tree billboard");
        leaf.billboardMesh = mesh;
        // Built without indices, because CullNode has them written in the order that fits the
        // camera's side.
        BuildBillboardMesh(*mesh, leaf.trees, false);
        leaf.sortedCase = -1;
    }
    leaf.billboardState = TreeBspNode::kMeshDrawnThisFrame;
    m_VisibleLeaves.push_back(&leaf);
}

void TreeRenderer::BuildBillboardMesh(Mesh& mesh, const std::vector<int32_t>& trees, bool withIndices) const
{
    BuildBillboardMesh(mesh, trees.data(), trees.size(), withIndices);
}

void TreeRenderer::BuildBillboardMesh(Mesh& mesh, const int32_t* trees, size_t count, bool withIndices) const
{
    // More would wrap the 16-bit indices onto the wrong quads.
    count = std::min(count, kMostTreesPerBillboardMesh);
    // Each tree becomes four vertices that all sit at its foot; the corners are told apart by the
    // offsets in the two texture coordinate sets.
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    const bool linear = ProjectColorSpace() == 1;
    const uint32_t vertexCount = uint32_t(count * 4);
    const uint32_t channels = (1U << kShaderChannelVertex) | (1U << kShaderChannelColor) | (1U << kShaderChannelTexCoord0) |
                              (1U << kShaderChannelTexCoord1);
    mesh.Clear(false);
    mesh.ResizeVertices(vertexCount, channels);
    VertexData& data = mesh.GetVertexDataForWriting();
    StridedPointer<Vector3f> positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    StridedPointer<PackedColorRGBA> colours = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    StridedPointer<Vector2f> uv0 = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0);
    StridedPointer<Vector2f> uv1 = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord1);
    const std::vector<Rectf>* areas = m_Imposter != nullptr ? &m_Imposter->GetAreas() : nullptr;
    MinMaxBox bounds;
    for (size_t i = 0; i < count; ++i)
    {
        const TreeInstance& tree = instances[size_t(trees[i])];
        const TreePrototypeData* prototype = PrototypeOf(*m_Database, tree);
        // The default record stands in for an unknown prototype. Such a tree still fills its four
        // vertices, which keeps vertex 4 * i the start of tree i.
        const TreePrototypeData fallback;
        const TreePrototypeData& p = prototype != nullptr ? *prototype : fallback;
        const Rectf area = areas != nullptr && tree.index >= 0 && size_t(tree.index) < areas->size() ? (*areas)[size_t(tree.index)] : Rectf();
        const Vector3f world = TreeBspNode::WorldPosition(tree, m_TerrainPosition, m_TerrainSize);
        ColorRGBA c(tree.color.r / 255.0F * (tree.lightmapColor.r / 255.0F), tree.color.g / 255.0F * (tree.lightmapColor.g / 255.0F),
                    tree.color.b / 255.0F * (tree.lightmapColor.b / 255.0F), tree.color.a / 255.0F * (tree.lightmapColor.a / 255.0F));
        // The product of tree and lightmap colour is formed first and converted afterwards, and
        // only then rounded to bytes.
        if (linear)
            c = GammaToLinearSpace(c);
        const PackedColorRGBA packed(ColourByte(c.r), ColourByte(c.g), ColourByte(c.b), ColourByte(c.a));
        const float ws = tree.widthScale, hs = tree.heightScale;
        // The quad is sized by the larger side, as the atlas camera's view is, and a wide tree
        // gets equal padding below and above. Height 4, width 10 and top 4 give r = 10, pad = 3
        // and bottom = 0, so at scale 1 the quad runs from -3 to 7 and 5 to each side.
        const float r = std::max(p.height, p.width);
        const float s = ws * r, k = ws * p.width;
        const float pad = (r - p.height) * 0.5F;
        const float bottom = p.top - p.height;
        // x is the horizontal atlas coordinate, while y holds half the scaled quad size with a
        // sign instead of a vertical coordinate. Both arrays go bottom left, bottom right, top
        // left, top right, the order the indices below count on.
        const Vector2f first[4] = {Vector2f(area.x, -s / 2), Vector2f(area.x + area.width, -s / 2), Vector2f(area.x, s / 2),
                                   Vector2f(area.x + area.width, s / 2)};
        const Vector2f second[4] = {Vector2f(-k / 2, hs * (bottom - pad)), Vector2f(k / 2, hs * (bottom - pad)),
                                    Vector2f(-k / 2, hs * (p.top + pad)), Vector2f(k / 2, hs * (p.top + pad))};
        for (size_t v = 0; v < 4; ++v)
        {
            const size_t at = i * 4 + v;
            positions[at] = world;
            colours[at] = packed;
            uv0[at] = first[v];
            uv1[at] = second[v];
        }
        // The vertices lie at the foot, so bounds taken from them would miss the tree above. The
        // box is built from the scaled size instead and set by hand after the indices.
        const Vector3f centre(world.x, world.y + hs * (p.top - p.height / 2), world.z);
        const Vector3f extent(k / 2, hs * p.height / 2, k / 2);
        bounds.Encapsulate(centre - extent);
        bounds.Encapsulate(centre + extent);
    }
    if (withIndices)
    {
        std::vector<uint16_t> indices;
        indices.reserve(count * 6);
        for (size_t i = 0; i < count; ++i)
        {
            // Two triangles share the diagonal between corners 1 and 2: tree 2 gets 8, 9, 10 and
            // 10, 9, 11. The limit on count at the top keeps 4 * i + 3 within 16 bits.
            const uint16_t v = uint16_t(4 * i);
            for (uint16_t offset : {0, 1, 2, 2, 1, 3})
                indices.push_back(uint16_t(v + offset));
        }
        mesh.SetIndices(indices.data(), indices.size(), 0, kPrimitiveTriangles, kSetIndices16Bit | kSetIndicesNoBounds);
    }
    // Without trees nothing was added to the box, so an empty one at the origin is set instead.
    mesh.SetBounds(count == 0 ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : AABB(bounds));
    mesh.MarkChannelsChanged(channels, true);
}
