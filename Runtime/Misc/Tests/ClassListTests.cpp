// The player's class list after start-up: which classes exist, under which
// ids, names and bases, which are abstract, and which are still empty shells.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Misc/Tests/ExpectedClassTable.h"
#include "Runtime/Misc/UnbuiltClasses.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace classlist_test;

namespace
{
// Checks the class registry that start-up fills against three tables: the expected classes, the
// unbuilt classes and the ids of the built ones. The fixture fills the registry anew for each test
// and shuts the engine down after it, so no test depends on another. RegisteredClassIds finds what
// is registered by probing each id from 0 up to kClassIdCount, so its result is ascending and free
// of duplicates. The tests then compare records, walk base chains, look classes up, make objects
// and build type trees from them.
std::vector<ClassID> RegisteredClassIds()
{
    std::vector<ClassID> ids;
    for (ClassID id = 0; id < kClassIdCount; ++id)
    {
        if (FindClassRecord(id) != nullptr)
            ids.push_back(id);
    }
    return ids;
}

class PlayerClassListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        RegisterPlayerClasses();
        CallAllClassRegistrations();
    }
    void TearDown() override
    {
        ShutdownEngine();
    }
};

TEST_F(PlayerClassListTest, RegistryHoldsExactlyTheTabledClasses)
{
    // Keyed by id, so two table entries with the same id would collapse into one and the size
    // check would fail.
    std::map<ClassID, ExpectedClass> expected;
    for (const ExpectedClass& entry : ExpectedClasses())
        expected[entry.classId] = entry;
    ASSERT_EQ(expected.size(), 158u);

    int abstractCount = 0;
    // The walk goes over the whole id range, not over the table, so a class that is registered but
    // not tabled fails as well as one that is missing.
    for (ClassID id = 0; id < kClassIdCount; ++id)
    {
        const ClassRecord* record = FindClassRecord(id);
        auto found = expected.find(id);
        if (found == expected.end())
        {
            EXPECT_EQ(record, nullptr) << "class " << id << " (" << (record ? record->name : "") << ") is not in the table";
            continue;
        }
        const ExpectedClass& want = found->second;
        ASSERT_NE(record, nullptr) << "class " << id << " " << want.name << " is missing";
        EXPECT_STREQ(record->name, want.name) << "class " << id;
        // A record without a base is compared as -1, because 0 is a real class id, that of Object.
        const ClassID baseId = record->base != nullptr ? record->base->classId : -1;
        EXPECT_EQ(baseId, want.baseClassId) << want.name;
        EXPECT_EQ(record->isAbstract, want.isAbstract) << want.name;
        // An abstract class has no factory or one that answers null (checked
        // where objects are made); every other class has one.
        if (!want.isAbstract)
        {
            EXPECT_NE(record->factory, nullptr) << want.name;
        }
        EXPECT_GT(record->instanceSize, 0) << want.name;
        abstractCount += record->isAbstract ? 1 : 0;
    }
    EXPECT_EQ(RegisteredClassIds().size(), 158u);
    EXPECT_EQ(abstractCount, 21);
}

TEST_F(PlayerClassListTest, EveryBaseClassIsRegisteredAndEveryChainEndsAtObject)
{
    for (ClassID id : RegisteredClassIds())
    {
        const ClassRecord* record = FindClassRecord(id);
        if (id == 0)
        {
            EXPECT_EQ(record->base, nullptr);
            continue;
        }
        ASSERT_NE(record->base, nullptr) << record->name;
        // The base pointer must be the very record the registry holds for that id, not another
        // record with equal contents.
        EXPECT_EQ(FindClassRecord(record->base->classId), record->base) << record->name;
        EXPECT_TRUE(IsClassDerivedFrom(id, 0)) << record->name;

        // The depth limit ends the walk if the base pointers form a loop, so a broken chain gives
        // a failed check and not a hang.
        int depth = 0;
        const ClassRecord* walk = record;
        while (walk->base != nullptr && depth < kClassIdCount)
        {
            walk = walk->base;
            ++depth;
        }
        EXPECT_EQ(walk->classId, 0) << record->name;
    }
}

