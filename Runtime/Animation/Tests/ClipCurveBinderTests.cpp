// Curve keys and their table, resolving curve names to animated values
// below a root, and writing floats through the bound records.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Animation/ClipCurveBinder.h"
#include "Runtime/Animation/CurveKeyTable.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// A component with one field of each kind a float curve can drive.
class BinderProbe : public Component
{
    ORVEL_OBJECT_CLASS(BinderProbe, Component, 231)
    ORVEL_OBJECT_TRANSFERS()
public:
    BinderProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BinderProbe>(&ProduceObject<BinderProbe>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }

    float m_Speed = 0;
    bool m_Flag = false;
    uint8_t m_PlainByte = 0;
    // Same C++ type as m_PlainByte; the two differ only in the flag given in Transfer, and that
    // flag decides whether a curve can drive the byte.
    uint8_t m_FlagByte = 0;
    int32_t m_Count = 0;

private:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The names given here are the attribute texts curves use. Renaming one breaks the lookups
        // in the tests even if the member keeps its name.
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_PlainByte, "m_PlainByte");
        transfer.Transfer(m_FlagByte, "m_FlagByte", 0x100);
        transfer.Transfer(m_Count, "m_Count");
    }
};

class ClipCurveBinderTest : public SceneTest
{
protected:
    // The tests create objects of these classes, so a test that uses a further component or asset
    // class needs its registration added here.
    void RegisterExtraClassCallbacks() override
    {
        BinderProbe::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
    }

    TypeTreeCache& Cache()
    {
        TypeTreeCache* cache = GetTypeTreeCache();
        EXPECT_NE(cache, nullptr);
        return *cache;
    }

    struct Resolved
    {
        bool ok = false;
        void* target = nullptr;
        // No test expects -1, so a kind word the resolver failed to write stands out from one it
        // set to unbound.
        int32_t kindWord = -1;
    };
    Resolved Resolve(int32_t classID, Object& object, const char* attribute)
    {
        Resolved r;
        r.ok = ClipCurveBinder::ResolveTarget(Cache(), classID, object, attribute, r.target, r.kindWord);
        return r;
    }

    // Packs the word a material curve is expected to have: kind in the low four bits, property
    // index from bit 4, component from bit 28. Index 5, kind 12 and component 3 give 0x3000005C.
    // The shifts are done unsigned, so a high component does not overflow a signed value.
    static int32_t MaterialWord(const char* property, int kind, int component)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(component) << 28 | static_cast<uint32_t>(kind) |
                                    static_cast<uint32_t>(FastPropertyName(property).index) << 4);
    }

    Material& MakeMaterial(const char* name)
    {
        Material& material = Make<Material>();
        material.SetName(name);
        return material;
    }
};

TEST(CurveKeyHashTest, ElfHashOverSignedBytesCombinedAndKeptAboveTheReservedValues)
{
    // The empty texts hash to 0 each: (0 ^ 4) ^ 0.
    EXPECT_EQ(CurveKey::ComputeHash("", ""), 4);
    // One letter hashes to its own code, so this is 97 ^ 4 = 101. In the next check each further
    // letter shifts the hash by four bits before it is added: 1552 + 98 = 1650, and 1650 ^ 4 =
    // 1654.
    EXPECT_EQ(CurveKey::ComputeHash("a", ""), 97 ^ 4);
    EXPECT_EQ(CurveKey::ComputeHash("", "ab"), ((97 << 4) + 98) ^ 4);
    // A byte above 127 counts as negative: its sign bits reach the top
    // nibble, which folds back and is cleared.
    EXPECT_EQ(CurveKey::ComputeHash("\xC3", ""), static_cast<int32_t>(0x0FFFFF33u ^ 4u));
    // 0 and 1 mark the table's empty and deleted keys.
    EXPECT_EQ(CurveKey::ComputeHash("", "\x04"), 2);
    // 5 ^ 4 is 1 and 4 ^ 4 above is 0; both are raised to 2. Different keys can therefore share a
    // hash, and an equal hash alone does not prove equal keys.
    EXPECT_EQ(CurveKey::ComputeHash("", "\x05"), 2);
    // Long texts fold their top bits back in rather than overflowing.
    const int32_t longHash = CurveKey::ComputeHash("Root/Spine/Chest/Neck/Head", "m_LocalRotation");
    EXPECT_GE(longHash, 2);
    // The top nibble of each text's hash is cleared, and combining them by exclusive or cannot set
    // it again, so the result stays within 28 bits.
    EXPECT_LT(static_cast<uint32_t>(longHash), 0x10000000u);
}

