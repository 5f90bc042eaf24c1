/*
 * Sprite code calls an installed engine, and this one turns those calls into changes on plain
 * records that tests can read. Make creates the records, owns them until the engine goes and
 * enters them in a set of live addresses, while As and Of cast between a record and the engine
 * type it plays. A map ties each component to its object record, which links to the filter and
 * renderers and through them to meshes and materials. Pumps are real FrameAnimationPump instances,
 * and their coroutines advance only when started or when a test calls RunCoroutines.
 */
#pragma once
// The sprite layer's engine for tests: meshes, filters, renderers,
// materials, textures and cameras the engine has no script bodies for yet
// are recording stand-ins that keep what they were given (a recording mesh
// keeps its arrays). Objects are opaque pointers to records; Destroy marks
// a record dead, so engine-object equality treats it as null. Coroutines
// started on the pump run one step per RunCoroutines, the first at once.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/Sprites/SpriteEngine.h"
#include "TouchUI/Sprites/SpriteRoot.h"

namespace kit_test
{
struct RecordingMesh
{
    std::vector<OrvelEngine::Vector3> vertices;
    std::vector<OrvelEngine::Vector2> uv, uv2;
    std::vector<OrvelEngine::Color> colors;
    std::vector<int32_t> triangles;
    std::vector<OrvelEngine::Matrix4x4> bindPoses;
    std::vector<SpriteBoneWeight> boneWeights;
    int clears = 0;
    int boundsRecalculated = 0;
    int normalsRecalculated = 0;
    bool dynamic = false;
    // Uploads counted per channel.
    int vertexUploads = 0, uvUploads = 0, colorUploads = 0, triangleUploads = 0;
    int bindPoseUploads = 0, boneWeightUploads = 0;
    // Clears and the bounds and normals recalculations are counted apart and are not in this sum.
    int TotalUploads() const
    {
        return vertexUploads + uvUploads + colorUploads + triangleUploads + bindPoseUploads + boneWeightUploads;
    }
    // Only the counters go back to zero; the arrays and the dynamic flag stay. A test can set up a
    // sprite, reset, and then count just what one change uploads.
    void ResetCounts()
    {
        clears = boundsRecalculated = normalsRecalculated = 0;
        vertexUploads = uvUploads = colorUploads = triangleUploads = bindPoseUploads = boneWeightUploads = 0;
    }
};
struct RecordingTexture
{
    int32_t width = 0, height = 0;
};
struct RecordingMaterial
{
    // Textures by shader property name. The pointers do not own; the engine's record list does.
    std::map<std::string, RecordingTexture*> textures;
};
struct RecordingRenderer
{
    RecordingMaterial* shared = nullptr;
    // Null until RendererOwnMaterial is first called; that call makes `shared` point to the same
    // material.
    RecordingMaterial* own = nullptr;
    bool enabled = true;
    // Skinned renderers: the shared mesh and the bones last given.
    RecordingMesh* mesh = nullptr;
    // Only the pointers are kept, not the matrices they stood for when they were given.
    std::vector<const void*> bones;
    int boneUploads = 0;
};
struct RecordingFilter
{
    RecordingMesh* mesh = nullptr;
};
// A camera looking down +z from `position`, `unitsPerPixel` world units per
// screen pixel at every depth (orthographic).
struct RecordingCamera
{
    float pixelWidth = 1024.0F, pixelHeight = 768.0F;
    OrvelEngine::Vector3 position{0.0F, 0.0F, -10.0F};
    // At 0.01 a 1024 pixel wide screen spans 10.24 world units.
    float unitsPerPixel = 0.01F;
};
// The game object a sprite sits on.
struct RecordingObject
{
    std::string name = "Sprite";
    // Writing this field directly leaves both matrices as they were; MoveTo keeps the three in
    // step.
    OrvelEngine::Vector3 position{};
    OrvelEngine::Matrix4x4 worldToLocal = OrvelEngine::Matrix4x4::get_identityMatrix();
    OrvelEngine::Matrix4x4 localToWorld = OrvelEngine::Matrix4x4::get_identityMatrix();
    RecordingFilter* filter = nullptr;
    RecordingRenderer* renderer = nullptr;
    RecordingRenderer* skinned = nullptr;
    bool keptAcrossLoads = false;
    bool active = true;
    bool destroyed = false;
    // Only a note that SetRotationIdentity was called; the matrices do not change.
    bool rotationReset = false;
    // Places the object: both matrices follow.
    void MoveTo(OrvelEngine::Vector3 p)
    {
        position = p;
        localToWorld = OrvelEngine::Matrix4x4::get_identityMatrix();
        // e03, e13 and e23 hold the translation. For p = (2, 3, 0), localToWorld carries the local
        // origin to (2, 3, 0) and worldToLocal, with the signs turned, carries it back. Both start
        // from identity, so a rotation or scale set earlier is lost.
        localToWorld.e03 = p.x;
        localToWorld.e13 = p.y;
        localToWorld.e23 = p.z;
        worldToLocal = OrvelEngine::Matrix4x4::get_identityMatrix();
        worldToLocal.e03 = -p.x;
        worldToLocal.e13 = -p.y;
        worldToLocal.e23 = -p.z;
    }
};
// A call of a component's method by name, later or repeatedly.
struct RecordedInvoke
{
    // Compared by address only, so it can be kept after the component is gone.
    const void* component;
    std::string method;
    float delay;
    float every; // negative: once
};

class RecordingSpriteEngine : public SpriteEngine
{
public:
    RecordingSpriteEngine() { m_Previous = SetSpriteEngine(this); }
    ~RecordingSpriteEngine() override
    {
        // Sprites are released first, then pumps, both after the previous engine is back. The
        // object records are members and outlive this body, so they still exist while Finalize
        // runs.
        SetSpriteEngine(m_Previous);
        for (auto& release : m_Releases)
            release();
        for (FrameAnimationPump* pump : m_Pumps)
        {
            // Pumps sit in raw memory from CreatePumpObject, so they are destroyed and freed by
            // hand. This includes pumps that were killed earlier, because killing only takes the
            // address out of the live set.
            pump->~FrameAnimationPump();
            ::operator delete(pump);
        }
    }

