// Render-object lists, the forward loop's pass entries, orders and state
// keys, the camera's built-in shader values, and cameras drawing culled
// mesh renderers through the installed loop on a recording device.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/PrePassLighting.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderObjectList.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// One pass without a LightMode tag and no Queue tag, so its objects land in queue 2000 and draw in
// both the forward and the vertex-lit loop. The RenderType tag matters only to the replacement
// tests, which match on its value.
const char kOpaqueShader[] = "Shader \"Opaque\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { } } }";
// Both passes are usable by the forward loop, so an object with this shader yields two pass
// entries. The tests on entry order and on batch runs depend on that count.
const char kTwoPassShader[] = "Shader \"TwoPass\" { SubShader { Pass { } Pass { } } }";

// Looks the parameter up by its shader name and reads what the device currently holds. An unknown
// name fails the test but still returns zeros: the ASSERT macros need a void function, so EXPECT
// and a guarded index are used here.
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().GetVector(index) : Vector4f(0, 0, 0, 0);
}

// A component-free renderer with the material slots the test gives it.
class SlotRenderer : public BaseRenderer
{
public:
    // The kind defaults to the plain one; tests about runs pass kRendererMesh, since the batcher
    // collects only renderers of the kinds it knows into runs.
    explicit SlotRenderer(uint8_t type = kRendererDefault) : BaseRenderer(type) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return static_cast<int>(materials.size()); }
    // The index is not checked, so it must stay below GetMaterialCount(). An empty slot is a null
    // PPtr in the vector, not a shorter vector.
    PPtr<Material> GetMaterial(int index) const override { return materials[static_cast<size_t>(index)]; }
    int GetStaticBatchMeshId() const override { return staticBatchId; }
    // Draws nothing and only records the call. One entry is added per pass and material slot, so
    // an object with one slot and a two-pass shader ends with two entries.
    void Render(int subsetIndex, const ChannelAssigns&) override
    {
        drawnSubsets.push_back(subsetIndex);
        if (log != nullptr)
            log->push_back(name);
    }

    std::vector<PPtr<Material>> materials;
    // Zero means not statically batched. Tests set it directly, before the object lists are built
    // from the renderer.
    int staticBatchId = 0;
    std::vector<int> drawnSubsets;
    // Optional log shared by several renderers and renderables, so that their relative draw order
    // can be compared in one list. It is not owned and must outlive the renderer's draws.
    std::vector<std::string>* log = nullptr;
    std::string name;
};

// Logs "<name>@<queue>" when a loop reaches its queue.
class QueueRenderable : public Renderable
{
public:
    // Keeps a reference to the log, so the vector must live longer than this object. The camera
    // registry is given a plain pointer to the renderable, so a test has to remove it before the
    // object goes out of scope.
    QueueRenderable(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}
    void DrawAtQueue(int queue, Camera&, const CameraCullOutput*) override { m_Log.push_back(m_Name + "@" + std::to_string(queue)); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// Turns a null entry into an empty PPtr, which is how a test makes a renderer with an unfilled
// slot in the middle of its list.
std::vector<PPtr<Material>> Slots(std::initializer_list<Material*> materials)
{
    std::vector<PPtr<Material>> slots;
    for (Material* material : materials)
        slots.push_back(material != nullptr ? PPtr<Material>(material) : PPtr<Material>());
    return slots;
}

// Time stands still at 2.5 seconds, so every shader value derived from it can be worked out by
// hand: a twentieth of it is 0.125, twice it is 5 and three times it is 7.5.
class FixedClock : public TimeSource
{
public:
    double GetCurTime() const override { return 2.5; }
    int32_t GetFrameCount() const override { return 1; }
};

// Scene fixture with shaders and materials on top of the camera scene. Objects made through its
// helpers are not deleted by the tests themselves; TearDown destroys them by class.
class RenderLoopTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    // The base comes first, as it sets up the object system and the recording device; the property
    // sheet globals follow, before a test can create a material or read a global value.
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        Teolin::PropertySheet::InitGlobals();
    }
    // Teardown runs from users to what they use: game objects with their renderers, then materials
    // and shaders, and the property sheet globals last. The colour space query is reset here as
    // well, because a failed ASSERT leaves a test before its own reset.
    void TearDown() override
    {
        for (GameObject* gameObject : m_Made)
            DeleteGameObjectForTest(*gameObject);
        m_Made.clear();
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID});
        SetProjectColorSpaceQuery(nullptr);
        CameraSceneTest::TearDown();
        Shader::ForgetErrorShader();
        Teolin::PropertySheet::ReleaseGlobals();
    }

    // A parse error is reported as a test failure at this point, but the shader is still returned,
    // so the caller goes on and may fail again later.
    Shader& MakeShader(const std::string& text)
    {
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(text.c_str()));
        return shader;
    }
    // The queue text goes straight into the Queue tag, so offsets such as "Geometry+501" are
    // parsed by the shader code itself and not by the test.
    Shader& QueueShader(const char* queue)
    {
        return MakeShader(std::string("Shader \"Q\" { SubShader { Tags { \"Queue\"=\"") + queue + "\" } Pass { } } }");
    }
    // A custom queue of -1 leaves the shader's own queue in force. Any value from 0 up replaces
    // it, including 0 itself.
    Material& MakeMaterial(Shader& shader, int customQueue = -1)
    {
        Material* material = Material::CreateWithShader(&shader, 0);
        material->SetCustomRenderQueue(customQueue);
        return *material;
    }
    // A visible node of `renderer` at the position (bounds of half size 0.5).
    VisibleNode& AddNode(CameraCullOutput& output, SlotRenderer& renderer, const Vector3f& position, float invScale = 1.0F)
    {
        VisibleNode node;
        node.renderer = &renderer;
        node.transform.invScale = invScale;
        node.transform.worldAABB = AABB(position, Vector3f(0.5F, 0.5F, 0.5F));
        // Exactly 0.999 is the one fade value for which the ENABLE_LOD_FADE keyword stays off, so
        // these nodes draw without fading.
        node.lodFade = 0.999F;
        output.visibleNodes.push_back(node);
        return output.visibleNodes.back();
    }
    // An identity view puts the eye at the origin looking down -z. Distances then follow directly
    // from a node's position: (3, 0, 4) is 5 units away.
    static RenderObjectView ViewFromOrigin()
    {
        RenderObjectView view;
        view.viewMatrix = Matrix4x4f::Identity();
        return view;
    }
};

TEST_F(RenderLoopTest, QueuesSplitAt2500AndCustomQueueZeroCounts)
{
    struct Case
    {
        const char* shaderQueue;
        int customQueue;
        int expectedQueue;
        bool transparent;
    };
    // The split is inclusive on the opaque side: Geometry is 2000, so "+500" gives 2500 and stays
    // opaque while "+501" is transparent. The clamp matters for the split too: 40000 simply cut to
    // 16 signed bits would be -25536 and would move the object to the opaque list.
    const Case cases[] = {
        {"Geometry+500", -1, 2500, false},
        {"Geometry+501", -1, 2501, true},
        {"Transparent", -1, 3000, true},
        {"Transparent", 0, 0, false},
        {"Geometry", 2501, 2501, true},
        {"Geometry", -1, 2000, false},
        // Queues past the list's 16 bits stay at its end, on their side of the split.
        {"Geometry", 32767, 32767, true},
        {"Geometry", 40000, 32767, true},
        {"Geometry", 2147483647, 32767, true},
        {"Overlay+30000", -1, 32767, true},
        {"Background-40000", -1, -32768, false},
    };
    for (const Case& c : cases)
    {
        SlotRenderer renderer;
        renderer.materials.push_back(PPtr<Material>(&MakeMaterial(QueueShader(c.shaderQueue), c.customQueue)));
        CameraCullOutput output;
        AddNode(output, renderer, Vector3f(0, 0, 5));
        // Both lists are fresh for each case, so the check that the other list is empty also shows
        // that an object is never put in both.
        RenderObjectList opaque, transparent;
        BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
        const RenderObjectList& expectedList = c.transparent ? transparent : opaque;
        ASSERT_EQ(expectedList.size(), 1u) << c.shaderQueue << " " << c.customQueue;
        EXPECT_EQ((c.transparent ? opaque : transparent).size(), 0u);
        EXPECT_EQ(expectedList[0].queue, c.expectedQueue) << c.shaderQueue << " " << c.customQueue;
    }
}

TEST_F(RenderLoopTest, ListsSkipBadScaleFillEmptySlotsAndRecordSortValues)
{
    Material& material = MakeMaterial(MakeShader(kOpaqueShader));
    SlotRenderer renderer;
    // The empty slot sits between two filled ones to show that it keeps its place: the third slot
    // must still have material index and subset index 2.
    renderer.materials = Slots({&material, nullptr, &material});
    renderer.staticBatchId = 0;
    renderer.SetLightmapIndex(3);
    // The key packs two 16-bit halves: the low half 0x0005 is the sorting layer value and the high
    // half 0x0002 the order within the layer.
    renderer.SetSortingKey(0x00020005U);
    SlotRenderer infinite, notANumber;
    infinite.materials = Slots({&material});
    notANumber.materials = Slots({&material});
    CameraCullOutput output;
    // Without this reserve the second and third AddNode could move the nodes, and both the
    // reference kept below and the pointer comparison on visibleNode would be invalid.
    output.visibleNodes.reserve(3);
    // The bad nodes stand before and after the good one, so the test shows that skipping a node
    // neither ends the walk nor shifts the entries of its neighbours.
    AddNode(output, infinite, Vector3f(0, 0, 1), std::numeric_limits<float>::infinity());
    const VisibleNode& node = AddNode(output, renderer, Vector3f(3, 0, 4));
    AddNode(output, notANumber, Vector3f(0, 0, 1), std::numeric_limits<float>::quiet_NaN());
    RenderObjectList opaque, transparent;
    BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
    // Three objects come from the one good node, one per slot. The nodes with an infinite or NaN
    // inverse scale add nothing, even though each has a valid material.
    ASSERT_EQ(opaque.size(), 3u);
    EXPECT_TRUE(transparent.empty());
    EXPECT_EQ(opaque[0].material, &material);
    EXPECT_EQ(opaque[1].material, Material::GetEmptySlotMaterial());
    EXPECT_EQ(opaque[1].material->GetShaderID(), 0);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(opaque[i].materialIndex, i);
        EXPECT_EQ(opaque[i].subsetIndex, i);
        EXPECT_EQ(opaque[i].visibleNode, &node);
        EXPECT_EQ(opaque[i].lightmapIndex, 3);
        // No subshader is chosen at this stage unless a replacement shader is in force; -1 leaves
        // that choice to the loop that draws the object.
        EXPECT_EQ(opaque[i].subShaderIndex, -1);
        // Perspective: minus the squared distance; view depth = -z.
        EXPECT_FLOAT_EQ(opaque[i].sortDistance, -25.0F);
        EXPECT_FLOAT_EQ(opaque[i].viewDepth, -4.0F);
        EXPECT_EQ(opaque[i].SortingLayerValue(), 5);
        EXPECT_EQ(opaque[i].SortingOrder(), 2);
    }
    // In an orthographic view the distance is measured along the view axis alone. The node at (3,
    // 0, 4) gives its z of 4, and its sideways offset of 3 no longer counts. The lists are
    // refilled from scratch, so the size stays 3 instead of growing to 6.
    RenderObjectView ortho = ViewFromOrigin();
    ortho.orthographic = true;
    BuildRenderObjectLists(ortho, output, opaque, transparent);
    ASSERT_EQ(opaque.size(), 3u);
    EXPECT_FLOAT_EQ(opaque[0].sortDistance, 4.0F);
}

