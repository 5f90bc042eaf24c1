// WritePlayerData <bundle folder>: writes the player's default bundle (run
// by the build): the bundle's Info.prefs and its "Data" folder with every
// global manager of the player's classes at its defaults, a first scene
// holding a "Main Camera" (Transform and Camera), a "Directional Light" and
// a lit "Cube" (its mesh, material and shader stored in the scene's file),
// with the scene's render and lightmap settings, that scene's shared assets
// (none) and the built-in resources.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "Platform/Foundation/PropertyFile.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// A cube of side 2 with one normal per face (the shader draws both sides).
Mesh* MakeCubeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->SetName("Cube");
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<uint32_t> triangles;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : {-1.0F, 1.0F})
        {
            const Vector3f n = axes[axis] * sign;
            // u x v points along the normal; (u, v) reversed on the negative side.
            const Vector3f u = sign > 0.0F ? axes[(axis + 1) % 3] : axes[(axis + 2) % 3];
            const Vector3f v = sign > 0.0F ? axes[(axis + 2) % 3] : axes[(axis + 1) % 3];
            const uint32_t base = static_cast<uint32_t>(vertices.size());
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (const auto& corner : corners)
            {
                vertices.push_back(n + u * corner[0] + v * corner[1]);
                normals.push_back(n);
            }
            for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u})
                triangles.push_back(base + index);
        }
    }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetTriangles(triangles.data(), triangles.size(), 0);
    mesh->RecalculateBounds();
    return mesh;
}

// The first scene's light and cube: a warm directional light shining along
// the view axis onto a cube turned so that two of its faces show.
void PrepareFirstSceneComponent(Component& component, const std::function<void(Object&)>& addToFile)
{
    if (auto* light = dynamic_cast<Light*>(&component))
    {
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBA(1.0F, 0.9F, 0.75F, 1.0F));
        if (Transform* transform = component.GetGameObject().GetTransform())
            transform->SetLocalRotation(QuaternionFromEuler(Vector3f(0.35F, 0.2F, 0.0F)));
    }
    else if (auto* filter = dynamic_cast<MeshFilter*>(&component))
    {
        if (Transform* transform = component.GetGameObject().GetTransform())
            transform->SetLocalRotation(QuaternionFromEuler(Vector3f(0.4F, 0.7F, 0.0F)));
        if (Mesh* mesh = MakeCubeMesh())
        {
            filter->SetSharedMesh(mesh->GetInstanceID());
            addToFile(*mesh);
        }
    }
    else if (auto* renderer = dynamic_cast<MeshRenderer*>(&component))
    {
        auto* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (shader == nullptr)
            return;
        shader->ResetToDefaults();
        // Without a graphics device the text cannot be checked against the
        // device's capabilities (a warning says so); it is stored all the
        // same and parsed again when the player loads it.
        // Programs for both OpenGL ES devices: the player takes either.
        shader->SetScriptText(WithGles3Programs(kLitDiffuseShaderText).c_str());
        addToFile(*shader);
        if (Material* material = Material::CreateWithShader(shader, 0))
        {
            material->SetName("Cube");
            material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.8F, 0.8F, 0.8F, 1.0F));
            renderer->SetMaterial(PPtr<Material>(material), 0);
            addToFile(*material);
        }
    }
}

DataFolderDescription PlayerDataFolder()
{
    DataFolderScene first;
    first.path = "Assets/Scenes/Main.scene";
    first.gameObjects = {{"Main Camera", -1, Vector3f(0.0f, 1.0f, -10.0f), {"Camera"}, true},
                         {"Directional Light", -1, Vector3f(0.0f, 3.0f, -5.0f), {"Light"}, true},
                         {"Cube", -1, Vector3f(0.0f, 1.0f, 0.0f), {"MeshFilter", "MeshRenderer"}, true}};
    first.levelManagers = {"RenderSettings", "LightmapSettings"};
    first.prepareComponent = &PrepareFirstSceneComponent;
    DataFolderDescription description;
    description.scenes = {first};
    // Scripts of the engine's own image.
    description.prepareGlobalManager = [](Object& manager) {
        if (manager.GetClassID() == DurnexManager::kClassID)
            static_cast<DurnexManager&>(manager).GetAssemblyNames().push_back("OrvelEngine.dll");
    };
    return description;
}

bool WriteBundleInfo(const std::string& bundle)
{
    PropertyDictionary info;
    info["BundleIdentifier"] = PropertyValue::String("com.orvel.player");
    info["UISupportedInterfaceOrientations"] =
        PropertyValue::StringList({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
                                   "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"});
    std::string error;
    if (WriteFileAtomically(bundle + "/Info.prefs", EncodePropertyDictionary(info), error))
        return true;
    std::fprintf(stderr, "WritePlayerData: %s/Info.prefs cannot be written: %s\n", bundle.c_str(), error.c_str());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <bundle folder>\n", argv[0]);
        return 2;
    }
    const std::string bundle = argv[1];
    const std::string data = bundle + "/Data";
    if (!CreateDirectoryRecursive(data))
    {
        std::fprintf(stderr, "WritePlayerData: %s cannot be made\n", data.c_str());
        return 1;
    }
    RuntimeInitialize();
    RegisterPlayerClasses();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    InitManagerSlots();
    CallAllClassInits();
    // The first scene's shared assets hold no objects.
    const bool written = WriteDataFolder(data, PlayerDataFolder()) &&
                         SerializedFileWriter().WriteFile(data + "/" + SharedAssetsFileName(0)) && WriteBundleInfo(bundle);
    ShutdownObjectWorld();
    RuntimeCleanupAtExit();
    return written ? 0 : 1;
}
