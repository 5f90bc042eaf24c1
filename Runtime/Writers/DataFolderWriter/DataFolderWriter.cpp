#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/BuiltinResourceRows.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The objects of one file, made at run time and deleted once written: only
// their bytes go to the file. Path ids are given out in the order added.
class FileContents : public PersistentReferenceMapper
{
public:
    ~FileContents() override
    {
        // Components first (children before parents), then their game objects.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DeleteGameObjectWithComponents(**it);
        for (auto it = m_Others.rbegin(); it != m_Others.rend(); ++it)
            DeleteObject(*it);
    }

    // An object of the class at its defaults; null, with a logged error,
    // when the class is not registered or cannot be made.
    Object* Make(ClassID classId, const std::string& what)
    {
        Object* object = classId == -1 ? nullptr : CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
        ORVEL_GUARD(object != nullptr,
                    FormatString("The data folder's %s cannot be made: its class is not registered or abstract", what.c_str()),
                    nullptr);
        object->ResetToDefaults();
        return object;
    }
    Object* Make(const std::string& className, const std::string& what) { return Make(ClassNameToId(className.c_str()), what); }

    // Kept and written at the next path id.
    int32_t Add(Object& object)
    {
        const int32_t pathId = m_NextPathId++;
        m_Entries.push_back({pathId, &object});
        m_PathIdOfInstance[object.GetInstanceID()] = pathId;
        if (object.GetClassID() == GameObject::kClassID)
            m_GameObjects.push_back(static_cast<GameObject*>(&object));
        else if (!IsClassDerivedFrom(object.GetClassID(), Component::kClassID))
            m_Others.push_back(&object);
        return pathId;
    }
    // Written at `pathId`, after which path ids continue.
    int32_t AddAt(int32_t pathId, Object& object)
    {
        m_NextPathId = pathId;
        return Add(object);
    }
    void ContinueAt(int32_t pathId) { m_NextPathId = pathId; }

    bool Write(const std::string& path)
    {
        // References are resolved against this file while its objects write themselves.
        PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
        SetPersistentReferenceMapper(this);
        SerializedFileWriter writer;
        for (const auto& [pathId, object] : m_Entries)
            writer.AddObject(pathId, *object);
        SetPersistentReferenceMapper(previous);
        return writer.WriteFile(path);
    }

    PersistentReference InstanceIdToReference(int32_t instanceId) override
    {
        const auto found = m_PathIdOfInstance.find(instanceId);
        return found == m_PathIdOfInstance.end() ? PersistentReference() : PersistentReference{0, found->second};
    }
    int32_t ReferenceToInstanceId(const PersistentReference&) override { return 0; }

private:
    int32_t m_NextPathId = 1;
    std::vector<std::pair<int32_t, Object*>> m_Entries;
    std::unordered_map<int32_t, int32_t> m_PathIdOfInstance;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Others;
};

void AddAsset(FileContents& file, const DataFolderAsset& asset, Object** made = nullptr)
{
    Object* object = file.Make(asset.className, "asset " + asset.name);
    if (object == nullptr)
        return;
    if (IsClassDerivedFrom(object->GetClassID(), NamedObject::kClassID))
        object->SetName(asset.name.c_str());
    file.Add(*object);
    if (made != nullptr)
        *made = object;
}

// The global managers of every registered slot class (a manager's local id
// is its slot + 1), BuildSettings and ResourceManager filled from the
// description, then the resource assets after the last global slot.
void AddGlobalManagers(FileContents& file, const DataFolderDescription& description)
{
    const ManagerSlots& slots = GetManagerContext();
    ResourceManager* resources = nullptr;
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        if (slots.classIds[slot] == -1)
            continue;
        Object* manager = file.Make(slots.classIds[slot], FormatString("global manager of slot %d", slot));
        if (manager == nullptr)
            continue;
        if (manager->GetClassID() == BuildSettings::kClassID)
        {
            std::vector<EngineString> levels;
            for (const DataFolderScene& scene : description.scenes)
                levels.emplace_back(scene.path.c_str());
            static_cast<BuildSettings*>(manager)->SetLevels(std::move(levels));
            // Data written by this engine says so: the player treats older
            // data as the engine of its day did (no focus messages).
            static_cast<BuildSettings*>(manager)->SetVersion(kDataBehaviourVersionString);
        }
        else if (manager->GetClassID() == ResourceManager::kClassID)
            resources = static_cast<ResourceManager*>(manager);
        if (description.prepareGlobalManager)
            description.prepareGlobalManager(*manager);
        file.AddAt(slot + 1, *manager);
    }
    file.ContinueAt(kFirstLevelManagerSlot + 1);
    // References are stored as path ids only when the file is written, so
    // the container may name assets added after the manager.
    ResourceManager::Container container;
    for (const DataFolderResource& resource : description.resources)
    {
        Object* asset = nullptr;
        AddAsset(file, resource.asset, &asset);
        if (asset != nullptr)
            container.emplace(EngineString(resource.path.c_str()), PPtr<Object>(asset));
    }
    if (resources != nullptr)
        resources->SetContainer(std::move(container));
    else if (!description.resources.empty())
        ErrorString("The data folder's resource paths are left out: no ResourceManager class is registered");
}