TEST_F(RenderLoopTest, ReplacementTagsPickOrSkipSlots)
{
    // The subshader order is deliberate: the one matching RenderType "Opaque" is second, so a
    // result of index 1 can come only from the tag and not from falling back to the first
    // subshader.
    Shader& replacement = MakeShader("Shader \"Replace\" { SubShader { Tags { \"RenderType\"=\"Transparent\" } Pass { } }"
                                     " SubShader { Tags { \"RenderType\"=\"Opaque\" \"Queue\"=\"Overlay\" } Pass { } } }");
    Material& tagged = MakeMaterial(MakeShader(kOpaqueShader));
    Material& untagged = MakeMaterial(QueueShader("Geometry"));
    Material& unmatched = MakeMaterial(MakeShader("Shader \"Odd\" { SubShader { Tags { \"RenderType\"=\"Odd\" } Pass { } } }"));
    SlotRenderer renderer;
    renderer.materials = Slots({&tagged, &untagged, &unmatched});
    CameraCullOutput output;
    AddNode(output, renderer, Vector3f(0, 0, 5));
    output.replacementShader = &replacement;
    output.replacementTag = GetShaderTagID("RenderType");

    RenderObjectList opaque, transparent;
    // Without a tag each slot takes subshader 0 whatever its own tags are. That subshader has no
    // Queue tag, so all three objects land in the opaque list; its RenderType of "Transparent" has
    // no say in the split.
    output.hasReplacementTag = false;
    BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
    ASSERT_EQ(opaque.size(), 3u);
    for (const RenderObject& object : opaque)
    {
        EXPECT_EQ(object.subShaderIndex, 0);
        EXPECT_EQ(object.shader, &replacement);
    }

    // With the tag, a slot is kept only if the replacement has a subshader with the same value.
    // "Opaque" matches the second one; the slot whose shader has no RenderType and the one with
    // the value "Odd" are both left out.
    output.hasReplacementTag = true;
    BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
    EXPECT_TRUE(opaque.empty());
    ASSERT_EQ(transparent.size(), 1u);
    EXPECT_EQ(transparent[0].material, &tagged);
    EXPECT_EQ(transparent[0].subShaderIndex, 1);
    // The replacement subshader's own queue.
    EXPECT_EQ(transparent[0].queue, 4000);
}

TEST(ForwardPassUsableTest, LightModesByLightmappingAndRGBM)
{
    struct Case
    {
        int softVegetation, requiredOptions, lightMode;
        bool lightmapped, rgbm, vertexLit, additionalLights, usable;
    };
    // Mode 0 is usable in either kind of subshader. A vertex-lit one takes mode 1 without a
    // lightmap, mode 2 with a plain lightmap and mode 3 with an RGBM one, so at most one of these
    // three fits an object. Otherwise mode 4 draws, mode 5 needs additional lights, and mode 6 is
    // refused even with them.
    const Case cases[] = {
        {0, 1, 0, false, false, false, false, false}, // needs soft vegetation
        {1, 1, 0, false, false, false, false, true},
        {0, 0, 0, false, false, true, false, true},
        {0, 0, 1, false, false, true, false, true},
        {0, 0, 1, true, false, true, false, false},
        {0, 0, 2, true, false, true, false, true},
        {0, 0, 2, true, true, true, false, false},
        {0, 0, 2, false, false, true, false, false},
        {0, 0, 3, true, true, true, false, true},
        {0, 0, 3, true, false, true, false, false},
        {0, 0, 4, false, false, true, false, false},
        {0, 0, 0, false, false, false, false, true},
        {0, 0, 4, true, false, false, false, true},
        {0, 0, 5, false, false, false, false, false},
        {0, 0, 5, false, false, false, true, true},
        {0, 0, 1, false, false, false, false, false},
        {0, 0, 6, false, false, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsForwardPassUsable(c.softVegetation, c.requiredOptions, c.lightMode, c.lightmapped, c.rgbm, c.vertexLit,
                                      c.additionalLights),
                  c.usable)
            << "mode " << c.lightMode << " lm " << c.lightmapped << " rgbm " << c.rgbm << " vl " << c.vertexLit;
}

// Two render objects that differ in one sort key, with the entries' pass
// words; `aFirst` tells which comes first in each order.
struct OrderCase
{
    const char* what;
    RenderObject a, b;
    uint32_t passA, passB;
    bool aFirstOpaque, aFirstTransparent;
};

// Both objects of a case start from this one, so they tie on each key except the one the case
// changes. The queue is that of ordinary geometry.
RenderObject Base()
{
    RenderObject object;
    object.queue = 2000;
    return object;
}

// Each case isolates one step of the comparison. Where a case changes two keys, they pull in
// opposite directions, so the result shows which of them is compared first.
std::vector<OrderCase> OrderCases()
{
    std::vector<OrderCase> cases;
    // The changes are passed as plain function pointers, which works only because the lambdas
    // capture nothing.
    auto add = [&cases](const char* what, void (*changeA)(RenderObject&), void (*changeB)(RenderObject&), uint32_t passA,
                        uint32_t passB, bool opaque, bool transparent) {
        OrderCase c{what, Base(), Base(), passA, passB, opaque, transparent};
        changeA(c.a);
        changeB(c.b);
        cases.push_back(c);
    };
    const uint32_t first = ForwardPassEntry::kFirstPassBit;
    // The layer half is compared as a signed number: 0xFFFF is -1 and comes before 1. An unsigned
    // comparison would put it last.
    add("layer", [](RenderObject& o) { o.sortingKey = 0x0000FFFF; }, [](RenderObject& o) { o.sortingKey = 1; }, 0, 0, true, true);
    add("order", [](RenderObject& o) { o.sortingKey = 0x00010000; }, [](RenderObject& o) { o.sortingKey = 0x00020000; }, 0, 0,
        true, true);
    add("queue", [](RenderObject& o) { o.queue = -5; }, [](RenderObject& o) { o.queue = 10; }, 0, 0, true, true);
    // Object a is farther but holds the first-pass bit. In the opaque order that bit wins over the
    // nearer b; in the transparent order a also leads, but because of its distance.
    add("first pass beats distance in opaque, not in transparent", [](RenderObject& o) { o.sortDistance = -50; },
        [](RenderObject& o) { o.sortDistance = -1; }, first, 0, true, true);
    // The opposite pairing: a is near and holds the first-pass bit, b is far. The transparent
    // order now puts b first, which shows that distance is compared before the bit there.
    add("distance in transparent before first pass", [](RenderObject& o) { o.sortDistance = -1; },
        [](RenderObject& o) { o.sortDistance = -50; }, first, 0, true, false);
    add("lightmap", [](RenderObject& o) { o.lightmapIndex = 1; }, [](RenderObject& o) { o.lightmapIndex = 2; }, 0, 0, true, true);
    // Larger batch ids come first in this loop, so batched objects precede unbatched ones, whose
    // id is 0. The vertex-lit loop sorts its opaque batches the other way round.
    add("static batch descending", [](RenderObject& o) { o.staticBatchId = 9; }, [](RenderObject& o) { o.staticBatchId = 3; }, 0,
        0, true, true);
    add("material index when unbatched", [](RenderObject& o) { o.materialIndex = 0; }, [](RenderObject& o) { o.materialIndex = 1; },
        0, 0, true, true);
    // Were the material index still compared inside a batch, b with index 0 would lead in both
    // orders. Instead distance decides: a at 0 is nearer than b at -9, so a leads when opaque and
    // b when transparent.
    add("material index ignored when batched",
        [](RenderObject& o) {
            o.materialIndex = 1;
            o.staticBatchId = 4;
        },
        [](RenderObject& o) {
            o.materialIndex = 0;
            o.staticBatchId = 4;
            o.sortDistance = -9;
        },
        0, 0, true, false);
    add("pass index", [](RenderObject&) {}, [](RenderObject&) {}, 0, 1, true, true);
    add("nearest first when opaque", [](RenderObject& o) { o.sortDistance = -1; }, [](RenderObject& o) { o.sortDistance = -4; }, 0,
        0, true, false);
    // This key follows the direction of the distance: the larger value comes first when opaque and
    // the smaller one when transparent.
    add("distance sorting order", [](RenderObject& o) { o.distanceSortingOrder = 3; },
        [](RenderObject& o) { o.distanceSortingOrder = 1; }, 0, 0, true, false);
    return cases;
}

TEST(ForwardOrderTest, OpaqueAndTransparentOrdersAsTables)
{
    // Each pair is compared both ways round. A comparison that treated the two objects as equal
    // would return false twice and fail one of the two checks, so every case proves a real
    // difference and not a tie.
    for (const OrderCase& c : OrderCases())
    {
        const RenderObjectList objects = {c.a, c.b};
        const ForwardPassEntry a{0, c.passA};
        const ForwardPassEntry b{1, c.passB};
        EXPECT_EQ(ForwardOpaqueLess(objects, a, b), c.aFirstOpaque) << c.what;
        EXPECT_EQ(ForwardOpaqueLess(objects, b, a), !c.aFirstOpaque) << c.what;
        EXPECT_EQ(ForwardTransparentLess(objects, a, b), c.aFirstTransparent) << c.what;
        EXPECT_EQ(ForwardTransparentLess(objects, b, a), !c.aFirstTransparent) << c.what;
    }
    // Equal objects: the object index decides, so both orders are total.
    const RenderObjectList same = {Base(), Base()};
    EXPECT_TRUE(ForwardOpaqueLess(same, {0, 0}, {1, 0}));
    EXPECT_FALSE(ForwardOpaqueLess(same, {1, 0}, {0, 0}));
    EXPECT_TRUE(ForwardTransparentLess(same, {0, 0}, {1, 0}));
}

// Renderers whose bounds went bad give NaN sort distances; the draw orders
// must stay strict weak orders (std::sort may run off the range otherwise).
TEST(ForwardOrderTest, NaNSortDistancesKeepTheDrawOrdersStrictWeak)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RenderObjectList objects;
    // Every third object has a NaN distance. With a plain "<", NaN would tie with both -3 and -1
    // while -3 still sorts before -1, so "neither comes first" would not be transitive. The eight
    // rounds, each one unit farther, also yield equal distances: index 5 and index 8 are both -2.
    const float distances[] = {-3.0F, nan, -1.0F, -7.0F, nan, -2.0F};
    for (int i = 0; i < 48; ++i)
    {
        RenderObject object = Base();
        object.sortDistance = distances[i % 6] - static_cast<float>(i / 6);
        objects.push_back(object);
    }
    struct Order
    {
        const char* what;
        std::function<bool(size_t, size_t)> less;
    };
    // The prepass order compares the objects themselves, while the forward orders compare pass
    // entries, so the lambdas bring all three to one form that takes two indices.
    const std::vector<Order> orders = {
        {"forward opaque", [&](size_t a, size_t b) { return ForwardOpaqueLess(objects, {int(a), 0}, {int(b), 0}); }},
        {"forward transparent",
         [&](size_t a, size_t b) { return ForwardTransparentLess(objects, {int(a), 0}, {int(b), 0}); }},
        {"prepass", [&](size_t a, size_t b) { return PrePassObjectLess(objects[a], objects[b]); }},
    };
    for (const Order& order : orders)
    {
        int faults = 0;
        // All 1728 ordered triples of the first twelve objects are tried; four of these twelve
        // have NaN distances. The loops include triples with repeated members, so a comparison
        // that puts an object before itself can show up as well.
        for (size_t a = 0; a < 12; ++a)
            for (size_t b = 0; b < 12; ++b)
                for (size_t c = 0; c < 12; ++c)
                {
                    // Transitivity of the order and of "neither comes first".
                    const bool ab = order.less(a, b), ba = order.less(b, a), bc = order.less(b, c),
                               cb = order.less(c, b), ac = order.less(a, c), ca = order.less(c, a);
                    // The first half finds a before b before c without a before c. The second
                    // finds a tied with b and b tied with c while a and c are ordered, which is
                    // the rule that NaN breaks first.
                    if ((ab && bc && !ac) || (!ab && !ba && !bc && !cb && (ac || ca)))
                        ++faults;
                }
        EXPECT_EQ(faults, 0) << order.what;
    }

    for (bool opaque : {true, false})
    {
        std::vector<ForwardPassEntry> entries;
        for (size_t i = 0; i < objects.size(); ++i)
            entries.push_back({static_cast<int>(i), 0});
        // The sort runs over all 48 entries, well above the short ranges that common std::sort
        // implementations finish with a plain insertion sort. The loop afterwards checks that no
        // neighbour pair is out of order.
        SortForwardPassEntries(objects, entries, opaque);
        ASSERT_EQ(entries.size(), objects.size());
        for (size_t i = 1; i < entries.size(); ++i)
            EXPECT_FALSE(opaque ? ForwardOpaqueLess(objects, entries[i], entries[i - 1])
                                : ForwardTransparentLess(objects, entries[i], entries[i - 1]))
                << (opaque ? "opaque " : "transparent ") << i;
    }
    RenderObjectList sorted = objects;
    SortPrePassObjects(sorted);
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_FALSE(PrePassObjectLess(sorted[i], sorted[i - 1])) << "prepass " << i;
}

