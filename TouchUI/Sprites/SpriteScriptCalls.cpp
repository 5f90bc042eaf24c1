// The sprite layer's script-call steps through the script API's classes.
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

namespace
{
// Lets the untyped void pointers of IsLive and the destroy calls enter the script API as an Object
// reference. The cast adjusts no address and checks no type, so the pointer must be that of an
// engine object itself; const is dropped only because the reference type takes a mutable pointer.
Ref<Object> AsEngineObject(const void* object)
{
    return Ref<Object>(reinterpret_cast<Object*>(const_cast<void*>(object)));
}

constexpr const char* kMainTextureProperty = KitLiterals::kSpriteTextureProperty;

// Used only with kMainTextureProperty, by the getter and the setter of the main texture;
// MaterialTexture goes through the second id, so its property names never touch this one.
KitScriptApi::CachedPropertyId s_MainTextureId;
KitScriptApi::CachedPropertyId s_OtherTextureId;

// Copies a native buffer into a new script array, so the caller may reuse or free its buffer as
// soon as the call returns. The copy is bytewise and therefore fits plain value types only;
// SetSkinnedBones, whose elements are references, fills its array one by one. Four
// SpriteBoneWeight records of 32 bytes each copy 128 bytes.
template<class T>
Ref<Durnex::Array<T>> ArrayOfValues(const T* values, int32_t count)
{
    Ref<Durnex::Array<T>> array = Durnex::Array<T>::New(count);
    // With a count of zero the values pointer may be null, which memcpy does not allow even for
    // zero bytes; the result is then an empty array.
    if (count > 0)
        std::memcpy(array->Data(), values, sizeof(T) * static_cast<size_t>(count));
    return array;
}

// An unchecked downcast: the renderer must be one obtained from GetSkinnedRenderer, not from
// GetMeshRenderer.
SkinnedMeshRenderer* AsSkinned(Renderer* renderer)
{
    return static_cast<SkinnedMeshRenderer*>(renderer);
}
} // namespace

