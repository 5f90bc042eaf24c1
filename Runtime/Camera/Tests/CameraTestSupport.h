#pragma once
// The engine with the scene classes, cameras, renderers and the two
// managers whose class set-up owns the camera registry and the culling
// scene, on a recording device; a component that records the camera
// messages its game object hears and can act on them.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"

// Records "<message> <name>" for the camera messages its game object hears.
class CameraMessageRecorder : public Component
{
    ORVEL_OBJECT_CLASS(CameraMessageRecorder, Component, 201)
public:
    CameraMessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass()
    {
        RegisterObjectClass<CameraMessageRecorder>(&ProduceObject<CameraMessageRecorder>, false);
    }
    static void InitializeClass()
    {
        for (const MessageIdentifier* message : {&kOnPreCull, &kOnPreRender, &kOnPostRender, &kOnWillRenderObject})
            RegisterMessageHandler(kClassID, *message, &Handle, 0);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // Runs after the message is logged, with its name.
    std::function<void(const std::string& message)> onMessage;

private:
    static void Handle(Object* receiver, int messageID, MessageData&)
    {
        auto* recorder = static_cast<CameraMessageRecorder*>(receiver);
        const std::string name = GetMessageRegistry().MessageName(messageID);
        RecordScene(name + " " + recorder->GetName());
        if (recorder->onMessage)
            recorder->onMessage(name);
    }
};

// A renderer whose bounds the test sets; it logs its visibility notices.
class TestRenderer : public MeshRenderer
{
public:
    static void SetLocalBounds(Renderer& renderer, const AABB& bounds)
    {
        static_cast<BaseRenderer&>(renderer).GetTransformInfoForWrite().localAABB = bounds;
        renderer.SetTransformDirty();
    }
};

class CameraSceneTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        Camera::RegisterClassCallbacks();
        GraphicsSettings::RegisterClassCallbacks();
        SceneSettings::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        CameraMessageRecorder::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        GetGraphicsCaps() = GraphicsCapabilities();
        SetRenderEnvironment(RenderEnvironment());
        SetCameraRenderLoop(nullptr);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
    }
    void TearDown() override
    {
        DeleteMadeObjects();
        SetCameraRenderLoop(nullptr);
        SetRenderEnvironment(RenderEnvironment());
        SceneTest::TearDown();
    }

    void DeleteMadeObjects()
    {
        for (GameObject* gameObject : m_Made)
            DeleteGameObjectForTest(*gameObject);
        m_Made.clear();
    }
    // For fixtures that make meshes: the game objects first (their renderers
    // leave the meshes' user lists), then every mesh.
    void DeleteMadeObjectsAndMeshes()
    {
        DeleteMadeObjects();
        std::vector<Object*> meshes;
        FindAllObjectsOfClass(Mesh::kClassID, &meshes, false);
        for (Object* mesh : meshes)
            DestroyObjectImmediate(mesh);
    }

    // An active game object with a camera, deleted after the test.
    Camera& MakeCamera(const char* name, float depth = 0.0F, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = MakeGameObject(name, false);
        TransformOf(gameObject).SetLocalPosition(position);
        Camera& camera = AddComponent<Camera>(gameObject);
        camera.SetDepth(depth);
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        return camera;
    }
    CameraMessageRecorder& AddRecorder(Component& component)
    {
        return AddComponent<CameraMessageRecorder>(component.GetGameObject());
    }
    // An active renderer on the layer, a box of half size `extent` at `position`.
    MeshRenderer& MakeRenderer(const char* name, const Vector3f& position, int layer = 0, float extent = 0.5F)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        gameObject.SetLayer(layer);
        TransformOf(gameObject).SetLocalPosition(position);
        MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
        TestRenderer::SetLocalBounds(renderer, AABB(Vector3f(0, 0, 0), Vector3f(extent, extent, extent)));
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        return renderer;
    }
    // An active renderer on the layer drawing the mesh in the material at
    // `position`, entered into the culling scene (fixtures that use it
    // register the mesh filter class).
    MeshRenderer& MakeMeshObject(const char* name, Material& material, Mesh& mesh, const Vector3f& position,
                                 int layer = 0)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        gameObject.SetLayer(layer);
        TransformOf(gameObject).SetLocalPosition(position);
        AddComponent<MeshFilter>(gameObject).SetSharedMesh(mesh.GetInstanceID());
        MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
        renderer.SetMaterial(PPtr<Material>(&material), 0);
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        AddToScene(renderer);
        return renderer;
    }
    // Enters the renderer into the culling scene as the renderer update does.
    static SceneHandle AddToScene(BaseRenderer& renderer)
    {
        const SceneHandle handle = GetCullingScene().AddRenderer(&renderer);
        renderer.SetSceneHandle(handle);
        return handle;
    }
    // One frame of the player's render step.
    static void RenderFrame()
    {
        GetCullingScene().NotifyInvisible();
        GetCameraRegistry().RenderTargetTextureCameras();
        GetCameraRegistry().RenderScreenCameras();
        GetCullingScene().ClearGlobalIntermediateRenderers();
    }

    ScopedRecordingGfxDevice m_Device;
    std::vector<GameObject*> m_Made;
};