TEST(CurveKeyTableTest, IndicesAreDenseInFirstInsertionOrder)
{
    CurveKeyTable table;
    table.Init();
    EXPECT_EQ(table.BucketCount(), 4096u);
    // Add returns the key's index: a new key gets the size the table had before, a known key the
    // index it got the first time.
    EXPECT_EQ(table.Add(CurveKey("a", 4, "m_LocalPosition", nullptr)), 0);
    EXPECT_EQ(table.Add(CurveKey("a", 4, "m_LocalRotation", nullptr)), 1);
    EXPECT_EQ(table.Add(CurveKey("", 1, "m_IsActive", nullptr)), 2);
    // Equal texts from other buffers (as two clips have) are the same key.
    std::string path = "a", attribute = "m_LocalPosition";
    EXPECT_EQ(table.Add(CurveKey(path.c_str(), 4, attribute.c_str(), nullptr)), 0);
    // The class id and the script are part of the identity.
    EXPECT_EQ(table.Add(CurveKey("a", 5, "m_LocalPosition", nullptr)), 3);
    // 0x10 is the address of no script. It serves purely as a value to compare, so adding a key
    // must not read through the script pointer.
    EXPECT_EQ(table.Add(CurveKey("a", 5, "m_LocalPosition", reinterpret_cast<DurnexScript*>(0x10))), 4);
    EXPECT_EQ(table.Size(), 5);
    std::vector<std::string> names;
    // All names are built before the first of them is added, because a growing vector would move
    // the strings and leave earlier c_str pointers dangling.
    for (int i = 0; i < 1100; ++i)
        names.push_back("f" + std::to_string(i));
    // Five keys are already in the table, so name i gets index 5 + i. Growing to 1105 keys must
    // not renumber earlier ones, since bound records are looked up by these indices.
    for (int i = 0; i < 1100; ++i)
        EXPECT_EQ(table.Add(CurveKey("many", 5, names[static_cast<size_t>(i)].c_str(), nullptr)), 5 + i);
    // 5 + 17: a repeat after many insertions still finds its first index, and the size below does
    // not grow.
    EXPECT_EQ(table.Add(CurveKey("many", 5, "f17", nullptr)), 22);
    EXPECT_EQ(table.Size(), 1105);
}

TEST_F(ClipCurveBinderTest, TransformAndGameObjectAttributes)
{
    GameObject& root = MakeGameObject("Root");
    Transform& transform = TransformOf(root);

    const Resolved position = Resolve(4, transform, "m_LocalPosition");
    EXPECT_TRUE(position.ok);
    EXPECT_EQ(position.kindWord, kBoundLocalPosition);
    // The target is the address of the vector inside the transform itself, not of a copy, so a
    // write through the record reaches the object.
    EXPECT_EQ(position.target, &transform.GetLocalPosition());
    EXPECT_EQ(Resolve(4, transform, "m_LocalRotation").kindWord, kBoundLocalRotation);
    EXPECT_EQ(Resolve(4, transform, "m_LocalScale").target, &transform.GetLocalScale());
    EXPECT_EQ(Resolve(4, transform, "m_LocalScale").kindWord, kBoundLocalScale);

    // A component of the vector is an ordinary float field.
    const Resolved x = Resolve(4, transform, "m_LocalPosition.x");
    EXPECT_TRUE(x.ok);
    // The whole vector has a kind of its own, but one axis gets the general float kind and can be
    // written like any other float field.
    EXPECT_EQ(x.kindWord, kBoundFloat);
    EXPECT_EQ(x.target, &transform.GetLocalPosition().x);
    EXPECT_EQ(Resolve(4, transform, "m_LocalScale.z").target, &transform.GetLocalScale().z);
    EXPECT_FALSE(Resolve(4, transform, "m_LocalPosition.q").ok);

    const Resolved active = Resolve(1, root, "m_IsActive");
    EXPECT_TRUE(active.ok);
    EXPECT_EQ(active.kindWord, kBoundGameObjectActive);
    // For activation the target is the game object and not the address of a flag, as the state is
    // changed through the object.
    EXPECT_EQ(active.target, &root);
}