TEST_F(RenderLoopTest, TwoUsablePassesGiveTwoEntriesAndFirstPassesOfAQueueComeFirst)
{
    Material& twoPass = MakeMaterial(MakeShader(kTwoPassShader));
    Material& onePass = MakeMaterial(MakeShader(kOpaqueShader));
    // The nodes are added as far, near, single, so the object indices are 0, 1 and 2. The far
    // object comes first in the input, which means the sort has to move it.
    SlotRenderer near, far, single;
    near.materials = Slots({&twoPass});
    far.materials = Slots({&twoPass});
    single.materials = Slots({&onePass});
    CameraCullOutput output;
    output.visibleNodes.reserve(3);
    AddNode(output, far, Vector3f(0, 0, 9));
    AddNode(output, near, Vector3f(0, 0, 2));
    AddNode(output, single, Vector3f(0, 0, 5));
    RenderObjectList opaque, transparent;
    BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
    ASSERT_EQ(opaque.size(), 3u);
    std::vector<int> subShaders;
    std::vector<ForwardPassEntry> entries;
    // The entries come out object by object and pass by pass, still unsorted: 2 + 2 + 1 = 5. Entry
    // 0 and entry 1 are the two passes of the far object, and entry 4 is the only pass of the
    // single one.
    BuildForwardPassEntries(opaque, 0, false, false, subShaders, entries);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].passWord, ForwardPassEntry::kFirstPassBit | ForwardPassEntry::kMultiPassBit);
    EXPECT_EQ(entries[1].passWord, 1U | ForwardPassEntry::kMultiPassBit);
    // The multi-pass bit is missing for an object with one usable pass. The pass index is in the
    // low bits and is 0 here, so the first-pass bit is all that remains.
    EXPECT_EQ(entries[4].passWord, ForwardPassEntry::kFirstPassBit);
    SortForwardPassEntries(opaque, entries, true);
    // All first passes, then the second ones; nearer before farther within equal state.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(entries[i].IsFirstPass()) << i;
    for (int i = 3; i < 5; ++i)
        EXPECT_FALSE(entries[i].IsFirstPass()) << i;
    // Both second passes have the same state, so distance decides: the near object (index 1) at 2
    // units precedes the far one (index 0) at 9 units.
    EXPECT_EQ(entries[3].objectIndex, 1);
    EXPECT_EQ(entries[4].objectIndex, 0);
}