    template<class T>
    T* Make()
    {
        // A shared_ptr remembers how to delete its own type even when stored as shared_ptr<void>,
        // which lets one list own records of different kinds. The record stays allocated until the
        // engine goes, so a pointer to a destroyed mesh or material can still be inspected.
        auto owned = std::make_shared<T>();
        m_Records.push_back(owned);
        m_Live.insert(owned.get());
        return owned.get();
    }
    template<class T, class R>
    static T* As(R* record)
    {
        // A change of pointer type only; null stays null.
        return reinterpret_cast<T*>(record);
    }
    template<class R, class T>
    static R* Of(T* object)
    {
        // The compiler accepts any pair of types here, so the caller must name the record type the
        // pointer was made from.
        return reinterpret_cast<R*>(object);
    }

    // A sprite on an object of its own, constructed as the runtime does
    // (zero-filled, then the defaults of the script constructor); not yet
    // awake.
    template<class Sprite>
    Sprite* NewSprite(const std::string& name = "Sprite")
    {
        void* memory = ::operator new(sizeof(Sprite));
        std::memset(memory, 0, sizeof(Sprite));
        Sprite* sprite = ::new (memory) Sprite();
        sprite->SetDefaults();
        // Runs in the engine's destructor. The lambda keeps the exact sprite type, so the right
        // destructor is called before the raw memory is freed.
        m_Releases.push_back([sprite] {
            sprite->Finalize();
            sprite->~Sprite();
            ::operator delete(sprite);
        });
        // Only the object record enters the live set here. A test that needs IsLive to hold for
        // the sprite itself calls MarkLive.
        RecordingObject* object = Make<RecordingObject>();
        object->name = name;
        // The key is the address of the DurnexBehaviour base, which is what ObjectOf looks up.
        m_ObjectOf[static_cast<OrvelEngine::DurnexBehaviour*>(sprite)] = object;
        return sprite;
    }
    // A skinned renderer (with its shared material) on the component's object.
    RecordingRenderer* AddSkinnedRenderer(OrvelEngine::DurnexBehaviour& component, RecordingMaterial* material)
    {
        // Stored apart from the plain mesh renderer, so GetMeshRenderer does not return it. Its
        // mesh stays null until SetSkinnedSharedMesh.
        RecordingRenderer* renderer = Make<RecordingRenderer>();
        renderer->shared = material;
        ObjectOf(component).skinned = renderer;
        return renderer;
    }
    // A sprite made elsewhere (loaded from a scene) gets its record on first use.
    RecordingObject& ObjectOf(OrvelEngine::DurnexBehaviour& component)
    {
        // operator[] adds a null slot for an unknown component, and the reference lets the new
        // record be stored straight into it. Even a plain query such as ObjectExists therefore
        // creates a record, named "Sprite" by default.
        RecordingObject*& object = m_ObjectOf[&component];
        if (object == nullptr)
            object = Make<RecordingObject>();
        return *object;
    }
    RecordingMesh* MeshOf(SpriteRoot& sprite)
    {
        // Null when the object has no filter, and also when the filter has not been given a mesh.
        RecordingObject& object = ObjectOf(sprite);
        return object.filter != nullptr ? object.filter->mesh : nullptr;
    }
    RecordingTexture* NewTexture(int32_t width, int32_t height)
    {
        RecordingTexture* texture = Make<RecordingTexture>();
        texture->width = width;
        texture->height = height;
        return texture;
    }
    RecordingMaterial* NewMaterial(RecordingTexture* texture)
    {
        RecordingMaterial* material = Make<RecordingMaterial>();
        // The same key MaterialMainTexture reads, so a new material shows this texture as its main
        // one.
        material->textures["_MainTex"] = texture;
        return material;
    }
    // Takes the address out of the live set without logging it in `destroyed` or unlinking it from
    // its object; DestroyImmediate does all three.
    void Kill(const void* object) { m_Live.erase(object); }
    void MarkLive(const void* object) { m_Live.insert(object); }

