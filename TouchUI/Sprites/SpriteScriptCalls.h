#pragma once
// The script-call steps the sprite layer takes through the engine's script
// API: its own object, meshes, renderers, materials and textures, cameras,
// the batch manager's skinned renderer and bones, delayed calls and the
// frame animation pump's clock and object. Components are looked up by
// their script class, shader properties by an id taken once per runtime
// start: the per-frame paths make no script string.
#include <cstdint>
#include <string>
#include <vector>
#include "ScriptAPI/MathValues.h"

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

namespace SpriteScriptCalls
{

// Engine object equality with null: false for null and destroyed objects.
bool IsLive(const void* engineObject);
bool IsPlaying();
void LogError(const std::string& text);
void LogWarning(const std::string& text);

// The sprite's own object.
std::string ObjectName(SpriteRoot& sprite);
OrvelEngine::Vector3 Position(SpriteRoot& sprite);
OrvelEngine::Matrix4x4 WorldToLocal(SpriteRoot& sprite);
OrvelEngine::MeshFilter* GetMeshFilter(SpriteRoot& sprite);
OrvelEngine::MeshFilter* AddMeshFilter(SpriteRoot& sprite);
OrvelEngine::Renderer* GetMeshRenderer(SpriteRoot& sprite);
OrvelEngine::Renderer* AddMeshRenderer(SpriteRoot& sprite);
// The sprite's object survives scene loads.
void KeepObjectAcrossLoads(SpriteRoot& sprite);

// Objects: destroyed at the end of the frame, or at once.
void Destroy(void* engineObject);
void DestroyImmediate(void* engineObject);
void DontDestroyOnLoad(void* engineObject);

// Meshes
OrvelEngine::Mesh* NewMesh();
OrvelEngine::Mesh* FilterSharedMesh(OrvelEngine::MeshFilter* filter);
void SetFilterSharedMesh(OrvelEngine::MeshFilter* filter, OrvelEngine::Mesh* mesh);
void MeshClear(OrvelEngine::Mesh* mesh);
void MeshSetVertices(OrvelEngine::Mesh* mesh, const OrvelEngine::Vector3* vertices, int32_t count);
std::vector<OrvelEngine::Vector3> MeshGetVertices(OrvelEngine::Mesh* mesh);
void MeshSetUV(OrvelEngine::Mesh* mesh, const OrvelEngine::Vector2* uvs, int32_t count);
void MeshSetUV2(OrvelEngine::Mesh* mesh, const OrvelEngine::Vector2* uvs, int32_t count);
void MeshSetColors(OrvelEngine::Mesh* mesh, const OrvelEngine::Color* colors, int32_t count);
void MeshSetTriangles(OrvelEngine::Mesh* mesh, const int32_t* triangles, int32_t count);
void MeshRecalculateBounds(OrvelEngine::Mesh* mesh);
void MeshRecalculateNormals(OrvelEngine::Mesh* mesh);
void MeshMarkDynamic(OrvelEngine::Mesh* mesh);

// Renderers, materials and textures
OrvelEngine::Material* RendererSharedMaterial(OrvelEngine::Renderer* renderer);
void SetRendererSharedMaterial(OrvelEngine::Renderer* renderer, OrvelEngine::Material* material);
// The renderer's own copy of its material, made on first use.
OrvelEngine::Material* RendererOwnMaterial(OrvelEngine::Renderer* renderer);
bool RendererEnabled(OrvelEngine::Renderer* renderer);
void SetRendererEnabled(OrvelEngine::Renderer* renderer, bool enabled);
OrvelEngine::Texture* MaterialMainTexture(OrvelEngine::Material* material);
void SetMaterialMainTexture(OrvelEngine::Material* material, OrvelEngine::Texture* texture);
OrvelEngine::Texture* MaterialTexture(OrvelEngine::Material* material, const char* property);
int32_t TextureWidth(OrvelEngine::Texture* texture);
int32_t TextureHeight(OrvelEngine::Texture* texture);

// Cameras
OrvelEngine::Camera* MainCamera();
float CameraPixelWidth(OrvelEngine::Camera* camera);
float CameraPixelHeight(OrvelEngine::Camera* camera);
OrvelEngine::Vector3 CameraPosition(OrvelEngine::Camera* camera);
OrvelEngine::Vector3 CameraForward(OrvelEngine::Camera* camera);
OrvelEngine::Vector3 ScreenToWorldPoint(OrvelEngine::Camera* camera, OrvelEngine::Vector3 screenPoint);

// Any script component's object and transform (the batch manager's own,
// or an animated sprite's).
OrvelEngine::Transform* TransformOf(OrvelEngine::DurnexBehaviour& component);
bool ObjectExists(OrvelEngine::DurnexBehaviour& component);
bool ActiveInHierarchy(OrvelEngine::DurnexBehaviour& component);
void SetObjectActive(OrvelEngine::DurnexBehaviour& component, bool active);
// Destroys the component's game object at the end of the frame.
void DestroyObjectOf(OrvelEngine::DurnexBehaviour& component);
OrvelEngine::Matrix4x4 WorldToLocalMatrix(OrvelEngine::Transform* transform);
OrvelEngine::Matrix4x4 LocalToWorldMatrix(OrvelEngine::Transform* transform);
void SetRotationIdentity(OrvelEngine::Transform* transform);
// Calls of a component's method by name, later or repeatedly.
void Invoke(OrvelEngine::DurnexBehaviour& component, const char* method, float delay);
void InvokeRepeating(OrvelEngine::DurnexBehaviour& component, const char* method, float first, float every);
void CancelInvoke(OrvelEngine::DurnexBehaviour& component, const char* method);

// The sprite component of a game object (null when it has none), and a
// clone of a prefab object placed in the world.
SpriteRoot* SpriteOnObject(OrvelEngine::GameObject* gameObject);
OrvelEngine::GameObject* InstantiateAt(OrvelEngine::GameObject* prefab, OrvelEngine::Vector3 position,
                                               OrvelEngine::Quaternion rotation);

// The skinned renderer that draws a batch manager's shared mesh.
OrvelEngine::Renderer* GetSkinnedRenderer(OrvelEngine::DurnexBehaviour& component);
OrvelEngine::Mesh* SkinnedSharedMesh(OrvelEngine::Renderer* renderer);
void SetSkinnedSharedMesh(OrvelEngine::Renderer* renderer, OrvelEngine::Mesh* mesh);
void SetSkinnedBones(OrvelEngine::Renderer* renderer, OrvelEngine::Transform* const* bones, int32_t count);
void MeshSetBindPoses(OrvelEngine::Mesh* mesh, const OrvelEngine::Matrix4x4* poses, int32_t count);
void MeshSetBoneWeights(OrvelEngine::Mesh* mesh, const SpriteBoneWeight* weights, int32_t count);

// The frame animation pump's clock and object.
float RealtimeSinceStartup();
float TimeScale();
// A new object of that name carrying a pump component; null on failure.
FrameAnimationPump* CreatePumpObject(const char* name);
// Starts the pump's coroutine method of that name.
void StartPumpCoroutine(FrameAnimationPump& pump, const char* method);
} // namespace SpriteScriptCalls