// A shader the forward path cannot draw with names itself and the reason,
// once however many objects and frames use it.
TEST_F(RenderLoopTest, AShaderWithoutADrawablePassIsReportedOnceWithItsName)
{
    // The three shaders fail in two ways. ShadowCaster and ForwardAdd alone give no subshader that
    // the path can choose; the third has a forward-base subshader, but its only pass asks for soft
    // vegetation, which is off in these frames.
    Material& shadowOnly = MakeMaterial(
        MakeShader("Shader \"Test/ShadowOnly\" { SubShader { Pass { Tags { \"LightMode\"=\"ShadowCaster\" } } } }"));
    Material& addOnly = MakeMaterial(
        MakeShader("Shader \"Test/AddOnly\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardAdd\" } } } }"));
    Material& softOnly = MakeMaterial(MakeShader("Shader \"Test/SoftOnly\" { SubShader { Pass { Tags {"
                                                 " \"LightMode\"=\"ForwardBase\" \"RequireOptions\"=\"SoftVegetation\" } } } }"));
    SlotRenderer first, second, third, fourth;
    first.materials = Slots({&shadowOnly});
    second.materials = Slots({&shadowOnly});
    third.materials = Slots({&addOnly});
    fourth.materials = Slots({&softOnly});
    CameraCullOutput output;
    output.visibleNodes.reserve(4);
    AddNode(output, first, Vector3f(0, 0, 2));
    AddNode(output, second, Vector3f(0, 0, 3));
    AddNode(output, third, Vector3f(0, 0, 4));
    AddNode(output, fourth, Vector3f(0, 0, 5));
    RenderObjectList opaque, transparent;
    BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
    ASSERT_EQ(opaque.size(), 4u);
    // The capture begins after the shaders are parsed and the lists are built, so that the exact
    // comparison of messages sees only what building the entries logs.
    TestSupport::LogCapture log;
    std::vector<int> subShaders;
    std::vector<ForwardPassEntry> entries;
    // Two frames with two objects on the first shader give four chances to report it, yet one
    // message is expected for each shader.
    for (int frame = 0; frame < 2; ++frame)
    {
        BuildForwardPassEntries(opaque, 0, false, false, subShaders, entries);
        EXPECT_TRUE(entries.empty());
    }
    std::vector<std::string> messages;
    for (const TestSupport::LoggedEntry& entry : log.Entries())
        messages.push_back(entry.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "Shader Test/ShadowOnly cannot be drawn: it has no subshader for the forward or vertex-lit path",
                  "Shader Test/AddOnly cannot be drawn: it has no subshader for the forward or vertex-lit path",
                  "Shader Test/SoftOnly cannot be drawn: none of its passes is one the forward path draws"}));
    // With soft vegetation on, its pass draws.
    BuildForwardPassEntries(opaque, 1, false, false, subShaders, entries);
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(RenderLoopTest, RenderStateKeyFadeToleranceAndStaticBatchScaleOffset)
{
    // A plain renderer and a hand-made node are enough here: the key is built from the object, its
    // node and the renderer's lightmap values, with no device involved.
    SlotRenderer renderer;
    renderer.SetLightmapST(Vector4f(0.5F, 0.5F, 0.25F, 0.25F));
    VisibleNode node;
    node.renderer = &renderer;
    node.lodFade = 0.5F;
    RenderObject object;
    object.visibleNode = &node;
    // The pass word carries the light mode in its upper bits: mode 4 shifted into place, with pass
    // index 0 and neither flag set.
    const ForwardPassEntry entry{0, 4U << ForwardPassEntry::kLightModeShift};
    const RenderStateKey base = MakeRenderStateKey(object, entry, 0, nullptr);
    EXPECT_EQ(base.lightmapST.x, 0.5F);
    EXPECT_FALSE(base.Equals(RenderStateKey())) << "the key before the first draw never matches";
    // The fade has a tolerance: a difference of 0.05 still counts as the same state, while 0.07
    // does not. Without the tolerance, objects in slightly different stages of a fade would each
    // end the run.
    node.lodFade = 0.55F;
    EXPECT_TRUE(base.Equals(MakeRenderStateKey(object, entry, 0, nullptr)));
    node.lodFade = 0.57F;
    EXPECT_FALSE(base.Equals(MakeRenderStateKey(object, entry, 0, nullptr)));
    node.lodFade = 0.5F;
    // The scale has no such allowance: a change of one part in a hundred thousand already makes a
    // different key.
    node.transform.invScale = 1.0F + 1e-5F;
    EXPECT_FALSE(base.Equals(MakeRenderStateKey(object, entry, 0, nullptr)));
    node.transform.invScale = 1.0F;
    // For a static batch the key uses scale 1 and offset 0 in place of the renderer's own values,
    // so that batch members with different lightmap placements can share one state.
    object.staticBatchId = 7;
    const RenderStateKey batched = MakeRenderStateKey(object, entry, 0, nullptr);
    EXPECT_EQ(batched.lightmapST.x, 1.0F);
    EXPECT_EQ(batched.lightmapST.y, 1.0F);
    EXPECT_EQ(batched.lightmapST.z, 0.0F);
    EXPECT_EQ(batched.lightmapST.w, 0.0F);
    EXPECT_FALSE(base.Equals(batched));
    // The light mode is the same and only the pass index differs, so the key must hold the pass
    // itself and not just its mode.
    EXPECT_FALSE(base.Equals(MakeRenderStateKey(object, ForwardPassEntry{0, 1U | (4U << ForwardPassEntry::kLightModeShift)}, 0,
                                                nullptr)));
    ForwardLightBuffer blocks;
    const CulledLightList noLights;
    ForwardLightRequest request;
    // Each call appends one block to the shared buffer and returns its position. The request is
    // reused, so between two calls only the ambient colour can differ.
    auto ambientBlock = [&](float r, float g, float b) {
        request.ambient[0] = r;
        request.ambient[1] = g;
        request.ambient[2] = b;
        return BuildForwardLightBlock(blocks, nullptr, 0, noLights, node, request);
    };
    const size_t a = ambientBlock(0.1F, 0.2F, 0.3F);
    const size_t a2 = ambientBlock(0.1F, 0.2F, 0.3F);
    const size_t b = ambientBlock(0.1F, 0.2F, 0.31F);
    // References are taken only once all three blocks are built. The positions stay valid when the
    // buffer grows, but a reference taken earlier might not.
    const ForwardLightBlock& blockA = ForwardLightBlockAt(blocks, a);
    const ForwardLightBlock& blockA2 = ForwardLightBlockAt(blocks, a2);
    const ForwardLightBlock& blockB = ForwardLightBlockAt(blocks, b);
    // The first two blocks lie at different places but hold equal values, so the key has to
    // compare contents and not addresses. A change of 0.01 in one ambient channel is enough to
    // separate the third.
    EXPECT_TRUE(MakeRenderStateKey(object, entry, 0, &blockA).Equals(MakeRenderStateKey(object, entry, 0, &blockA2)));
    EXPECT_FALSE(MakeRenderStateKey(object, entry, 0, &blockA).Equals(MakeRenderStateKey(object, entry, 0, &blockB)));
}

TEST_F(RenderLoopTest, StaticallyBatchedObjectsOfASeveralPassShaderNeverForceAFlush)
{
    // Objects of a shader with several passes normally end their run after
    // each draw (the next pass would see a half-drawn run); statically
    // batched geometry is drawn pass by pass anyway and keeps one run.
    Material& twoPass = MakeMaterial(MakeShader(kTwoPassShader));
    Camera& camera = MakeCamera("Main");
    // Three objects with two passes make 6 draws in both rounds. Unbatched, each draw is flushed
    // by itself, which gives 6 flushes; with batch id 4 each pass is one run, which gives 2.
    for (const auto& [staticBatchId, expectedRuns] : std::vector<std::pair<int, int>>{{0, 6}, {4, 2}})
    {
        // Of the mesh kind, so that the batcher collects them into runs.
        SlotRenderer renderers[3] = {SlotRenderer(BaseRenderer::kRendererMesh), SlotRenderer(BaseRenderer::kRendererMesh),
                                     SlotRenderer(BaseRenderer::kRendererMesh)};
        CameraCullOutput output;
        output.visibleNodes.reserve(3);
        for (SlotRenderer& renderer : renderers)
        {
            renderer.materials = Slots({&twoPass});
            renderer.staticBatchId = staticBatchId;
            AddNode(output, renderer, Vector3f(0, 0, 5));
        }
        RenderObjectList opaque, transparent;
        BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
        ForwardLoopSettings settings;
        settings.camera = &camera;
        settings.viewMatrix = Matrix4x4f::Identity();
        ForwardLoopStats stats;
        RenderForward(settings, opaque, true, false, &stats);
        EXPECT_EQ(stats.drawnInstances, 6) << "static batch id " << staticBatchId;
        // The number of flushes does not affect the set-ups. The sort puts the three first passes
        // together and then the three second ones, so the state changes only twice even when every
        // draw is flushed.
        EXPECT_EQ(stats.passSetups, 2) << "one set-up per pass while the state stays equal";
        EXPECT_EQ(stats.flushes, expectedRuns) << "static batch id " << staticBatchId;
        for (SlotRenderer& renderer : renderers)
            EXPECT_EQ(renderer.drawnSubsets.size(), 2u);
    }
}

TEST_F(RenderLoopTest, LodFadeKeywordIsOffOnlyAtExactly0999)
{
    const ShaderKeywordMask bit = ShaderKeywordBit(GetShaderKeywordIndex("ENABLE_LOD_FADE"));
    ASSERT_NE(bit, 0u);
    // The comparison is exact, and 0.999 is the odd one out: neither 1.0 nor 0.0 turns the keyword
    // off. The off case runs first and the rest follow it, so the keyword is also seen to switch
    // on.
    for (const auto& [fade, on] : std::vector<std::pair<float, bool>>{{0.999F, false}, {0.998F, true}, {1.0F, true}, {0.0F, true}})
    {
        SetObjectScaleAndLODFade(*m_Device, fade, 0.25F);
        // The keyword sits in a process-wide mask and not in the device, so the last case would
        // leave it on for later tests if the bit were not cleared at the end.
        EXPECT_EQ((GlobalShaderKeywordMask & bit) != 0, on) << fade;
        const Vector4f scale = m_Device->GetBuiltinParamValues().GetScale();
        // The fade travels in z and the fourth component takes the inverse scale that was passed
        // in, so one vector serves both.
        EXPECT_EQ(scale.z, fade);
        EXPECT_EQ(scale.w, 0.25F);
    }
    GlobalShaderKeywordMask &= ~bit;
}