TEST_F(PlayerClassListTest, LookupsByIdNameAndBase)
{
    EXPECT_STREQ(ClassIdToName(114), "DurnexBehaviour");
    EXPECT_EQ(ClassNameToId("SpriteRenderer"), 212);
    EXPECT_EQ(GetBaseClassId(224), 4);
    EXPECT_STREQ(ClassIdToName(0), "Object");
    EXPECT_EQ(ClassNameToId("RectTransform"), 224);

    std::vector<ClassID> creatableRenderers;
    CollectDerivedClassIds(25, creatableRenderers, true);
    // The comparison covers order too: ids come back ascending. With the last argument true the
    // abstract class 25 is left out; with false, below, the list also holds 25 itself, so the
    // starting class counts among its own results.
    EXPECT_EQ(creatableRenderers, (std::vector<ClassID>{23, 26, 96, 120, 137, 161, 199, 212}));

    std::vector<ClassID> allRenderers;
    CollectDerivedClassIds(25, allRenderers, false);
    EXPECT_EQ(allRenderers, (std::vector<ClassID>{23, 25, 26, 96, 120, 137, 161, 199, 212}));

    for (const ExpectedClass& entry : ExpectedClasses())
    {
        EXPECT_EQ(ClassNameToId(entry.name), entry.classId) << entry.name;
        EXPECT_STREQ(ClassIdToName(entry.classId), entry.name);
        // For Object the lookup answers 0, its own id, whereas the record walk in the first test
        // reads its missing base as -1; hence the special case.
        EXPECT_EQ(GetBaseClassId(entry.classId), entry.classId == 0 ? 0 : entry.baseClassId) << entry.name;
    }
}

TEST_F(PlayerClassListTest, EveryCreatableClassMakesAnObjectOfItsOwnClass)
{
    int created = 0;
    for (const ExpectedClass& entry : ExpectedClasses())
    {
        if (entry.isAbstract)
        {
            // Asking for an abstract class must give null, whether it has no factory or one that
            // makes nothing.
            EXPECT_EQ(CreateObjectOfClass(entry.classId, 0, kMemBaseObject, kCreateObjectDefault), nullptr) << entry.name;
            continue;
        }
        Object* object = CreateObjectOfClass(entry.classId, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr) << entry.name;
        EXPECT_EQ(object->GetClassID(), entry.classId) << entry.name;
        EXPECT_EQ(object->GetStampedClassID(), entry.classId) << entry.name;
        EXPECT_STREQ(object->GetClassName(), entry.name);
        DeleteObject(object);
        ++created;
    }
    // 158 classes less 21 abstract ones leaves 137 objects made. A change to the class table has
    // to be carried into both numbers, here and in the first test.
    EXPECT_EQ(created, 158 - 21);
}

TEST_F(PlayerClassListTest, AnUnbuiltClassDescribesItselfUnderItsOwnName)
{
    // A field-less class still names its own type at the root of its type
    // tree, with its base's fields below.
    for (const UnbuiltClass& entry : kUnbuiltClasses)
    {
        // An abstract class makes no object, so there is nothing to build a type tree from.
        if (FindExpected(entry.name)->isAbstract)
            continue;
        Object* object = CreateObjectOfClass(entry.classId, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr) << entry.name;
        TypeTree root;
        TypeTreeBuilder builder(root, kNoTransferOptions, object, static_cast<int32_t>(FindClassRecord(entry.classId)->instanceSize));
        object->BuildObjectTypeTree(builder);
        // The root node carries the class's own name as its type, while its field name is "Base"
        // whatever the class.
        EXPECT_EQ(std::string(root.m_Type.c_str()), entry.name);
        EXPECT_EQ(std::string(root.m_Name.c_str()), "Base") << entry.name;
        DeleteObject(object);
    }
}

TEST_F(PlayerClassListTest, UnbuiltListIsExactlyTheRegisteredClassesWithoutCodeOfTheirOwn)
{
    // Set difference: start from the registered ids and take away those with code of their own.
    // What remains must equal the unbuilt list, so giving a class code means moving it from one
    // list to the other.
    std::set<ClassID> withoutCode;
    for (ClassID id : RegisteredClassIds())
        withoutCode.insert(id);
    for (ClassID id : BuiltClassIds())
        withoutCode.erase(id);

    std::set<ClassID> listed;
    for (const UnbuiltClass& entry : kUnbuiltClasses)
    {
        EXPECT_TRUE(listed.insert(entry.classId).second) << entry.name << " is listed twice";
        EXPECT_STREQ(ClassIdToName(entry.classId), entry.name);
    }
    EXPECT_EQ(listed, withoutCode);
    // Not implied by the set comparison: erasing a built id that was never registered changes
    // nothing above, but makes this count come out wrong.
    EXPECT_EQ(listed.size(), 158u - BuiltClassIds().size());
}
} // namespace