    // Runs every coroutine one step (those started meanwhile wait for the next).
    void RunCoroutines()
    {
        // The count is taken before any step runs. If the first of two routines starts a third,
        // the third has already had its first step in StartPumpCoroutine and is not stepped again
        // in this pass. The second bound covers a list that gets shorter during the loop.
        const size_t count = m_Routines.size();
        for (size_t i = 0; i < count && i < m_Routines.size(); ++i)
            Resume(m_Routines[i]);
        // Ended routines are swept out only after the loop, so the indexes above do not shift
        // while routines are being stepped.
        std::erase_if(m_Routines, [](const Routine& r) { return r.ended; });
    }
    // A routine that has ended still counts until the next RunCoroutines sweeps it out.
    size_t RunningCoroutines() const { return m_Routines.size(); }

    bool IsLive(const void* engineObject) override { return engineObject != nullptr && m_Live.count(engineObject) != 0; }
    bool IsPlaying() override { return playing; }
    void LogError(const std::string& text) override { errors.push_back(text); }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }

    std::string ObjectName(SpriteRoot& sprite) override { return ObjectOf(sprite).name; }
    OrvelEngine::Vector3 Position(SpriteRoot& sprite) override { return ObjectOf(sprite).position; }
    OrvelEngine::Matrix4x4 WorldToLocal(SpriteRoot& sprite) override { return ObjectOf(sprite).worldToLocal; }
    OrvelEngine::MeshFilter* GetMeshFilter(SpriteRoot& sprite) override { return As<OrvelEngine::MeshFilter>(ObjectOf(sprite).filter); }
    OrvelEngine::MeshFilter* AddMeshFilter(SpriteRoot& sprite) override
    {
        // The new filter has no mesh yet and replaces any filter the object had.
        ObjectOf(sprite).filter = Make<RecordingFilter>();
        return As<OrvelEngine::MeshFilter>(ObjectOf(sprite).filter);
    }
    OrvelEngine::Renderer* GetMeshRenderer(SpriteRoot& sprite) override
    {
        return As<OrvelEngine::Renderer>(ObjectOf(sprite).renderer);
    }
    OrvelEngine::Renderer* AddMeshRenderer(SpriteRoot& sprite) override
    {
        ObjectOf(sprite).renderer = Make<RecordingRenderer>();
        return As<OrvelEngine::Renderer>(ObjectOf(sprite).renderer);
    }
    void KeepObjectAcrossLoads(SpriteRoot& sprite) override { ObjectOf(sprite).keptAcrossLoads = true; }