TEST_F(RenderLoopTest, BuiltinValuesOfA640By480Camera)
{
    FixedClock clock;
    SetTimeSource(&clock);
    RenderEnvironment environment;
    // Both frame times are chosen outside the accepted range to show the limits: 0.001 is raised
    // to 0.005 and the smoothed 0.3 is cut to 0.2. The other two components are the reciprocals,
    // 200 and 5.
    environment.frameDeltaTime = [] { return 0.001F; };
    environment.smoothDeltaTime = [] { return 0.3F; };
    SetRenderEnvironment(environment);
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(1, 2, 3));
    TransformOf(camera.GetGameObject()).SetLocalScale(Vector3f(2, 2, 2));
    // The colour space is read only while the player settings slot is
    // filled; any object stands in for the settings here.
    GameObject& settingsStandIn = MakeGameObject("Settings", false);
    // The slot holds a raw pointer to an object of the wrong class, which works only while nothing
    // reads settings from it. It is emptied again before the object is deleted.
    SetManagerInContext(kPlayerSettingsSlot, &settingsStandIn);
    // Both rounds must give the same values except for the grey at the end, the only one that
    // depends on the colour space.
    for (int colorSpace : {0, 1})
    {
        // The unary plus turns each lambda into a function pointer. The two lambdas have different
        // types, so the conditional needs a common one.
        SetProjectColorSpaceQuery(colorSpace == 1 ? +[] { return 1; } : +[] { return 0; });
        camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
        GfxDevice& device = *m_Device;
        const Vector4f time = BuiltinVector(device, "_Time");
        EXPECT_FLOAT_EQ(time.x, 0.125F);
        EXPECT_FLOAT_EQ(time.y, 2.5F);
        EXPECT_FLOAT_EQ(time.z, 5.0F);
        EXPECT_FLOAT_EQ(time.w, 7.5F);
        const Vector4f delta = BuiltinVector(device, "orvel_DeltaTime");
        EXPECT_FLOAT_EQ(delta.x, 0.005F);
        EXPECT_FLOAT_EQ(delta.y, 200.0F);
        EXPECT_FLOAT_EQ(delta.z, 0.2F);
        EXPECT_FLOAT_EQ(delta.w, 5.0F);
        const Vector4f piTime = BuiltinVector(device, "_PiTime");
        EXPECT_FLOAT_EQ(piTime.x, 2.5F);
        // The multiples of the time are wrapped at pi: 2.5 is below it and stays, 5 becomes about
        // 1.858, 7.5 about 1.217 and 10 about 0.575.
        EXPECT_FLOAT_EQ(piTime.y, std::fmod(5.0F, 3.1415927F));
        EXPECT_FLOAT_EQ(piTime.z, std::fmod(7.5F, 3.1415927F));
        EXPECT_FLOAT_EQ(piTime.w, std::fmod(10.0F, 3.1415927F));
        const Vector4f sinTime = BuiltinVector(device, "_SinTime");
        EXPECT_FLOAT_EQ(sinTime.w, std::sin(2.5F));
        const Vector4f projection = BuiltinVector(device, "_ProjectionParams");
        // The components are the flip sign, the near plane 0.3, the far plane 1000 and one over
        // the far plane. The sign is 1 here because the device's projection is not flipped yet.
        EXPECT_FLOAT_EQ(projection.x, 1.0F);
        EXPECT_FLOAT_EQ(projection.y, 0.3F);
        EXPECT_FLOAT_EQ(projection.z, 1000.0F);
        EXPECT_FLOAT_EQ(projection.w, 0.001F);
        const Vector4f screen = BuiltinVector(device, "_ScreenParams");
        EXPECT_FLOAT_EQ(screen.x, 640.0F);
        EXPECT_FLOAT_EQ(screen.y, 480.0F);
        // The last two components are one plus the size of a texel, 1.0015625 for a width of 640,
        // so a shader gets the texel size by subtracting 1.
        EXPECT_FLOAT_EQ(screen.z, 1.0F + 1.0F / 640.0F);
        EXPECT_FLOAT_EQ(screen.w, 1.0F + 1.0F / 480.0F);
        const Vector4f zbuffer = BuiltinVector(device, "_ZBufferParams");
        // Far over near is about 3333.33. With x = 1 - ratio and y = ratio, 1 / (x * depth + y)
        // gives near / far at depth 0 and exactly 1 at depth 1, which is how a shader turns a
        // depth value into a linear one.
        const float ratio = 1000.0F / 0.3F;
        EXPECT_FLOAT_EQ(zbuffer.x, 1.0F - ratio);
        EXPECT_FLOAT_EQ(zbuffer.y, ratio);
        EXPECT_FLOAT_EQ(zbuffer.z, (1.0F - ratio) / 1000.0F);
        EXPECT_FLOAT_EQ(zbuffer.w, ratio / 1000.0F);
        const Vector4f position = BuiltinVector(device, "_WorldSpaceCameraPos");
        EXPECT_FLOAT_EQ(position.x, 1.0F);
        EXPECT_FLOAT_EQ(position.z, 3.0F);
        // The camera's placement without its scale (the camera is scaled by 2).
        int worldToCamera = -1;
        int cameraToWorld = -1;
        ASSERT_TRUE(FindBuiltinMatrixParam("_WorldToCamera", &worldToCamera));
        ASSERT_TRUE(FindBuiltinMatrixParam("_CameraToWorld", &cameraToWorld));
        const Matrix4x4f& toCamera = device.GetBuiltinParamValues().GetMatrix(worldToCamera);
        const Matrix4x4f& toWorld = device.GetBuiltinParamValues().GetMatrix(cameraToWorld);
        // The translation is in the last column, so the camera's position (1, 2, 3) is read from
        // rows 0 to 2. The inverse has it negated, since there is no rotation.
        EXPECT_FLOAT_EQ(toWorld.Get(0, 3), 1.0F);
        EXPECT_FLOAT_EQ(toWorld.Get(1, 3), 2.0F);
        EXPECT_FLOAT_EQ(toWorld.Get(2, 3), 3.0F);
        EXPECT_FLOAT_EQ(toWorld.Get(0, 0), 1.0F) << "no scale";
        EXPECT_FLOAT_EQ(toCamera.Get(0, 3), -1.0F);
        EXPECT_FLOAT_EQ(toCamera.Get(2, 3), -3.0F);
        EXPECT_FLOAT_EQ(toCamera.Get(1, 1), 1.0F) << "no scale";
        // The global reflection matrix: camera-to-world mirrored in y.
        int count = 0;
        const float* reflection = Teolin::PropertySheet::GetGlobal()->GetArray(FastPropertyName("_Reflection"), &count);
        ASSERT_NE(reflection, nullptr);
        ASSERT_EQ(count, 16);
        // Negating the second column flips the camera's y axis in world space. The position is in
        // the fourth column and is left alone, as the check on row 1 confirms.
        Matrix4x4f expected = toWorld;
        for (int row = 0; row < 4; ++row)
            expected.Get(row, 1) = -toWorld.Get(row, 1);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(reflection[i], expected.GetPtr()[i]) << i;
        EXPECT_FLOAT_EQ(expected.Get(1, 3), 2.0F) << "the position is not mirrored";
        const Vector4f grey = BuiltinVector(device, "orvel_ColorSpaceGrey");
        // In linear space the value is the sRGB curve applied to mid grey: (0.5 + 0.055) / 1.055
        // is about 0.526, and its 2.4th power about 0.214. Alpha is not converted and stays 0.5.
        const float expectedGrey = colorSpace == 1 ? std::pow(0.52606636F, 2.4F) : 0.5F;
        EXPECT_FLOAT_EQ(grey.x, expectedGrey) << colorSpace;
        EXPECT_FLOAT_EQ(grey.z, expectedGrey);
        EXPECT_FLOAT_EQ(grey.w, 0.5F);
    }
    // A flipped projection shows in the first component.
    m_Device->SetProjectionFlipped(true);
    // The flip is read when the values are filled in, not when the device flag changes, so the
    // built-in values must be set again before the sign can be seen.
    camera.SetBuiltinShaderValues();
    EXPECT_EQ(BuiltinVector(*m_Device, "_ProjectionParams").x, -1.0F);
    m_Device->SetProjectionFlipped(false);
    SetManagerInContext(kPlayerSettingsSlot, nullptr);
    DeleteGameObjectForTest(settingsStandIn);
    // The clock is a local variable, so it has to be removed before the function returns, or the
    // time system would keep a pointer to a dead object.
    RemoveTimeSource(&clock);
}

TEST_F(RenderLoopTest, RenderablesDrawOnceWhenTheLoopReachesTheirQueue)
{
    std::vector<std::string> log;
    // The three materials have queues 2000, 3100 and 2900, and the renderables stand at 2450, 3000
    // and 4500, so objects and renderables have to interleave for the log to match.
    Material& opaqueMaterial = MakeMaterial(MakeShader(kOpaqueShader));
    Material& overlayMaterial = MakeMaterial(QueueShader("Transparent+100"));
    Material& glassMaterial = MakeMaterial(QueueShader("Transparent-100"));
    SlotRenderer solid, overlay, glass;
    solid.materials = Slots({&opaqueMaterial});
    overlay.materials = Slots({&overlayMaterial});
    glass.materials = Slots({&glassMaterial});
    solid.name = "solid";
    overlay.name = "overlay";
    glass.name = "glass";
    for (SlotRenderer* renderer : {&solid, &overlay, &glass})
        renderer->log = &log;
    QueueRenderable projector(log, "projector"), halo(log, "halo"), late(log, "late");
    // The registry keeps these pointers to local objects until they are removed at the end of the
    // test.
    GetCameraRegistry().AddRenderable(&projector, 2450);
    GetCameraRegistry().AddRenderable(&halo, 3000);
    GetCameraRegistry().AddRenderable(&late, 4500);
    Camera& camera = MakeCamera("Main");

    CameraCullOutput output;
    output.visibleNodes.reserve(3);
    AddNode(output, solid, Vector3f(0, 0, 5));
    AddNode(output, overlay, Vector3f(0, 0, 6));
    AddNode(output, glass, Vector3f(0, 0, 7));
    RenderObjectList opaque, transparent;
    BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
    // Shared by both calls below, so that a queue already drawn in the opaque call is known in the
    // transparent one. That is what keeps a renderable from drawing twice for the same camera.
    std::vector<int> drawnQueues;
    ForwardLoopSettings settings;
    settings.camera = &camera;
    settings.viewMatrix = Matrix4x4f::Identity();
    settings.drawnRenderableQueues = &drawnQueues;
    settings.firstQueue = 0;
    // The range is half open: 2501 itself belongs to the next call. Together the two calls cover 0
    // to 4999 with no gap and no overlap.
    settings.endQueue = 2501;
    RenderForward(settings, opaque, true, false);
    EXPECT_EQ(log, (std::vector<std::string>{"solid", "projector@2450"})) << "2450 draws in the opaque call, after its objects";
    // Glass at 2900 precedes the halo at 3000 and the overlay at 3100. The last renderable, at
    // 4500, lies behind every object, so the loop must still visit the queues that remain after
    // its last draw.
    settings.firstQueue = 2501;
    settings.endQueue = 5000;
    RenderForward(settings, transparent, false, false);
    EXPECT_EQ(log, (std::vector<std::string>{"solid", "projector@2450", "glass", "halo@3000", "overlay", "late@4500"}));
    GetCameraRegistry().RemoveRenderable(&projector);
    GetCameraRegistry().RemoveRenderable(&halo);
    GetCameraRegistry().RemoveRenderable(&late);
}

// Notes whether the device writes sRGB while it draws.
class SRGBProbeRenderer : public SlotRenderer
{
public:
    // The flag has to be read during the draw, because the loop turns it off again before it
    // returns and a later check would see nothing.
    void Render(int subsetIndex, const ChannelAssigns& channels) override
    {
        SlotRenderer::Render(subsetIndex, channels);
        sRGBAtDraw.push_back(GetActiveGfxDevice()->GetLinearToSRGBWrite());
    }
    std::vector<bool> sRGBAtDraw;
};

