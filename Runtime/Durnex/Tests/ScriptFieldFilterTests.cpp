// Which script fields get commands, in which order, and the nesting depth
// limit.
#include <algorithm>
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommandCache.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"

namespace
{
using namespace ScriptFieldTest;

// Fixes which script fields are given commands, their order, and where nesting stops. Passes puts
// a single field before the filter with a descriptor filled in by hand, which allows any depth to
// be tried without a class nested that far. The other tests build whole lists and compare the
// names, sub-command counts, flags and offsets in them. The depth message is followed through both
// routes: lists built singly, and a cache whose lists share one flag saying that it was already
// logged.
class ScriptFieldFilterTest : public ScriptFieldFixture
{
protected:
    // The filter's answer for one field of a class, at a depth.
    bool Passes(ScriptClass klass, const char* fieldName, int32_t depth = 0)
    {
        ScriptField field = FindScriptField(klass, fieldName);
        EXPECT_NE(field, nullptr) << fieldName;
        // Filled from the runtime's own data about the field. The filter sees nothing else of the
        // field, so a member left out here could change its answer.
        ScriptFieldDescriptor descriptor;
        descriptor.field = field;
        descriptor.type = ScriptFieldType(field);
        descriptor.fieldClass = ScriptClassOfType(descriptor.type);
        descriptor.kind = ScriptTypeKind(descriptor.type);
        descriptor.attributes = static_cast<uint16_t>(ScriptFieldFlags(field));
        descriptor.name = ScriptFieldName(field);
        descriptor.depth = depth;
        descriptor.classes = &ScriptFieldTransfer::CurrentCommonScriptClasses();
        ScriptFieldCommandList list;
        const bool passes = ScriptFieldTransfer::ShouldSerializeField(list, klass, depth, descriptor, *descriptor.classes);
        // The flag is expected whatever the answer is, for refused fields as well as for accepted
        // ones.
        EXPECT_EQ(descriptor.metaFlags, 0x800u) << fieldName;
        return passes;
    }
};

TEST(ScriptFieldCommandKeyTest, TheFourKeysReadAsOneLittleEndianNumber)
{
    EXPECT_EQ(kScriptFieldReadKey.Value(), 1);
    EXPECT_EQ(kScriptFieldWriteKey.Value(), 3);
    EXPECT_EQ(kScriptFieldTypeTreeKey.Value(), 6);
    // The kind is the low byte and the second byte counts 256: 7 + 1 * 256 = 263. The other three
    // keys have a zero there and equal their kind.
    EXPECT_EQ(kScriptFieldRemapKey.Value(), 263);
    uint8_t raw[2];
    // Looks at the bytes in memory as well, since Value could give the right number from members
    // laid out in another order.
    std::memcpy(raw, &kScriptFieldRemapKey, sizeof(raw));
    EXPECT_EQ(raw[0], 7);
    EXPECT_EQ(raw[1], 1);
}

TEST_F(ScriptFieldFilterTest, FollowsTheFilterTableFieldByField)
{
    struct Case
    {
        const char* field;
        bool serialized;
    };
    // The names tell which rule a row is about. A short is refused alone and as an array, yet
    // shortList passes; the table holds on to that difference, so treating arrays and lists alike
    // fails here.
    const Case cases[] = {
        {"publicNumber", true},       {"privateNumber", false},   {"privateKept", true},     {"readOnlyKept", false},
        {"notSerializedKept", false}, {"s_StaticKept", false},    {"letter", false},         {"shortNumber", false},
        {"unsignedShort", false},     {"unsignedNumber", false},  {"bigNumber", false},      {"unsignedBig", false},
        {"shortArray", false},        {"intArray", true},         {"shortList", true},       {"onChanged", false},
        {"dotted.Name", false},       {"text", true},
        // A behaviour is an engine object: a field of its own class is a reference.
        {"selfReference", true},
    };
    ScriptClass probe = GameClass("FilterProbe");
    for (const Case& c : cases)
        EXPECT_EQ(Passes(probe, c.field), c.serialized) << c.field;
}

TEST_F(ScriptFieldFilterTest, PlainClassFieldOfItsOwnClassIsSkippedAndPrivateVariablesAttributeKeepsPrivates)
{
    // A plain class is expanded in place, so a field of its own class would expand without end.
    // Only that field is dropped: value, in the same class, still passes.
    EXPECT_FALSE(Passes(GameClass("Node"), "next"));
    EXPECT_TRUE(Passes(GameClass("Node"), "value"));
    EXPECT_TRUE(Passes(GameClass("AllPrivate"), "hidden"));
}

TEST_F(ScriptFieldFilterTest, BaseClassFieldsComeFirstAndEngineBasesAreNeverListed)
{
    for (ScriptFieldCommandKey key : {kScriptFieldReadKey, kScriptFieldWriteKey, kScriptFieldTypeTreeKey})
    {
        // Stored data has no field names, only an order. All three lists must therefore agree on
        // it, or a reader would put base values into derived fields.
        EXPECT_EQ(CommandNames(BuildList(GameClass("DerivedScript"), key)),
                  (std::vector<std::string>{"baseValue", "derivedValue"}))
            << int(key.kind);
        EXPECT_EQ(CommandNames(BuildList(GameClass("BaseScript"), key)), (std::vector<std::string>{"baseValue"}));
    }
}

TEST_F(ScriptFieldFilterTest, CallbacksSurroundEveryListOfAReceiverIncludingTheBaseFields)
{
    const std::vector<std::string> expected{"<before>", "baseValue", "value", "<after>"};
    // One pair of callbacks encloses the whole list, not one pair for each class in the hierarchy,
    // so the derived class adds just its own field before the closing entry.
    const std::vector<std::string> derived{"<before>", "baseValue", "value", "extra", "<after>"};
    for (ScriptFieldCommandKey key : {kScriptFieldReadKey, kScriptFieldWriteKey, kScriptFieldTypeTreeKey})
    {
        EXPECT_EQ(CommandNames(BuildList(GameClass("CallbackScript"), key)), expected) << int(key.kind);
        EXPECT_EQ(CommandNames(BuildList(GameClass("DerivedCallbackScript"), key)), derived) << int(key.kind);
    }
    // The remap list keeps only the callbacks: the numbers hold no references.
    EXPECT_EQ(CommandNames(BuildList(GameClass("CallbackScript"), kScriptFieldRemapKey)),
              (std::vector<std::string>{"<before>", "<after>"}));
}

TEST_F(ScriptFieldFilterTest, NestedClassesAreExpandedInPlaceWithTheirSubCommandCount)
{
    const ScriptFieldCommandList list = BuildList(GameClass("Soldier"), kScriptFieldWriteKey);
    EXPECT_EQ(CommandNames(list), (std::vector<std::string>{"stats", "strength", "speed", "loadout", "ammo", "weapon", "rank"}));
    ASSERT_EQ(list.Size(), 7u);
    // The count tells how many of the following entries belong to the nested class: stats at 0
    // covers 1 and 2, loadout at 3 covers 4 and 5, and rank at 6 stands alone.
    EXPECT_EQ(list[0].subCommandCount, 2);
    EXPECT_EQ(list[3].subCommandCount, 2);
    EXPECT_EQ(list[6].subCommandCount, 0);
    // In the remap list nested classes without references add nothing.
    EXPECT_TRUE(BuildList(GameClass("Soldier"), kScriptFieldRemapKey).Empty());
    // The counterpart with a reference: target is listed, while the number shots beside it is not.
    EXPECT_EQ(CommandNames(BuildList(GameClass("Shooter"), kScriptFieldRemapKey)), (std::vector<std::string>{"target"}));
}

TEST_F(ScriptFieldFilterTest, MetaFlagsMarkEveryFieldAndBooleansInAddition)
{
    const ScriptFieldCommandList list = BuildList(GameClass("Packet"), kScriptFieldWriteKey);
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list[0].metaFlags, 0x800u);
    // The second field is the boolean, which has 0x100 on top of the 0x800 common to all: 0x900.
    EXPECT_EQ(list[1].metaFlags, 0x900u);
    EXPECT_EQ(list[2].metaFlags, 0x800u);
    EXPECT_EQ(std::string(list[2].typeName), "String");
    // The command stores the runtime's own offset of the field, which is what a transfer adds to
    // the object's address.
    EXPECT_EQ(list[0].offset, ScriptFieldOffset(FindScriptField(GameClass("Packet"), "count")));
}

