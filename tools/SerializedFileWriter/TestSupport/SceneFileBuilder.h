#pragma once
// The objects of one data file for tests, made in memory and written by
// their own transfers (or a given body); references between them become
// references into the file. What the builder made is deleted once written.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

class SceneFileBuilder : public PersistentReferenceMapper
{
public:
    SceneFileBuilder() = default;
    SceneFileBuilder(const SceneFileBuilder&) = delete;
    SceneFileBuilder& operator=(const SceneFileBuilder&) = delete;
    ~SceneFileBuilder() override { DeleteMade(); }

    // A new object of class T, reset to its defaults (not yet in the file).
    template<class T>
    static T* Make()
    {
        Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            object->ResetToDefaults();
        return static_cast<T*>(object);
    }

    int32_t Add(Object& object)
    {
        const int32_t pathId = m_NextPathId++;
        m_Entries.push_back({pathId, &object, {}, false});
        m_PathIds[object.GetInstanceID()] = pathId;
        return pathId;
    }
    // Written with `body` in place of the object's own write.
    int32_t AddWithBody(Object& object, std::vector<uint8_t> body)
    {
        const int32_t pathId = Add(object);
        m_Entries.back().body = std::move(body);
        m_Entries.back().raw = true;
        return pathId;
    }
    // A game object with its transform (and the components added after);
    // active ones wake when loaded.
    GameObject& MakeGameObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0), bool active = true)
    {
        auto* gameObject = Make<GameObject>();
        gameObject->SetName(name);
        gameObject->SetActiveFlagInternal(active);
        auto* transform = Make<Transform>();
        gameObject->AddComponentInternal(transform);
        transform->SetLocalPosition(position);
        m_GameObjects.push_back(gameObject);
        Add(*gameObject);
        Add(*transform);
        return *gameObject;
    }
    template<class T>
    T& AddComponent(GameObject& gameObject)
    {
        T* component = Make<T>();
        gameObject.AddComponentInternal(component);
        Add(*component);
        return *component;
    }
    // An object that is no component, deleted with the rest.
    Object& Keep(Object& object)
    {
        m_Others.push_back(&object);
        return object;
    }

    bool Write(const std::string& path)
    {
        PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
        SetPersistentReferenceMapper(this);
        SerializedFileWriter writer;
        for (Entry& entry : m_Entries)
        {
            if (entry.raw)
                writer.AddObject(entry.pathId, static_cast<int16_t>(entry.object->GetClassID()), entry.body);
            else
                writer.AddObject(entry.pathId, *entry.object);
        }
        SetPersistentReferenceMapper(previous);
        const bool written = writer.WriteFile(path);
        DeleteMade();
        return written;
    }

    PersistentReference InstanceIdToReference(int32_t instanceId) override
    {
        const auto found = m_PathIds.find(instanceId);
        return found == m_PathIds.end() ? PersistentReference() : PersistentReference{0, found->second};
    }
    int32_t ReferenceToInstanceId(const PersistentReference&) override { return 0; }

private:
    struct Entry
    {
        int32_t pathId;
        Object* object;
        std::vector<uint8_t> body;
        bool raw;
    };
    void DeleteMade()
    {
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectWithComponents(*gameObject);
        for (Object* object : m_Others)
            DeleteObject(object);
        m_GameObjects.clear();
        m_Others.clear();
        m_Entries.clear();
    }

    int32_t m_NextPathId = 1;
    std::vector<Entry> m_Entries;
    std::unordered_map<int32_t, int32_t> m_PathIds;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Others;
};
