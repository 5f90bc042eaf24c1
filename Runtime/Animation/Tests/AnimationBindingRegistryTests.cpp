// Animated properties named by their hashes and bound through the registry:
// engine component fields by their field tables, the activation of a game
// object, custom bindings of other classes (the renderers' own), and the
// values read and written through the bound records.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>
#include <zlib.h>
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
// Feeds zlib's CRC-32 the bytes without the terminator. Expected hashes come from here and not
// from the registry's own hash functions, so a change to those shows up as a failure.
uint32_t RegistryTestCrc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

// A component with one field of each kind the field tables sort out.
class BindingRegistryProbe : public Component
{
    ORVEL_OBJECT_CLASS(BindingRegistryProbe, Component, 233)
    ORVEL_OBJECT_TRANSFERS()
public:
    BindingRegistryProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BindingRegistryProbe>(&ProduceObject<BindingRegistryProbe>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }

    float m_Speed = 0;
    ColorRGBA m_Color;
    // The same type as m_FlagByte; just the flag given in Transfer tells them apart, so the table
    // builder can't decide by field type alone.
    uint8_t m_PlainByte = 0;
    uint8_t m_FlagByte = 0;
    bool m_Flag = false;
    float m_Locked = 0;
    int32_t m_Count = 0;

private:
    // The names passed here are what the field tables hash, so renaming one breaks the lookups by
    // name below. The order of the calls doesn't matter to the table, which is sorted by hash.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The table test expects exactly seven entries, all from this class, so whatever the base
        // transfers must not add one.
        Super::Transfer(transfer);
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_PlainByte, "m_PlainByte");
        // With this flag the byte enters the table as a bool field; without it, as for
        // m_PlainByte, the byte is left out.
        transfer.Transfer(m_FlagByte, "m_FlagByte", 0x100);
        transfer.Transfer(m_Flag, "m_Flag");
        // A float that would bind like m_Speed if this flag didn't keep it out of the table.
        transfer.Transfer(m_Locked, "m_Locked", 0x800000);
        transfer.Transfer(m_Count, "m_Count");
        transfer.AlignTo4();
    }
};

// A registered custom binding that records what it is asked.
class RecordingCustomBinding : public IAnimationBinding
{
public:
    // `answer` is the tag BindValue will return, so one class can play both a binding that accepts
    // and one that refuses.
    explicit RecordingCustomBinding(int32_t answer) : m_Answer(answer) {}
    // Hands back the index BindValue stored, so a read shows both that it came through this object
    // and that it carried the bound record.
    float GetFloatValue(const BoundBinding& bound) const override { return static_cast<float>(bound.TargetIndex()); }
    void SetFloatValue(const BoundBinding&, float value) const override { written = value; }
    void SetPPtrValue(const BoundBinding&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundBinding&) const override { return 0; }
    bool GenerateBinding(const std::string&, bool, GenericBinding&) const override { return false; }
    // Stores the attribute plus one in the record before answering, even when the answer is a
    // failure: attribute 6 gives index 7. A caller that let a refused binding alter its record
    // would be caught by that index.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundBinding& bound) const override
    {
        seenTarget = &target;
        seenKind = bound.kind;
        bound.SetTargetIndex(static_cast<int32_t>(binding.attribute) + 1);
        return m_Answer;
    }
    // Mutable because the interface's methods are const, yet the tests need to see what they were
    // called with.
    mutable Object* seenTarget = nullptr;
    mutable int32_t seenKind = 0;
    mutable float written = 0;

private:
    int32_t m_Answer;
};

// Gives each test a new registry with no custom bindings, on top of a scene in which the probe and
// the renderer classes can be created.
class AnimationBindingRegistryTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        BindingRegistryProbe::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
    }

    // Sets just the path, attribute and class. The custom type and the reference flag keep their
    // defaults, which select a plain field binding; tests that need others set them afterwards.
    // The class ID is narrowed to the 16 bits the binding stores.
    static GenericBinding FieldBinding(ClassID classID, const char* attribute, uint32_t path = 0)
    {
        GenericBinding binding;
        binding.path = path;
        binding.attribute = RegistryTestCrc(attribute);
        binding.classID = static_cast<uint16_t>(classID);
        return binding;
    }

    // Separate from the module's registry that GetAnimationBindingRegistry returns, so what a test
    // registers here doesn't reach other tests. It keeps plain pointers to custom bindings that
    // are locals of the test bodies, and these are destroyed before it is.
    AnimationBindingRegistry m_Registry;
};

