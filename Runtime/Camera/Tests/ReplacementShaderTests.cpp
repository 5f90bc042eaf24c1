// Drawing visible nodes with a replacement shader on the recording device:
// which slots become items and with which subshader, how many passes each
// draws, and the order of the items.
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <cmath>
#include <algorithm>
#include "Runtime/Camera/ReplacementShaderRendering.h"
#include "Runtime/Camera/Tests/CameraTargetTestSupport.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
// A component-free renderer that logs "<name>:<subset>" for every draw.
class ReplacementSlotRenderer : public BaseRenderer
{
public:
    ReplacementSlotRenderer(std::vector<std::string>& log, const char* name)
        : BaseRenderer(kRendererDefault), m_Log(log), m_Name(name)
    {
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return static_cast<int>(materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return materials[static_cast<size_t>(index)]; }
    // The offset of 10 keeps subset numbers apart from slot numbers, so slot 3 logs as "a:13". A
    // draw that passed the slot index instead of the subset would show up in the log.
    int GetSubsetIndex(int index) const override { return index + 10; }
    int GetDistanceSortingOrder() const override { return distanceSortingOrder; }
    // Appends one entry per call, so the log length counts passes as well as slots. The entry goes
    // in before the callback runs, and an unset callback is skipped because calling an empty
    // std::function throws.
    void Render(int subsetIndex, const ChannelAssigns&) override
    {
        m_Log.push_back(m_Name + ":" + std::to_string(subsetIndex));
        if (onRender)
            onRender();
    }

    // The renderer's own property block: its values and its hash.
    void SetBlock(const RendererPropertyBlock& block)
    {
        // The block is copied first and the base class is then pointed at the copy, so the
        // caller's block may change or go out of scope afterwards. The hash is taken from the same
        // copy; after a change to m_Block both must be set again. The pointer leads into this
        // object, so the renderer must not be moved or copied once a block is set.
        m_Block = block;
        m_PropertyBlock = &m_Block;
        m_PropertyBlockHash = HashPropertyBlock(&m_Block);
    }

    // One entry per slot; a null entry is an empty slot and still counts in GetMaterialCount.
    std::vector<PPtr<Material>> materials;
    // Called at every draw, while the pass is set up.
    std::function<void()> onRender;
    int distanceSortingOrder = 0;

private:
    // A reference to the fixture's log, which must outlive the renderer.
    std::vector<std::string>& m_Log;
    std::string m_Name;
    RendererPropertyBlock m_Block;
};

const char kOpaque[] = "Shader \"O\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }";
const char kCutout[] = "Shader \"C\" { SubShader { Tags { \"RenderType\" = \"TransparentCutout\" } Pass { } } }";
// No subshader of kReplacement has the value Water, so this slot has the tag but finds no match.
// kUntagged covers the other case, where the tag itself is absent.
const char kWater[] = "Shader \"W\" { SubShader { Tags { \"RenderType\" = \"Water\" } Pass { } } }";
const char kUntagged[] = "Shader \"U\" { SubShader { Pass { } } }";
// Subshader 0 for opaque objects (two passes), 1 for cutouts (three).
const char kReplacement[] = "Shader \"R\" {\n"
                            " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } Pass { } }\n"
                            " SubShader { Tags { \"RenderType\" = \"TransparentCutout\" } Pass { } Pass { } Pass { } }\n"
                            "}";

// Keeps renderers and visible nodes side by side: AddNode appends one of each, Items turns the
// nodes into replacement items, and the tests compare m_Log after drawing the same nodes.
class ReplacementShaderTest : public CameraTargetTest
{
protected:
    Material* MaterialFor(const char* shaderText) { return Material::CreateWithShader(&MakeShader(shaderText), 0); }
    // The returned reference stays valid as more nodes are added, because the renderer lives
    // behind a unique_ptr. The VisibleNode is stored by value, so its address holds only while
    // m_Nodes does not reallocate.
    ReplacementSlotRenderer& AddNode(const char* name, std::initializer_list<Material*> slots, float z = 5.0F)
    {
        m_Renderers.push_back(std::make_unique<ReplacementSlotRenderer>(m_Log, name));
        ReplacementSlotRenderer& renderer = *m_Renderers.back();
        for (Material* material : slots)
            renderer.materials.push_back(PPtr<Material>(material));
        VisibleNode node;
        node.renderer = &renderer;
        // Centre and half extents: with the default z of 5 the box spans 4 to 6 along z.
        node.transform.worldAABB = AABB(Vector3f(0, 0, z), Vector3f(1, 1, 1));
        m_Nodes.push_back(node);
        return renderer;
    }
    // The items point into m_Nodes, so they are good only until that vector reallocates or is
    // cleared.
    std::vector<ReplacementItem> Items(Shader& replacement, const char* tag)
    {
        std::vector<ReplacementItem> items;
        BuildReplacementItems(m_Nodes, Matrix4x4f::Identity(), &replacement, tag, items);
        return items;
    }

