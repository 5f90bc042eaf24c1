/*
 * Backs the script classes Mesh, MeshFilter and Renderer with native functions, which
 * RegisterMeshInternalCalls binds by name. A call converts its script receiver to the native
 * object, throwing when there is none, and hands script arrays on as a pointer and a count through
 * Elements and Length. Most calls that touch vertex or triangle data first go through
 * ReadableMesh, which logs and turns away an unreadable mesh. Object references come in as
 * instance ids and go back as script objects, or as null when no native object is found.
 */
#include "Runtime/Graphics/Mesh/MeshScriptCalls.h"
#include <cstdio>
#include <algorithm>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities/BlockCopy.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/GraphicsScriptCallBinding.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

namespace
{
// Script values cross by address in the engine's own layout.
static_assert(sizeof(Vector3f) == 12, "script Vector3 is three floats");
// Elements casts script array memory straight to these types, so a size that differed would shift
// each element after the first.
static_assert(sizeof(Vector2f) == 8, "script Vector2 is two floats");
static_assert(sizeof(ColorRGBA) == 16, "script Color is four floats");
static_assert(sizeof(BoneInfluence) == 32, "script BoneWeight is four weights and four indices");
static_assert(sizeof(Matrix4x4f) == 64, "script Matrix4x4 is sixteen floats");

// Used to find the script class for the array that Renderer_get_sharedMaterials returns.
constexpr ClassID kMaterialClassID = 21;

// Points into the script array's own memory without copying, so the pointer is for use within the
// call. T must match the script element's layout; nothing here checks the array's element type.
template<class T>
const T* Elements(ScriptingArrayPtr array)
{
    return array != nullptr ? static_cast<const T*>(ScriptArrayElementAddress(array, 0, sizeof(T))) : nullptr;
}

// A null array counts as empty. Together with Elements, a setter given null receives a null
// pointer and a count of 0.
size_t Length(ScriptingArrayPtr array)
{
    const int32_t length = array != nullptr ? ScriptArrayLength(array) : 0;
    return length > 0 ? static_cast<size_t>(length) : 0;
}

// The context is the instance id of the object the message is about, or 0 for none.
void LogScriptError(const char* message, InstanceID context)
{
    LogMessage(message, 0, "", 0, kLogModeError, context, 0);
}

// --- Mesh ------------------------------------------------------------------

Mesh& SelfMesh(ScriptingObjectPtr self)
{
    // Throws when the script object has no native mesh behind it, so callers use the reference
    // without a null test.
    return *ScriptObjectToNativeOrThrow<Mesh>(self);
}

// The receiver is converted first (a missing mesh raises before anything is
// logged); an unreadable mesh logs "<what> on mesh '<name>'" and is left alone.
Mesh* ReadableMesh(ScriptingObjectPtr self, const char* what)
{
    Mesh& mesh = SelfMesh(self);
    if (mesh.IsReadable())
        return &mesh;
    // A long mesh name is cut off rather than overrunning the buffer: at most 1023 characters and
    // the terminator are written.
    char message[1024];
    std::snprintf(message, sizeof(message), "%s on mesh '%s'", what, mesh.GetName());
    LogScriptError(message, mesh.GetInstanceID());
    return nullptr;
}

// Creates the native mesh behind a new script object. If creation fails, the script object is left
// unbound.
void Mesh_Internal_Create(ScriptingObjectPtr self)
{
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return;
    mesh->ResetToDefaults();
    // Bound before the mesh awakes, so the script object is already attached while AwakeAfterLoad
    // runs.
    BindScriptObject(self, mesh);
    mesh->AwakeAfterLoad(kAwakeInstantiated);
}

// Makes no readability test, so an unreadable mesh is cleared as well and nothing is logged.
void Mesh_Clear(ScriptingObjectPtr self, bool keepVertexLayout)
{
    SelfMesh(self).Clear(keepVertexLayout);
}

// Copies the positions into a new script array; later changes to that array do not reach the mesh
// until it is assigned back. An unreadable mesh, or one without position data, gives an empty
// array and not null.
ScriptingArrayPtr Mesh_get_vertices(ScriptingObjectPtr self)
{
    Mesh& mesh = SelfMesh(self);
    ScriptingManager* manager = ScriptingManagerInstance();
    ScriptClass vector3 = manager != nullptr ? manager->GetCommonClasses().vector3 : nullptr;
    // The mesh reference is already held, so the result serves only as a yes or no; the error is
    // logged inside.
    if (ReadableMesh(self, "Not allowed to access vertices") == nullptr)
        return NewScriptArray(vector3, 0);
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    // A channel of dimension 0 is absent, and the data pointer is null when the mesh holds no
    // vertex block in memory.
    if (position.dimension == 0 || data.GetDataPtr() == nullptr)
        return NewScriptArray(vector3, 0);
    const StreamInfo& stream = data.GetStream(position.stream);
    // Address of the first position: start of the block, then of the stream, then of the channel
    // within a vertex. From there each vertex is one stride further: with a stride of 32, vertex 2
    // lies 64 bytes on.
    const uint8_t* source = data.GetDataPtr() + stream.offset + position.offset;
    const int32_t count = static_cast<int32_t>(mesh.GetVertexCount());
    // Both copy paths below write all count elements, so the array needs no earlier clearing.
    ScriptingArrayPtr array = NewScriptArrayToFill(vector3, count);
    // An empty array has no element 0 whose address could be taken.
    if (count == 0)
        return array;
    auto* out = static_cast<uint8_t*>(ScriptArrayElementAddress(array, 0, sizeof(Vector3f)));
    // A stride of 12 means the stream holds nothing but positions, so one block copy does: 100
    // vertices are 1200 bytes.
    if (stream.stride == sizeof(Vector3f))
    {
        CopyIntoFreshBlock(out, source, static_cast<size_t>(count) * sizeof(Vector3f));
        return array;
    }
    // Other attributes lie between the positions, so 12 bytes are taken from each vertex and the
    // rest of the stride is stepped over.
    for (int32_t v = 0; v < count; ++v, source += stream.stride, out += sizeof(Vector3f))
        std::memcpy(out, source, sizeof(Vector3f));
    return array;
}

// The pattern of the setters below: convert the receiver, test that it is readable, then pass
// pointer and count. Checking the count against the mesh is left to the Mesh method.
void Mesh_set_vertices(ScriptingObjectPtr self, ScriptingArrayPtr vertices)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to access vertices"))
        mesh->SetVertices(Elements<Vector3f>(vertices), Length(vertices));
}