TEST_F(ClipCurveBinderTest, FieldPathKindsByTypeName)
{
    GameObject& root = MakeGameObject("Root");
    BinderProbe& probe = AddComponent<BinderProbe>(root);

    struct Case
    {
        const char* attribute;
        bool ok;
        int32_t kind;
        void* target;
    } cases[] = {
        {"m_Speed", true, kBoundFloat, &probe.m_Speed},
        {"m_Flag", true, kBoundBool, &probe.m_Flag},
        {"m_FlagByte", true, kBoundBool, &probe.m_FlagByte},
        // A byte without the boolean meta flag is not animatable.
        {"m_PlainByte", false, kBoundUnbound, nullptr},
        {"m_Count", false, kBoundUnbound, nullptr},
        {"m_Missing", false, kBoundUnbound, nullptr},
        {"m_Speed.x", false, kBoundUnbound, nullptr},
    };
    for (const Case& c : cases)
    {
        const Resolved r = Resolve(BinderProbe::kClassID, probe, c.attribute);
        EXPECT_EQ(r.ok, c.ok) << c.attribute;
        // A failed lookup still writes its outputs: the kind becomes unbound and the target null,
        // replacing the start value of -1.
        EXPECT_EQ(r.kindWord, c.kind) << c.attribute;
        EXPECT_EQ(r.target, c.target) << c.attribute;
    }

    // The tree is built once per class and reused for other objects of it.
    TypeTree* cached = Cache().Find(BinderProbe::kClassID);
    ASSERT_NE(cached, nullptr);
    GameObject& other = MakeGameObject("Other");
    BinderProbe& second = AddComponent<BinderProbe>(other);
    const Resolved r = Resolve(BinderProbe::kClassID, second, "m_Speed");
    // The cached tree describes the class, while the address is worked out from the object passed
    // in. Keeping an address from the first probe would send this write to the wrong object.
    EXPECT_EQ(r.target, &second.m_Speed);
    // The same pointer as before shows that the second object caused no rebuild.
    EXPECT_EQ(Cache().Find(BinderProbe::kClassID), cached);
}

TEST_F(ClipCurveBinderTest, AFieldOfTheCurvesBaseClassResolvesByEachObjectsOwnFields)
{
    // Curves name the renderer base class (25); the objects found are of
    // different renderer classes, and only one of them has the field.
    GameObject& skinnedObject = MakeGameObject("Skinned");
    SkinnedMeshRenderer& skinned = AddComponent<SkinnedMeshRenderer>(skinnedObject);
    GameObject& plainObject = MakeGameObject("Plain");
    MeshRenderer& plain = AddComponent<MeshRenderer>(plainObject);

    // Both orders, so whichever renderer was resolved first in this run
    // cannot decide for the other.
    for (int round = 0; round < 2; ++round)
    {
        Renderer* order[2] = {&skinned, &plain};
        if (round == 1)
            std::swap(order[0], order[1]);
        for (Renderer* renderer : order)
        {
            // The class id is the one the curve names, not the object's own. A result remembered
            // under 25 alone would let the first renderer decide for the second.
            const Resolved r = Resolve(25, *renderer, "m_UpdateWhenOffscreen");
            if (renderer == &plain)
            {
                EXPECT_FALSE(r.ok) << "a mesh renderer has no such field (round " << round << ")";
                EXPECT_EQ(r.target, nullptr);
                continue;
            }
            ASSERT_TRUE(r.ok) << "round " << round;
            EXPECT_EQ(r.kindWord, kBoundBool);
            BoundCurve bound;
            bound.kindWord = r.kindWord;
            bound.target = r.target;
            bound.object = renderer;
            EXPECT_TRUE(ClipCurveBinder::WriteFloat(bound, round == 0 ? 1.0f : 0.0f));
            // Reading back through the getter shows that the address found really is this field.
            // Round 0 writes true and round 1 false, so at least one round has to change the
            // value.
            EXPECT_EQ(skinned.GetUpdateWhenOffscreen(), round == 0);
        }
        // A field of the base class lies at its place in either object.
        for (Renderer* renderer : order)
        {
            const Resolved r = Resolve(25, *renderer, "m_Enabled");
            ASSERT_TRUE(r.ok);
            BoundCurve bound;
            bound.kindWord = r.kindWord;
            bound.target = r.target;
            bound.object = renderer;
            // The values run opposite to the ones above: round 0 disables both renderers and round
            // 1 enables them, each checked on its own object.
            ClipCurveBinder::WriteFloat(bound, round == 0 ? 0.0f : 1.0f);
            EXPECT_EQ(renderer->GetEnabled(), round == 1);
        }
    }
}