TEST(AnimationBindingHashTest, PathsAndFieldPathsHashAsTheirJoinedNames)
{
    EXPECT_EQ(AnimationNameHash(""), 0u) << "the root";
    // A parent hash of 0 means no parent, so the name is hashed without a separator in front; any
    // deeper step adds "/" first.
    const uint32_t hips = AppendPathHash(0, "Hips");
    EXPECT_EQ(hips, RegistryTestCrc("Hips"));
    EXPECT_EQ(AppendPathHash(hips, "Spine"), RegistryTestCrc("Hips/Spine"));
    EXPECT_EQ(AppendPathHash(AppendPathHash(hips, "Spine"), "Chest"), RegistryTestCrc("Hips/Spine/Chest"));
    // Attributes chain the same way as paths but with "." between the parts, which is how the
    // channels of a colour field get their names.
    EXPECT_EQ(AppendAttributeHash(AppendAttributeHash(0, "m_Color"), "r"), RegistryTestCrc("m_Color.r"));
    EXPECT_EQ(AppendAttributeHash(0, "m_Speed"), RegistryTestCrc("m_Speed")) << "no leading separator";
}

TEST_F(AnimationBindingRegistryTest, SlotsTablesAndTheActivationHashAtCreation)
{
    for (int i = 0; i < AnimationBindingRegistry::kCustomBindingSlots; ++i)
        EXPECT_EQ(m_Registry.GetCustomBinding(i), nullptr);
    // With 25 slots the usable custom types are 0 to 24; the registrations of 25 and -1 below test
    // just outside both ends.
    EXPECT_EQ(AnimationBindingRegistry::kCustomBindingSlots, 25);
    EXPECT_EQ(AnimationBindingRegistry::kClassTableSlots, 236);
    // 235 is the last class slot. It is empty because a class's table is made when a binding first
    // needs it, not at creation.
    EXPECT_EQ(m_Registry.GetClassTable(235), nullptr);
    EXPECT_EQ(m_Registry.GetIsActiveHash(), RegistryTestCrc("m_IsActive"));

    // The answers play no part in this test, since nothing is bound; the two objects just need
    // different addresses.
    RecordingCustomBinding first(kAnimationFloatValueType), second(kAnimationBoolValueType);
    m_Registry.RegisterBinding(BindingRegistryProbe::kClassID, 20, &first);
    m_Registry.RegisterBinding(BindingRegistryProbe::kClassID, 20, &second);
    EXPECT_EQ(m_Registry.GetCustomBinding(20), &second) << "a later registration replaces";
    m_Registry.RegisterBinding(BindingRegistryProbe::kClassID, 25, &first);
    m_Registry.RegisterBinding(BindingRegistryProbe::kClassID, -1, &first);
    EXPECT_EQ(m_Registry.GetCustomBinding(25), nullptr) << "types beyond the slots are ignored";
    // Removal goes by the binding's address, not its slot. Slot 20 ends up empty: the binding that
    // was replaced earlier doesn't come back.
    m_Registry.UnregisterBinding(&second);
    EXPECT_EQ(m_Registry.GetCustomBinding(20), nullptr);
}