    // Both forms of destroy take effect at once; nothing is put off to the end of a frame.
    void Destroy(void* engineObject) override { DestroyImmediate(engineObject); }
    void DestroyImmediate(void* engineObject) override
    {
        // The history keeps each call in order, so destroying the same object twice shows up as
        // two entries.
        destroyed.push_back(engineObject);
        Kill(engineObject);
        // Objects that pointed at the destroyed filter or renderer forget it, so GetMeshFilter and
        // GetMeshRenderer return null afterwards instead of a dead record.
        for (auto& [sprite, object] : m_ObjectOf)
        {
            if (object->filter == engineObject)
                object->filter = nullptr;
            if (object->renderer == engineObject)
                object->renderer = nullptr;
        }
    }
    void DontDestroyOnLoad(void* engineObject) override { keptAcrossLoads.insert(engineObject); }

    OrvelEngine::Mesh* NewMesh() override { return As<OrvelEngine::Mesh>(Make<RecordingMesh>()); }
    OrvelEngine::Mesh* FilterSharedMesh(OrvelEngine::MeshFilter* filter) override
    {
        // A null filter gives a null mesh, so the result of GetMeshFilter can be passed in
        // unchecked.
        return filter != nullptr ? As<OrvelEngine::Mesh>(Of<RecordingFilter>(filter)->mesh) : nullptr;
    }
    void SetFilterSharedMesh(OrvelEngine::MeshFilter* filter, OrvelEngine::Mesh* mesh) override
    {
        Of<RecordingFilter>(filter)->mesh = Of<RecordingMesh>(mesh);
    }
    void MeshClear(OrvelEngine::Mesh* mesh) override
    {
        RecordingMesh* m = Of<RecordingMesh>(mesh);
        // Vertices, both UV sets, colors and triangles are emptied. Bind poses, bone weights and
        // the upload counters stay.
        ++m->clears;
        m->vertices.clear();
        m->uv.clear();
        m->uv2.clear();
        m->colors.clear();
        m->triangles.clear();
    }
    void MeshSetVertices(OrvelEngine::Mesh* mesh, const OrvelEngine::Vector3* v, int32_t n) override
    {
        // The n elements are copied, so later changes to the caller's buffer do not show until the
        // next upload. The other array setters copy in the same way.
        Of<RecordingMesh>(mesh)->vertices.assign(v, v + n);
        ++Of<RecordingMesh>(mesh)->vertexUploads;
    }
    // Returns a copy; editing it does not touch the mesh.
    std::vector<OrvelEngine::Vector3> MeshGetVertices(OrvelEngine::Mesh* mesh) override { return Of<RecordingMesh>(mesh)->vertices; }
    void MeshSetUV(OrvelEngine::Mesh* mesh, const OrvelEngine::Vector2* uv, int32_t n) override
    {
        Of<RecordingMesh>(mesh)->uv.assign(uv, uv + n);
        ++Of<RecordingMesh>(mesh)->uvUploads;
    }
    void MeshSetUV2(OrvelEngine::Mesh* mesh, const OrvelEngine::Vector2* uv, int32_t n) override
    {
        // Stored without moving a counter, so uvUploads and TotalUploads say nothing about the
        // second UV set.
        Of<RecordingMesh>(mesh)->uv2.assign(uv, uv + n);
    }
    void MeshSetColors(OrvelEngine::Mesh* mesh, const OrvelEngine::Color* c, int32_t n) override
    {
        Of<RecordingMesh>(mesh)->colors.assign(c, c + n);
        ++Of<RecordingMesh>(mesh)->colorUploads;
    }
    void MeshSetTriangles(OrvelEngine::Mesh* mesh, const int32_t* t, int32_t n) override
    {
        Of<RecordingMesh>(mesh)->triangles.assign(t, t + n);
        ++Of<RecordingMesh>(mesh)->triangleUploads;
    }
    void MeshRecalculateBounds(OrvelEngine::Mesh* mesh) override { ++Of<RecordingMesh>(mesh)->boundsRecalculated; }
    void MeshRecalculateNormals(OrvelEngine::Mesh* mesh) override { ++Of<RecordingMesh>(mesh)->normalsRecalculated; }
    void MeshMarkDynamic(OrvelEngine::Mesh* mesh) override { Of<RecordingMesh>(mesh)->dynamic = true; }