void Mesh_set_normals(ScriptingObjectPtr self, ScriptingArrayPtr normals)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to access normals"))
        mesh->SetNormals(Elements<Vector3f>(normals), Length(normals));
}

// The script's uv and uv2 are texture coordinate sets 0 and 1 of the mesh.
void Mesh_set_uv(ScriptingObjectPtr self, ScriptingArrayPtr uv)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to access uv"))
        mesh->SetUv(0, Elements<Vector2f>(uv), Length(uv));
}

void Mesh_set_uv2(ScriptingObjectPtr self, ScriptingArrayPtr uv)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to access uv2"))
        mesh->SetUv(1, Elements<Vector2f>(uv), Length(uv));
}

void Mesh_set_colors(ScriptingObjectPtr self, ScriptingArrayPtr colors)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to access colors"))
        mesh->SetColors(Elements<ColorRGBA>(colors), Length(colors));
}

void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call RecalculateBounds()"))
        mesh->RecalculateBounds();
}

void Mesh_RecalculateNormals(ScriptingObjectPtr self)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call RecalculateNormals()"))
        mesh->RecalculateNormals();
}

// Kept for old scripts; meshes are laid out when they are built.
void Mesh_Optimize(ScriptingObjectPtr) {}

// Replaces the whole index layout: the mesh is cut to one submesh, which then receives all the
// triangles. Mesh_SetTriangles fills a single submesh and leaves the others.
void Mesh_set_triangles(ScriptingObjectPtr self, ScriptingArrayPtr triangles)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to access triangles"))
    {
        // Done first so that submesh 0 exists when the triangles arrive, even on a mesh that had
        // no submeshes.
        mesh->SetSubMeshCount(1, true);
        mesh->SetTriangles(Elements<uint32_t>(triangles), Length(triangles), 0);
    }
}