// The chain DeepRoot -> Level1 -> ... : the class at depth 8 keeps its
// number but loses its class and list fields.
TEST_F(ScriptFieldFilterTest, DepthLimitDropsClassAndListFieldsAtDepthEight)
{
    const ScriptFieldCommandList list = BuildList(GameClass("DeepRoot"), kScriptFieldWriteKey);
    const std::vector<std::string> names = CommandNames(list);
    // next(Level1) + value for Level1..Level8, the lists give no command yet.
    EXPECT_EQ(std::count(names.begin(), names.end(), "next"), 8);
    // Level n is at depth n. DeepRoot and Level1 to Level7 each give a next, which makes eight,
    // and Level1 to Level8 each give a value, also eight, since the number survives at the limit.
    EXPECT_EQ(std::count(names.begin(), names.end(), "value"), 8);
    EXPECT_TRUE(list.depthErrorReported);
    // Level8 loses two fields, next and numbers, but the message appears once: depthErrorReported
    // holds back the second.
    EXPECT_EQ(ErrorsContaining("Serialization depth limit exceeded at 'Deep::Level8'. There may be an object composition cycle "
                               "in one or more of your serialized classes."),
              1);
}

TEST_F(ScriptFieldFilterTest, DepthMessageIsLoggedOncePerCacheBuild)
{
    std::atomic<void*> slot{nullptr};
    // Lives outside the lists and is passed to each request, so one report covers all the lists of
    // the cache.
    uint8_t reported = 0;
    for (ScriptFieldCommandKey key : {kScriptFieldReadKey, kScriptFieldWriteKey, kScriptFieldTypeTreeKey, kScriptFieldRemapKey})
        EXPECT_NE(ScriptFieldTransfer::GetCommandList(slot, GameClass("DeepRoot"), key, reported), nullptr);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(ErrorsContaining("Serialization depth limit exceeded"), 1);
    // A list built without a cache reports again.
    BuildList(GameClass("DeepRoot"), kScriptFieldReadKey);
    // BuildList is given no flag from earlier, so its list starts unreported and logs the message
    // a second time.
    EXPECT_EQ(ErrorsContaining("Serialization depth limit exceeded"), 2);
    // The cache was created into the test's own slot, so the test has to free it. The lists handed
    // out above belong to it and must not be used afterwards.
    ScriptFieldCommandCache::Free(static_cast<ScriptFieldCommandCache*>(slot.load()));
}

