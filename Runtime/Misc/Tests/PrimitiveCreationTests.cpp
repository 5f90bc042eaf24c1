// The built-in shapes: what each is made of, where its mesh, collider set-up
// and material come from, and what happens when a piece is missing. The
// meshes come from a built-in resource file written by the resource writer
// and read the way the player reads it, from "Data/orvel default resources"
// in its bundle.
#include <gtest/gtest.h>
#include <climits>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/TestSupport/RecordingPhysicsInterface.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/PrimitiveCreation.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Streaming/BuiltinResourceRows.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
const ClassID kTransform = 4;
const ClassID kMeshFilter = 33;
const ClassID kMeshRenderer = 23;
const ClassID kSphereCollider = 135;
const ClassID kCapsuleCollider = 136;
const ClassID kBoxCollider = 65;
const ClassID kMeshCollider = 64;

struct ShapeRow
{
    int type;
    const char* name;
    ClassID collider;
    const char* meshFile;
};

const ShapeRow kShapeRows[] = {
    {0, "Sphere", kSphereCollider, "New-Sphere.fbx"},  {1, "Capsule", kCapsuleCollider, "New-Capsule.fbx"},
    {2, "Cylinder", kCapsuleCollider, "New-Cylinder.fbx"}, {3, "Cube", kBoxCollider, "Cube.fbx"},
    {4, "Plane", kMeshCollider, "New-Plane.fbx"},      {5, "Quad", kMeshCollider, "Quad.fbx"},
};

std::vector<ClassID> ComponentClasses(const GameObject& gameObject)
{
    std::vector<ClassID> classes;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        classes.push_back(gameObject.GetComponentClassIDAtIndex(i));
    return classes;
}

size_t CountObjectsOfClass(ClassID classId)
{
    return FindAllObjectsOfClass(classId, nullptr, false);
}

class PrimitiveCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        RegisterPlayerClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        BuildMessageHandlerTables();
        // The player's bundle with the built-in resource file in its data
        // folder, and the table of the graphics start-up (the file is not
        // read before the first lookup).
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
        {
            // The writer's own notes are the writer tests' concern.
            const TestSupport::LogCapture writing;
            ASSERT_TRUE(WriteBuiltinResourcesFile(BuiltinFilePath()));
        }
        ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
        RegisterDefaultResourcePaths(m_Bundle.Path());
        ASSERT_NE(BuiltinResourcesInstance(), nullptr);
        BuiltinResourcesInstance()->RegisterAll();
        // The default material draws with the built-in error shader when no
        // "Diffuse" shader is mapped.
        Shader::SetBuiltinResourceFinder(&FindBuiltinResource);
        // From here on: what start-up logs is not the primitives' doing.
        m_Log.emplace();
    }
    void TearDown() override
    {
        m_Log.reset();
        DestroyPersistentManager();
        {
            // The shaders go before the error shader's shared form, and that
            // before the engine's allocators.
            std::vector<Object*> shaders;
            FindAllObjectsOfClass(Shader::kClassID, &shaders, false);
            for (Object* shader : shaders)
                DestroyObjectImmediate(shader);
        }
        Shader::ForgetErrorShader();
        Shader::SetBuiltinResourceFinder(nullptr);
        ShutdownEngine();
    }

    std::string BuiltinFilePath() const { return m_Bundle.File("Data/orvel default resources"); }

    // The built-in mesh of the file name, read from the file, given bounds
    // of its own so that whatever sizes itself from it shows which mesh it used.
    // Its instance id, 0 when it cannot be had.
    InstanceID BuiltinMesh(const char* fileName, const AABB& bounds)
    {
        auto* mesh = static_cast<Mesh*>(FindBuiltinResource(Mesh::kClassID, fileName));
        EXPECT_NE(mesh, nullptr) << fileName;
        if (mesh == nullptr)
            return 0;
        EXPECT_TRUE(mesh->IsPersistent()) << fileName;
        EXPECT_STREQ(mesh->GetName(), fileName);
        mesh->SetBounds(bounds);
        return mesh->GetInstanceID();
    }

    static InstanceID FilterMesh(const GameObject& gameObject)
    {
        auto* filter = static_cast<MeshFilter*>(gameObject.FindComponent(kMeshFilter));
        return filter != nullptr ? filter->GetSharedMeshInstanceID() : -1;
    }
    static InstanceID RendererMesh(const GameObject& gameObject)
    {
        auto* renderer = static_cast<MeshRenderer*>(gameObject.FindComponent(kMeshRenderer));
        return renderer != nullptr ? renderer->GetSharedMeshInstanceID() : -1;
    }
    static InstanceID RendererMaterial(const GameObject& gameObject)
    {
        auto* renderer = static_cast<MeshRenderer*>(gameObject.FindComponent(kMeshRenderer));
        return renderer != nullptr ? renderer->GetMaterialInstanceID(0) : -1;
    }

    TestSupport::TempDirectory m_Bundle{"primitive-bundle"};
    std::optional<TestSupport::LogCapture> m_Log;
};