TEST_F(RenderLoopTest, TheForwardAndVertexLitLoopsWriteSRGBInLinearSpaceToTheScreenOrAnSRGBTarget)
{
    struct Case
    {
        const char* label;
        bool linear;
        int target; // 0 none, 1 sRGB texture, 2 linear texture
        bool expected;
    };
    const Case cases[] = {
        {"gamma space", false, 0, false},
        {"linear space, screen", true, 0, true},
        {"linear space, sRGB target", true, 1, true},
        {"linear space, linear target", true, 2, false},
    };
    Material& material = MakeMaterial(MakeShader(kOpaqueShader));
    using Loop = void (*)(const ForwardLoopSettings&, const RenderObjectList&, bool, bool, ForwardLoopStats*);
    // Both loops have the same parameters, so one function pointer type fits them. Default
    // arguments are not part of that type, so the stats pointer has to be passed explicitly, here
    // as null.
    for (const auto& [loopName, loop] : std::vector<std::pair<const char*, Loop>>{{"forward", &RenderForward},
                                                                                 {"vertex lit", &RenderVertexLit}})
    {
        SCOPED_TRACE(loopName);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.label);
            Camera& camera = MakeCamera("Main");
            RenderTexture* texture = nullptr;
            if (c.target != 0)
            {
                // A texture keeps an sRGB mode only in a linear project.
                GameObject& settingsStandIn = MakeGameObject("Settings", false);
                // Registering the object for cleanup at once means that it is deleted even if the
                // ASSERT below ends the test early.
                m_Made.push_back(&settingsStandIn);
                SetManagerInContext(kPlayerSettingsSlot, &settingsStandIn);
                SetProjectColorSpaceQuery(+[] { return 1; });
                texture = &Make<RenderTexture>();
                texture->SetSRGB(c.target == 1);
                ASSERT_EQ(texture->GetSRGB(), c.target == 1);
                // The project is linear only while the texture is set up. The draw takes its
                // colour space from the loop settings, so the case's own flag decides from here
                // on.
                SetManagerInContext(kPlayerSettingsSlot, nullptr);
                SetProjectColorSpaceQuery(nullptr);
                camera.SetTargetTexture(texture);
            }
            SRGBProbeRenderer renderer;
            renderer.materials = Slots({&material});
            CameraCullOutput output;
            AddNode(output, renderer, Vector3f(0, 0, 5));
            RenderObjectList opaque, transparent;
            BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
            std::vector<int> drawnQueues;
            ForwardLoopSettings settings;
            settings.camera = &camera;
            settings.viewMatrix = Matrix4x4f::Identity();
            settings.linearColorSpace = c.linear;
            settings.drawnRenderableQueues = &drawnQueues;
            // Starts each case from a known state, so that a true value at the draw can only have
            // been set by the loop.
            GetActiveGfxDevice()->SetLinearToSRGBWrite(false);
            loop(settings, opaque, true, false, nullptr);
            EXPECT_EQ(renderer.sRGBAtDraw, std::vector<bool>{c.expected});
            EXPECT_FALSE(GetActiveGfxDevice()->GetLinearToSRGBWrite()) << "off again after the call";
            // The camera lets go of the texture before it is destroyed, and the scene objects go
            // last, so every case starts with no camera left over.
            camera.SetTargetTexture(nullptr);
            if (texture != nullptr)
                DestroyObjectImmediate(texture);
            DeleteMadeObjects();
        }
    }
}

// The camera's own replacement tag picks, per slot, the replacement
// subshader with the slot's value of that tag.
TEST_F(RenderLoopTest, ACamerasReplacementTagPicksTheSubshaderByTheSlotsValue)
{
    InstallCameraRenderLoop();
    // Tags known before the camera's one, so that its id is not the first.
    GetShaderTagID("RenderType");
    GetShaderTagID("Queue");
    // The matching subshader is the second one and has an overlay queue. The chosen subshader thus
    // shows in the counts: the first one would have put the object in the opaque list.
    Shader& replacement = MakeShader("Shader \"Replace\" { SubShader { Tags { \"CullTestKind\"=\"A\" } Pass { } }"
                                     " SubShader { Tags { \"CullTestKind\"=\"B\" \"Queue\"=\"Overlay\" } Pass { } } }");
    Material& kindB =
        MakeMaterial(MakeShader("Shader \"B\" { SubShader { Tags { \"CullTestKind\"=\"B\" } Pass { } } }"));
    Material& untagged = MakeMaterial(MakeShader(kOpaqueShader));
    ASSERT_NE(GetShaderTagID("CullTestKind"), 0);
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    camera.SetReplacementShader(&replacement, "CullTestKind");
    MeshRenderer& tagged = MakeRenderer("Tagged", Vector3f(-1, 0, 0));
    MeshRenderer& plain = MakeRenderer("Plain", Vector3f(1, 0, 0));
    tagged.SetMaterial(PPtr<Material>(&kindB), 0);
    plain.SetMaterial(PPtr<Material>(&untagged), 0);
    // Both renderers are in view, so a missing object can only be the result of the tag and not of
    // culling.
    AddToScene(tagged);
    AddToScene(plain);
    RenderFrame();
    const RenderLoop& loop = GetOutermostRenderLoop();
    // The tagged slot draws with the second subshader, in its overlay
    // queue; the slot whose shader lacks the tag is left out.
    EXPECT_EQ(loop.GetLastOpaqueCount(), 0u);
    EXPECT_EQ(loop.GetLastTransparentCount(), 1u);
}

// A shader whose pass failed while a camera drew goes to the error shader
// once that camera's scene is done, not in the middle of it.
TEST_F(RenderLoopTest, AShaderThatFailedDuringACamerasSceneIsReplacedAfterIt)
{
    InstallCameraRenderLoop();
    Shader& shader = MakeShader(kOpaqueShader);
    ASSERT_TRUE(shader.IsSupported());
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    std::vector<bool> supportedAtPostRender;
    // The two messages frame the camera's scene: the shader is queued before it and looked at
    // after it. Still being supported at OnPostRender shows that queueing alone changes nothing
    // while the camera is at work.
    AddRecorder(camera).onMessage = [&](const std::string& message) {
        if (message == "OnPreRender")
            Shader::QueueForErrorShader(&shader);
        if (message == "OnPostRender")
            supportedAtPostRender.push_back(shader.IsSupported());
    };
    RenderFrame();
    // Comparing with a vector of one element also checks that OnPostRender arrived exactly once.
    EXPECT_EQ(supportedAtPostRender, std::vector<bool>{true});
    EXPECT_FALSE(shader.IsSupported());
}

TEST_F(RenderLoopTest, CameraDrawsCulledRenderersThroughTheInstalledLoop)
{
    InstallCameraRenderLoop();
    Material& opaqueMaterial = MakeMaterial(MakeShader(kOpaqueShader));
    Material& transparentMaterial = MakeMaterial(QueueShader("Transparent"));
    // The camera stands at z = -10 and looks towards +z, so the objects at 0 and 5 are in front of
    // it and the one at -30 is behind it.
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    camera.SetClearFlags(Camera::kClearSolidColor);
    MeshRenderer& inView = MakeRenderer("InView", Vector3f(0, 0, 0));
    MeshRenderer& glass = MakeRenderer("Glass", Vector3f(0, 0, 5));
    MeshRenderer& behind = MakeRenderer("Behind", Vector3f(0, 0, -30));
    inView.SetMaterial(PPtr<Material>(&opaqueMaterial), 0);
    glass.SetMaterial(PPtr<Material>(&transparentMaterial), 0);
    behind.SetMaterial(PPtr<Material>(&opaqueMaterial), 0);
    for (MeshRenderer* renderer : {&inView, &glass, &behind})
        AddToScene(*renderer);
    // Drops clears recorded during set-up, so that the single clear expected below is the one made
    // by this frame.
    m_Device->m_Clears.clear();
    RenderFrame();
    const RenderLoop& loop = GetOutermostRenderLoop();
    // The renderer behind the camera was culled.
    EXPECT_EQ(loop.GetLastOpaqueCount(), 1u);
    EXPECT_EQ(loop.GetLastTransparentCount(), 1u);
    // Both objects had a pass set up and were handed to the draw; the
    // opaque call cleared first.
    EXPECT_EQ(loop.GetLastStats().passSetups, 2);
    EXPECT_EQ(loop.GetLastStats().drawnInstances, 2);
    // Exactly one clear: the transparent call that follows must not clear again, or it would wipe
    // the opaque objects.
    ASSERT_EQ(m_Device->m_Clears.size(), 1u);
}
// ---------------------------------------------------------------------------
// The vertex-lit loop

const char kVertexAndLightmapShader[] =
    "Shader \"VL\" { SubShader {\n"
    " Pass { Tags { \"LightMode\" = \"Vertex\" } }\n"
    " Pass { Tags { \"LightMode\" = \"VertexLM\" } }\n"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } }\n"
    "} }";
// The first pass has no light mode and the second is a vertex pass; the vertex-lit loop can use
// both, so each object gives two entries.
const char kAlwaysAndVertexShader[] =
    "Shader \"AV\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = \"Vertex\" } } } }";