TEST_F(AnimationBindingRegistryTest, FieldTablesHoldFloatsBoolsAndFlaggedBytesSortedByHash)
{
    GameObject& gameObject = MakeGameObject("probe");
    BindingRegistryProbe& probe = AddComponent<BindingRegistryProbe>(gameObject);
    // Built directly and not through the registry, so the test owns the table and frees it at the
    // end. The probe instance is what the builder reads the fields from.
    FieldBindingTable* table = BuildFieldBindingTable(BindingRegistryProbe::kClassID, nullptr, nullptr, probe);
    ASSERT_NE(table, nullptr);
    struct Expected
    {
        const char* name;
        const void* field;
        int32_t kind;
    };
    // The colour appears as four float entries, one for each channel, and both kinds of bool
    // storage, the flagged byte and the real bool, share one kind.
    const Expected expected[] = {
        {"m_Speed", &probe.m_Speed, kFloatFieldBinding},   {"m_Color.r", &probe.m_Color.r, kFloatFieldBinding},
        {"m_Color.g", &probe.m_Color.g, kFloatFieldBinding}, {"m_Color.b", &probe.m_Color.b, kFloatFieldBinding},
        {"m_Color.a", &probe.m_Color.a, kFloatFieldBinding}, {"m_FlagByte", &probe.m_FlagByte, kBoolFieldBinding},
        {"m_Flag", &probe.m_Flag, kBoolFieldBinding},
    };
    // The exact count also catches entries that nobody looks up, such as extra fields from the
    // base class.
    EXPECT_EQ(table->entryCount, sizeof(expected) / sizeof(expected[0]));
    for (const Expected& e : expected)
    {
        const FieldBindingEntry* entry = table->Find(RegistryTestCrc(e.name));
        ASSERT_NE(entry, nullptr) << e.name;
        // An entry holds a byte offset from the start of the component, so adding it to this
        // probe's address must land on the field itself.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&probe) + entry->offset, e.field) << e.name;
        EXPECT_EQ(entry->kind, e.kind) << e.name;
        // No field of the probe is an object reference, so no entry names a referenced class.
        EXPECT_EQ(entry->referencedClassID, -1);
    }
    // Besides the fields left out by type or flag, these are near misses of valid names: the
    // colour as a whole, a channel without its parent, and a top-level name with a leading
    // separator.
    for (const char* absent : {"m_PlainByte", "m_Locked", "m_Count", "m_Color", "r", ".m_Speed"})
        EXPECT_EQ(table->Find(RegistryTestCrc(absent)), nullptr) << absent;
    // Strictly ascending, so duplicates fail too. The comparison must be unsigned: a hash with the
    // top bit set belongs at the end, where a signed order would put it first.
    for (uint32_t i = 1; i < table->entryCount; ++i)
        EXPECT_LT(table->Entries()[i - 1].attribute, table->Entries()[i].attribute) << "unsigned order";
    FreeFieldBindingTable(table);
}