namespace SpriteScriptCalls
{
bool IsLive(const void* engineObject)
{
    // A destroyed engine object can still have a non-null pointer, so the pointer test alone is
    // not enough; it comes first so that a null never reaches the engine's own test.
    return engineObject != nullptr && Object::op_Implicit(AsEngineObject(engineObject));
}
bool IsPlaying() { return KitScriptApi::IsPlaying(); }
void LogError(const std::string& text) { KitScriptApi::LogError(text); }
void LogWarning(const std::string& text) { KitScriptApi::LogWarning(text); }

std::string ObjectName(SpriteRoot& sprite)
{
    return Durnex::StringToUtf8(sprite.get_ownerGameObject()->get_name().Get());
}
Vector3 Position(SpriteRoot& sprite) { return sprite.get_transform()->get_position(); }
Matrix4x4 WorldToLocal(SpriteRoot& sprite) { return sprite.get_transform()->get_worldToLocalMatrix(); }
MeshFilter* GetMeshFilter(SpriteRoot& sprite)
{
    return sprite.get_ownerGameObject()->GetComponent<MeshFilter>().Get();
}
MeshFilter* AddMeshFilter(SpriteRoot& sprite)
{
    return sprite.get_ownerGameObject()->AddComponent<MeshFilter>().Get();
}
// Looks for a MeshRenderer and hands it out as the base type, so a skinned renderer on the same
// object is not what this finds; GetSkinnedRenderer asks for that class.
Renderer* GetMeshRenderer(SpriteRoot& sprite)
{
    return sprite.get_ownerGameObject()->GetComponent<MeshRenderer>().Get();
}
Renderer* AddMeshRenderer(SpriteRoot& sprite)
{
    return sprite.get_ownerGameObject()->AddComponent<MeshRenderer>().Get();
}
void KeepObjectAcrossLoads(SpriteRoot& sprite) { Object::DontDestroyOnLoad(sprite.get_ownerGameObject()); }

void Destroy(void* engineObject) { Object::Destroy(AsEngineObject(engineObject)); }
void DestroyImmediate(void* engineObject) { Object::DestroyImmediate(AsEngineObject(engineObject)); }
void DontDestroyOnLoad(void* engineObject) { Object::DontDestroyOnLoad(AsEngineObject(engineObject)); }

Mesh* NewMesh() { return Durnex::New<Mesh>().Get(); }
Mesh* FilterSharedMesh(MeshFilter* filter) { return filter->get_sharedMesh().Get(); }
void SetFilterSharedMesh(MeshFilter* filter, Mesh* mesh) { filter->set_sharedMesh(Ref<Mesh>(mesh)); }
void MeshClear(Mesh* mesh) { mesh->Clear(); }
// Every call allocates a script array of count elements, as do the other mesh setters that take a
// pointer and a count, so one call with the whole buffer is cheaper than several partial ones.
void MeshSetVertices(Mesh* mesh, const Vector3* vertices, int32_t count)
{
    mesh->set_vertices(ArrayOfValues(vertices, count));
}
std::vector<Vector3> MeshGetVertices(Mesh* mesh)
{
    // The reference is held in a local while the elements are copied out; the returned vector is
    // independent of the mesh, and changing it moves no vertex until MeshSetVertices is called. A
    // missing array becomes an empty vector, so callers must check the size before indexing.
    Ref<Durnex::Array<Vector3>> found = mesh->get_vertices();
    if (found.Get() == nullptr)
        return {};
    return std::vector<Vector3>(found->Data(), found->Data() + found->get_Length());
}
void MeshSetUV(Mesh* mesh, const Vector2* uvs, int32_t count) { mesh->set_uv(ArrayOfValues(uvs, count)); }
void MeshSetUV2(Mesh* mesh, const Vector2* uvs, int32_t count) { mesh->set_uv2(ArrayOfValues(uvs, count)); }
void MeshSetColors(Mesh* mesh, const Color* colors, int32_t count) { mesh->set_colors(ArrayOfValues(colors, count)); }
// The count is the number of indices, not of triangles: a quad made of two triangles passes 6.
void MeshSetTriangles(Mesh* mesh, const int32_t* triangles, int32_t count)
{
    mesh->set_triangles(ArrayOfValues(triangles, count));
}
void MeshRecalculateBounds(Mesh* mesh) { mesh->RecalculateBounds(); }
void MeshRecalculateNormals(Mesh* mesh) { mesh->RecalculateNormals(); }
void MeshMarkDynamic(Mesh* mesh) { mesh->MarkDynamic(); }

Material* RendererSharedMaterial(Renderer* renderer) { return renderer->get_sharedMaterial().Get(); }
void SetRendererSharedMaterial(Renderer* renderer, Material* material)
{
    renderer->set_sharedMaterial(Ref<Material>(material));
}
Material* RendererOwnMaterial(Renderer* renderer) { return renderer->get_material().Get(); }
bool RendererEnabled(Renderer* renderer) { return renderer->get_enabled(); }
void SetRendererEnabled(Renderer* renderer, bool enabled) { renderer->set_enabled(enabled); }
// A renderer without a material has no texture (a sprite may wake before its material is set).
Texture* MaterialMainTexture(Material* material)
{
    return material != nullptr ? material->GetTexture(s_MainTextureId.Get(kMainTextureProperty)).Get() : nullptr;
}
// The material must not be null here, unlike in MaterialMainTexture, which answers null for it.
void SetMaterialMainTexture(Material* material, Texture* texture)
{
    material->SetTexture(s_MainTextureId.Get(kMainTextureProperty), Ref<Texture>(texture));
}
Texture* MaterialTexture(Material* material, const char* property)
{
    // Returns before the property id is looked up, so a renderer without a material costs nothing
    // here.
    if (material == nullptr)
        return nullptr;
    return material->GetTexture(s_OtherTextureId.Get(property)).Get();
}
int32_t TextureWidth(Texture* texture) { return Texture::Internal_GetWidth(Ref<Texture>(texture)); }
int32_t TextureHeight(Texture* texture) { return Texture::Internal_GetHeight(Ref<Texture>(texture)); }

Camera* MainCamera() { return Camera::get_main().Get(); }
float CameraPixelWidth(Camera* camera) { return camera->get_pixelWidth(); }
float CameraPixelHeight(Camera* camera) { return camera->get_pixelHeight(); }
Vector3 CameraPosition(Camera* camera)
{
    return reinterpret_cast<Component*>(camera)->get_transform()->get_position();
}
Vector3 CameraForward(Camera* camera)
{
    // Takes the camera's local z axis into world space through its matrix, which also carries the
    // scale of the transform and its parents, hence the normalisation below.
    const Vector3 forward =
        reinterpret_cast<Component*>(camera)->get_transform()->get_localToWorldMatrix().TransformVectorLinear(Vector3{0.0F, 0.0F, 1.0F});
    // The distance to the origin is the vector's length. A z scale of 2 on an unrotated camera
    // gives (0, 0, 2), length 2, and so the result (0, 0, 1).
    const float length = Vector3::DistanceBetween(forward, Vector3{0.0F, 0.0F, 0.0F});
    // A scale that collapses the z axis gives length zero; the zero vector is then returned as it
    // is instead of being divided into NaNs, so callers can't count on unit length in that case.
    return length > 0.0F ? Vector3{forward.x / length, forward.y / length, forward.z / length} : forward;
}
Vector3 ScreenToWorldPoint(Camera* camera, Vector3 screenPoint)
{
    return camera->ScreenToWorldPoint(screenPoint);
}

Transform* TransformOf(DurnexBehaviour& component) { return component.get_transform().Get(); }
// Tests the game object that carries the component, where IsLive tests the very object it is
// given.
bool ObjectExists(DurnexBehaviour& component)
{
    return Object::op_Implicit(Ref<Object>(component.get_ownerGameObject().Get()));
}
bool ActiveInHierarchy(DurnexBehaviour& component) { return component.get_ownerGameObject()->get_activeInHierarchy(); }
void SetObjectActive(DurnexBehaviour& component, bool active) { component.get_ownerGameObject()->SetActive(active); }
void DestroyObjectOf(DurnexBehaviour& component) { Object::Destroy(Ref<Object>(component.get_ownerGameObject().Get())); }
Matrix4x4 WorldToLocalMatrix(Transform* transform) { return transform->get_worldToLocalMatrix(); }
Matrix4x4 LocalToWorldMatrix(Transform* transform) { return transform->get_localToWorldMatrix(); }
void SetRotationIdentity(Transform* transform) { transform->set_rotation(Quaternion::get_identityRotation()); }
// The method is found by its name, so renaming it on the component means changing the text passed
// here and to CancelInvoke. Each call makes a new script string, which suits occasional scheduling
// rather than per-frame use.
void Invoke(DurnexBehaviour& component, const char* method, float delay)
{
    component.Invoke(Durnex::NewString(method), delay);
}
void InvokeRepeating(DurnexBehaviour& component, const char* method, float first, float every)
{
    component.InvokeRepeating(Durnex::NewString(method), first, every);
}
void CancelInvoke(DurnexBehaviour& component, const char* method) { component.CancelInvoke(Durnex::NewString(method)); }

SpriteRoot* SpriteOnObject(GameObject* gameObject)
{
    // Uses the runtime's type object for SpriteRoot instead of the templated lookup; asking for
    // exactly this type is what justifies the unchecked cast below, and a null result stays null
    // through it.
    Ref<System::Type> type(Durnex::ClassTypeObject(Durnex::ClassOf<SpriteRoot>()));
    Ref<Component> found = gameObject->GetComponent(type);
    return static_cast<SpriteRoot*>(found.Get());
}
GameObject* InstantiateAt(GameObject* prefab, Vector3 position, Quaternion rotation)
{
    Ref<Object> clone = Object::InstantiateAt(Ref<Object>(prefab), position, rotation);
    // The clone has the class of what was cloned, and the parameter admits only a GameObject, so
    // the downcast needs no check.
    return static_cast<GameObject*>(clone.Get());
}

Renderer* GetSkinnedRenderer(DurnexBehaviour& component)
{
    return component.get_ownerGameObject()->GetComponent<SkinnedMeshRenderer>().Get();
}
Mesh* SkinnedSharedMesh(Renderer* renderer) { return AsSkinned(renderer)->get_sharedMesh().Get(); }
void SetSkinnedSharedMesh(Renderer* renderer, Mesh* mesh) { AsSkinned(renderer)->set_sharedMesh(Ref<Mesh>(mesh)); }
// The position of a bone in this array is the number that SpriteBoneWeight's bone indices refer
// to, and the bind poses are matched by the same position, so all three must be built in one
// order.
void SetSkinnedBones(Renderer* renderer, Transform* const* bones, int32_t count)
{
    Ref<Durnex::Array<Ref<Transform>>> array = Durnex::Array<Ref<Transform>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*array)[i] = Ref<Transform>(bones[i]);
    AsSkinned(renderer)->set_bones(array);
}
void MeshSetBindPoses(Mesh* mesh, const Matrix4x4* poses, int32_t count) { mesh->set_bindposes(ArrayOfValues(poses, count)); }
void MeshSetBoneWeights(Mesh* mesh, const SpriteBoneWeight* weights, int32_t count)
{
    // The kit's record is the engine's bone-weight value type field for field.
    static_assert(sizeof(SpriteBoneWeight) == sizeof(BoneWeight));
    // The assertion compares sizes only, 32 bytes for four floats and four 32-bit integers; a
    // reordering of fields on either side would still compile and mix up weights and indices.
    mesh->set_boneWeights(ArrayOfValues(reinterpret_cast<const BoneWeight*>(weights), count));
}

float RealtimeSinceStartup() { return Time::get_realtimeSinceStartup(); }
float TimeScale() { return Time::get_timeScale(); }
// The name goes to the new game object, not to the pump. The local references end with the call,
// so the caller receives a bare pointer and reaches the object through the component.
FrameAnimationPump* CreatePumpObject(const char* name)
{
    Ref<GameObject> gameObject = Durnex::New<GameObject>(Durnex::NewString(name));
    Ref<FrameAnimationPump> pump = gameObject->AddComponent<FrameAnimationPump>();
    return pump.Get();
}
void StartPumpCoroutine(FrameAnimationPump& pump, const char* method)
{
    // The coroutine is started on the pump itself and looked up by name, so the text must match a
    // method of the pump's script class.
    pump.StartCoroutine(Durnex::NewString(method));
}
} // namespace SpriteScriptCalls