// The scene's game objects, each followed by its components, then its level managers.
void AddScene(FileContents& file, const DataFolderScene& scene)
{
    std::vector<GameObject*> made;
    for (const DataFolderGameObject& entry : scene.gameObjects)
    {
        GameObject* gameObject = static_cast<GameObject*>(file.Make(GameObject::kClassID, "game object " + entry.name));
        if (gameObject == nullptr)
            return;
        gameObject->SetName(entry.name.c_str());
        file.Add(*gameObject);
        made.push_back(gameObject);
        ClassID transformClass = ClassNameToId(entry.transformClass.c_str());
        if (!IsClassDerivedFrom(transformClass, Transform::kClassID))
        {
            // A plain transform keeps the game object loadable and the rest of the scene in the file.
            ErrorString(FormatString("The data folder's transform %s of %s is no transform class",
                                     entry.transformClass.c_str(), entry.name.c_str()));
            transformClass = Transform::kClassID;
        }
        Transform* transform = static_cast<Transform*>(file.Make(transformClass, "transform of " + entry.name));
        if (transform == nullptr)
            return;
        gameObject->AppendComponentEntry(transform);
        transform->SetLocalPosition(entry.localPosition);
        file.Add(*transform);
        for (const std::string& className : entry.components)
        {
            Object* component = file.Make(className, className + " of " + entry.name);
            if (component == nullptr)
                continue;
            if (!IsClassDerivedFrom(component->GetClassID(), Component::kClassID))
            {
                ErrorString(FormatString("The data folder's %s of %s is not a component", className.c_str(), entry.name.c_str()));
                DeleteObject(component);
                continue;
            }
            gameObject->AppendComponentEntry(static_cast<Component*>(component));
            file.Add(*component);
            if (scene.prepareComponent)
                scene.prepareComponent(*static_cast<Component*>(component), [&file](Object& asset) { file.Add(asset); });
        }
        if (entry.parent >= static_cast<int>(made.size()) - 1)
        {
            ErrorString(FormatString("The data folder's game object %s is left a root: its parent %d is not an earlier game object",
                                     entry.name.c_str(), entry.parent));
        }
        else if (entry.parent >= 0)
        {
            // Linked as loaded data is, without notifications.
            Transform& parent = *made[static_cast<size_t>(entry.parent)]->GetTransform();
            transform->GetParentLinkInternal() = &parent;
            parent.GetChildrenInternal().PushBack(LazyRef<Transform>(transform));
        }
        gameObject->SetActiveFlagInternal(entry.active);
    }
    for (const std::string& className : scene.levelManagers)
    {
        Object* manager = file.Make(className, "level manager " + className);
        if (manager == nullptr)
            continue;
        if (scene.prepareLevelManager)
            scene.prepareLevelManager(*manager);
        file.Add(*manager);
    }
}

bool WriteSharedAssets(const std::string& path, const DataFolderScene& scene)
{
    FileContents file;
    // Made by name, as the class is the loading code's; its asset list is
    // left at the class's defaults.
    if (Object* preload = file.Make("PreloadData", "preload data"))
        file.AddAt(1, *preload);
    for (const DataFolderAsset& asset : scene.sharedAssets)
        AddAsset(file, asset);
    return file.Write(path);
}
} // namespace

std::string SharedAssetsFileName(int index)
{
    return FormatString("sharedassets%d.assets", index);
}

bool WriteDataFolder(const std::string& folder, const DataFolderDescription& description)
{
    // The scenes' file names as the engine derives them.
    std::vector<std::string> sceneFiles;
    {
        FileContents names;
        BuildSettings* settings = static_cast<BuildSettings*>(names.Make(BuildSettings::kClassID, "build settings"));
        if (settings == nullptr)
            return false;
        names.Add(*settings);
        std::vector<EngineString> levels;
        for (const DataFolderScene& scene : description.scenes)
            levels.emplace_back(scene.path.c_str());
        settings->SetLevels(std::move(levels));
        for (int32_t index = 0; index < settings->GetSceneCount(); ++index)
            sceneFiles.push_back(settings->GetSceneFileName(index).c_str());
    }

    const std::string prefix = folder + "/";
    bool written = true;
    {
        FileContents globalManagers;
        AddGlobalManagers(globalManagers, description);
        // The first scene is stored beside the global managers.
        if (!description.scenes.empty())
            AddScene(globalManagers, description.scenes[0]);
        written = globalManagers.Write(prefix + kGlobalManagersPath) && written;
    }
    for (size_t index = 0; index < description.scenes.size(); ++index)
    {
        if (index > 0)
        {
            FileContents scene;
            AddScene(scene, description.scenes[index]);
            written = scene.Write(prefix + sceneFiles[index]) && written;
        }
        written = WriteSharedAssets(prefix + SharedAssetsFileName(static_cast<int>(index)), description.scenes[index]) && written;
    }
    written = WriteBuiltinResourcesFile(prefix + kDataFolderBuiltinResourcesName) && written;
    return written;
}

DataFolderDescription MakeDemoDataFolder()
{
    DataFolderDescription demo;
    DataFolderScene intro;
    intro.path = "Assets/Scenes/Intro.scene";
    intro.gameObjects = {
        {"Main Camera", -1, Vector3f(0.0f, 1.0f, -10.0f), {}, true},
        {"Title", -1, Vector3f(0.0f, 2.0f, 0.0f), {}, true},
        {"Subtitle", 1, Vector3f(0.0f, -0.5f, 0.0f), {}, true},
    };
    DataFolderScene level;
    level.path = "Assets/Scenes/Level.scene";
    level.gameObjects = {
        {"Ground", -1, Vector3f(0.0f, 0.0f, 0.0f), {}, true},
        {"Player", -1, Vector3f(0.0f, 1.0f, 0.0f), {}, true},
        {"Hidden", 1, Vector3f(1.0f, 0.0f, 0.0f), {}, false},
    };
    demo.scenes = {intro, level};
    demo.resources = {{"levelsetup", {"EditorExtension", "LevelSetup"}}};
    return demo;
}