// Tables of every size around the search's group of keys: each attribute
// finds its own entry, every value between, below or above them none, the
// ends of the unsigned range and both sides of its middle included.
TEST(FieldBindingTableTest, EveryAttributeFindsItsEntryAndNoOtherValueFindsOne)
{
    // A fixed seed, so a failing size fails with the same attributes on every run.
    std::mt19937 random(11);
    for (const uint32_t size : {0u, 1u, 2u, 15u, 16u, 17u, 18u, 33u, 34u, 64u, 65u, 100u, 257u})
    {
        SCOPED_TRACE(size);
        // As many of the edges as fit, from the top; the others even, so that one above each is odd.
        const uint32_t edges[] = {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
        // The set drops duplicates and iterates in ascending unsigned order, which is the order
        // the entries are written in below.
        std::set<uint32_t> chosen;
        // For size 2 the loop starts at index 2 and takes 0x80000000 and 0xFFFFFFFF; for size 0 it
        // starts at 4 and takes nothing; from size 4 on all four edges go in.
        for (uint32_t e = 4 - std::min(size, 4u); e < 4; ++e)
            chosen.insert(edges[e]);
        // Loops on the set's size and not a fixed number of times, because a random value may
        // already be present.
        while (chosen.size() < size)
            chosen.insert(static_cast<uint32_t>(random()) & ~1u);
        const std::vector<uint32_t> attributes(chosen.begin(), chosen.end());
        FieldBindingTable* table = AllocateFieldBindingTable(23, nullptr, size);
        ASSERT_NE(table, nullptr);
        // The offset is the entry's own index and not a real field offset, so the lookup below can
        // tell which entry was found.
        for (uint32_t i = 0; i < size; ++i)
            table->Entries()[i] = {attributes[i], static_cast<int32_t>(i), kFloatFieldBinding, -1};
        // Comes after the last entry is written and before the first Find, which relies on it.
        table->FinishEntries();
        for (uint32_t i = 0; i < size; ++i)
        {
            const FieldBindingEntry* entry = table->Find(attributes[i]);
            ASSERT_NE(entry, nullptr) << attributes[i];
            EXPECT_EQ(entry->offset, static_cast<int32_t>(i));
        }
        std::vector<uint32_t> absent = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
        // For an even attribute this gives an odd neighbour that is absent unless it is an edge.
        // The edges can hit each other: 0x7FFFFFFF + 1 is 0x80000000, and 0xFFFFFFFF + 1 wraps to
        // 0.
        for (uint32_t i = 0; i < size; ++i)
            absent.push_back(attributes[i] + 1);
        for (const uint32_t attribute : absent)
        {
            // Drops the candidates that are in the table after all, such as 0x80000000 reached
            // from 0x7FFFFFFF.
            if (chosen.count(attribute) == 0)
            {
                EXPECT_EQ(table->Find(attribute), nullptr) << attribute;
            }
        }
        FreeFieldBindingTable(table);
    }
}

TEST_F(AnimationBindingRegistryTest, ComponentFieldsBindWithTheirTagsAndTheTableIsBuiltOnce)
{
    GameObject& gameObject = MakeGameObject("probe");
    BindingRegistryProbe& probe = AddComponent<BindingRegistryProbe>(gameObject);
    Transform& transform = TransformOf(gameObject);
    // Opened before the first bind so that the count at the end covers every bind of the test, the
    // failing ones included.
    TestSupport::LogCapture log;
    struct Case
    {
        const char* attribute;
        uint8_t isReference;
        int32_t tag;
        int32_t kind;
        const void* target;
    };
    // A null target marks a case that must fail; the loop then also expects no object in the
    // record.
    const Case cases[] = {
        {"m_Speed", 0, kAnimationFloatValueType, kFloatFieldBinding, &probe.m_Speed},
        {"m_Color.r", 0, kAnimationFloatValueType, kFloatFieldBinding, &probe.m_Color.r},
        {"m_Flag", 0, kAnimationBoolValueType, kBoolFieldBinding, &probe.m_Flag},
        {"m_FlagByte", 0, kAnimationBoolValueType, kBoolFieldBinding, &probe.m_FlagByte},
        {"m_PlainByte", 0, kAnimationBindFailed, kUnboundBinding, nullptr},
        {"m_Locked", 0, kAnimationBindFailed, kUnboundBinding, nullptr},
        {"m_Count", 0, kAnimationBindFailed, kUnboundBinding, nullptr},
        // A float is no reference.
        {"m_Speed", 1, kAnimationBindFailed, kUnboundBinding, nullptr},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding = FieldBinding(BindingRegistryProbe::kClassID, c.attribute);
        binding.isPPtrCurve = c.isReference;
        // A new record for each case, so a failed bind can't pass or fail on what an earlier case
        // left behind.
        BoundBinding bound;
        EXPECT_EQ(m_Registry.BindFloatBinding(binding, transform, bound), c.tag) << c.attribute;
        EXPECT_EQ(bound.kind, c.kind) << c.attribute;
        EXPECT_EQ(bound.target, c.target) << c.attribute;
        EXPECT_EQ(bound.object, c.target != nullptr ? static_cast<Object*>(&probe) : nullptr) << c.attribute;
    }
    // The tags are numbers the set bindings and the Animator keep: bool, float, failed.
    BoundBinding tagged;
    EXPECT_EQ(m_Registry.BindFloatBinding(FieldBinding(BindingRegistryProbe::kClassID, "m_Flag"), transform, tagged),
              100001);
    EXPECT_EQ(m_Registry.BindFloatBinding(FieldBinding(BindingRegistryProbe::kClassID, "m_Speed"), transform, tagged),
              100002);
    EXPECT_EQ(m_Registry.BindFloatBinding(FieldBinding(BindingRegistryProbe::kClassID, "m_Count"), transform, tagged),
              -1);
    // The binds above have already caused the table to be built; the same pointer after one more
    // bind shows that it was reused.
    const FieldBindingTable* table = m_Registry.GetClassTable(BindingRegistryProbe::kClassID);
    ASSERT_NE(table, nullptr);
    BoundBinding again;
    m_Registry.BindFloatBinding(FieldBinding(BindingRegistryProbe::kClassID, "m_Speed"), transform, again);
    EXPECT_EQ(m_Registry.GetClassTable(BindingRegistryProbe::kClassID), table) << "one table per class";

    // No component of the class, and a reference binding of a component field.
    GameObject& bare = MakeGameObject("bare");
    // Shared by the failing binds that follow. Since none of them may fill it, it must still be
    // unbound at the last check.
    BoundBinding none;
    EXPECT_EQ(m_Registry.BindFloatBinding(FieldBinding(BindingRegistryProbe::kClassID, "m_Speed"), TransformOf(bare), none),
              kAnimationBindFailed);
    EXPECT_EQ(none.kind, kUnboundBinding);
    GenericBinding reference = FieldBinding(BindingRegistryProbe::kClassID, "m_Speed");
    reference.isPPtrCurve = 1;
    EXPECT_EQ(m_Registry.BindReferenceBinding(reference, transform, none), kAnimationBindFailed);
    // The Animator's parameters take no target here.
    EXPECT_EQ(m_Registry.BindFloatBinding(FieldBinding(95, "Speed"), transform, none), kAnimationFloatValueType);
    EXPECT_EQ(none.kind, kUnboundBinding);
    EXPECT_EQ(log.Count(), 0u) << "binding logs nothing, bound or not";
}

TEST_F(AnimationBindingRegistryTest, ABindingOfTheBaseClassUsesTheTableOfTheComponentFound)
{
    // Bindings of the renderer base class (25) met first on a skinned
    // renderer, then on a mesh renderer, which lacks the skinned one's fields.
    GameObject& skinnedObject = MakeGameObject("skinned");
    SkinnedMeshRenderer& skinned = AddComponent<SkinnedMeshRenderer>(skinnedObject);
    GameObject& plainObject = MakeGameObject("plain");
    MeshRenderer& plain = AddComponent<MeshRenderer>(plainObject);

    BoundBinding onSkinned;
    // The binding names the base class, but the component found is the skinned renderer, and it is
    // that class's table which has the field.
    EXPECT_EQ(m_Registry.BindFloatBinding(FieldBinding(25, "m_UpdateWhenOffscreen"), TransformOf(skinnedObject),
                                          onSkinned),
              kAnimationBoolValueType);
    EXPECT_EQ(onSkinned.object, &skinned);
    // Checked through the getter, so a wrong offset would show even though the bind succeeded.
    EXPECT_TRUE(WriteFloatValue(onSkinned, 1.0f));
    EXPECT_TRUE(skinned.GetUpdateWhenOffscreen());

    BoundBinding onPlain;
    // A table kept under the binding's class 25 would be the skinned one by now, and would give an
    // offset that means nothing in a MeshRenderer. The bind must fail instead.
    EXPECT_EQ(m_Registry.BindFloatBinding(FieldBinding(25, "m_UpdateWhenOffscreen"), TransformOf(plainObject),
                                          onPlain),
              kAnimationBindFailed);
    EXPECT_EQ(onPlain.kind, kUnboundBinding);
    EXPECT_EQ(onPlain.target, nullptr);

    // A field both classes have binds in each at its own place.
    for (Renderer* renderer : {static_cast<Renderer*>(&skinned), static_cast<Renderer*>(&plain)})
    {
        BoundBinding enabled;
        EXPECT_EQ(m_Registry.BindFloatBinding(FieldBinding(25, "m_Enabled"), TransformOf(renderer->GetGameObject()),
                                              enabled),
                  kAnimationBoolValueType);
        EXPECT_EQ(enabled.object, renderer);
        WriteFloatValue(enabled, 0.0f);
        EXPECT_FALSE(renderer->GetEnabled());
    }
}

TEST_F(AnimationBindingRegistryTest, ActivationBindsBelowTheRootOnly)
{
    GameObject& root = MakeGameObject("root");
    GameObject& child = MakeGameObject("child");
    LinkChildRaw(root, child);
    // The transform is passed in already resolved; the path serves here to tell the root, whose
    // path is 0, from the objects below it.
    GenericBinding binding = FieldBinding(GameObject::kClassID, "m_IsActive", AppendPathHash(0, "child"));
    BoundBinding bound;
    EXPECT_EQ(m_Registry.BindFloatBinding(binding, TransformOf(child), bound), kAnimationBoolValueType);
    EXPECT_EQ(bound.kind, kGameObjectActiveBinding);
    EXPECT_EQ(bound.object, &child);
    // There is no field address to write to; reads and writes go through the object.
    EXPECT_EQ(bound.target, nullptr);
    EXPECT_EQ(ReadFloatValue(bound), 1.0F);
    // 0.0005 counts as false and -0.002 further down as true, so small values of either sign are
    // taken as zero. The child does become inactive although the result is false, so the result
    // can't be used to detect it.
    EXPECT_FALSE(WriteFloatValue(bound, 0.0005F)) << "activation reports no change";
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(ReadFloatValue(bound), 0.0F);
    WriteFloatValue(bound, -0.002F);
    EXPECT_TRUE(child.IsActive());

    BoundBinding rootBound;
    binding.path = 0;
    EXPECT_EQ(m_Registry.BindFloatBinding(binding, TransformOf(root), rootBound), kAnimationBindFailed);
    EXPECT_EQ(rootBound.kind, kUnboundBinding);
    // Below the root again, so it is the attribute that is refused this time: of these two names
    // just the activation binds on a game object.
    GenericBinding other = FieldBinding(GameObject::kClassID, "m_Layer", AppendPathHash(0, "child"));
    EXPECT_EQ(m_Registry.BindFloatBinding(other, TransformOf(child), rootBound), kAnimationBindFailed);
}

TEST_F(AnimationBindingRegistryTest, WritesReportChangesByKind)
{
    GameObject& gameObject = MakeGameObject("probe");
    BindingRegistryProbe& probe = AddComponent<BindingRegistryProbe>(gameObject);
    BoundBinding flag;
    m_Registry.BindFloatBinding(FieldBinding(BindingRegistryProbe::kClassID, "m_FlagByte"), TransformOf(gameObject), flag);
    BoundBinding speed;
    m_Registry.BindFloatBinding(FieldBinding(BindingRegistryProbe::kClassID, "m_Speed"), TransformOf(gameObject), speed);

    // The value is turned into a bool before it is compared with the stored byte, so a tiny value
    // on a cleared flag changes nothing.
    EXPECT_FALSE(WriteFloatValue(flag, 0.0005F)) << "stays 0";
    EXPECT_EQ(probe.m_FlagByte, 0);
    EXPECT_TRUE(WriteFloatValue(flag, -0.002F));
    EXPECT_EQ(probe.m_FlagByte, 1);
    EXPECT_EQ(ReadFloatValue(flag), 1.0F);
    // 5 is just another true, and the byte already holds 1.
    EXPECT_FALSE(WriteFloatValue(flag, 5.0F));
    // Set behind the binding's back, as a write through it stores 1 for true.
    probe.m_FlagByte = 7;
    EXPECT_EQ(ReadFloatValue(flag), 1.0F) << "any non-zero byte reads as true";

    EXPECT_TRUE(WriteFloatValue(speed, 2.5F));
    EXPECT_FALSE(WriteFloatValue(speed, 2.5F)) << "the same value twice is one change";
    EXPECT_EQ(probe.m_Speed, 2.5F);
    EXPECT_EQ(ReadFloatValue(speed), 2.5F);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(WriteFloatValue(speed, nan));
    // A NaN compares unequal even to itself, so the stored and the new value never match and the
    // write is reported again.
    EXPECT_TRUE(WriteFloatValue(speed, nan)) << "a NaN always counts";
    EXPECT_TRUE(std::isnan(probe.m_Speed));
}

TEST_F(AnimationBindingRegistryTest, CustomBindingsGetTheComponentAndKeepTheRecordOnFailure)
{
    GameObject& gameObject = MakeGameObject("probe");
    BindingRegistryProbe& probe = AddComponent<BindingRegistryProbe>(gameObject);
    RecordingCustomBinding accepting(kAnimationFloatValueType), refusing(kAnimationBindFailed);
    m_Registry.RegisterBinding(BindingRegistryProbe::kClassID, 20, &accepting);
    m_Registry.RegisterBinding(BindingRegistryProbe::kClassID, 21, &refusing);

    GenericBinding binding = FieldBinding(BindingRegistryProbe::kClassID, "anything");
    // A small number in place of the hash, so that the index BindValue derives from it is easy to
    // predict: 6 + 1 = 7.
    binding.attribute = 6;
    binding.customType = 20;
    BoundBinding bound;
    EXPECT_EQ(m_Registry.BindFloatBinding(binding, TransformOf(gameObject), bound), kAnimationFloatValueType);
    EXPECT_EQ(accepting.seenTarget, &probe);
    EXPECT_EQ(accepting.seenKind, 20) << "the record starts with the custom type as its kind";
    EXPECT_EQ(bound.kind, 20);
    EXPECT_EQ(bound.customBinding, &accepting);
    EXPECT_EQ(bound.object, &probe);
    EXPECT_EQ(bound.TargetIndex(), 7);
    EXPECT_EQ(ReadFloatValue(bound), 7.0F) << "read through the custom binding";
    // SetFloatValue returns nothing, so a write through a custom binding can't report a change;
    // the value still arrives, as the next line checks.
    EXPECT_FALSE(WriteFloatValue(bound, 3.0F));
    EXPECT_EQ(accepting.written, 3.0F);

    binding.customType = 21;
    BoundBinding kept;
    // The refusing binding writes 7 into the record it is given before it answers. Finding 99
    // afterwards shows that the caller's record wasn't left with that.
    kept.SetTargetIndex(99);
    EXPECT_EQ(m_Registry.BindFloatBinding(binding, TransformOf(gameObject), kept), kAnimationBindFailed);
    EXPECT_EQ(kept.TargetIndex(), 99) << "a refusal leaves the record as it was";
    EXPECT_EQ(kept.kind, kUnboundBinding);
    // Nothing was registered at 22, so the lookup finds an empty slot and the bind fails before
    // any binding is asked.
    binding.customType = 22;
    EXPECT_EQ(m_Registry.BindReferenceBinding(binding, TransformOf(gameObject), kept), kAnimationBindFailed)
        << "an unregistered type";
}

TEST_F(AnimationBindingRegistryTest, TheRenderersBindingsBindThroughTheModulesRegistry)
{
    // The shared registry and not the fixture's m_Registry, which has no custom bindings of its
    // own.
    AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    ASSERT_NE(registry, nullptr) << "created by the animation module before the classes initialise";
    IAnimationBinding* slots = registry->GetCustomBinding(21);
    IAnimationBinding* properties = registry->GetCustomBinding(22);
    ASSERT_NE(slots, nullptr) << "the renderer's material slots";
    ASSERT_NE(properties, nullptr) << "the renderer's material properties";
    EXPECT_NE(registry->GetCustomBinding(20), nullptr) << "the blend-shape binding";

    GameObject& gameObject = MakeGameObject("drawn");
    MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
    Material& material = Make<Material>();
    // Puts the material at index 1, the one the property path below names, so that an index that
    // got lost would read a different slot.
    renderer.SetMaterial(material.GetInstanceID(), 1);

    GenericBinding slot;
    ASSERT_TRUE(slots->GenerateBinding("m_Materials.Array.data[1]", true, slot));
    // The class, custom type and reference flag are set by the test; GenerateBinding is relied on
    // just for what it derives from the property path.
    slot.classID = Renderer::kClassID;
    slot.customType = 21;
    slot.isPPtrCurve = 1;
    BoundBinding slotBound;
    // A reference binding answers with the class ID of the objects it refers to, where float
    // bindings answer with a value type tag.
    EXPECT_EQ(registry->BindReferenceBinding(slot, TransformOf(gameObject), slotBound), Material::kClassID);
    EXPECT_EQ(slotBound.object, &renderer) << "a MeshRenderer is a Renderer";
    EXPECT_EQ(ReadReferenceValue(slotBound), material.GetInstanceID());
    // False although the slot is cleared, as the next line shows: writes through custom bindings
    // report no change for references either.
    EXPECT_FALSE(WriteReferenceValue(slotBound, 0));
    EXPECT_EQ(renderer.GetMaterialInstanceID(1), 0);

    GenericBinding color;
    ASSERT_TRUE(properties->GenerateBinding("material._Glow", false, color));
    color.classID = Renderer::kClassID;
    color.customType = 22;
    BoundBinding colorBound;
    EXPECT_EQ(registry->BindFloatBinding(color, TransformOf(gameObject), colorBound), kAnimationFloatValueType);
    WriteFloatValue(colorBound, 0.75F);
    EXPECT_EQ(ReadFloatValue(colorBound), 0.75F) << "through the renderer's property block";

    GameObject& skinned = MakeGameObject("skinned");
    // No mesh is assigned, so the renderer is found but the name "Smile" has no blend shape to
    // match.
    AddComponent<SkinnedMeshRenderer>(skinned);
    GenericBinding shape;
    shape.classID = SkinnedMeshRenderer::kClassID;
    shape.customType = 20;
    shape.attribute = RegistryTestCrc("Smile");
    BoundBinding shapeBound;
    EXPECT_EQ(registry->BindFloatBinding(shape, TransformOf(skinned), shapeBound), kAnimationBindFailed)
        << "no mesh, no channel";
    EXPECT_EQ(shapeBound.kind, kUnboundBinding);
}
} // namespace