    OrvelEngine::Material* RendererSharedMaterial(OrvelEngine::Renderer* renderer) override
    {
        return renderer != nullptr ? As<OrvelEngine::Material>(Of<RecordingRenderer>(renderer)->shared) : nullptr;
    }
    void SetRendererSharedMaterial(OrvelEngine::Renderer* renderer, OrvelEngine::Material* material) override
    {
        // A null renderer is ignored, and the matching getter returns null for one.
        if (renderer != nullptr)
            Of<RecordingRenderer>(renderer)->shared = Of<RecordingMaterial>(material);
    }
    OrvelEngine::Material* RendererOwnMaterial(OrvelEngine::Renderer* renderer) override
    {
        RecordingRenderer* r = Of<RecordingRenderer>(renderer);
        // The first call gives the renderer a private material, and later calls return that same
        // one. If two renderers share M and one asks for its own, it gets a copy C with M's
        // textures; a new texture on C leaves M and the other renderer as they were.
        if (r->own == nullptr)
        {
            r->own = Make<RecordingMaterial>();
            // With no shared material the private one starts without textures.
            if (r->shared != nullptr)
                r->own->textures = r->shared->textures;
            r->shared = r->own;
        }
        return As<OrvelEngine::Material>(r->own);
    }
    // The renderer must not be null in this getter and its setter.
    bool RendererEnabled(OrvelEngine::Renderer* renderer) override { return Of<RecordingRenderer>(renderer)->enabled; }
    void SetRendererEnabled(OrvelEngine::Renderer* renderer, bool enabled) override { Of<RecordingRenderer>(renderer)->enabled = enabled; }
    OrvelEngine::Texture* MaterialMainTexture(OrvelEngine::Material* material) override { return MaterialTexture(material, "_MainTex"); }
    void SetMaterialMainTexture(OrvelEngine::Material* material, OrvelEngine::Texture* texture) override
    {
        Of<RecordingMaterial>(material)->textures["_MainTex"] = Of<RecordingTexture>(texture);
    }
    OrvelEngine::Texture* MaterialTexture(OrvelEngine::Material* material, const char* property) override
    {
        // A null material and an unset property both give null. find is used because operator[]
        // would add an empty entry for each property asked about.
        if (material == nullptr)
            return nullptr;
        auto& textures = Of<RecordingMaterial>(material)->textures;
        auto it = textures.find(property);
        return it != textures.end() ? As<OrvelEngine::Texture>(it->second) : nullptr;
    }
    int32_t TextureWidth(OrvelEngine::Texture* texture) override { return Of<RecordingTexture>(texture)->width; }
    int32_t TextureHeight(OrvelEngine::Texture* texture) override { return Of<RecordingTexture>(texture)->height; }

    OrvelEngine::Camera* MainCamera() override { return As<OrvelEngine::Camera>(mainCamera); }
    float CameraPixelWidth(OrvelEngine::Camera* camera) override { return Of<RecordingCamera>(camera)->pixelWidth; }
    float CameraPixelHeight(OrvelEngine::Camera* camera) override { return Of<RecordingCamera>(camera)->pixelHeight; }
    OrvelEngine::Vector3 CameraPosition(OrvelEngine::Camera* camera) override { return Of<RecordingCamera>(camera)->position; }
    OrvelEngine::Vector3 CameraForward(OrvelEngine::Camera*) override { return OrvelEngine::Vector3{0.0F, 0.0F, 1.0F}; }
    // Pixel (0, 0) falls on the camera's own x and y, and p.z is the distance in front of it. With
    // the defaults, (200, 100, 5) gives (2, 1, -5). The scale is the same at every distance.
    OrvelEngine::Vector3 ScreenToWorldPoint(OrvelEngine::Camera* camera, OrvelEngine::Vector3 p) override
    {
        const RecordingCamera* c = Of<RecordingCamera>(camera);
        return OrvelEngine::Vector3{c->position.x + p.x * c->unitsPerPixel, c->position.y + p.y * c->unitsPerPixel, c->position.z + p.z};
    }