// The submesh count is not changed here, so a script sets subMeshCount before filling further
// submeshes. Indices are read as unsigned 32-bit values: a script int of -1 arrives as 4294967295.
void Mesh_SetTriangles(ScriptingObjectPtr self, ScriptingArrayPtr triangles, int32_t subMesh)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call SetTriangles()"))
        mesh->SetTriangles(Elements<uint32_t>(triangles), Length(triangles), subMesh);
}

void Mesh_set_subMeshCount(ScriptingObjectPtr self, int32_t count)
{
    // Tested before the receiver is converted: a destroyed mesh only logs.
    if (count < 0)
    {
        LogScriptError("subMeshCount can't be set to negative value", 0);
        return;
    }
    // The negative test above has to come before this cast, which would turn -1 into the largest
    // size_t.
    SelfMesh(self).SetSubMeshCount(static_cast<size_t>(count), true);
}

// Bone weights and bind poses are set without the readability test that the vertex setters make.
void Mesh_set_boneWeights(ScriptingObjectPtr self, ScriptingArrayPtr weights)
{
    SelfMesh(self).SetBoneWeights(Elements<BoneInfluence>(weights), Length(weights));
}

void Mesh_set_bindposes(ScriptingObjectPtr self, ScriptingArrayPtr poses)
{
    SelfMesh(self).SetBindposes(Elements<Matrix4x4f>(poses), Length(poses));
}

// An unreadable mesh is passed over silently here, where the setters would log an error.
void Mesh_MarkDynamic(ScriptingObjectPtr self)
{
    Mesh& mesh = SelfMesh(self);
    if (mesh.IsReadable())
        mesh.MarkDynamic();
}

// --- MeshFilter ---------------------------------------------------------------

ScriptingObjectPtr MeshFilter_get_sharedMesh(ScriptingObjectPtr self)
{
    // Looks the mesh up through its reference, so a destroyed mesh gives null rather than a stale
    // pointer.
    Mesh* mesh = ScriptObjectToNativeOrThrow<MeshFilter>(self)->GetMeshPPtr().Get();
    return mesh != nullptr ? GetOrCreateScriptObject(mesh) : nullptr;
}

void MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // Only the id is passed on; whether a mesh exists under it is not checked here.
    ScriptObjectToNativeOrThrow<MeshFilter>(self)->SetSharedMesh(GetScriptObjectInstanceId(mesh));
}

// --- Renderer -------------------------------------------------------------------

Renderer& SelfRenderer(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<Renderer>(self);
}

// Keeps a null away from GetOrCreateScriptObject, so an empty slot or a failed lookup reads as
// null in script.
ScriptingObjectPtr ScriptObjectOrNull(Object* object)
{
    return object != nullptr ? GetOrCreateScriptObject(object) : nullptr;
}

bool Renderer_get_enabled(ScriptingObjectPtr self)
{
    return SelfRenderer(self).GetEnabled();
}

void Renderer_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    SelfRenderer(self).SetEnabled(enabled);
}

// The renderer's own copy of material 0, made on first use.
ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    return ScriptObjectOrNull(SelfRenderer(self).GetOrCloneMaterial(0, 0));
}

