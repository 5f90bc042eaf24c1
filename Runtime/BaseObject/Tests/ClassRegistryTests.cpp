// The class registry: records, names, bases and the derived-class matrix.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
using TestSupport::LogCapture;
#include "Runtime/BaseObject/Tests/TestClasses.h"
#include "Runtime/Core/Strings.h"

namespace
{
// The tests on this fixture count on a fixed set of registered classes, 13 of them; the matrix
// test checks that number.
class ClassRegistry : public EngineFixture
{
};

// A walk up the base records: what the matrix must agree with.
bool WalkDerives(ClassID derived, ClassID base)
{
    // Records are compared by address. An unknown base gives a null target and an unknown derived
    // class a null start, and in both cases the loop body is skipped and the answer is false. A
    // registered class matches itself on the first step; 49 reaches 18 by way of 130.
    const ClassRecord* target = FindClassRecord(base);
    for (const ClassRecord* record = FindClassRecord(derived); record != nullptr && target != nullptr; record = record->base)
    {
        if (record == target)
            return true;
    }
    return false;
}
} // namespace

TEST_F(ClassRegistry, RecordsHoldWhatTheClassesRegistered)
{
    struct Case
    {
        ClassID id;
        const char* name;
        ClassID base;
        bool isAbstract;
        bool hasFactory;
    };
    // The rows cover the flag and the factory independently: Renderer is abstract and still has a
    // factory, while Object and Behaviour are abstract without one.
    const Case cases[] = {
        {0, "Object", 0, true, false},          {18, "EditorExtension", 0, false, true}, {1, "GameObject", 18, false, true},
        {2, "Component", 18, false, true},      {8, "Behaviour", 2, true, false},        {25, "Renderer", 2, true, true},
        {130, "NamedObject", 18, true, false},  {49, "TextAsset", 130, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ClassRecord* record = FindClassRecord(c.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->classId, c.id);
        EXPECT_STREQ(record->name, c.name);
        EXPECT_STREQ(ClassIdToName(c.id), c.name);
        EXPECT_EQ(ClassNameToId(c.name), c.id);
        // For Object the answer is 0 although it has no base, the same as for a direct child of
        // Object. The null base pointer checked after the loop is what tells the two apart.
        EXPECT_EQ(GetBaseClassId(c.id), c.base);
        EXPECT_EQ(record->isAbstract, c.isAbstract);
        EXPECT_EQ(record->factory != nullptr, c.hasFactory);
        EXPECT_GT(record->instanceSize, 0);
    }
    EXPECT_EQ(FindClassRecord(0)->base, nullptr);
    EXPECT_EQ(FindClassRecord(49)->base, FindClassRecord(130));
    EXPECT_EQ(FindClassRecord(49)->instanceSize, static_cast<int32_t>(sizeof(test::TextAsset)));
}

TEST_F(ClassRegistry, UnknownIdsAndNamesGiveTheEmptyAnswers)
{
    // 3 and 235 are inside the id range but unregistered, 236 is the first id past it, and the
    // rest lie far outside or below zero. They must give the same empty answers.
    for (ClassID id : {3, 235, 236, -1, 1000, INT32_MIN})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(FindClassRecord(id), nullptr);
        EXPECT_STREQ(ClassIdToName(id), "");
        EXPECT_EQ(GetBaseClassId(id), 0);
        EXPECT_EQ(CreateObjectOfClass(id, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    }
    // Near misses: wrong case, a trailing blank and a name cut short. A lookup by prefix or
    // without regard to case would find GameObject or Object here.
    for (const char* name : {"nope", "", "gameobject", "GameObject ", "Objec"})
        EXPECT_EQ(ClassNameToId(name), -1) << name;
    EXPECT_EQ(ClassNameToId(static_cast<const char*>(nullptr)), -1);
}

TEST_F(ClassRegistry, NamesAreFoundFromAnyStringKind)
{
    // The same lookup is reached from std::string, std::string_view and EngineString, so a caller
    // need not convert first.
    const std::string text = "Transform";
    const EngineString engineText("Camera");
    EXPECT_EQ(ClassNameToId(text), 4);
    EXPECT_EQ(ClassNameToId(std::string_view(text)), 4);
    EXPECT_EQ(ClassNameToId(engineText), 20);
    // A name is compared in full, not up to an embedded stop.
    EXPECT_EQ(ClassNameToId(std::string_view("Camera\0x", 8)), -1);
}

TEST_F(ClassRegistry, TheMatrixAgreesWithTheBaseChainForEveryPair)
{
    int registered = 0;
    for (ClassID a = 0; a < kClassIdCount; ++a)
    {
        if (FindClassRecord(a) != nullptr)
            ++registered;
        for (ClassID b = 0; b < kClassIdCount; ++b)
            ASSERT_EQ(IsClassDerivedFrom(a, b), WalkDerives(a, b)) << a << " from " << b;
    }
    // Pins the number of records, because the pair loop would also pass on an empty registry,
    // where both sides answer false. Adding a class to the fixture means changing this count.
    EXPECT_EQ(registered, 13);
}

TEST_F(ClassRegistry, DerivationAnswers)
{
    struct Case
    {
        ClassID derived;
        ClassID base;
        bool expected;
    };
    // The chain used most is 4 to 2 to 18 to 0. Derivation runs one way, so 4 from 2 holds and 2
    // from 4 does not, and two branches under one base, as 20 and 25, are unrelated.
    const Case cases[] = {
        {4, 4, true},     {4, 2, true},    {4, 18, true},  {4, 0, true},   {2, 4, false},  {20, 8, true},
        {20, 25, false},  {23, 25, true},  {49, 130, true}, {130, 49, false}, {1, 2, false},
        // Unregistered classes are derived from nothing, not even themselves.
        {3, 3, false},    {3, 0, false},   {0, 3, false},
        // Ids outside the matrix are never derived.
        {236, 236, false}, {-1, 0, false}, {0, -1, false}, {4, 236, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsClassDerivedFrom(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
    for (ClassID id = 0; id < kClassIdCount; ++id)
        EXPECT_EQ(IsClassDerivedFrom(id, id), FindClassRecord(id) != nullptr) << id;
}

TEST_F(ClassRegistry, CollectDerivedClassIdsListsAscendingAndCanSkipAbstractClasses)
{
    // The list starts with 99 so that a call which cleared it or wrote from the front would show.
    std::vector<ClassID> creatable{99};
    CollectDerivedClassIds(2, creatable, true);
    // 8 and 25 are left out as abstract. 25 does have a factory, so the filter goes by the
    // abstract flag and not by whether the class can be made.
    EXPECT_EQ(creatable, (std::vector<ClassID>{99, 2, 4, 20, 23, 114})) << "appended after what the list held";

    std::vector<ClassID> all;
    CollectDerivedClassIds(2, all, false);
    EXPECT_EQ(all, (std::vector<ClassID>{2, 4, 8, 20, 23, 25, 114}));

    std::vector<ClassID> none;
    CollectDerivedClassIds(3, none, false);
    CollectDerivedClassIds(-5, none, false);
    EXPECT_TRUE(none.empty());
}

TEST_F(ClassRegistry, ASecondRecordForAnIdIsIgnored)
{
    LogCapture log;
    // Name, base and abstract flag all differ from the real record of 4, so a partial overwrite
    // shows up in one of the checks below. The new name must not enter the name lookup either.
    AddClassRecord(4, 0, "Impostor", 8, nullptr, true);
    EXPECT_STREQ(ClassIdToName(4), "Transform");
    EXPECT_EQ(ClassNameToId("Impostor"), -1);
    EXPECT_FALSE(FindClassRecord(4)->isAbstract);
    EXPECT_EQ(log.Count(), 0u) << "silently";
}

TEST_F(ClassRegistry, BadRegistrationsAreRefusedWithAnError)
{
    LogCapture log;
    AddClassRecord(236, 0, "TooHigh", 8, nullptr, false);
    AddClassRecord(-3, 0, "Negative", 8, nullptr, false);
    AddClassRecord(77, 0, nullptr, 8, nullptr, false);
    // A second class under a taken name would make the name ambiguous.
    AddClassRecord(78, 0, "Transform", 8, nullptr, false);
    // One error for each of the four calls: an id too high, a negative id, a null name and a name
    // already taken.
    EXPECT_EQ(log.Count(), 4u);
    EXPECT_EQ(ClassNameToId("TooHigh"), -1);
    EXPECT_EQ(ClassNameToId("Negative"), -1);
    EXPECT_EQ(FindClassRecord(77), nullptr);
    EXPECT_EQ(FindClassRecord(78), nullptr);
    // The refused class 78 must not have taken the name over from 4.
    EXPECT_EQ(ClassNameToId("Transform"), 4);
}

TEST_F(ClassRegistry, AClassWhoseBaseIsMissingIsARootOfItsOwn)
{
    // The lambda captures nothing, so it converts to the plain function pointer a step needs. Id
    // 151 is not registered, which leaves the new record without a base to link to.
    AddClassCallbacks(150, [] { AddClassRecord(150, 151, "Orphan", 8, nullptr, false); }, nullptr, nullptr, nullptr);
    CallAllClassRegistrations();
    EXPECT_EQ(FindClassRecord(150)->base, nullptr);
    // A base id of 0 does not prove derivation from class 0: it is also the answer when there is
    // no base record, as the matrix checks below show.
    EXPECT_EQ(GetBaseClassId(150), 0);
    EXPECT_TRUE(IsClassDerivedFrom(150, 150));
    EXPECT_FALSE(IsClassDerivedFrom(150, 0));
    EXPECT_FALSE(IsClassDerivedFrom(150, 151));
}

TEST(ClassRegistration, AClassRegistersItsMissingBasesFirst)
{
    // Uses its own engine scope and installs the step of TextAsset alone, so the records for 130,
    // 18 and 0 can have come only from TextAsset registering its bases.
    const EngineRunScope engine;
    AddClassCallbacks(test::TextAsset::kClassID, &test::TextAsset::RegisterClass, nullptr, nullptr, nullptr);
    CallAllClassRegistrations();
    std::vector<ClassID> chain;
    for (const ClassRecord* record = FindClassRecord(49); record != nullptr; record = record->base)
        chain.push_back(record->classId);
    EXPECT_EQ(chain, (std::vector<ClassID>{49, 130, 18, 0}));
    EXPECT_TRUE(FindClassRecord(0)->isAbstract);
    EXPECT_EQ(FindClassRecord(0)->factory, nullptr);
    EXPECT_TRUE(IsClassDerivedFrom(49, 0));
    // GameObject shares the base 18 but is not on the chain from 49, so it stays unregistered.
    EXPECT_EQ(FindClassRecord(1), nullptr);
}

// There is deliberately no fixture and no engine scope here, since the calls must be made while
// the registry is not running.
TEST(ClassRegistryBeforeStartUp, RegistrationsAreRefusedAndQueriesAnswerEmpty)
{
    LogCapture log;
    AddClassRecord(18, 0, "EditorExtension", 8, nullptr, false);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(FindClassRecord(18), nullptr);
    EXPECT_EQ(ClassNameToId("EditorExtension"), -1);
    EXPECT_FALSE(IsClassDerivedFrom(18, 18));
}