    OrvelEngine::Transform* TransformOf(OrvelEngine::DurnexBehaviour& component) override
    {
        // The object record stands in for the transform, and GameObjectOf hands out the same
        // address as the game object.
        return As<OrvelEngine::Transform>(&ObjectOf(component));
    }
    // Reads the object's own destroyed flag, which is separate from the live set: after
    // DestroyObjectOf the record's address still passes IsLive.
    bool ObjectExists(OrvelEngine::DurnexBehaviour& component) override { return !ObjectOf(component).destroyed; }
    bool ActiveInHierarchy(OrvelEngine::DurnexBehaviour& component) override { return ObjectOf(component).active; }
    void SetObjectActive(OrvelEngine::DurnexBehaviour& component, bool active) override { ObjectOf(component).active = active; }
    void DestroyObjectOf(OrvelEngine::DurnexBehaviour& component) override { ObjectOf(component).destroyed = true; }
    OrvelEngine::Matrix4x4 WorldToLocalMatrix(OrvelEngine::Transform* transform) override
    {
        return Of<RecordingObject>(transform)->worldToLocal;
    }
    OrvelEngine::Matrix4x4 LocalToWorldMatrix(OrvelEngine::Transform* transform) override
    {
        return Of<RecordingObject>(transform)->localToWorld;
    }
    void SetRotationIdentity(OrvelEngine::Transform* transform) override { Of<RecordingObject>(transform)->rotationReset = true; }
    void Invoke(OrvelEngine::DurnexBehaviour& component, const char* method, float delay) override
    {
        // Calls are only noted, since no clock runs here; a test reads the list and makes the call
        // itself. The -1 marks a single call.
        invokes.push_back(RecordedInvoke{&component, method, delay, -1.0F});
    }
    void InvokeRepeating(OrvelEngine::DurnexBehaviour& component, const char* method, float first, float every) override
    {
        invokes.push_back(RecordedInvoke{&component, method, first, every});
    }
    void CancelInvoke(OrvelEngine::DurnexBehaviour& component, const char* method) override
    {
        // Drops each pending call of this method on this component, single and repeating alike.
        // Other methods and other components keep theirs.
        std::erase_if(invokes, [&](const RecordedInvoke& i) { return i.component == &component && i.method == method; });
    }
    // Game objects are the records of the objects the sprites sit on.
    OrvelEngine::GameObject* GameObjectOf(OrvelEngine::DurnexBehaviour& component)
    {
        return As<OrvelEngine::GameObject>(&ObjectOf(component));
    }
    SpriteRoot* SpriteOnObject(OrvelEngine::GameObject* gameObject) override
    {
        // Searches all known components for one whose record is this game object. The dynamic_cast
        // passes over components that are not sprites, and the const_cast is needed because the
        // map's keys are const pointers.
        for (auto& [component, object] : m_ObjectOf)
            if (As<OrvelEngine::GameObject>(object) == gameObject)
                if (auto* sprite = dynamic_cast<SpriteRoot*>(const_cast<OrvelEngine::DurnexBehaviour*>(component)))
                    return sprite;
        return nullptr;
    }
    OrvelEngine::GameObject* InstantiateAt(OrvelEngine::GameObject* prefab, OrvelEngine::Vector3 position,
                                           OrvelEngine::Quaternion) override
    {
        SpriteRoot* source = SpriteOnObject(prefab);
        // Null comes back when the prefab has no sprite or when the test has not set makeClone.
        if (source == nullptr || !makeClone)
            return nullptr;
        SpriteRoot* clone = makeClone(*source);
        // Applied after the clone is made, so any position makeClone gave it is replaced. The
        // rotation argument is not used.
        ObjectOf(*clone).MoveTo(position);
        return GameObjectOf(*clone);
    }

    OrvelEngine::Renderer* GetSkinnedRenderer(OrvelEngine::DurnexBehaviour& component) override
    {
        return As<OrvelEngine::Renderer>(ObjectOf(component).skinned);
    }
    OrvelEngine::Mesh* SkinnedSharedMesh(OrvelEngine::Renderer* renderer) override
    {
        return As<OrvelEngine::Mesh>(Of<RecordingRenderer>(renderer)->mesh);
    }
    void SetSkinnedSharedMesh(OrvelEngine::Renderer* renderer, OrvelEngine::Mesh* mesh) override
    {
        Of<RecordingRenderer>(renderer)->mesh = Of<RecordingMesh>(mesh);
    }
    void SetSkinnedBones(OrvelEngine::Renderer* renderer, OrvelEngine::Transform* const* bones, int32_t count) override
    {
        RecordingRenderer* r = Of<RecordingRenderer>(renderer);
        r->bones.assign(bones, bones + count);
        // Counts calls and not bones, so one upload of twenty bones adds one.
        ++r->boneUploads;
    }
    void MeshSetBindPoses(OrvelEngine::Mesh* mesh, const OrvelEngine::Matrix4x4* poses, int32_t count) override
    {
        Of<RecordingMesh>(mesh)->bindPoses.assign(poses, poses + count);
        ++Of<RecordingMesh>(mesh)->bindPoseUploads;
    }
    void MeshSetBoneWeights(OrvelEngine::Mesh* mesh, const SpriteBoneWeight* weights, int32_t count) override
    {
        Of<RecordingMesh>(mesh)->boneWeights.assign(weights, weights + count);
        ++Of<RecordingMesh>(mesh)->boneWeightUploads;
    }

