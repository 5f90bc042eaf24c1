// The asset bundle object: its streamed form against the hand-built layout,
// its type tree, the references a remap visits, and what a new bundle is.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TestSupport/OffsettingIdFunctor.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/TestSupport/AssetBundleStream.h"
#include "Runtime/Streaming/TestSupport/BuiltinResourcesFixture.h"

using namespace asset_bundle_test;

namespace
{
// Works on bundles held in memory, with references that are plain instance ids. The ids need not
// belong to live objects, because these tests compare the ids and do not load what they name.
class AssetBundleFields : public builtin_test::BuiltinResourcesFixture
{
protected:
    // The bundle class is registered before the base fixture sets itself up.
    void SetUp() override
    {
        RuntimeInitialize();
        AssetBundle::RegisterClassCallbacks();
        BuiltinResourcesFixture::SetUp();
    }

    static AssetBundle& NewBundle()
    {
        Object* object = CreateObjectOfClass(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        return *static_cast<AssetBundle*>(object);
    }
    // Reads the hand-built bytes into a new bundle, so a disagreement between the class's transfer
    // and the layout shows in the fields.
    static AssetBundle& Read(const AssetBundleStream& stream)
    {
        AssetBundle& bundle = NewBundle();
        EXPECT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { bundle.ReadObjectData(transfer); }));
        return bundle;
    }

    // Every field set, two entries of one key, keys out of insertion order.
    static AssetBundleStream FilledStream()
    {
        AssetBundleStream stream;
        // The references use distinct ids rising in stream order, from 102 to 116, so a swapped or
        // skipped field shows up as a wrong number.
        stream.name = "level-pack";
        stream.preloadTable = {ById(102), ById(104), ById(106)};
        stream.container = {{"hero", {0, 2, ById(110)}}, {"hero", {2, 1, ById(112)}}, {"zombie", {1, 0, ById(114)}}};
        stream.mainAsset = {1, 2, ById(116)};
        // The hash has its top bit set and would turn negative if it were handled as signed. The
        // second script has an empty namespace to cover text of length 0.
        stream.scripts = {{"Player", "Game", "Assembly-CSharp.dll", 0xDEADBEEF}, {"Hud", "", "Ui", 7}};
        // The first half is signed and the second unsigned; -5 and 0xFFFFFFFF tell the two apart.
        stream.classes = {{1, 11}, {-5, 0xFFFFFFFF}};
        stream.runtimeCompatibility = 9;
        return stream;
    }

    // Keeps the order of the range, so the tests can check the order of entries that share a key.
    static std::vector<InstanceID> AssetIds(AssetBundle::Range range)
    {
        std::vector<InstanceID> ids;
        for (auto entry = range.first; entry != range.second; ++entry)
            ids.push_back(entry->second.asset.GetInstanceID());
        return ids;
    }
};

// Joins the direct children as "name:type", which lets one comparison check names, types and
// order; deeper levels are not visited.
std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    return names;
}
} // namespace

TEST_F(AssetBundleFields, ReadsTheLayoutInStreamOrderAndWritesItBackUnchanged)
{
    const AssetBundleStream stream = FilledStream();
    AssetBundle& bundle = Read(stream);
    EXPECT_STREQ(bundle.GetName(), "level-pack");
    ASSERT_EQ(bundle.GetPreloadTable().size(), 3u);
    EXPECT_EQ(bundle.GetPreloadTable()[2].GetInstanceID(), 106);
    EXPECT_EQ(AssetIds(bundle.EqualRange("hero")), (std::vector<InstanceID>{110, 112})) << "repeated keys survive, in order";
    // The second of the two "hero" entries, whose range of 2+1 differs from the first entry's 0+2.
    const AssetInfo& second = std::next(bundle.EqualRange("hero").first)->second;
    EXPECT_EQ(second.preloadIndex, 2);
    EXPECT_EQ(second.preloadSize, 1);
    EXPECT_EQ(bundle.GetMainAsset().preloadIndex, 1);
    EXPECT_EQ(bundle.GetMainAsset().preloadSize, 2);
    EXPECT_EQ(bundle.GetMainAsset().asset.GetInstanceID(), 116);
    ASSERT_EQ(bundle.GetScriptCompatibility().size(), 2u);
    EXPECT_STREQ(bundle.GetScriptCompatibility()[0].assemblyName.c_str(), "Assembly-CSharp.dll");
    EXPECT_EQ(bundle.GetScriptCompatibility()[0].hash, 0xDEADBEEFu);
    EXPECT_EQ(bundle.GetClassCompatibility(), (std::vector<AssetBundle::ClassCompatibility>{{1, 11}, {-5, 0xFFFFFFFFu}}));
    EXPECT_EQ(bundle.GetRuntimeCompatibility(), 9u);

    // Compared with the hand-built bytes, so an error made alike in reading and writing cannot
    // cancel itself out, as it could in the round trip below.
    EXPECT_EQ(WriteObjectBytes(bundle, 0), stream.Bytes());
    AssetBundle& copy = NewBundle();
    ExpectObjectRoundTrip(bundle, copy);
    EXPECT_EQ(AssetIds(copy.EqualRange("hero")), (std::vector<InstanceID>{110, 112}));

    // Reading empties the container first.
    AssetBundleStream shorter;
    shorter.container = {{"zombie", {0, 0, ById(120)}}};
    ASSERT_TRUE(ReadBytes(shorter.Bytes(), 0, [&](BinaryReadTransfer& transfer) { bundle.ReadObjectData(transfer); }));
    // Three entries were there before, and one of them was also a "zombie"; a read that added to
    // the container would leave four.
    EXPECT_EQ(bundle.GetContainer().size(), 1u);
    EXPECT_EQ(AssetIds(bundle.EqualRange("zombie")), (std::vector<InstanceID>{120}));
}