TEST_F(ClipCurveBinderTest, MaterialAttributes)
{
    GameObject& root = MakeGameObject("Root");
    MeshRenderer& renderer = AddComponent<MeshRenderer>(root);
    struct Case
    {
        const char* attribute;
        bool ok;
        int32_t kindWord;
        // For material curves the target pointer carries the material slot as a number:
        // "[2]._Glossiness" yields 2, and no prefix yields 0. It must never be dereferenced.
        uintptr_t slot;
    } cases[] = {
        {"_Glossiness", true, MaterialWord("_Glossiness", 11, 0), 0},
        {"_Color.r", true, MaterialWord("_Color", 12, 0), 0},
        {"_Color.x", true, MaterialWord("_Color", 12, 0), 0},
        {"_Color.g", true, MaterialWord("_Color", 12, 1), 0},
        {"_Color.z", true, MaterialWord("_Color", 12, 2), 0},
        {"_Color.a", true, MaterialWord("_Color", 12, 3), 0},
        {"_Color.w", true, MaterialWord("_Color", 12, 3), 0},
        // "r" counts only as the last character.
        {"_Color.rx", false, 0, 0},
        {"_Color.q", false, 0, 0},
        // Scale and offset: the first letter picks the pair, the last the axis.
        {"_MainTex_ST.sx", true, MaterialWord("_MainTex_ST", 13, 0), 0},
        {"_MainTex_ST.scalex", true, MaterialWord("_MainTex_ST", 13, 0), 0},
        {"_MainTex_ST.sy", true, MaterialWord("_MainTex_ST", 13, 1), 0},
        {"_MainTex_ST.ox", true, MaterialWord("_MainTex_ST", 13, 2), 0},
        {"_MainTex_ST.offsety", true, MaterialWord("_MainTex_ST", 13, 3), 0},
        {"_MainTex_ST.oz", true, MaterialWord("_MainTex_ST", 13, 3), 0},
        {"[2]._Glossiness", true, MaterialWord("_Glossiness", 11, 0), 2},
        {"[1]._Color.b", true, MaterialWord("_Color", 12, 2), 1},
    };
    for (const Case& c : cases)
    {
        // The curve's class is 21 but the object passed is the renderer. The material is not
        // looked up here, so these names resolve although the renderer has been given no material.
        const Resolved r = Resolve(21, renderer, c.attribute);
        EXPECT_EQ(r.ok, c.ok) << c.attribute;
        EXPECT_EQ(r.kindWord, c.kindWord) << c.attribute;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r.target), c.slot) << c.attribute;
    }
    // A slot prefix without any "." leaves the outputs untouched.
    void* target = &renderer;
    int32_t kindWord = 77;
    // Called directly rather than through Resolve, because the check needs start values of its own
    // to see that nothing was written.
    EXPECT_FALSE(ClipCurveBinder::ResolveTarget(Cache(), 21, renderer, "[2]", target, kindWord));
    EXPECT_EQ(target, &renderer);
    EXPECT_EQ(kindWord, 77);
}

