/*
 * Supplies the mesh tests with ready-made geometry and a record of what meshes tell their users.
 * Meshes made through NewMesh are listed in m_Meshes and destroyed in TearDown. Probes and object
 * users write to the one list behind Notices, so the order of notices across several users can be
 * checked; SetUp empties it for each test.
 */
#pragma once
// A fixture with meshes, a recording device whose buffers keep every upload,
// a component and an object user that record what a mesh tells its users,
// and a log capture.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/TestSupport/FakeMeshCookingPhysics.h"

namespace meshtest
{
// Being inline, the function has one static list for the whole program, shared by the test files
// that include this header.
inline std::vector<std::string>& Notices()
{
    static std::vector<std::string> notices;
    return notices;
}

// A component that links itself into a mesh's message users.
class MeshUserProbe : public Component
{
    ORVEL_OBJECT_CLASS(MeshUserProbe, Component, 205)
public:
    MeshUserProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), link(this) {}

    static void RegisterClass() { RegisterObjectClass<MeshUserProbe>(&ProduceObject<MeshUserProbe>, false); }
    // The three messages go to one handler, which tells them apart by message ID.
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnDidModifyMesh, &Handle, 0);
        RegisterMessageHandler(kClassID, kOnDidModifyMeshBounds, &Handle, 0);
        RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &Handle, 0);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // Built with this, so that a mesh walking its list of users gets back to the component.
    ListNode<Object> link;
    std::vector<intptr_t> argumentsSeen;

private:
    // The cast needs no check, because the handler is registered for this class ID. The argument
    // is kept per probe, while the name goes to the shared list.
    static void Handle(Object* receiver, int messageID, MessageData& data)
    {
        static_cast<MeshUserProbe*>(receiver)->argumentsSeen.push_back(data.data);
        Notices().push_back(GetMessageRegistry().MessageName(messageID));
    }
};

class RecordingObjectUser : public ObjectUser
{
public:
    RecordingObjectUser() : link(this) {}
    void OnAssetDeleted() override { Notices().push_back("user deleted"); }
    void OnAssetChanged() override { Notices().push_back("user changed"); }
    ObjectUserList::Link link;
};

class MeshTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshUserProbe::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        Notices().clear();
    }
    void TearDown() override
    {
        // Runs before the scene is taken down and while the device member still exists. A test
        // that destroys a listed mesh itself must take it off the list first.
        for (Mesh* mesh : m_Meshes)
            DestroyObjectImmediate(mesh);
        m_Meshes.clear();
        SceneTest::TearDown();
    }

    // The list holds pointers, so references returned earlier stay valid as it grows.
    Mesh& NewMesh()
    {
        Mesh& mesh = Make<Mesh>();
        m_Meshes.push_back(&mesh);
        return mesh;
    }

    // A mesh of `count` vertices along x (vertex i at (i, i * 2, -i)).
    Mesh& LineOfVertices(size_t count)
    {
        Mesh& mesh = NewMesh();
        std::vector<Vector3f> vertices;
        for (size_t i = 0; i < count; ++i)
            vertices.emplace_back(float(i), float(i) * 2.0F, -float(i));
        mesh.SetVertices(vertices.data(), vertices.size());
        return mesh;
    }

    // A unit quad as two triangles, with uv.
    Mesh& Quad()
    {
        Mesh& mesh = NewMesh();
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const Vector2f uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh.SetVertices(vertices, 4);
        mesh.SetUv(0, uv, 4);
        // The triangles share the diagonal from vertex 0 to vertex 2.
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        mesh.SetTriangles(triangles, 6, 0);
        return mesh;
    }

    MeshUserProbe& Probe(Mesh& mesh)
    {
        GameObject& owner = MakeGameObject("probe");
        MeshUserProbe& probe = AddComponent<MeshUserProbe>(owner);
        // The probe joins only now, so it hears nothing about changes made to the mesh before this
        // call.
        mesh.AddMessageUser(probe.link);
        return probe;
    }

    std::vector<Mesh*> m_Meshes;
    ScopedRecordingGfxDevice m_Device;
    FakeMeshCookingPhysics m_Physics;
    TestSupport::LogCapture m_Log;
};
} // namespace meshtest