// Slot 0 takes the argument's id as it is, even that of a destroyed material.
void Renderer_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = SelfRenderer(self);
    // Makes sure slot 0 exists without dropping others: 0 slots become 1, and 3 stay 3.
    renderer.ResizeMaterials(std::max(1, renderer.GetMaterialCount()));
    renderer.SetMaterial(GetScriptObjectInstanceId(material), 0);
}

// Returns the material in slot 0 itself, where Renderer_get_material goes through a copy of the
// renderer's own. A renderer without slots gives null, and so does a slot whose material is not
// found.
ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self)
{
    Renderer& renderer = SelfRenderer(self);
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return ScriptObjectOrNull(renderer.GetMaterial(0).Get());
}

ScriptingArrayPtr Renderer_get_sharedMaterials(ScriptingObjectPtr self)
{
    Renderer& renderer = SelfRenderer(self);
    ScriptingManager* manager = ScriptingManagerInstance();
    ScriptClass materialClass = manager != nullptr ? manager->GetClassForClassId(kMaterialClassID) : nullptr;
    // Taken once, because it fixes the array's length. The loop compares with the current count
    // again, since the slots may change while it runs.
    const int count = renderer.GetMaterialCount();
    ScriptingArrayPtr array = NewScriptArray(materialClass, count);
    // A slot naming no material logs as it is read, and the script log
    // handler hears that at once: it may destroy the renderer or change its
    // slots. The elements past that stay null.
    const ObjectLifeCheck life(renderer);
    // The order of the tests matters: IsAlive must come before GetMaterialCount, which would
    // otherwise be called on a destroyed renderer.
    for (int i = 0; i < count && life.IsAlive() && i < renderer.GetMaterialCount(); ++i)
        SetScriptArrayRef(array, i, ScriptObjectOrNull(renderer.GetMaterial(i).Get()));
    return array;
}

// Each slot holds the id of the material found under the element's id, or
// 0 when none is (a destroyed material made at run time leaves the slot empty).
void Renderer_set_sharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    // A null array has length 0, so assigning null asks for a renderer without slots.
    const int32_t count = static_cast<int32_t>(Length(materials));
    Renderer& renderer = SelfRenderer(self);
    // Set up before the resize, because the log message of a refused length can run script that
    // destroys the renderer.
    const ObjectLifeCheck life(renderer);
    renderer.ResizeMaterials(count);
    // A length the renderer refused (it logged why) leaves its slots as they
    // were, rather than growing them one element at a time.
    if (!life.IsAlive() || renderer.GetMaterialCount() != count)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const InstanceID id = GetScriptObjectInstanceId(GetScriptArrayRef(materials, i));
        // Goes from id to object and back, so an id with nothing behind it is stored as 0.
        // Renderer_set_material skips this lookup and keeps such an id.
        Material* found = PPtr<Material>(id).Get();
        renderer.SetMaterial(found != nullptr ? found->GetInstanceID() : 0, i);
    }
}

// The native id is unsigned and the script's is signed. The casts here and in the setter keep the
// bits, so 4294967295 reads as -1 and goes back unchanged.
int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(SelfRenderer(self).GetSortingLayerID());
}

void Renderer_set_sortingLayerID(ScriptingObjectPtr self, int32_t id)
{
    SelfRenderer(self).SetSortingLayerID(static_cast<uint32_t>(id));
}

int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return SelfRenderer(self).GetSortingOrder();
}

void Renderer_set_sortingOrder(ScriptingObjectPtr self, int32_t order)
{
    // Uses the setter meant for script values; the order is handed over unaltered, with any limits
    // left to the renderer.
    SelfRenderer(self).SetSortingOrderFromScript(order);
}
} // namespace

