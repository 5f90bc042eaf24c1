// The preload list of a scene's shared-assets file: its streamed form, read
// back, and the type tree that describes it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Streaming/PreloadData.h"
#include "Runtime/Streaming/TestSupport/BuiltinResourcesFixture.h"

namespace
{
// Round-trips a PreloadData through its streamed form and compares name and asset ids, then walks
// the type tree of a further object down to the list's element type. The fixture adds the class
// callbacks ahead of the base set-up, and each object used comes from one factory helper that
// resets it to defaults.
class PreloadDataFields : public builtin_test::BuiltinResourcesFixture
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        PreloadData::RegisterClassCallbacks();
        BuiltinResourcesFixture::SetUp();
    }

    static PreloadData& NewPreloadData()
    {
        Object* object = CreateObjectOfClass(PreloadData::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        object->ResetToDefaults();
        return *static_cast<PreloadData*>(object);
    }
};

// Searches direct children only and returns the first match or null, so a deeper node takes one
// call per level. The result points into the given tree and is valid only while that tree lives.
const TypeTree* FindChild(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}
} // namespace

TEST_F(PreloadDataFields, TheAssetListRoundTripsInOrderAndTheTreeDescribesIt)
{
    // The empty list is the edge case; the other is unsorted and repeats 8, so a copy that sorted
    // or dropped duplicates, giving 2, 8, 40, would fail.
    for (const std::vector<InstanceID>& ids : {std::vector<InstanceID>{}, std::vector<InstanceID>{8, 2, 40, 8}})
    {
        SCOPED_TRACE(ids.size());
        PreloadData& source = NewPreloadData();
        source.SetName("preload");
        std::vector<PPtr<Object>> assets;
        for (InstanceID id : ids)
            assets.push_back(PPtr<Object>(id));
        source.SetAssets(assets);

        PreloadData& copy = NewPreloadData();
        ExpectObjectRoundTrip(source, copy);
        EXPECT_STREQ(copy.GetName(), "preload");
        std::vector<InstanceID> copied;
        for (const PPtr<Object>& asset : copy.Assets())
            copied.push_back(asset.GetInstanceID());
        EXPECT_EQ(copied, ids);
    }

    PreloadData& described = NewPreloadData();
    EXPECT_TRUE(described.QueryAssetTrait()) << "unused-asset passes must treat the list as an asset";
    const TypeTree tree = BuildObjectTree(described, 0);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "PreloadData");
    ASSERT_NE(FindChild(tree, "m_Name"), nullptr);
    const TypeTree* assets = FindChild(tree, "m_Assets");
    // Fatal checks guard each lookup, since the next step dereferences its result on the way from
    // m_Assets through Array to data.
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(assets->m_Type, "vector");
    const TypeTree* array = FindChild(*assets, "Array");
    ASSERT_NE(array, nullptr);
    const TypeTree* data = FindChild(*array, "data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "PPtr<Object>");
}