TEST_F(AssetBundleFields, TheTypeTreeListsTheFieldsInStreamOrderWithLayoutVersion3)
{
    AssetBundle& bundle = NewBundle();
    const TypeTree tree = BuildObjectTree(bundle, 0);
    EXPECT_STREQ(tree.m_Name.c_str(), "Base");
    EXPECT_STREQ(tree.m_Type.c_str(), "AssetBundle");
    EXPECT_EQ(tree.m_Version, 3);
    EXPECT_EQ(ChildNames(tree),
              (std::vector<std::string>{"m_Name:string", "m_PreloadTable:vector", "m_Container:map", "m_MainAsset:AssetInfo",
                                        "m_ScriptCompatibility:vector", "m_ClassCompatibility:vector",
                                        "m_RuntimeCompatibility:unsigned int"}));

    // A container node holds its array as the first child, and the last child of that array
    // describes one element. The preload table, script and class lookups below walk the same path.
    const TypeTree& containerData = tree.FindChild("m_Container")->m_Children.front().m_Children.back();
    EXPECT_EQ(ChildNames(containerData), (std::vector<std::string>{"first:string", "second:AssetInfo"}));
    // The alignment flag sits on the array inside the string: a key is followed by padding before
    // the numbers that come after it.
    EXPECT_NE(containerData.m_Children.front().m_Children.front().m_MetaFlag & kAlignBytesFlag, 0);
    EXPECT_EQ(ChildNames(*tree.FindChild("m_MainAsset")),
              (std::vector<std::string>{"preloadIndex:int", "preloadSize:int", "asset:PPtr<Object>"}));
    const TypeTree& preloadData = tree.FindChild("m_PreloadTable")->m_Children.front().m_Children.back();
    EXPECT_STREQ(preloadData.m_Type.c_str(), "PPtr<Object>");
    EXPECT_EQ(ChildNames(preloadData), (std::vector<std::string>{"m_FileID:int", "m_PathID:int"}));
    const TypeTree& script = tree.FindChild("m_ScriptCompatibility")->m_Children.front().m_Children.back();
    EXPECT_STREQ(script.m_Type.c_str(), "AssetBundleScriptInfo");
    EXPECT_EQ(ChildNames(script), (std::vector<std::string>{"className:string", "nameSpace:string", "assemblyName:string",
                                                            "hash:unsigned int"}));
    const TypeTree& classPair = tree.FindChild("m_ClassCompatibility")->m_Children.front().m_Children.back();
    EXPECT_EQ(ChildNames(classPair), (std::vector<std::string>{"first:int", "second:unsigned int"}));
}

// Each reference is visited once in stream order and replaced by its id plus 1000, so 110 becomes
// 1110. The script and class lists hold no references and add nothing to the visited ids.
TEST_F(AssetBundleFields, RemappingVisitsThePreloadTableTheContainerAndTheMainAsset)
{
    AssetBundle& bundle = Read(FilledStream());
    OffsettingIdFunctor functor;
    functor.offset = 1000;
    ReferenceRemapTransfer remap(0, true);
    // The remap is given the functor's address, so the functor has to outlive the remapping.
    remap.SetGenerateIDFunctor(&functor);
    bundle.RemapObjectReferences(remap);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{102, 104, 106, 110, 112, 114, 116}));
    EXPECT_EQ(AssetIds(bundle.EqualRange("hero")), (std::vector<InstanceID>{1110, 1112}));
    EXPECT_EQ(bundle.GetMainAsset().asset.GetInstanceID(), 1116);
    EXPECT_EQ(bundle.GetPreloadTable()[0].GetInstanceID(), 1102);
}

TEST_F(AssetBundleFields, ANewBundleIsAHiddenEmptyAssetThatCannotBeDestroyedDirectly)
{
    const ClassRecord* record = FindClassRecord(AssetBundle::kClassID);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "AssetBundle");
    ASSERT_NE(record->base, nullptr);
    EXPECT_EQ(record->base->classId, 130);
    EXPECT_FALSE(record->isAbstract);

    AssetBundle& bundle = NewBundle();
    EXPECT_EQ(bundle.GetHideFlags(), 4);
    EXPECT_TRUE(bundle.QueryAssetTrait());
    EXPECT_EQ(bundle.GetRuntimeCompatibility(), 1u);
    EXPECT_TRUE(bundle.GetContainer().empty());
    EXPECT_TRUE(bundle.GetPreloadTable().empty());
    // An untouched bundle must write the same bytes as a stream left at its defaults, which ties
    // the defaults of the two together.
    EXPECT_EQ(WriteObjectBytes(bundle, 0), AssetBundleStream().Bytes());

    // The id is taken first because the reference would dangle if the destruction went through;
    // survival is then checked by looking the id up.
    const InstanceID id = bundle.GetInstanceID();
    DestroyObjectImmediate(&bundle);
    ASSERT_NE(FindLiveObject(id), nullptr) << "the bundle must survive";
    // The refusal is the single message expected from the whole test, and the test stops here if
    // the log is empty, before the first entry is read.
    ASSERT_EQ(m_Log->Entries().size(), 1u);
    EXPECT_EQ(m_Log->Entries().front().message,
              "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle.");
}