// Binds each function under its script class and method name. A function's parameters must fit the
// script method of that name, with the receiver first, so a change to a signature has to be made
// on both sides.
void RegisterMeshInternalCalls()
{
    BindGraphicsScriptCall("OrvelEngine.Mesh::Internal_Create", &Mesh_Internal_Create);
    BindGraphicsScriptCall("OrvelEngine.Mesh::Clear", &Mesh_Clear);
    BindGraphicsScriptCall("OrvelEngine.Mesh::get_vertices", &Mesh_get_vertices);
    BindGraphicsScriptCall("OrvelEngine.Mesh::set_vertices", &Mesh_set_vertices);
    BindGraphicsScriptCall("OrvelEngine.Mesh::set_normals", &Mesh_set_normals);
    BindGraphicsScriptCall("OrvelEngine.Mesh::set_uv", &Mesh_set_uv);
    BindGraphicsScriptCall("OrvelEngine.Mesh::set_uv2", &Mesh_set_uv2);
    BindGraphicsScriptCall("OrvelEngine.Mesh::set_colors", &Mesh_set_colors);
    BindGraphicsScriptCall("OrvelEngine.Mesh::RecalculateBounds", &Mesh_RecalculateBounds);
    BindGraphicsScriptCall("OrvelEngine.Mesh::RecalculateNormals", &Mesh_RecalculateNormals);
    BindGraphicsScriptCall("OrvelEngine.Mesh::Optimize", &Mesh_Optimize);
    BindGraphicsScriptCall("OrvelEngine.Mesh::set_triangles", &Mesh_set_triangles);
    BindGraphicsScriptCall("OrvelEngine.Mesh::SetTriangles", &Mesh_SetTriangles);
    BindGraphicsScriptCall("OrvelEngine.Mesh::set_subMeshCount", &Mesh_set_subMeshCount);
    BindGraphicsScriptCall("OrvelEngine.Mesh::set_boneWeights", &Mesh_set_boneWeights);
    BindGraphicsScriptCall("OrvelEngine.Mesh::set_bindposes", &Mesh_set_bindposes);
    BindGraphicsScriptCall("OrvelEngine.Mesh::MarkDynamic", &Mesh_MarkDynamic);
    BindGraphicsScriptCall("OrvelEngine.MeshFilter::get_sharedMesh", &MeshFilter_get_sharedMesh);
    BindGraphicsScriptCall("OrvelEngine.MeshFilter::set_sharedMesh", &MeshFilter_set_sharedMesh);
    BindGraphicsScriptCall("OrvelEngine.Renderer::get_enabled", &Renderer_get_enabled);
    BindGraphicsScriptCall("OrvelEngine.Renderer::set_enabled", &Renderer_set_enabled);
    BindGraphicsScriptCall("OrvelEngine.Renderer::get_material", &Renderer_get_material);
    BindGraphicsScriptCall("OrvelEngine.Renderer::set_material", &Renderer_set_material);
    // Both setters share one function because each just stores the given id in slot 0. The getters
    // differ: get_material may clone, get_sharedMaterial does not.
    BindGraphicsScriptCall("OrvelEngine.Renderer::set_sharedMaterial", &Renderer_set_material);
    BindGraphicsScriptCall("OrvelEngine.Renderer::get_sharedMaterial", &Renderer_get_sharedMaterial);
    BindGraphicsScriptCall("OrvelEngine.Renderer::get_sharedMaterials", &Renderer_get_sharedMaterials);
    BindGraphicsScriptCall("OrvelEngine.Renderer::set_sharedMaterials", &Renderer_set_sharedMaterials);
    BindGraphicsScriptCall("OrvelEngine.Renderer::get_sortingLayerID", &Renderer_get_sortingLayerID);
    BindGraphicsScriptCall("OrvelEngine.Renderer::set_sortingLayerID", &Renderer_set_sortingLayerID);
    BindGraphicsScriptCall("OrvelEngine.Renderer::get_sortingOrder", &Renderer_get_sortingOrder);
    BindGraphicsScriptCall("OrvelEngine.Renderer::set_sortingOrder", &Renderer_set_sortingOrder);
}
