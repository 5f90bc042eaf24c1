/*
 * Tests the unloading of unused assets by building small object graphs, running a collection and
 * then asking by instance id which objects are left. Scene objects come from MakeGameObject and
 * AddComponent, assets from Loaded or Make, and AddReference draws the edges between them. Most
 * cases run UnloadUnusedAssets as a whole; two drive UnusedAssetCollector by hand, with
 * FindLiveObjects as the first step. The parameterised cases run for a low and a high range of
 * file ids, because the ids decide how the collector maps ids to objects. The unloader, the script
 * hooks and the manager slots outlive a single case, so the fixture clears them.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/TestSupport/CloneTestClasses.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/BaseObject/UnusedAssetCollector.h"
#include "Runtime/BaseObject/UnusedAssets.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
// Holders under the ids of the other classes whose references are never
// followed, and one under an id whose references are.
CLONE_TEST_REFERENCE_HOLDER(Holder27, NamedObject, 27)
CLONE_TEST_REFERENCE_HOLDER(Holder78, NamedObject, 78)
CLONE_TEST_REFERENCE_HOLDER(Holder84, NamedObject, 84)
CLONE_TEST_REFERENCE_HOLDER(Holder89, NamedObject, 89)
CLONE_TEST_REFERENCE_HOLDER(Holder94, NamedObject, 94)
CLONE_TEST_REFERENCE_HOLDER(Holder115, NamedObject, 115)
CLONE_TEST_REFERENCE_HOLDER(Holder117, NamedObject, 117)
CLONE_TEST_REFERENCE_HOLDER(Holder147, NamedObject, 147)
CLONE_TEST_REFERENCE_HOLDER(Holder149, NamedObject, 149)
CLONE_TEST_REFERENCE_HOLDER(Holder150, NamedObject, 150)
CLONE_TEST_REFERENCE_HOLDER(Holder158, NamedObject, 158)
CLONE_TEST_REFERENCE_HOLDER(Holder171, NamedObject, 171)
CLONE_TEST_REFERENCE_HOLDER(Holder74, NamedObject, 74)

// An asset whose reference walk creates an object, as a lookup that loads would.
class LoadingAsset : public NamedObject
{
    ORVEL_OBJECT_CLASS(LoadingAsset, NamedObject, 202)
public:
    LoadingAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<LoadingAsset>(&ProduceObject<LoadingAsset>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    void RemapObjectReferences(ReferenceRemapTransfer&) override
    {
        // The result is dropped on purpose: all that matters is that the set of live objects grows
        // while references are being walked.
        CreateObjectOfClass(FakeMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    }
};

// Shared fixture: registers the classes the cases create by id, and supplies helpers that make
// assets and check them by instance id after a collection.
class UnusedAssetTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        // Classes 28, 43 and 142 of the never-followed list have no holder in this file, so they
        // must come from the registrations made before the Holder ones. A class id added to that
        // list needs a registration here too, or Loaded cannot create it.
        RegisterCloneTestClassCallbacks();
        Behaviour::RegisterClassCallbacks();
        Holder27::RegisterClassCallbacks();
        Holder78::RegisterClassCallbacks();
        Holder84::RegisterClassCallbacks();
        Holder89::RegisterClassCallbacks();
        Holder94::RegisterClassCallbacks();
        Holder115::RegisterClassCallbacks();
        Holder117::RegisterClassCallbacks();
        Holder147::RegisterClassCallbacks();
        Holder149::RegisterClassCallbacks();
        Holder150::RegisterClassCallbacks();
        Holder158::RegisterClassCallbacks();
        Holder171::RegisterClassCallbacks();
        Holder74::RegisterClassCallbacks();
        LoadingAsset::RegisterClassCallbacks();
    }

    void TearDown() override
    {
        // Hooks and manager slots are emptied before the base class tears the scene down, so
        // neither that step nor the next case meets an unloader or manager left by this one.
        SetUnusedSerializedFilesUnloader(nullptr);
        SetUnusedAssetScriptHooks(nullptr);
        for (int slot = 0; slot < kManagerSlotCount; ++slot)
            SetManagerInContext(slot, nullptr);
        SceneTest::TearDown();
    }

    // An object as loading a file leaves it: a positive id, persistent.
    template<class T>
    static T& Loaded(InstanceID id)
    {
        // The cast at the end relies on the class registered under T::kClassID really being T.
        Object* object = CreateObjectOfClass(T::kClassID, id, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr) << "class " << T::kClassID << " id " << id;
        object->ResetToDefaults();
        object->SetPersistent(true);
        return *static_cast<T*>(object);
    }

    // For class ids known only at run time. Unlike the template it returns a pointer, null after a
    // reported failure, so the caller has to check it, and it does not call ResetToDefaults.
    static Object* Loaded(ClassID classId, InstanceID id)
    {
        Object* object = CreateObjectOfClass(classId, id, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr) << "class " << classId << " id " << id;
        if (object != nullptr)
            object->SetPersistent(true);
        return object;
    }

    // Works from the id alone, so it can be asked about an object that has already been deleted.
    // Cases that expect an object to go must keep its id, not use its reference.
    static bool Alive(InstanceID id) { return FindLiveObject(id) != nullptr; }

    static void Unload(bool includeScriptReferences = true)
    {
        // Holds the log for the length of the call. A case that wants to read what was printed
        // makes its own capture and calls UnloadUnusedAssets directly.
        TestSupport::LogCapture capture;
        UnloadUnusedAssets(includeScriptReferences);
    }
};

// Every case runs once with file ids below the direct-array bound and once above it.
class UnusedAssetIdRangeTest : public UnusedAssetTest, public ::testing::WithParamInterface<InstanceID>
{
protected:
    // Ids go up in steps of two from the parameter: with 100, indexes 0, 1 and 2 give 100, 102 and
    // 104. Each index may be used for one object per case.
    InstanceID Id(int index) const { return GetParam() + 2 * index; }
};
} // namespace

TEST(UnusedAssetRulesTest, ExactlyTheFifteenListedClassesAreNeverFollowed)
{
    const std::vector<ClassID> expected = {27, 28, 43, 78, 84, 89, 94, 115, 117, 142, 147, 149, 150, 158, 171};
    std::vector<ClassID> found;
    // Walking the whole id range also catches a class that is wrongly treated as never followed.
    // The ids are found in rising order, so the expected list must stay sorted.
    for (ClassID classId = 0; classId < kClassIdCount; ++classId)
        if (UnusedAssetCollector::IsNeverFollowed(classId))
            found.push_back(classId);
    EXPECT_EQ(found, expected);
}

TEST_P(UnusedAssetIdRangeTest, AssetsUsedByASceneRendererSurviveUntilTheRendererIsGone)
{
    FakeTexture2D& texture = Loaded<FakeTexture2D>(Id(0));
    FakeMaterial& material = Loaded<FakeMaterial>(Id(1));
    material.AddReference(&texture);
    // Refers to a used texture but is itself referred to by nothing: a reference keeps its target,
    // not its owner.
    FakeMaterial& unused = Loaded<FakeMaterial>(Id(2));
    unused.AddReference(&texture);
    GameObject& scene = MakeGameObject("Lamp");
    FakeMeshRenderer& renderer = AddComponent<FakeMeshRenderer>(scene);
    renderer.AddReference(&material);

    Unload();
    EXPECT_TRUE(Alive(Id(0)));
    EXPECT_TRUE(Alive(Id(1)));
    EXPECT_FALSE(Alive(Id(2)));
    EXPECT_TRUE(Alive(renderer.GetInstanceID()));

    // The component entry is taken out before the renderer is deleted, so the game object is not
    // left listing a deleted component when the next collection walks it.
    const int index = scene.IndexOfComponent(&renderer);
    scene.RemoveComponentAtIndex(index);
    DeleteObject(&renderer);
    Unload();
    EXPECT_FALSE(Alive(Id(0)));
    EXPECT_FALSE(Alive(Id(1)));
    EXPECT_TRUE(Alive(scene.GetInstanceID()));
}

TEST_P(UnusedAssetIdRangeTest, ClassesNeverFollowedKeepThemselvesButNotWhatTheyReferTo)
{
    // Written out again rather than asked of the collector, so the expectation does not depend on
    // the code under test.
    const ClassID neverFollowed[] = {27, 28, 43, 78, 84, 89, 94, 115, 117, 142, 147, 149, 150, 158, 171};
    GameObject& scene = MakeGameObject("Scene");
    ReferenceHolder& user = AddComponent<ReferenceHolder>(scene);

    struct Pair
    {
        ClassID classId;
        InstanceID holder;
        InstanceID target;
    };
    std::vector<Pair> pairs;
    int index = 0;
    // Makes a chain of scene user, holder and target, using two ids per call. The target is
    // reachable only through its holder, so its survival shows whether the holder's references
    // were followed. A failed ASSERT leaves only this lambda, not the test.
    auto addPair = [&](ClassID classId) {
        Object* holder = Loaded(classId, Id(index++));
        FakeMaterial& target = Loaded<FakeMaterial>(Id(index++));
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(HeldReferencesOf(holder), nullptr);
        HeldReferencesOf(holder)->AddReference(&target);
        user.AddReference(holder);
        pairs.push_back(Pair{classId, holder->GetInstanceID(), target.GetInstanceID()});
    };
    for (ClassID classId : neverFollowed)
        addPair(classId);
    // Two classes outside the list serve as the counter-check: their targets must survive, which
    // proves that the chain itself works.
    addPair(FakeMaterial::kClassID);
    addPair(Holder74::kClassID);

    Unload();
    for (const Pair& pair : pairs)
    {
        const bool followed = std::find(std::begin(neverFollowed), std::end(neverFollowed), pair.classId) == std::end(neverFollowed);
        EXPECT_TRUE(Alive(pair.holder)) << "class " << pair.classId;
        EXPECT_EQ(Alive(pair.target), followed) << "target of class " << pair.classId;
    }
}

TEST_P(UnusedAssetIdRangeTest, AnAssetBundleStaysButItsUnreferencedContentsGo)
{
    FakeAssetBundle& bundle = Loaded<FakeAssetBundle>(Id(0));
    FakeMesh& mesh = Loaded<FakeMesh>(Id(1));
    FakeMaterial& material = Loaded<FakeMaterial>(Id(2));
    // The bundle refers to both assets and nothing refers to the bundle. Only the material has a
    // second user in the scene, so it alone shows what a reference from outside the bundle
    // changes.
    bundle.AddReference(&mesh);
    bundle.AddReference(&material);
    GameObject& scene = MakeGameObject("Scene");
    AddComponent<ReferenceHolder>(scene).AddReference(&material);

    Unload();
    EXPECT_TRUE(Alive(Id(0)));
    EXPECT_FALSE(Alive(Id(1)));
    EXPECT_TRUE(Alive(Id(2)));
}

TEST_P(UnusedAssetIdRangeTest, LoadedGameObjectsLiveExactlyWhileSomethingRefersToThem)
{
    // Two loaded game objects (a prefab each) with a transform and a renderer
    // that uses a material; only the first one is referenced.
    std::vector<InstanceID> kept;
    std::vector<InstanceID> dropped;
    GameObject& scene = MakeGameObject("Scene");
    ReferenceHolder& user = AddComponent<ReferenceHolder>(scene);
    for (int prefab = 0; prefab < 2; ++prefab)
    {
        // Each prefab takes four ids in a row: indexes 0 to 3 for the first and 4 to 7 for the
        // second, which with base 100 means 100 to 106 and 108 to 114.
        GameObject& gameObject = Loaded<GameObject>(Id(prefab * 4));
        Transform& transform = Loaded<Transform>(Id(prefab * 4 + 1));
        FakeMeshRenderer& renderer = Loaded<FakeMeshRenderer>(Id(prefab * 4 + 2));
        FakeMaterial& material = Loaded<FakeMaterial>(Id(prefab * 4 + 3));
        gameObject.AppendComponentEntry(&transform);
        gameObject.AppendComponentEntry(&renderer);
        renderer.AddReference(&material);
        std::vector<InstanceID>& list = prefab == 0 ? kept : dropped;
        // The order matters: index 1 of the list has to be the transform, which is picked out
        // below.
        for (const Object* object : std::initializer_list<const Object*>{&gameObject, &transform, &renderer, &material})
            list.push_back(object->GetInstanceID());
    }
    // Through the transform: its game object, then the components.
    user.AddReference(FindLiveObject(kept[1]));

    Unload();
    for (InstanceID id : kept)
        EXPECT_TRUE(Alive(id)) << id;
    // The second group is linked internally just like the first, so links among unused objects do
    // not keep them alive.
    for (InstanceID id : dropped)
        EXPECT_FALSE(Alive(id)) << id;
}

TEST_P(UnusedAssetIdRangeTest, ManagersAndObjectsFlaggedToStayAreRoots)
{
    FakeMaterial& manager = Loaded<FakeMaterial>(Id(0));
    FakeTexture2D& managed = Loaded<FakeTexture2D>(Id(1));
    manager.AddReference(&managed);
    // Nothing in the scene refers to this material; being in a manager slot is what keeps it, and
    // its texture survives through it.
    SetManagerInContext(kTimeManagerSlot, &manager);

    // Hide flags: only the bit of value 4 keeps an object.
    struct Case
    {
        int hideFlags;
        bool survives;
    };
    // Value 5 is 4 + 1 and survives because the bit is tested, not the whole value; 8 lacks that
    // bit and goes.
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {4, true}, {5, true}, {8, false}};
    std::vector<InstanceID> ids;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        FakeMesh& mesh = Make<FakeMesh>();
        mesh.SetHideFlags(cases[i].hideFlags);
        ids.push_back(mesh.GetInstanceID());
    }

    Unload();
    EXPECT_TRUE(Alive(Id(0)));
    EXPECT_TRUE(Alive(Id(1)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Alive(ids[i]), cases[i].survives) << "hide flags " << cases[i].hideFlags;
}

TEST_P(UnusedAssetIdRangeTest, LongReferenceChainsAreMarkedWithoutRecursion)
{
    GameObject& scene = MakeGameObject("Scene");
    ReferenceHolder& user = AddComponent<ReferenceHolder>(scene);
    // A marker that called itself per link would go 20000 calls deep here. The ids still fit the
    // low range: the last one used is 100 + 2 * 20000 = 40100, under the bound.
    const int length = 20000;
    FakeMaterial* previous = nullptr;
    for (int i = 0; i < length; ++i)
    {
        FakeMaterial& link = Loaded<FakeMaterial>(Id(i));
        if (previous != nullptr)
            previous->AddReference(&link);
        else
            user.AddReference(&link);
        previous = &link;
    }
    Loaded<FakeMaterial>(Id(length));

    Unload();
    // Samples the chain at 0, 997 and so on up to 19940. The last link, 19999, is not hit by that
    // step and is checked separately.
    for (int i = 0; i < length; i += 997)
        EXPECT_TRUE(Alive(Id(i))) << i;
    EXPECT_TRUE(Alive(Id(length - 1)));
    EXPECT_FALSE(Alive(Id(length))) << "nothing refers to the object after the chain";
}

INSTANTIATE_TEST_SUITE_P(FileIdRanges, UnusedAssetIdRangeTest, ::testing::Values(InstanceID(100), InstanceID(70000)),
                         [](const ::testing::TestParamInfo<InstanceID>& info) {
                             // The suffix is derived from the collector's own limit, so it names
                             // the mapping that the base id leads to: 100 gives DirectArray and
                             // 70000 gives HashMap.
                             return info.param < UnusedAssetCollector::kDirectMappingLimit ? std::string("DirectArray")
                                                                                         : std::string("HashMap");
                         });

TEST_F(UnusedAssetTest, TheMappingIsADirectArrayOnlyWhileFileIdsStayBelowTheBound)
{
    struct Case
    {
        std::vector<InstanceID> fileIds;
        bool direct;
    };
    // The highest file id decides: 63998 still allows the array, while a single 64000 rules it out
    // even next to a 2. With no file ids at all the array is not used either.
    const std::vector<Case> cases = {
        {{2, 100, 63998}, true},
        {{2, 64000}, false},
        {{70000}, false},
        {{}, false},
    };
    for (const Case& entry : cases)
    {
        std::vector<Object*> made;
        for (InstanceID id : entry.fileIds)
            made.push_back(&Loaded<FakeMaterial>(id));
        // An object without a chosen file id is present in each case, including the empty one, and
        // must not affect the choice of mapping.
        Make<FakeMaterial>();

        UnusedAssetCollector collector(false, nullptr);
        // The order is fixed: the mapping is built from the objects found, and MarkInstanceId
        // looks ids up through the mapping.
        collector.FindLiveObjects();
        collector.CreateObjectMapping();
        EXPECT_EQ(collector.UsesDirectMapping(), entry.direct) << entry.fileIds.size() << " file ids";
        // Whichever mapping it is, every candidate is found through it.
        for (Object* object : made)
            collector.MarkInstanceId(object->GetInstanceID());
        // The extra object is never marked, so the count equals the number of loaded ones: 3, 2, 1
        // and 0 over the four cases.
        EXPECT_EQ(collector.CountMarked(), made.size());
        // Frees the ids for the next round; id 2 is used by the first two cases.
        for (Object* object : made)
            DeleteObject(object);
    }
}

TEST_F(UnusedAssetTest, SceneGameObjectsAndTransformsAreNeverCollectedNorListed)
{
    GameObject& lone = MakeGameObject("Lone");
    GameObject& parent = MakeGameObject("Parent", false);
    GameObject& child = MakeGameObject("Child", false);
    LinkChildRaw(parent, child, false);
    const InstanceID assetId = Make<FakeMaterial>().GetInstanceID();

    UnusedAssetCollector collector(false, nullptr);
    collector.FindLiveObjects();
    for (size_t i = 0; i < collector.ListSize(); ++i)
    {
        // The entry's word holds more than the class id, so the mask is needed before comparing.
        const ClassID classId = static_cast<ClassID>(collector.EntryAt(i).word & UnusedAssetCollector::kClassIdMask);
        EXPECT_NE(classId, GameObject::kClassID);
        EXPECT_NE(classId, Transform::kClassID);
    }
    EXPECT_EQ(collector.ListSize(), 1u) << "only the asset is a candidate";

    Unload();
    for (GameObject* gameObject : {&lone, &parent, &child})
    {
        EXPECT_TRUE(Alive(gameObject->GetInstanceID()));
        EXPECT_TRUE(Alive(TransformOf(*gameObject).GetInstanceID()));
    }
    EXPECT_FALSE(Alive(assetId));
}


TEST_F(UnusedAssetTest, PrintsWhatWasUnloadedAndHowLongEachStepTook)
{
    GameObject& scene = MakeGameObject("Scene");
    AddComponent<ReferenceHolder>(scene);
    Make<FakeMaterial>();
    Make<FakeMesh>();

    // Static so that the lambda below can use them without a capture. They keep their values if
    // the test is repeated in one process, hence the reset of the counter.
    static int s_UnloaderCalls;
    static size_t s_ObjectsWhenUnloading;
    s_UnloaderCalls = 0;
    SetUnusedSerializedFilesUnloader([] {
        ++s_UnloaderCalls;
        s_ObjectsWhenUnloading = InstanceIdTable::Size();
    });
    // Taken after the scene is complete, so the difference of 2 is exactly the unreferenced
    // material and mesh.
    const size_t before = InstanceIdTable::Size();

    TestSupport::LogCapture capture;
    UnloadUnusedAssets(true);
    const size_t now = InstanceIdTable::Size();
    EXPECT_EQ(now, before - 2);
    EXPECT_EQ(s_UnloaderCalls, 1);
    EXPECT_EQ(s_ObjectsWhenUnloading, now) << "the files are closed after the objects are gone";

    const std::vector<TestSupport::PrintedText> printed = capture.Console();
    // ASSERT rather than EXPECT, since both entries are indexed below.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].text,
              "\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: " + std::to_string(now) + ".\n");
    // The times vary, so only their form is checked, with six decimals each. regex_match needs the
    // entire text to fit, including the double space before DeleteObjects and the two closing
    // newlines.
    const std::regex timing(
        "Total: [0-9]+\\.[0-9]{6} ms \\(FindLiveObjects: [0-9]+\\.[0-9]{6} ms CreateObjectMapping: [0-9]+\\.[0-9]{6} ms "
        "MarkObjects: [0-9]+\\.[0-9]{6} ms  DeleteObjects: [0-9]+\\.[0-9]{6} ms\\)\n\n");
    EXPECT_TRUE(std::regex_match(printed[1].text, timing)) << printed[1].text;
    EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(UnusedAssetTest, AnObjectCreatedWhileMarkingIsReportedAndTheRunGoesOn)
{
    GameObject& scene = MakeGameObject("Scene");
    ReferenceHolder& user = AddComponent<ReferenceHolder>(scene);
    LoadingAsset& loading = Make<LoadingAsset>();
    // The scene reference is what makes the collector walk this asset, and that walk creates the
    // extra object.
    user.AddReference(&loading);
    const InstanceID unusedId = Make<FakeMaterial>().GetInstanceID();

    TestSupport::LogCapture capture;
    UnloadUnusedAssets(true);
    // Compares the whole list, so the error must appear once and no other may join it.
    EXPECT_EQ(capture.Errors(), std::vector<std::string>{"UnloadUnusedAssets incorrect caused some assets to load. This can "
                                                         "easily cause deadlocks or crashes."});
    EXPECT_TRUE(Alive(loading.GetInstanceID()));
    // Shows that deletion still took place after the error.
    EXPECT_FALSE(Alive(unusedId));
}