TEST_F(ClipCurveBinderTest, BlendShapeChannelsByNameWithFallBackToFields)
{
    GameObject& root = MakeGameObject("Root");
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(root);
    EXPECT_FALSE(Resolve(137, renderer, "blendShape.Smile").ok);  // no mesh yet

    Mesh& mesh = Make<Mesh>();
    mesh.AddBlendShapeChannel("Blink");
    // Channels are numbered in the order they are added, so Blink is 0 and Smile is 1.
    mesh.AddBlendShapeChannel("Smile");
    renderer.SetMesh(&mesh);
    const Resolved smile = Resolve(137, renderer, "blendShape.Smile");
    EXPECT_TRUE(smile.ok);
    // The low four bits hold kind 7 and the channel index sits above them: 1 * 16 + 7 = 23.
    EXPECT_EQ(smile.kindWord, 1 * 16 + 7);
    EXPECT_EQ(smile.target, &renderer);
    // No channel has this name, and the renderer has no field with this path either, so the curve
    // ends up unbound.
    const Resolved missing = Resolve(137, renderer, "blendShape.Frown");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.kindWord, kBoundUnbound);

    BoundCurve bound;
    bound.kindWord = smile.kindWord;
    // The target is left unset, so the write has to find its channel from the kind word and the
    // object alone.
    bound.object = &renderer;
    EXPECT_TRUE(ClipCurveBinder::WriteFloat(bound, 42.5f));
    EXPECT_EQ(renderer.GetBlendShapeWeight(1), 42.5f);
    // The other channel keeps its weight, which would fail if the index were read from the wrong
    // bits.
    EXPECT_EQ(renderer.GetBlendShapeWeight(0), 0.0f);
}