    // Declared before m_Renderers and therefore destroyed after it, since each renderer holds a
    // reference to this log.
    std::vector<std::string> m_Log;
    std::vector<std::unique_ptr<ReplacementSlotRenderer>> m_Renderers;
    std::vector<VisibleNode> m_Nodes;
};

TEST_F(ReplacementShaderTest, AnEmptyTagDrawsEverySlotWithTheFirstSubshader)
{
    Shader& replacement = MakeShader(kReplacement);
    // Reserving up front keeps the node addresses fixed while AddNode appends.
    m_Nodes.reserve(4);
    AddNode("a", {MaterialFor(kOpaque), MaterialFor(kUntagged)});
    AddNode("b", {MaterialFor(kCutout), nullptr});
    // With an empty tag no slot is matched by value, so the untagged shader and the null slot
    // count too: two slots from "a" and two from "b" make four items.
    const std::vector<ReplacementItem> items = Items(replacement, "");
    ASSERT_EQ(items.size(), 4u);
    for (const ReplacementItem& item : items)
        EXPECT_EQ(item.subShaderIndex, 0);
    // Index 3 is slot 1 of "b", which relies on items being built node by node and slot by slot.
    EXPECT_EQ(items[3].material, Material::GetEmptySlotMaterial()) << "an empty slot draws with the shaderless material";

    // A null tag has to act like the empty string used above.
    RenderNodesWithReplacementShader(m_Nodes, &replacement, nullptr);
    // Two passes of subshader 0 for each of the four slots.
    EXPECT_EQ(m_Log.size(), 8u);
}

TEST_F(ReplacementShaderTest, SlotsWithoutTheTagOrWithAValueTheReplacementLacksAreLeftOut)
{
    Shader& replacement = MakeShader(kReplacement);
    m_Nodes.reserve(4);
    // Slot 0 matches subshader 0 and slot 3 matches subshader 1. Slot 1 has no RenderType, and
    // slot 2 has a value that the replacement does not offer.
    AddNode("a", {MaterialFor(kOpaque), MaterialFor(kUntagged), MaterialFor(kWater), MaterialFor(kCutout)});
    const std::vector<ReplacementItem> items = Items(replacement, "RenderType");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].materialIndex, 0);
    EXPECT_EQ(items[0].subShaderIndex, 0);
    // The item keeps the number of its slot, not its position in the list: the second item carries
    // 3. The draw needs that number to find the subset, 3 + 10 = 13.
    EXPECT_EQ(items[1].materialIndex, 3);
    EXPECT_EQ(items[1].subShaderIndex, 1);

    RenderNodesWithReplacementShader(m_Nodes, &replacement, "RenderType");
    // Slot 0 with two passes, slot 3 with three; subsets of the slots.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a:10", "a:10", "a:13", "a:13", "a:13"}));
}

TEST_F(ReplacementShaderTest, ThreeSlotsGiveThreeItemsEachDrawnWithAllPasses)
{
    Shader& replacement = MakeShader(kReplacement);
    // One material fills all three slots, so this also checks that equal materials are not merged
    // into one item.
    Material* opaque = MaterialFor(kOpaque);
    m_Nodes.reserve(1);
    AddNode("a", {opaque, opaque, opaque});
    const std::vector<ReplacementItem> items = Items(replacement, "RenderType");
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(items[static_cast<size_t>(i)].materialIndex, i);
        EXPECT_EQ(items[static_cast<size_t>(i)].visibleNode, &m_Nodes[0]);
        EXPECT_EQ(items[static_cast<size_t>(i)].replacementShader, &replacement);
    }
    RenderNodesWithReplacementShader(m_Nodes, &replacement, "RenderType");
    // The passes of a slot stay together: both passes of subset 10 are drawn before the first pass
    // of subset 11.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a:10", "a:10", "a:11", "a:11", "a:12", "a:12"}));
}