TEST_F(PrimitiveCreationTest, EachTypeBuildsItsNamedShapeWithItsMeshAndComponentsInOrder)
{
    std::vector<InstanceID> meshes;
    for (const ShapeRow& row : kShapeRows)
        meshes.push_back(BuiltinMesh(row.meshFile, AABB(Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F))));

    for (size_t i = 0; i < std::size(kShapeRows); ++i)
    {
        const ShapeRow& row = kShapeRows[i];
        GameObject* primitive = CreatePrimitive(row.type);
        ASSERT_NE(primitive, nullptr) << row.name;
        EXPECT_STREQ(primitive->GetName(), row.name);
        EXPECT_EQ(ComponentClasses(*primitive), (std::vector<ClassID>{kTransform, kMeshFilter, row.collider, kMeshRenderer}))
            << row.name;
        EXPECT_TRUE(primitive->IsActive()) << row.name;
        // The row's own mesh, handed on to the renderer too.
        EXPECT_EQ(FilterMesh(*primitive), meshes[i]) << row.name;
        EXPECT_EQ(RendererMesh(*primitive), meshes[i]) << row.name;
    }
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

TEST_F(PrimitiveCreationTest, TypesOutsideTheSixShapesAnswerNullAndMakeNothing)
{
    const size_t gameObjectsBefore = CountObjectsOfClass(GameObject::kClassID);
    const size_t componentsBefore = CountObjectsOfClass(Component::kClassID);
    for (int type : {6, 7, 1000, -1, INT_MIN, INT_MAX})
        EXPECT_EQ(CreatePrimitive(type), nullptr) << type;
    EXPECT_EQ(CountObjectsOfClass(GameObject::kClassID), gameObjectsBefore);
    EXPECT_EQ(CountObjectsOfClass(Component::kClassID), componentsBefore);
    // Not even a built-in mesh was looked up (the first lookup reads it).
    EXPECT_EQ(CountObjectsOfClass(Mesh::kClassID), 0u);
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

TEST_F(PrimitiveCreationTest, CapsuleAndCylinderGetHeightTwoThroughThePhysicsModule)
{
    // The player's start installed the physics module's interface; the
    // recorder hands each call on to it.
    ASSERT_NE(IPhysics::Get(), nullptr);
    RecordingPhysicsInterface physics;
    for (int type : {kPrimitiveCapsule, kPrimitiveCylinder})
    {
        GameObject* primitive = CreatePrimitive(type);
        ASSERT_NE(primitive, nullptr) << type;
        auto* capsule = static_cast<CapsuleCollider*>(primitive->FindComponentExactClass(kCapsuleCollider));
        ASSERT_NE(capsule, nullptr) << type;
        EXPECT_FLOAT_EQ(capsule->GetHeight(), 2.0F) << type;
        const auto& calls = physics.GetCapsuleHeightCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().capsule, capsule->GetInstanceID());
        EXPECT_FLOAT_EQ(calls.back().height, 2.0F);
    }
    EXPECT_EQ(physics.GetCapsuleHeightCalls().size(), 2u);
}

TEST_F(PrimitiveCreationTest, WithoutThePhysicsModuleTheCapsuleIsStillMadeAndLeftAsCreated)
{
    RecordingPhysicsInterface physics;
    IPhysics::Set(nullptr);
    GameObject* primitive = CreatePrimitive(kPrimitiveCapsule);
    ASSERT_NE(primitive, nullptr);
    auto* capsule = static_cast<CapsuleCollider*>(primitive->FindComponentExactClass(kCapsuleCollider));
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 1.0F) << "the capsule's default height";
    EXPECT_TRUE(physics.GetCapsuleHeightCalls().empty());
    EXPECT_TRUE(m_Log->Entries().empty());
}