TEST_F(ScriptFieldFilterTest, DepthLimitIsJudgedOnlyForClassAndArrayLikeFields)
{
    ScriptClass level = GameClass("Level8", "Deep");
    // Depth 8 is the first that is refused and 7 the last that is allowed. A plain number is not
    // measured against the limit at all, so it passes at 8.
    EXPECT_TRUE(Passes(level, "value", 8));
    EXPECT_FALSE(Passes(level, "next", 8));
    EXPECT_FALSE(Passes(level, "numbers", 8));
    EXPECT_TRUE(Passes(level, "next", 7));
    EXPECT_TRUE(Passes(level, "numbers", 7));
}

TEST_F(ScriptFieldFilterTest, EnemyKeepsItsPublicNumberPrivateSerializedStringAndList)
{
    ScriptClass enemy = GameClass("Enemy");
    EXPECT_TRUE(Passes(enemy, "health"));
    EXPECT_TRUE(Passes(enemy, "m_Name"));
    EXPECT_TRUE(Passes(enemy, "waypoints"));
    // Shows that waypoints passed as an array or list, with health as the counterexample.
    EXPECT_TRUE(IsScriptArrayOrList(ScriptClassOfType(ScriptFieldType(FindScriptField(enemy, "waypoints")))));
    EXPECT_FALSE(IsScriptArrayOrList(ScriptClassOfType(ScriptFieldType(FindScriptField(enemy, "health")))));
}

TEST_F(ScriptFieldFilterTest, OnlySerializableClassesOfLoadedScriptAssembliesExpand)
{
    // Only fieldClass is ever set, so the answer has to come from the class alone and not from the
    // field that uses it.
    ScriptFieldDescriptor descriptor;
    descriptor.fieldClass = GameClass("Loadout");
    EXPECT_TRUE(IsCustomSerializableClass(descriptor));
    descriptor.fieldClass = GameClass("Padded"); // not marked serializable
    EXPECT_FALSE(IsCustomSerializableClass(descriptor));
    descriptor.fieldClass = ScriptClassOfType(ScriptFieldType(FindScriptField(GameClass("Enemy"), "waypoints")));
    EXPECT_FALSE(IsCustomSerializableClass(descriptor)); // core library
}
} // namespace