TEST_F(RenderLoopTest, VertexPassesByLightModeAndLightmap)
{
    struct Case
    {
        int lightMode;
        bool lightmap;
        bool rgbm;
        bool usable;
    };
    // Modes 1, 2 and 3 share out the lightmap states: none, plain and RGBM. Each state therefore
    // picks one of the three, mode 0 fits them all, and the forward modes 4 to 6 never draw here.
    const Case cases[] = {
        {0, false, false, true}, {0, true, true, true},   {1, false, false, true},  {1, true, false, false},
        {2, true, false, true},  {2, true, true, false},  {2, false, false, false}, {3, true, true, true},
        {3, true, false, false}, {4, false, false, false}, {5, false, false, false}, {6, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVertexPassUsable(0, 0, c.lightMode, c.lightmap, c.rgbm), c.usable)
            << c.lightMode << " " << c.lightmap << " " << c.rgbm;
    EXPECT_FALSE(IsVertexPassUsable(0, 1, 0, false, false)) << "a pass needing soft vegetation";
    EXPECT_TRUE(IsVertexPassUsable(1, 1, 0, false, false));
}

TEST_F(RenderLoopTest, VertexLitLightmapIndexWithoutEntryIsUnlitByLightmapAndStaticBatchesSortAscending)
{
    Material& material = MakeMaterial(MakeShader(kVertexAndLightmapShader));
    SlotRenderer renderers[3];
    CameraCullOutput output;
    output.visibleNodes.reserve(3);
    // The ids are in no order, and the distances grow with the index, so a sort by batch id (1, 2,
    // 0) cannot be mistaken for a sort by distance or by input order.
    const int batchIds[3] = {7, 2, 5};
    for (int i = 0; i < 3; ++i)
    {
        renderers[i].materials = Slots({&material});
        renderers[i].staticBatchId = batchIds[i];
        // The renderers claim a lightmap, but no lightmap settings are passed below. The index has
        // to be checked against existing entries, or the pass for lightmapped objects would be
        // chosen with no texture to read.
        renderers[i].SetLightmapIndex(3);
        AddNode(output, renderers[i], Vector3f(0, 0, 5.0F + static_cast<float>(i)));
    }
    RenderObjectList opaque, transparent;
    BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
    std::vector<int> subShaders;
    std::vector<uint8_t> hasLightmap;
    std::vector<VertexPassEntry> entries;
    // No lightmap settings: index 3 names no entry.
    BuildVertexPassEntries(opaque, 0, false, nullptr, subShaders, hasLightmap, entries);
    ASSERT_EQ(entries.size(), 3u);
    for (const VertexPassEntry& entry : entries)
    {
        EXPECT_EQ(entry.PassIndex(), 0) << "the VERTEX pass, not the lightmap one";
        // The shader has three passes but only one is usable without a lightmap, so the flags
        // count usable passes and not the passes written in the shader.
        EXPECT_TRUE(entry.IsFirstPass());
        EXPECT_FALSE(entry.HasSeveralPasses());
        EXPECT_EQ(hasLightmap[static_cast<size_t>(entry.objectIndex)], 0);
    }
    // Ascending here, 2, 5, 7, whereas the forward loop puts larger ids first.
    SortVertexPassEntries(opaque, entries, true);
    EXPECT_EQ(opaque[static_cast<size_t>(entries[0].objectIndex)].staticBatchId, 2);
    EXPECT_EQ(opaque[static_cast<size_t>(entries[1].objectIndex)].staticBatchId, 5);
    EXPECT_EQ(opaque[static_cast<size_t>(entries[2].objectIndex)].staticBatchId, 7);
    // The transparent order puts distance before the batch id: the nodes stand at 5, 6 and 7
    // units, so index 2 leads although its batch id is neither the smallest nor the largest.
    SortVertexPassEntries(opaque, entries, false);
    EXPECT_EQ(entries[0].objectIndex, 2) << "transparent: the farthest first";
}

TEST_F(RenderLoopTest, VertexLitObjectsWithTwoPassesContinueARunOnlyWhenStaticallyBatched)
{
    Material& material = MakeMaterial(MakeShader(kAlwaysAndVertexShader));
    Camera& camera = MakeCamera("Main");
    // Unlike the forward loop, this one sets the pass up again for each draw of an unbatched
    // object with two passes: 3 objects times 2 passes are 6 set-ups. With batch id 4 the three
    // objects share one set-up per pass, so 2 remain.
    for (const auto& [staticBatchId, expectedSetups] : std::vector<std::pair<int, int>>{{0, 6}, {4, 2}})
    {
        SlotRenderer renderers[3] = {SlotRenderer(BaseRenderer::kRendererMesh), SlotRenderer(BaseRenderer::kRendererMesh),
                                     SlotRenderer(BaseRenderer::kRendererMesh)};
        CameraCullOutput output;
        output.visibleNodes.reserve(3);
        for (SlotRenderer& renderer : renderers)
        {
            renderer.materials = Slots({&material});
            renderer.staticBatchId = staticBatchId;
            AddNode(output, renderer, Vector3f(0, 0, 5));
        }
        RenderObjectList opaque, transparent;
        BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
        ForwardLoopSettings settings;
        settings.camera = &camera;
        settings.viewMatrix = Matrix4x4f::Identity();
        ForwardLoopStats stats;
        RenderVertexLit(settings, opaque, true, false, &stats);
        EXPECT_EQ(stats.drawnInstances, 6) << staticBatchId;
        EXPECT_EQ(stats.passSetups, expectedSetups) << "static batch id " << staticBatchId;
        for (SlotRenderer& renderer : renderers)
            EXPECT_EQ(renderer.drawnSubsets.size(), 2u);
    }
}

TEST_F(RenderLoopTest, TheVertexLitPathDrawsBothListsThroughTheVertexLitLoop)
{
    InstallCameraRenderLoop();
    // Only a forward-base pass: the vertex-lit loop has nothing to draw of
    // either object, the forward loop draws both.
    Material& opaqueMaterial = MakeMaterial(MakeShader(
        "Shader \"FO\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }"));
    Material& transparentMaterial = MakeMaterial(MakeShader(
        "Shader \"FT\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }"));
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    camera.SetClearFlags(Camera::kClearSolidColor);
    MeshRenderer& wall = MakeRenderer("Wall", Vector3f(0, 0, 0));
    MeshRenderer& glass = MakeRenderer("Glass", Vector3f(0, 0, 5));
    wall.SetMaterial(PPtr<Material>(&opaqueMaterial), 0);
    glass.SetMaterial(PPtr<Material>(&transparentMaterial), 0);
    AddToScene(wall);
    AddToScene(glass);
    // Path 0 is the vertex-lit one and path 1 the forward one. The same scene gives 0 set-ups and
    // then 2; had the transparent list gone to the forward loop on path 0, the first count would
    // be 1.
    for (const auto& [path, setups] : std::vector<std::pair<int, int>>{{0, 0}, {1, 2}})
    {
        camera.SetRenderingPath(path);
        RenderFrame();
        const RenderLoop& loop = GetOutermostRenderLoop();
        EXPECT_EQ(loop.GetLastPath(), path);
        EXPECT_EQ(loop.GetLastStats().passSetups, setups) << "path " << path;
    }
}
// ---------------------------------------------------------------------------
// Temporary textures a camera's rendering borrows

// At its queue, borrows `count` textures from the pool for the loop drawing
// the camera, as the deferred path does with its buffers.
class TempTextureRenderable : public Renderable
{
public:
    // Borrows and hands over in one step: once the loop has accepted a texture, the loop returns
    // it to the pool. The ASSERT macros may be used here because the function returns void.
    void DrawAtQueue(int, Camera& camera, const CameraCullOutput*) override
    {
        RenderLoop* loop = GetCurrentRenderLoop();
        ASSERT_NE(loop, nullptr) << "a queue is drawn inside a loop's run";
        for (int i = 0; i < count; ++i)
        {
            RenderTexture* texture = TempRenderTexturePool::Get()->Acquire(16, 16, 0, 0);
            ASSERT_NE(texture, nullptr);
            // Returns false once the loop is full, so accepted may end below count while the loop
            // goes on asking.
            if (loop->AddTempTexture(texture))
                ++accepted;
        }
        heldDuringDraw = loop->GetTempTextureCount();
        drawnBy.push_back(&camera);
        loops.push_back(loop);
    }

    // Zero by default, so in tests that leave it alone the renderable borrows nothing and does not
    // disturb the pool's counts.
    int count = 0;
    int accepted = 0;
    int heldDuringDraw = 0;
    std::vector<Camera*> drawnBy;
    std::vector<RenderLoop*> loops;
};

class RenderLoopTempTextureTest : public RenderLoopTest
{
protected:
    // The capabilities are set before the pool exists and before anything is acquired, since
    // render textures of this format and size have to be supported for Acquire to return one.
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextures = 2;
        caps.supportsRenderTextureFormat[0] = true;
        CreateTempRenderTexturePool();
        InstallCameraRenderLoop();
        GetCameraRegistry().AddRenderable(&m_Borrower, 2000);
    }
    // The reverse of SetUp: first the renderable, whose pointer the registry holds, then the pool,
    // and only then the base, which takes the scene and the device down.
    void TearDown() override
    {
        GetCameraRegistry().RemoveRenderable(&m_Borrower);
        DestroyTempRenderTexturePool();
        RenderLoopTest::TearDown();
    }
    static int InUse() { return TempRenderTexturePool::Get()->CountInUse(); }

    TempTextureRenderable m_Borrower;
};

TEST_F(RenderLoopTempTextureTest, ACamerasTemporaryTexturesGoBackToThePoolAfterItAtMostEight)
{
    struct Case
    {
        int borrowed;
        int accepted;
        size_t errors;
    };
    // Eight is the limit. With nine borrowed, the loop takes eight and logs one error, yet the
    // pool still counts none in use after the frame, so the refused texture goes back as well.
    const Case cases[] = {{3, 3, 0}, {8, 8, 0}, {9, 8, 1}};
    MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    int frame = 0;
    for (const Case& c : cases)
    {
        m_Borrower.count = c.borrowed;
        m_Borrower.accepted = 0;
        TestSupport::LogCapture log;
        EXPECT_EQ(GetCurrentRenderLoop(), nullptr);
        RenderFrame();
        EXPECT_EQ(GetCurrentRenderLoop(), nullptr) << "no loop runs after the frame";
        // The log of draws grows across the cases, one entry per frame, which shows that the queue
        // is reached once for the one camera.
        ASSERT_EQ(m_Borrower.drawnBy.size(), static_cast<size_t>(++frame));
        EXPECT_EQ(m_Borrower.accepted, c.accepted) << c.borrowed;
        EXPECT_EQ(m_Borrower.heldDuringDraw, c.accepted) << c.borrowed;
        EXPECT_EQ(InUse(), 0) << "all back in the pool after the camera, " << c.borrowed << " borrowed";
        EXPECT_EQ(m_Borrower.loops.back()->GetTempTextureCount(), 0);
        size_t errors = 0;
        for (const std::string& message : log.Messages())
            errors += message.find("more than 8 temporary render textures") != std::string::npos ? 1 : 0;
        EXPECT_EQ(errors, c.errors) << c.borrowed;
    }
    // The pool reuses what came back: the last frame made nothing new.
    const int created = TempRenderTexturePool::Get()->CountCreated();
    RenderFrame();
    EXPECT_EQ(TempRenderTexturePool::Get()->CountCreated(), created);
}

