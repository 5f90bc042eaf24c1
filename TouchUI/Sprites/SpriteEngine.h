#pragma once
// The engine services the sprite layer calls, each one script call of the
// engine's script API (ScriptApiSpriteEngine). The sprites reach the engine
// only through the engine installed here; tests install their recording
// stand-in where a subsystem (meshes, renderers, cameras) is not built yet.
#include <cstdint>
#include <string>
#include <vector>
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
class Camera;
class Material;
class Mesh;
class MeshFilter;
class Renderer;
class Texture;
class Transform;
class DurnexBehaviour;
class GameObject;
} // namespace OrvelEngine

// One vertex's skinning influences, laid out as the engine's bone-weight
// value type (four weights, then four bone indices).
struct SpriteBoneWeight
{
    float weight0, weight1, weight2, weight3;
    int32_t boneIndex0, boneIndex1, boneIndex2, boneIndex3;
};

class SpriteRoot;
class FrameAnimationPump;

class SpriteEngine
{
public:
    virtual ~SpriteEngine() = default;

    // Engine object equality with null: false for null and destroyed objects.
    virtual bool IsLive(const void* engineObject) = 0;
    virtual bool IsPlaying() = 0;
    virtual void LogError(const std::string& text) = 0;
    virtual void LogWarning(const std::string& text) = 0;

    // The sprite's own object.
    virtual std::string ObjectName(SpriteRoot& sprite) = 0;
    virtual OrvelEngine::Vector3 Position(SpriteRoot& sprite) = 0;
    virtual OrvelEngine::Matrix4x4 WorldToLocal(SpriteRoot& sprite) = 0;
    virtual OrvelEngine::MeshFilter* GetMeshFilter(SpriteRoot& sprite) = 0;
    virtual OrvelEngine::MeshFilter* AddMeshFilter(SpriteRoot& sprite) = 0;
    virtual OrvelEngine::Renderer* GetMeshRenderer(SpriteRoot& sprite) = 0;
    virtual OrvelEngine::Renderer* AddMeshRenderer(SpriteRoot& sprite) = 0;
    // The sprite's object survives scene loads.
    virtual void KeepObjectAcrossLoads(SpriteRoot& sprite) = 0;

    // Objects: destroyed at the end of the frame, or at once.
    virtual void Destroy(void* engineObject) = 0;
    virtual void DestroyImmediate(void* engineObject) = 0;
    virtual void DontDestroyOnLoad(void* engineObject) = 0;

    // Meshes
    virtual OrvelEngine::Mesh* NewMesh() = 0;
    virtual OrvelEngine::Mesh* FilterSharedMesh(OrvelEngine::MeshFilter* filter) = 0;
    virtual void SetFilterSharedMesh(OrvelEngine::MeshFilter* filter, OrvelEngine::Mesh* mesh) = 0;
    virtual void MeshClear(OrvelEngine::Mesh* mesh) = 0;
    virtual void MeshSetVertices(OrvelEngine::Mesh* mesh, const OrvelEngine::Vector3* vertices, int32_t count) = 0;
    virtual std::vector<OrvelEngine::Vector3> MeshGetVertices(OrvelEngine::Mesh* mesh) = 0;
    virtual void MeshSetUV(OrvelEngine::Mesh* mesh, const OrvelEngine::Vector2* uvs, int32_t count) = 0;
    virtual void MeshSetUV2(OrvelEngine::Mesh* mesh, const OrvelEngine::Vector2* uvs, int32_t count) = 0;
    virtual void MeshSetColors(OrvelEngine::Mesh* mesh, const OrvelEngine::Color* colors, int32_t count) = 0;
    virtual void MeshSetTriangles(OrvelEngine::Mesh* mesh, const int32_t* triangles, int32_t count) = 0;
    virtual void MeshRecalculateBounds(OrvelEngine::Mesh* mesh) = 0;
    virtual void MeshRecalculateNormals(OrvelEngine::Mesh* mesh) = 0;
    virtual void MeshMarkDynamic(OrvelEngine::Mesh* mesh) = 0;

