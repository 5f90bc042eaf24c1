#pragma once
// The objects of one data file made in memory by a writer program and
// written by their own transfers; references between them become references
// into the file. Game objects are made inactive, so that nothing of theirs
// wakes while the writer fills them in, and get the activity asked for just
// before they are written. What the writer made is deleted once written.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

class SceneFileWriter : public PersistentReferenceMapper
{
public:
    SceneFileWriter() = default;
    SceneFileWriter(const SceneFileWriter&) = delete;
    SceneFileWriter& operator=(const SceneFileWriter&) = delete;
    ~SceneFileWriter() override { DeleteMade(); }

    // A new object of the class, reset to its defaults (not yet in the
    // file); null when the class is not registered or abstract.
    static Object* Make(ClassID classId)
    {
        Object* object = classId == -1 ? nullptr : CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            object->ResetToDefaults();
        return object;
    }
    template<class T>
    static T* Make()
    {
        return static_cast<T*>(Make(T::kClassID));
    }

    // Written at the next path id (path ids are given out in the order added).
    int32_t Add(Object& object)
    {
        const int32_t pathId = m_NextPathId++;
        m_Entries.push_back({pathId, &object, {}, false});
        m_PathIds[object.GetInstanceID()] = pathId;
        return pathId;
    }
    // Written with `body` in place of the object's own write (tests write
    // damaged or hand-made bodies this way).
    int32_t AddWithBody(Object& object, std::vector<uint8_t> body)
    {
        const int32_t pathId = Add(object);
        m_Entries.back().body = std::move(body);
        m_Entries.back().raw = true;
        return pathId;
    }

    // Written with the reference that starts `offset` bytes into its body
    // naming `target` instead, as one flipped bit of a file leaves it (a
    // component's game object is at 0, entry i of a game object's component
    // list at 8 + 12 * i).
    void RedirectReference(Object& object, size_t offset, int32_t targetPathId)
    {
        m_Redirects.push_back({object.GetInstanceID(), offset, targetPathId});
    }
    // The path id an added object is written at; 0 for one not added.
    int32_t PathIdOf(const Object& object) const
    {
        const auto found = m_PathIds.find(object.GetInstanceID());
        return found == m_PathIds.end() ? 0 : found->second;
    }
    // An entry of the object table whose class the reader cannot make (a
    // flipped class id), at the next path id.
    int32_t AddUnmakeable(ClassID classId, std::vector<uint8_t> body)
    {
        const int32_t pathId = m_NextPathId++;
        m_Unmakeable.push_back({pathId, classId, std::move(body)});
        return pathId;
    }

    // Written at `pathId`; later objects follow it.
    int32_t AddAt(int32_t pathId, Object& object)
    {
        m_NextPathId = pathId;
        return Add(object);
    }
    void ContinueAt(int32_t pathId) { m_NextPathId = pathId; }
    // The objects added so far, as (instance id, path id), in the order added.
    std::vector<std::pair<int32_t, int32_t>> AddedObjects() const
    {
        std::vector<std::pair<int32_t, int32_t>> added;
        added.reserve(m_Entries.size());
        for (const Entry& entry : m_Entries)
            added.emplace_back(entry.object->GetInstanceID(), entry.pathId);
        return added;
    }