TEST_F(ClipCurveBinderTest, BindCurvesResolvesMarksAndCollectsTheTopmostAnimatedTransforms)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& body = MakeGameObject("Body");
    GameObject& arm = MakeGameObject("Arm");
    GameObject& hand = MakeGameObject("Hand");
    GameObject& tail = MakeGameObject("Tail");
    // Builds Root/Body/Arm/Hand with Tail as a second child of Root. Curve paths start below the
    // root, so the arm is "Body/Arm" and an empty path means the root itself.
    LinkChildRaw(root, body);
    LinkChildRaw(body, arm);
    LinkChildRaw(arm, hand);
    LinkChildRaw(root, tail);
    BinderProbe& probe = AddComponent<BinderProbe>(tail);
    TransformOf(tail).SetModuleMark(true);  // left from an earlier binding

    // Two clips' curves: the second repeats a key of the first.
    std::string clipTwoPath = "Body/Arm";
    CurveKeyTable table;
    table.Init();
    // The indices returned by Add are also the positions in the bound array, which is how the
    // checks below find each curve's record.
    const int32_t armRotation = table.Add(CurveKey("Body/Arm", 4, "m_LocalRotation", nullptr));
    const int32_t handScale = table.Add(CurveKey("Body/Arm/Hand", 4, "m_LocalScale", nullptr));
    const int32_t speed = table.Add(CurveKey("Tail", BinderProbe::kClassID, "m_Speed", nullptr));
    const int32_t rootActive = table.Add(CurveKey("", 1, "m_IsActive", nullptr));
    // Two different failures follow: here no object lies at the path, while in the next curve the
    // object exists but has no component of the class.
    const int32_t lost = table.Add(CurveKey("Body/Leg", 4, "m_LocalPosition", nullptr));
    const int32_t noComponent = table.Add(CurveKey("Body", BinderProbe::kClassID, "m_Speed", nullptr));
    EXPECT_EQ(table.Add(CurveKey(clipTwoPath.c_str(), 4, "m_LocalRotation", nullptr)), armRotation);

    DynamicArray<BoundCurve> bound;
    bound.PushBack(BoundCurve{});
    // Record 0 will belong to the arm rotation, the first key added. A recognisable value here
    // shows whether growing and filling the array keeps this field.
    bound[0].ownerData = 0xABCD;
    DynamicArray<Transform*> roots;
    // A stale entry that the binding has to drop. If roots were only appended to, the final size
    // would be 2.
    roots.PushBack(&TransformOf(hand));
    // All bits are set at the start, so a mask that was merely added to would stay -1 instead of
    // ending at 10.
    int32_t mask = -1;
    ClipCurveBinder::BindCurves(Cache(), table, TransformOf(root), bound, roots, mask);

    // Seven keys were added and one was a repeat, so there are six records. Unresolved curves keep
    // their place, otherwise the later indices would shift.
    ASSERT_EQ(bound.Size(), 6u);
    EXPECT_EQ(bound[armRotation].kindWord, kBoundLocalRotation);
    EXPECT_EQ(bound[armRotation].object, &TransformOf(arm));
    EXPECT_EQ(bound[armRotation].instanceID, TransformOf(arm).GetInstanceID());
    EXPECT_EQ(bound[armRotation].ownerData, 0xABCDu);  // not the binder's field
    EXPECT_EQ(bound[handScale].kindWord, kBoundLocalScale);
    EXPECT_EQ(bound[speed].target, &probe.m_Speed);
    EXPECT_EQ(bound[rootActive].object, &root);
    EXPECT_EQ(bound[rootActive].kindWord, kBoundGameObjectActive);
    for (int32_t unbound : {lost, noComponent})
    {
        EXPECT_EQ(bound[unbound].kindWord, kBoundUnbound);
        EXPECT_EQ(bound[unbound].object, nullptr);
        EXPECT_EQ(bound[unbound].instanceID, 0);
    }

    // Two transform curves were bound, a rotation and a scale, and the mask has two bits. The
    // position curve of the lost Body/Leg adds none.
    EXPECT_EQ(mask, 2 | 8);
    EXPECT_TRUE(TransformOf(arm).HasModuleMark());
    EXPECT_TRUE(TransformOf(hand).HasModuleMark());
    // Tail has only a component curve, so its old mark must be cleared. Body merely lies on the
    // way to the arm and gets none.
    EXPECT_FALSE(TransformOf(tail).HasModuleMark());
    EXPECT_FALSE(TransformOf(body).HasModuleMark());
    ASSERT_EQ(roots.Size(), 1u);
    // The hand is animated too but lies below the arm, so only the arm is listed. Hand and arm
    // together would cover the hand's subtree twice.
    EXPECT_EQ(roots[0], &TransformOf(arm));
}

TEST_F(ClipCurveBinderTest, WritesBooleansActivationAndFloats)
{
    GameObject& root = MakeGameObject("Root");
    BinderProbe& probe = AddComponent<BinderProbe>(root);
    GameObject& child = MakeGameObject("Child");
    LinkChildRaw(root, child);

    // The initialisers are positional: the second is the target, the third the kind word and the
    // last the object. Reordering the members of BoundCurve would change what these lines mean.
    BoundCurve speed{0, &probe.m_Speed, kBoundFloat, 0, &probe};
    EXPECT_TRUE(ClipCurveBinder::WriteFloat(speed, 3.5f));
    EXPECT_EQ(probe.m_Speed, 3.5f);

    BoundCurve flag{0, &probe.m_Flag, kBoundBool, 0, &probe};
    BoundCurve active{0, &child, kBoundGameObjectActive, 0, &child};
    struct Case
    {
        float value;
        // A boolean is set when the value's distance from zero is more than 0.001. The limit
        // itself still counts as false, and the sign does not matter: -0.0011 gives true.
        bool set;
    } cases[] = {{0.0f, false}, {0.001f, false}, {-0.001f, false}, {0.0011f, true}, {-0.0011f, true}, {1.0f, true}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(ClipCurveBinder::WriteFloat(flag, c.value));
        EXPECT_EQ(probe.m_Flag, c.set) << c.value;
        // One record is reused for the whole loop, so activation has to work repeatedly on the
        // same binding and in both directions of the state.
        EXPECT_TRUE(ClipCurveBinder::WriteFloat(active, c.value));
        EXPECT_EQ(child.IsActive(), c.set) << c.value;
    }

    // Transform curves are the component's to write.
    BoundCurve position{0, const_cast<Vector3f*>(&TransformOf(root).GetLocalPosition()), kBoundLocalPosition, 0, &root};
    EXPECT_FALSE(ClipCurveBinder::WriteFloat(position, 1.0f));
    // A default record is unbound, and writing to it returns false, so callers can pass unresolved
    // curves without checking them first.
    EXPECT_FALSE(ClipCurveBinder::WriteFloat(BoundCurve{}, 1.0f));
}