TEST_F(ReplacementShaderTest, ItemsSortByLayerOrderSubshaderDepthAndDistanceOrder)
{
    VisibleNode node;
    auto item = [&node](int layer, int order, int subShader, float depth, int distanceOrder) {
        ReplacementItem result;
        // Packs the order into the high 16 bits and the layer into the low 16. Casting to uint16_t
        // first stops a negative layer from spreading its sign bits over the order: layer -1 with
        // order 3 gives 0x0003FFFF. Comparing whole keys would not give the expected order, as
        // order -1 with layer 0 gives 0xFFFF0000, a negative number that would come before it; the
        // layer has to be compared first, as a signed value.
        result.sortingKey = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(order)) << 16) |
                                                 static_cast<uint16_t>(layer));
        result.subShaderIndex = subShader;
        result.depth = depth;
        result.distanceSortingOrder = static_cast<uint16_t>(distanceOrder);
        result.visibleNode = &node;
        return result;
    };
    // Named by their expected position.
    std::vector<ReplacementItem> items = {
        item(1, 0, 0, 9.0F, 0),   // 6: later layer
        item(0, 0, 0, 5.0F, 2),   // 3: equal depth, larger distance order first
        item(0, 0, 0, 5.0F, 7),   // 2
        item(0, 0, 1, 50.0F, 0),  // 5: later subshader
        item(0, -1, 0, 1.0F, 0),  // 0: negative sorting order first
        item(-1, 3, 0, 1.0F, 0),  // before everything: negative layer
        item(0, 0, 0, 8.0F, 0),   // 1: deeper first
        item(0, 0, 0, 2.0F, 0),   // 4
    };
    SortReplacementItems(items);
    // The first two pairs are equal, so depth and distance order cannot tell those items apart;
    // the two key checks below do.
    const std::vector<std::pair<float, int>> expected = {{1.0F, 0}, {1.0F, 0}, {8.0F, 0}, {5.0F, 7},
                                                          {5.0F, 2}, {2.0F, 0}, {50.0F, 0}, {9.0F, 0}};
    ASSERT_EQ(items.size(), expected.size());
    EXPECT_EQ(static_cast<int16_t>(items[0].sortingKey & 0xFFFF), -1);
    // Shifting the unsigned value brings the order down without sign extension, and the cast to
    // int16_t then restores its sign.
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint32_t>(items[1].sortingKey) >> 16), -1);
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].depth, expected[i].first) << i;
        EXPECT_EQ(items[i].distanceSortingOrder, expected[i].second) << i;
    }
    // This item has depth 50, the deepest of its layer and order, yet comes after depth 2: the
    // subshader index outranks depth.
    EXPECT_EQ(items[6].subShaderIndex, 1);
}

// A renderer with bad bounds has a NaN depth; the other items must still come out deepest first.
TEST_F(ReplacementShaderTest, NaNDepthsDoNotBreakTheDepthOrder)
{
    VisibleNode node;
    // Any ordered comparison with NaN is false, so a plain depth comparison makes NaN look equal
    // to every number. That is no strict weak ordering, which std::sort requires.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float depths[] = {3.0F, nan, 9.0F, 1.0F, nan, 5.0F, 7.0F, 2.0F};
    std::vector<ReplacementItem> items;
    for (int i = 0; i < 64; ++i)
    {
        ReplacementItem item;
        // Each round of eight adds another 0.5, so i = 10 gives 9.0 + 0.5 = 9.5, while NaN stays
        // NaN. Some depths repeat, such as 3.0 from i = 0 and from i = 35.
        item.depth = depths[i % 8] + static_cast<float>(i / 8) * 0.5F;
        item.visibleNode = &node;
        items.push_back(item);
    }
    SortReplacementItems(items);
    ASSERT_EQ(items.size(), 64u);
    std::vector<float> numbers;
    size_t nans = 0;
    for (const ReplacementItem& item : items)
    {
        if (std::isnan(item.depth))
            ++nans;
        else
            numbers.push_back(item.depth);
    }
    // Two NaN entries in each of eight rounds; none may be lost or duplicated by the sort.
    EXPECT_EQ(nans, 16u);
    // With std::greater this accepts equal neighbours and rejects any rise. Where the NaN items
    // end up is left open.
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end(), std::greater<float>()));
}