    float RealtimeSinceStartup() override { return realtime; }
    float TimeScale() override { return timeScale; }
    FrameAnimationPump* CreatePumpObject(const char*) override
    {
        // Built in raw zeroed memory like the sprites, though without a SetDefaults call. The name
        // passed in is not used.
        void* memory = ::operator new(sizeof(FrameAnimationPump));
        std::memset(memory, 0, sizeof(FrameAnimationPump));
        auto* pump = ::new (memory) FrameAnimationPump();
        m_Pumps.push_back(pump);
        // Registered as live and counted before Awake, so code that Awake runs already finds the
        // pump alive.
        m_Live.insert(pump);
        ++pumpsCreated;
        pump->Awake();
        return pump;
    }
    void StartPumpCoroutine(FrameAnimationPump& pump, const char* method) override
    {
        // The routine is stored before its first step, because Resume writes the outcome back into
        // the list.
        m_Routines.push_back(Routine{&pump, method, true, false});
        Resume(m_Routines.back());
    }

    bool playing = true;
    // Stands still unless a test changes it, so elapsed time is fully scripted.
    float realtime = 100.0F;
    float timeScale = 1.0F;
    RecordingCamera* mainCamera = nullptr;
    int pumpsCreated = 0;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    // Pointers in the order they were destroyed, kept for comparison with records the test holds.
    std::vector<void*> destroyed;
    // A set, so marking the same object again leaves one entry.
    std::set<const void*> keptAcrossLoads;
    std::vector<RecordedInvoke> invokes;
    // Makes the clone of a prefab's sprite (a new sprite on its own object).
    std::function<SpriteRoot*(SpriteRoot& source)> makeClone;

private:
    struct Routine
    {
        FrameAnimationPump* pump;
        std::string method;
        // True until the first step is done; LoopFrame receives it, so a loop can tell its opening
        // step from later ones.
        bool first;
        bool ended;
    };
    void Resume(Routine& routine)
    {
        // A copy: starting a coroutine from inside one grows the list.
        Routine r = routine;
        // Stays false for a dead pump, which ends the routine without calling into it. Otherwise
        // the name picks the step: "StartPump" runs StarterFrame on this pump, and any other name
        // runs LoopFrame. Their result says whether the routine goes on.
        bool goesOn = false;
        // A destroyed pump's coroutines end with it.
        if (!IsLive(r.pump))
            ;
        else
        if (r.method == "StartPump")
            goesOn = FrameAnimationPump::StarterFrame(*r.pump);
        else
            goesOn = FrameAnimationPump::LoopFrame(r.first);
        // The step may have started another coroutine and made the vector move its storage, so the
        // `routine` reference may no longer be valid. The entry is found again by pump and method,
        // and ended entries are passed over so that a finished run of the same method is not
        // updated in its place.
        for (Routine& stored : m_Routines)
            if (stored.pump == r.pump && stored.method == r.method && !stored.ended)
            {
                stored.first = false;
                stored.ended = !goesOn;
                break;
            }
    }

    SpriteEngine* m_Previous = nullptr;
    // Owns the records; the raw pointers in the other members and in the records point into it.
    std::vector<std::shared_ptr<void>> m_Records;
    std::set<const void*> m_Live;
    std::vector<std::function<void()>> m_Releases;
    std::vector<FrameAnimationPump*> m_Pumps;
    // Covers sprites and other components, each linked to its object record. Entries are not
    // removed while the engine lives.
    std::map<const OrvelEngine::DurnexBehaviour*, RecordingObject*> m_ObjectOf;
    std::vector<Routine> m_Routines;
};
} // namespace kit_test