TEST_F(ClipCurveBinderTest, MaterialWritesGoToTheRenderersOwnCopy)
{
    GameObject& root = MakeGameObject("Root");
    MeshRenderer& renderer = AddComponent<MeshRenderer>(root);
    Material& shared = MakeMaterial("Shared");
    Material& second = MakeMaterial("Second");
    renderer.SetMaterial(shared.GetInstanceID(), 0);
    renderer.SetMaterial(second.GetInstanceID(), 1);

    // ResolveTarget fills only the target and the kind word, so the record's object has to be set
    // here; the write needs it to reach the renderer's materials.
    auto bind = [&](const char* attribute) {
        BoundCurve bound;
        bound.object = &renderer;
        EXPECT_TRUE(ClipCurveBinder::ResolveTarget(Cache(), 21, renderer, attribute, bound.target, bound.kindWord)) << attribute;
        return bound;
    };
    EXPECT_TRUE(ClipCurveBinder::WriteFloat(bind("_Color.g"), 0.25f));
    // The slot's instance id is read again after the write, because the write replaced the shared
    // material in the slot with a copy.
    Material* copy = PPtr<Material>(renderer.GetMaterialInstanceID(0)).Get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &shared);
    EXPECT_STREQ(copy->GetName(), "Shared (Instance)");
    EXPECT_EQ(copy->GetColorComponent(FastPropertyName("_Color"), 1), 0.25f);
    // Other renderers may use the shared material, so an animated colour must not show up in it.
    EXPECT_EQ(shared.GetColorComponent(FastPropertyName("_Color"), 1), 0.0f);

    // The second write reuses the copy.
    EXPECT_TRUE(ClipCurveBinder::WriteFloat(bind("_MainTex_ST.offsety"), 0.5f));
    // A new copy for each write would lose the earlier values and create another material every
    // time a curve is written.
    EXPECT_EQ(PPtr<Material>(renderer.GetMaterialInstanceID(0)).Get(), copy);
    EXPECT_EQ(copy->GetTextureScaleOffsetComponent(FastPropertyName("_MainTex_ST"), 3), 0.5f);
    // Component 3 is the y offset and component 0 the x scale. Writing one must leave the other
    // three in place, so the scale stays at 1.
    EXPECT_EQ(copy->GetTextureScaleOffsetComponent(FastPropertyName("_MainTex_ST"), 0), 1.0f);

    EXPECT_TRUE(ClipCurveBinder::WriteFloat(bind("[1]._Glossiness"), 0.75f));
    // Slots are copied one by one: this write gives slot 1 its own copy, and the material
    // originally set there keeps 0.
    EXPECT_EQ(PPtr<Material>(renderer.GetMaterialInstanceID(1)).Get()->GetFloat(FastPropertyName("_Glossiness")), 0.75f);
    EXPECT_EQ(second.GetFloat(FastPropertyName("_Glossiness")), 0.0f);

    // Slot 2 is beyond the renderer's two materials; an empty slot has none.
    EXPECT_FALSE(ClipCurveBinder::WriteFloat(bind("[2]._Glossiness"), 1.0f));
    renderer.SetMaterial(0, 3);
    EXPECT_FALSE(ClipCurveBinder::WriteFloat(bind("[3]._Glossiness"), 1.0f));
}
} // namespace