    // Renderers, materials and textures
    virtual OrvelEngine::Material* RendererSharedMaterial(OrvelEngine::Renderer* renderer) = 0;
    virtual void SetRendererSharedMaterial(OrvelEngine::Renderer* renderer, OrvelEngine::Material* material) = 0;
    // The renderer's own copy of its material, made on first use.
    virtual OrvelEngine::Material* RendererOwnMaterial(OrvelEngine::Renderer* renderer) = 0;
    virtual bool RendererEnabled(OrvelEngine::Renderer* renderer) = 0;
    virtual void SetRendererEnabled(OrvelEngine::Renderer* renderer, bool enabled) = 0;
    virtual OrvelEngine::Texture* MaterialMainTexture(OrvelEngine::Material* material) = 0;
    virtual void SetMaterialMainTexture(OrvelEngine::Material* material, OrvelEngine::Texture* texture) = 0;
    virtual OrvelEngine::Texture* MaterialTexture(OrvelEngine::Material* material, const char* property) = 0;
    virtual int32_t TextureWidth(OrvelEngine::Texture* texture) = 0;
    virtual int32_t TextureHeight(OrvelEngine::Texture* texture) = 0;

    // Cameras
    virtual OrvelEngine::Camera* MainCamera() = 0;
    virtual float CameraPixelWidth(OrvelEngine::Camera* camera) = 0;
    virtual float CameraPixelHeight(OrvelEngine::Camera* camera) = 0;
    virtual OrvelEngine::Vector3 CameraPosition(OrvelEngine::Camera* camera) = 0;
    virtual OrvelEngine::Vector3 CameraForward(OrvelEngine::Camera* camera) = 0;
    virtual OrvelEngine::Vector3 ScreenToWorldPoint(OrvelEngine::Camera* camera, OrvelEngine::Vector3 screenPoint) = 0;

    // Any script component's object and transform (the batch manager's own,
    // or an animated sprite's).
    virtual OrvelEngine::Transform* TransformOf(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual bool ObjectExists(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual bool ActiveInHierarchy(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual void SetObjectActive(OrvelEngine::DurnexBehaviour& component, bool active) = 0;
    // Destroys the component's game object at the end of the frame.
    virtual void DestroyObjectOf(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual OrvelEngine::Matrix4x4 WorldToLocalMatrix(OrvelEngine::Transform* transform) = 0;
    virtual OrvelEngine::Matrix4x4 LocalToWorldMatrix(OrvelEngine::Transform* transform) = 0;
    virtual void SetRotationIdentity(OrvelEngine::Transform* transform) = 0;
    // Calls of a component's method by name, later or repeatedly.
    virtual void Invoke(OrvelEngine::DurnexBehaviour& component, const char* method, float delay) = 0;
    virtual void InvokeRepeating(OrvelEngine::DurnexBehaviour& component, const char* method, float first, float every) = 0;
    virtual void CancelInvoke(OrvelEngine::DurnexBehaviour& component, const char* method) = 0;

    // The sprite component of a game object (null when it has none), and a
    // clone of a prefab object placed in the world.
    virtual SpriteRoot* SpriteOnObject(OrvelEngine::GameObject* gameObject) = 0;
    virtual OrvelEngine::GameObject* InstantiateAt(OrvelEngine::GameObject* prefab, OrvelEngine::Vector3 position,
                                                   OrvelEngine::Quaternion rotation) = 0;

    // The skinned renderer that draws a batch manager's shared mesh.
    virtual OrvelEngine::Renderer* GetSkinnedRenderer(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual OrvelEngine::Mesh* SkinnedSharedMesh(OrvelEngine::Renderer* renderer) = 0;
    virtual void SetSkinnedSharedMesh(OrvelEngine::Renderer* renderer, OrvelEngine::Mesh* mesh) = 0;
    virtual void SetSkinnedBones(OrvelEngine::Renderer* renderer, OrvelEngine::Transform* const* bones, int32_t count) = 0;
    virtual void MeshSetBindPoses(OrvelEngine::Mesh* mesh, const OrvelEngine::Matrix4x4* poses, int32_t count) = 0;
    virtual void MeshSetBoneWeights(OrvelEngine::Mesh* mesh, const SpriteBoneWeight* weights, int32_t count) = 0;

    // The frame animation pump's clock and object.
    virtual float RealtimeSinceStartup() = 0;
    virtual float TimeScale() = 0;
    // A new object of that name carrying a pump component; null on failure.
    virtual FrameAnimationPump* CreatePumpObject(const char* name) = 0;
    // Starts the pump's coroutine method of that name.
    virtual void StartPumpCoroutine(FrameAnimationPump& pump, const char* method) = 0;
};

// The engine the sprites use: the script API's unless one was installed.
SpriteEngine& GetSpriteEngine();
// Installs an engine (null puts the script API's back); answers the previous one.
SpriteEngine* SetSpriteEngine(SpriteEngine* engine);