TEST_F(RenderLoopTempTextureTest, ACameraRenderedWhileAnotherHoldsItsTexturesDrawsWithAnotherLoop)
{
    m_Borrower.count = 2;
    Camera& first = MakeCamera("First", 0.0F, Vector3f(0, 0, -10));
    Camera& second = MakeCamera("Second", 1.0F, Vector3f(0, 0, -10));
    // The first camera's scene alone: its textures stay with its loop until
    // the camera's render is done.
    CameraCullOutput firstOutput;
    // Culling and the scene are called separately, without Render, so the step that gives the
    // textures back does not run and the first camera keeps its two.
    first.Cull(firstOutput);
    first.RenderScene(firstOutput, nullptr, 0);
    ASSERT_EQ(m_Borrower.loops.size(), 1u);
    RenderLoop* firstLoop = m_Borrower.loops[0];
    EXPECT_EQ(firstLoop->GetTempTextureOwner(), &first);
    EXPECT_EQ(InUse(), 2);

    CameraCullOutput secondOutput;
    second.Cull(secondOutput);
    // The second camera goes through the whole render, so it borrows two textures and returns them
    // before the call ends. During the draw four are in use, and afterwards two.
    second.Render(secondOutput, Camera::kRenderFlagExplicit | Camera::kRenderFlagNoCallbacks);
    ASSERT_EQ(m_Borrower.loops.size(), 2u);
    EXPECT_NE(m_Borrower.loops[1], firstLoop) << "the first camera's textures are not given back under it";
    EXPECT_EQ(InUse(), 2) << "the second camera's went back, the first camera's are still borrowed";
    EXPECT_EQ(firstLoop->GetTempTextureOwner(), &first);

    // Releases by camera, not by loop: it finds the loop whose textures the first camera owns,
    // empties it and clears the owner, which makes the loop free for another camera.
    ReleaseRenderLoopTempTextures(first);
    EXPECT_EQ(InUse(), 0);
    EXPECT_EQ(firstLoop->GetTempTextureOwner(), nullptr);
}
// ---------------------------------------------------------------------------
// The deferred base pass

const char kDeferredShader[] = "Shader \"D\" { SubShader {\n"
                               " Pass { Tags { \"LightMode\" = \"PrepassBase\" } }\n"
                               " Pass { Tags { \"LightMode\" = \"PrepassFinal\" } }\n"
                               "} }";
const char kForwardOnlyShader[] = "Shader \"F\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }";

TEST_F(RenderLoopTempTextureTest, TheDeferredBasePassMarksEachObjectsStencilAndHandsTheRestToTheForwardLoop)
{
    Shader& deferred = MakeShader(kDeferredShader);
    Shader& forwardOnly = MakeShader(kForwardOnlyShader);
    Material& plain = MakeMaterial(deferred);
    Material& baked = MakeMaterial(deferred);
    Material& far = MakeMaterial(deferred);
    Material& batched = MakeMaterial(deferred);
    Material& forward = MakeMaterial(forwardOnly);
    struct Object
    {
        const char* name;
        Material* material;
        float z;
        int lightmapIndex;
        int staticBatchId;
    };
    // A camera at the origin looking down -z; shadows reach 50.
    const Object objects[] = {
        {"plain", &plain, -5, 255, 0},       {"baked", &baked, -10, 0, 0},         {"far", &far, -60, 255, 0},
        {"batched1", &batched, -20, 255, 5}, {"batched2", &batched, -21, 255, 5}, {"forward", &forward, -3, 255, 0},
        {"forwardFar", &forward, -70, 255, 0},
    };
    // Held by pointer, because the nodes store the address of each renderer and a growing vector
    // of renderers would move them.
    std::vector<std::unique_ptr<SlotRenderer>> renderers;
    CameraCullOutput output;
    output.visibleNodes.reserve(std::size(objects));
    for (const Object& object : objects)
    {
        renderers.push_back(std::make_unique<SlotRenderer>());
        SlotRenderer& renderer = *renderers.back();
        renderer.name = object.name;
        renderer.materials = Slots({object.material});
        renderer.staticBatchId = object.staticBatchId;
        renderer.SetLightmapIndex(object.lightmapIndex);
        renderer.SetReceiveShadows(true);
        AddNode(output, renderer, Vector3f(0, 0, object.z));
    }
    RenderObjectList opaque, transparent;
    BuildRenderObjectLists(ViewFromOrigin(), output, opaque, transparent);
    ASSERT_EQ(opaque.size(), std::size(objects));
    SortPrePassObjects(opaque);
    EXPECT_EQ(opaque.front().lightmapIndex, 0) << "lightmaps ascending";
    EXPECT_EQ(opaque[1].staticBatchId, 5) << "static batches descending";

    struct Case
    {
        uint32_t clearFlags;
        uint32_t clearBits;
    };
    // A camera that clears everything passes all three bits. One that clears nothing still gets
    // bit 1, colour: the borrowed normals buffer may hold what its last user left there.
    for (const Case c : {Case{Camera::kClearSolidColor, 7U}, Case{Camera::kClearNothing, 1U}})
    {
        Camera& camera = MakeCamera("Main");
        camera.SetClearFlags(c.clearFlags);
        GetCameraRegistry().SetCurrentCamera(&camera);
        // Layer 0, the renderers' layer, is excluded by some light: stencil bit 3.
        int32_t table[kLayerStencilTableSize];
        BuildLayerStencilTable(table, 1U);
        PrePassBaseSettings settings;
        settings.camera = &camera;
        settings.viewMatrix = Matrix4x4f::Identity();
        // Decides both the 0x20 bit in the stencil reference and which objects add to the receiver
        // bounds.
        settings.shadowDistance = 50.0F;
        settings.layerTable = table;
        RenderObjectList withoutPrePass;
        PrePassReceiverBounds receivers;
        PrePassBaseStats stats;
        m_Device->m_StencilSets.clear();
        m_Device->m_Clears.clear();
        // The normals buffer comes back to the caller still borrowed, so each round has to release
        // it itself. Objects whose shader has no prepass passes go to withoutPrePass.
        RenderTexture* normals = RenderPrePassBase(settings, opaque, withoutPrePass, receivers, &stats);
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(InUse(), 1) << "the normals buffer is borrowed";
        ASSERT_EQ(m_Device->m_Clears.size(), 1u);
        EXPECT_EQ(m_Device->m_Clears[0].flags, c.clearBits) << "clear flags " << c.clearFlags;
        EXPECT_EQ(m_Device->m_Clears[0].stencil, 0);

        // baked 0x80, the two batched ones share one setup at 0xC0, plain 0xC0,
        // far 0xC0 + 0x20; every one + 0x08 for its layer.
        std::vector<int> references;
        for (const RecordingGfxDevice::StencilRecord& record : m_Device->m_StencilSets)
        {
            references.push_back(record.reference);
            EXPECT_EQ(record.state, PrePassBaseStencil());
        }
        // In sorted order: the lightmapped one, the static batch, then by material.
        const bool plainFirst = plain.GetInstanceID() < far.GetInstanceID();
        // The far object adds up as 0x80 + 0x40 + 0x20 + 0x08 = 0xE8. The baked one lacks 0x40 and
        // 0x20 and gives 0x88.
        EXPECT_EQ(references, (std::vector<int>{0x88, 0xC8, plainFirst ? 0xC8 : 0xE8, plainFirst ? 0xE8 : 0xC8}));
        // Five objects with four set-ups: the two batched ones share one. The two forward objects
        // count in neither number.
        EXPECT_EQ(stats.passSetups, 4);
        EXPECT_EQ(stats.drawnInstances, 5);

        std::vector<std::string> forwardNames;
        for (const RenderObject& object : withoutPrePass)
            forwardNames.push_back(static_cast<SlotRenderer*>(object.visibleNode->renderer)->name);
        EXPECT_EQ(forwardNames, (std::vector<std::string>{"forward", "forwardFar"}));
        // Receivers: everything within the shadow range, drawn here or not.
        ASSERT_FALSE(receivers.IsEmpty());
        // The nearest receiver is "forward" at -3 with a half size of 0.5, which gives -2.5
        // although this pass did not draw it. The farthest within range is "batched2" at -21,
        // which gives -21.5.
        EXPECT_FLOAT_EQ(receivers.max.z, -2.5F);
        EXPECT_FLOAT_EQ(receivers.min.z, -21.5F);
        TempRenderTexturePool::Get()->Release(normals);
    }
}

TEST_F(RenderLoopTempTextureTest, WithoutLightsTheLightBufferIsA16By16TextureClearedTo1Or0InHDR)
{
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);
    // A loop made by hand, not one the cameras use, so the test itself has to call
    // ReleaseTempTextures to give the buffers back.
    RenderLoop loop;
    for (const bool hdr : {false, true})
    {
        m_Device->m_Clears.clear();
        RenderTexture* buffer = AcquireNeutralLightBuffer(hdr, &loop);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetWidth(), 16);
        EXPECT_EQ(buffer->GetHeight(), 16);
        ASSERT_NE(buffer->GetColorSurface(), nullptr);
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), buffer->GetColorSurface()) << "made current";
        ASSERT_EQ(m_Device->m_Clears.size(), 1u);
        EXPECT_EQ(m_Device->m_Clears[0].flags, 1u) << "colour only";
        // An unlit buffer is 1 without HDR and 0 with it, alpha included, so code that reads the
        // light buffer must know which of the two it was given.
        EXPECT_FLOAT_EQ(m_Device->m_Clears[0].color.r, hdr ? 0.0F : 1.0F);
        EXPECT_FLOAT_EQ(m_Device->m_Clears[0].color.a, hdr ? 0.0F : 1.0F);
    }
    // Each call borrows a new texture and does not return the earlier one, so both count until the
    // release.
    EXPECT_EQ(loop.GetTempTextureCount(), 2) << "both held by the loop";
    EXPECT_EQ(InUse(), 2);
    loop.ReleaseTempTextures();
    EXPECT_EQ(InUse(), 0);
    // The last buffer is still the current target although it has gone back to the pool. The
    // target is reset before TearDown destroys the pool and the texture with it.
    RenderTexture::MakeCurrentTarget(nullptr);
}
} // namespace