TEST_F(ReplacementShaderTest, RenderObjectsTakeTheirSlotsMaterialAndSortDistance)
{
    Shader& replacement = MakeShader(kReplacement);
    m_Nodes.reserve(2);
    ReplacementSlotRenderer& near = AddNode("near", {MaterialFor(kOpaque)});
    // Slot 0 has no RenderType, so the object finds a match only if its own materialIndex of 1 is
    // used. The log then shows 1 + 10 = 11.
    ReplacementSlotRenderer& far = AddNode("far", {MaterialFor(kUntagged), MaterialFor(kOpaque)});
    RenderObjectList objects(2);
    // Node addresses are taken after both AddNode calls, when m_Nodes no longer grows.
    objects[0].visibleNode = &m_Nodes[0];
    objects[0].materialIndex = 0;
    objects[0].sortDistance = 1.0F;
    objects[1].visibleNode = &m_Nodes[1];
    objects[1].materialIndex = 1;
    // Both nodes sit at the same z, so only this value can put "far" before "near", although
    // "near" comes first in the list.
    objects[1].sortDistance = 9.0F;
    (void)near;
    (void)far;
    RenderObjectsWithReplacementShader(objects, &replacement, "RenderType");
    // The larger sort distance draws first.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"far:11", "far:11", "near:10", "near:10"}));
}

// The replacement pass reads the material of each renderer: while it draws,
// the material holds the renderer's block values for the names the pass
// uses (the block's colour, not a name no pass reads); a renderer without a
// block sees the material's own; after the draws the material is as before.
TEST_F(ReplacementShaderTest, EachDrawSeesItsBlockValuesInTheMaterialForTheNamesThePassReads)
{
    // The declared default is white, the material's own colour is green and the block's is red, so
    // the colour seen during a draw tells which source it came from.
    const char kColorReplacement[] = "Shader \"RC\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
                                     " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color [_Color] } } }";
    Shader& replacement = MakeShader(kColorReplacement);
    Material* material = MaterialFor(kOpaque);
    const FastPropertyName color("_Color");
    const FastPropertyName unread("_NotReadByThePass");
    material->SetColor(color, ColorRGBA(0, 1, 0, 1));
    m_Nodes.reserve(2);
    // Both renderers share one material, so a block value left behind after the draw of "a" would
    // reach "b" or the check after the run.
    ReplacementSlotRenderer& withBlock = AddNode("a", {material}, 5.0F);
    ReplacementSlotRenderer& without = AddNode("b", {material}, 6.0F);
    RendererPropertyBlock block;
    block.AddColor(color, ColorRGBA(1, 0, 0, 1));
    block.AddFloat(unread, 3.0F);
    withBlock.SetBlock(block);
    std::vector<std::pair<std::string, Vector4f>> seen;
    const auto record = [&](const char* name) {
        // The returned callback runs long after record has returned, so it copies name, color and
        // the material pointer. Only seen is held by reference, and it outlives the draws.
        return [&seen, material, color, name] {
            seen.emplace_back(name, material->GetPropertySheet()->GetVector(color));
            EXPECT_FALSE(material->HasProperty(FastPropertyName("_NotReadByThePass"))) << name;
        };
    };
    withBlock.onRender = record("a");
    without.onRender = record("b");
    // Twice: the second run finds whatever the first left set up.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        seen.clear();
        RenderNodesWithReplacementShader(m_Nodes, &replacement, "RenderType");
        // One pass for each of two renderers. The check stops the run on a mismatch, and the
        // colours below are looked up by name, so draw order does not matter.
        ASSERT_EQ(seen.size(), 2u);
        for (const auto& [name, value] : seen)
        {
            const Vector4f expected = name == "a" ? Vector4f(1, 0, 0, 1) : Vector4f(0, 1, 0, 1);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(value[k], expected[k]) << name << " component " << k;
        }
        const Vector4f after = material->GetPropertySheet()->GetVector(color);
        // Components 1 and 3 are green and alpha, giving (0, 1, 0, 1), the colour set before the
        // block was applied.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(after[k], k == 1 || k == 3 ? 1.0F : 0.0F) << "the material's own value, component " << k;
        EXPECT_FALSE(material->HasProperty(unread));
    }
}
} // namespace