TEST_F(PrimitiveCreationTest, CubePlaneAndQuadCollidersFitTheMeshSetBeforeTheirReset)
{
    // Off-centre, uneven bounds: a box still at its defaults (size 1 at the
    // origin) would show that the reset ran before the mesh was set.
    const AABB cubeBounds(Vector3f(0.0F, 0.25F, -1.0F), Vector3f(1.0F, 2.0F, 3.0F));
    BuiltinMesh("Cube.fbx", cubeBounds);
    const InstanceID plane = BuiltinMesh("New-Plane.fbx", AABB());
    const InstanceID quad = BuiltinMesh("Quad.fbx", AABB());

    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(cube, nullptr);
    auto* box = static_cast<BoxCollider*>(cube->FindComponentExactClass(kBoxCollider));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSize(), Vector3f(2.0F, 4.0F, 6.0F));
    EXPECT_EQ(box->GetCenter(), cubeBounds.GetCenter());

    const std::pair<int, InstanceID> meshShapes[] = {{kPrimitivePlane, plane}, {kPrimitiveQuad, quad}};
    for (const auto& [type, mesh] : meshShapes)
    {
        GameObject* primitive = CreatePrimitive(type);
        ASSERT_NE(primitive, nullptr) << type;
        auto* collider = static_cast<MeshCollider*>(primitive->FindComponentExactClass(kMeshCollider));
        ASSERT_NE(collider, nullptr) << type;
        EXPECT_EQ(collider->GetSharedMesh(), mesh) << type;
    }
}

TEST_F(PrimitiveCreationTest, MissingBuiltinMeshLeavesTheEmptyReference)
{
    // The file is read on the first lookup: the one there now lacks the cube.
    // Materials made for the new file would look the error shader up (and
    // so read the old file) while it is written: only meshes are looked up here.
    Shader::SetBuiltinResourceFinder(nullptr);
    SerializedFileWriter writer;
    std::vector<BuiltinResourceRow> rows;
    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
    {
        if (std::string(row.name) != "Cube.fbx")
            rows.push_back(row);
    }
    ASSERT_EQ(AddBuiltinResourceObjects(writer, rows), 69);
    ASSERT_TRUE(writer.WriteFile(BuiltinFilePath()));
    m_Log.emplace();

    // A mesh still in the file: nothing logged.
    GameObject* sphere = CreatePrimitive(kPrimitiveSphere);
    ASSERT_NE(sphere, nullptr);
    EXPECT_NE(FilterMesh(*sphere), 0);
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;

    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(ComponentClasses(*cube), (std::vector<ClassID>{kTransform, kMeshFilter, kBoxCollider, kMeshRenderer}));
    EXPECT_EQ(FilterMesh(*cube), 0);
    EXPECT_EQ(RendererMesh(*cube), 0);
    // The box fits what the shown renderer draws: nothing, an empty box.
    EXPECT_EQ(static_cast<BoxCollider*>(cube->FindComponentExactClass(kBoxCollider))->GetSize(), Vector3f(0.0F, 0.0F, 0.0F));
    const auto entries = m_Log->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "The resource Cube.fbx could not be loaded from the resource file!");
    EXPECT_EQ(entries[0].mode, kLogModeError);
}

TEST_F(PrimitiveCreationTest, RenderersShareTheOneDefaultMaterialInSlotZero)
{
    GameObject* first = CreatePrimitive(kPrimitiveCube);
    GameObject* second = CreatePrimitive(kPrimitiveQuad);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Material* material = Material::GetDefault();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(RendererMaterial(*first), material->GetInstanceID());
    EXPECT_EQ(RendererMaterial(*second), material->GetInstanceID());
    // The one material made in this run of the engine.
    EXPECT_EQ(CountObjectsOfClass(Material::kClassID), 1u);
    EXPECT_EQ(static_cast<MeshRenderer*>(first->FindComponent(kMeshRenderer))->GetMaterialCount(), 1);
}

TEST_F(PrimitiveCreationTest, WithoutADefaultMaterialSlotZeroHoldsTheEmptyReference)
{
    // No shader at all to draw with: no default material.
    Shader::SetBuiltinResourceFinder(nullptr);
    Shader::ForgetErrorShader();
    GameObject* primitive = CreatePrimitive(kPrimitivePlane);
    ASSERT_NE(primitive, nullptr);
    auto* renderer = static_cast<MeshRenderer*>(primitive->FindComponent(kMeshRenderer));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialInstanceID(0), 0);
    EXPECT_EQ(CountObjectsOfClass(Material::kClassID), 0u);
}
} // namespace

namespace
{
TEST_F(PrimitiveCreationTest, ANegativeMaterialSlotIsRefusedWithAnError)
{
    GameObject* primitive = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(primitive, nullptr);
    auto* renderer = static_cast<MeshRenderer*>(primitive->FindComponent(kMeshRenderer));
    ASSERT_NE(renderer, nullptr);
    const InstanceID before = renderer->GetMaterialInstanceID(0);
    renderer->SetMaterial(12345, -1);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialInstanceID(0), before);
    EXPECT_EQ(renderer->GetMaterialInstanceID(-1), 0);
    const auto entries = m_Log->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Renderer: material slot -1 is out of range");
}
} // namespace