    // A game object with its transform (the components are added after). A
    // class derived from Transform may take the transform's place (a UI
    // object's rect transform); any other class gives a plain transform.
    GameObject& MakeGameObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0), bool active = true,
                               ClassID transformClass = Transform::kClassID)
    {
        auto* gameObject = Make<GameObject>();
        gameObject->SetName(name);
        gameObject->SetActiveFlagInternal(false);
        const ClassID made = IsClassDerivedFrom(transformClass, Transform::kClassID) ? transformClass : Transform::kClassID;
        auto* transform = static_cast<Transform*>(Make(made));
        gameObject->AddComponentInternal(transform);
        transform->SetLocalPosition(position);
        m_GameObjects.push_back({gameObject, active});
        Add(*gameObject);
        Add(*transform);
        return *gameObject;
    }
    // Linked as loaded data is, without notifications.
    static void SetParent(GameObject& child, GameObject& parent)
    {
        Transform& childTransform = *child.GetTransform();
        Transform& parentTransform = *parent.GetTransform();
        childTransform.GetParentLinkInternal() = &parentTransform;
        parentTransform.GetChildrenInternal().PushBack(LazyRef<Transform>(&childTransform));
    }
    template<class T>
    T& AddComponent(GameObject& gameObject)
    {
        T* component = Make<T>();
        gameObject.AddComponentInternal(component);
        Add(*component);
        return *component;
    }
    // An object that is no component (an asset of the file), deleted with the rest.
    Object& Keep(Object& object)
    {
        m_Others.push_back(&object);
        return object;
    }

    // References to objects written into another data file of the same
    // folder: `path` becomes one of this file's external references, and each
    // listed object (instance id, path id in that file) is referred to there.
    // A path named again keeps its reference and adds the objects listed.
    void ReferToFile(const std::string& path, const std::vector<std::pair<int32_t, int32_t>>& objects)
    {
        auto listed = std::find(m_ExternalPaths.begin(), m_ExternalPaths.end(), path);
        if (listed == m_ExternalPaths.end())
            listed = m_ExternalPaths.insert(m_ExternalPaths.end(), path);
        const int32_t fileId = static_cast<int32_t>(listed - m_ExternalPaths.begin()) + 1;
        for (const auto& [instanceId, pathId] : objects)
            m_ExternalIds[instanceId] = PersistentReference{fileId, pathId};
    }

    bool Write(const std::string& path)
    {
        // One made inactive may have been switched on since (tests do).
        for (const MadeGameObject& made : m_GameObjects)
            made.gameObject->SetActiveFlagInternal(made.active || made.gameObject->IsActive());
        PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
        SetPersistentReferenceMapper(this);
        SerializedFileWriter writer;
        for (const std::string& external : m_ExternalPaths)
        {
            SerializedFileWriterExternal reference;
            reference.path = external;
            writer.AddExternal(reference);
        }
        // A body that cannot be written (logged where it failed) leaves no file.
        bool bodiesWritten = true;
        for (const Entry& entry : m_Entries)
        {
            std::vector<uint8_t> body;
            if (entry.raw)
                body = entry.body;
            else if (!RedirectedBody(*entry.object, body))
                bodiesWritten = false;
            writer.AddObject(entry.pathId, static_cast<int16_t>(entry.object->GetClassID()), std::move(body));
        }
        for (const Unmakeable& entry : m_Unmakeable)
            writer.AddObject(entry.pathId, static_cast<int16_t>(entry.classId), entry.body);
        SetPersistentReferenceMapper(previous);
        if (!bodiesWritten)
            ErrorString(FormatString("The scene file '%s' is not written: an object's data could not be serialized", path.c_str()));
        const bool written = bodiesWritten && writer.WriteFile(path);
        DeleteMade();
        return written;
    }

    PersistentReference InstanceIdToReference(int32_t instanceId) override
    {
        const auto found = m_PathIds.find(instanceId);
        if (found != m_PathIds.end())
            return PersistentReference{0, found->second};
        const auto external = m_ExternalIds.find(instanceId);
        return external == m_ExternalIds.end() ? PersistentReference() : external->second;
    }
    int32_t ReferenceToInstanceId(const PersistentReference&) override { return 0; }

private:
    bool RedirectedBody(Object& object, std::vector<uint8_t>& body) const
    {
        if (!WriteObjectBody(object, body))
            return false;
        for (const Redirect& redirect : m_Redirects)
        {
            if (redirect.objectId != object.GetInstanceID() || redirect.offset + 8 > body.size())
                continue;
            // The path id follows the file id; little-endian, as the writer writes.
            for (size_t i = 0; i < 4; ++i)
                body[redirect.offset + 4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(redirect.targetPathId) >> (8 * i));
        }
        return true;
    }
    struct Redirect
    {
        int32_t objectId;
        size_t offset;
        int32_t targetPathId;
    };
    struct Unmakeable
    {
        int32_t pathId;
        ClassID classId;
        std::vector<uint8_t> body;
    };
    struct Entry
    {
        int32_t pathId;
        Object* object;
        std::vector<uint8_t> body;
        bool raw;
    };
    struct MadeGameObject
    {
        GameObject* gameObject;
        bool active;
    };
    void DeleteMade()
    {
        // Children's transforms unlink from their parents as they go: the
        // latest made first.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
        {
            it->gameObject->SetActiveFlagInternal(false);
            DeleteGameObjectWithComponents(*it->gameObject);
        }
        for (auto it = m_Others.rbegin(); it != m_Others.rend(); ++it)
            DeleteObject(*it);
        m_GameObjects.clear();
        m_Others.clear();
        m_Entries.clear();
        m_Redirects.clear();
        m_Unmakeable.clear();
        m_PathIds.clear();
        m_ExternalPaths.clear();
        m_ExternalIds.clear();
    }

    int32_t m_NextPathId = 1;
    std::vector<Entry> m_Entries;
    std::vector<Redirect> m_Redirects;
    std::vector<Unmakeable> m_Unmakeable;
    std::unordered_map<int32_t, int32_t> m_PathIds;
    std::vector<MadeGameObject> m_GameObjects;
    std::vector<Object*> m_Others;
    std::vector<std::string> m_ExternalPaths;
    std::unordered_map<int32_t, PersistentReference> m_ExternalIds;
};
