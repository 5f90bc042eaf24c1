// The requirement, conflict and multiple-allowed tables over the player's
// class list.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Misc/Tests/ComponentRulesTestSupport.h"

using namespace ComponentRulesSupport;

namespace
{
// One requirement: owner, and each class derived from it, needs other. Names are kept instead of
// ids because these tables are built before SetUp registers the classes.
struct Rule
{
    const char* owner;
    const char* other;
};

// The engine's declared rules, as the engine's documentation tables them.
const Rule kRequirementRows[] = {
    {"Renderer", "Transform"}, {"MeshFilter", "Transform"}, {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"}, {"WorldParticleCollider", "Transform"}, {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"}, {"Camera", "Transform"}, {"Light", "Transform"},
    {"SpriteRenderer", "Transform"}, {"Rigidbody", "Transform"}, {"Rigidbody2D", "Transform"},
    {"Collider2D", "Transform"}, {"Joint2D", "Transform"}, {"Joint2D", "Rigidbody2D"}, {"GUIElement", "Transform"},
    {"AudioSource", "Transform"}, {"AudioListener", "Transform"}, {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"}, {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"}, {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"}, {"AudioChorusFilter", "AudioBehaviour"}, {"TextMesh", "Transform"},
    {"TextMesh", "MeshRenderer"}, {"Collider", "Transform"}, {"Joint", "Rigidbody"}, {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"}, {"GUILayer", "Camera"}, {"Halo", "Transform"}, {"Canvas", "RectTransform"},
    {"Cloth", "Transform"}, {"ClothRenderer", "InteractiveCloth"}, {"SkinnedCloth", "SkinnedMeshRenderer"},
};

// Each conflict is written from both sides: SpriteRenderer lists MeshFilter and MeshRenderer, and
// both of them list SpriteRenderer. A new pair needs both entries, since the tests read only the
// row of the class asked about and of its bases.
const std::vector<std::pair<const char*, std::vector<const char*>>> kConflictRows = {
    {"MeshFilter", {"SpriteRenderer"}},
    {"MeshRenderer", {"SpriteRenderer"}},
    {"SpriteRenderer", {"MeshFilter", "MeshRenderer"}},
    {"Rigidbody", {"Rigidbody2D", "Collider2D", "Joint2D"}},
    {"Collider", {"Rigidbody2D", "Collider2D", "Joint2D"}},
    {"Joint", {"Rigidbody2D", "Collider2D", "Joint2D"}},
    {"ConstantForce", {"Rigidbody2D", "Collider2D", "Joint2D"}},
    {"Rigidbody2D", {"Rigidbody", "Collider", "Joint", "ConstantForce"}},
    {"Collider2D", {"Rigidbody", "Collider", "Joint", "ConstantForce"}},
    {"Joint2D", {"Rigidbody", "Collider", "Joint", "ConstantForce"}},
};

// Exact classes, not families: BoxCollider is listed while its base Collider is not, and a derived
// class gains nothing from its base.
const char* const kMultipleAllowedClasses[] = {
    "SpringJoint2D", "DistanceJoint2D", "HingeJoint2D", "SliderJoint2D", "WheelJoint2D", "HingeJoint",
    "FixedJoint", "CharacterJoint", "ConfigurableJoint", "SpringJoint", "AudioSource", "OffMeshLink",
    "Skybox", "DurnexBehaviour", "NetworkView", "BoxCollider", "SphereCollider", "CapsuleCollider",
    "MeshCollider", "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D", "PolygonCollider2D",
};

// A plain vector lets GoogleTest compare and print the contents; the order of the set is kept.
std::vector<int32_t> AsVector(const SortedIntSet& set)
{
    return std::vector<int32_t>(set.begin(), set.end());
}

class ComponentRulesTest : public PlayerClassesTest
{
};
} // namespace

// Checks the test's own tables first: a row lost or added by mistake changes a count, and a
// misspelt class name is reported by name.
TEST_F(ComponentRulesTest, TablesHoldTheDeclaredNumberOfRows)
{
    EXPECT_EQ(std::size(kRequirementRows), 37u);
    EXPECT_EQ(kConflictRows.size(), 10u);
    EXPECT_EQ(std::size(kMultipleAllowedClasses), 23u);
    for (const Rule& row : kRequirementRows)
    {
        EXPECT_GE(ClassNameToId(row.owner), 0) << row.owner;
        EXPECT_GE(ClassNameToId(row.other), 0) << row.other;
    }
}

// Every class's set is exactly what the rows of its own class and of its
// bases put there, and nothing flows from a required class back to its owner.
TEST_F(ComponentRulesTest, EveryClassGetsTheRulesOfItselfAndItsBases)
{
    for (ClassID classId = 0; classId < kClassIdCount; ++classId)
    {
        // Not every id in the range belongs to a class, so the gaps are skipped.
        if (FindClassRecord(classId) == nullptr)
            continue;
        // The expected set is worked out from the rows. HingeJoint2D derives from Joint2D, whose
        // two rows give Transform and Rigidbody2D. std::set drops duplicates and sorts upwards,
        // which matches the order of SortedIntSet.
        std::set<int32_t> required;
        for (const Rule& row : kRequirementRows)
            if (IsClassDerivedFrom(classId, ClassNameToId(row.owner)))
                required.insert(ClassNameToId(row.other));
        std::set<int32_t> conflicting;
        for (const auto& row : kConflictRows)
            if (IsClassDerivedFrom(classId, ClassNameToId(row.first)))
                for (const char* other : row.second)
                    conflicting.insert(ClassNameToId(other));
        // Whole lists are compared, so an extra class fails just as a missing one does.
        EXPECT_EQ(AsVector(GetRequiredClasses(classId)), std::vector<int32_t>(required.begin(), required.end()))
            << ClassIdToName(classId);
        EXPECT_EQ(AsVector(GetConflictingClasses(classId)), std::vector<int32_t>(conflicting.begin(), conflicting.end()))
            << ClassIdToName(classId);
    }
}

TEST_F(ComponentRulesTest, NamedCasesGiveTheirSets)
{
    // Literal ids, independent of the row tables, and in ascending order because the comparison is
    // element by element. Requirements are not followed further: Canvas needs only 224, its
    // RectTransform, and AudioChorusFilter only 180, its AudioBehaviour. Animator and
    // RectTransform have no rows and expect empty sets.
    const struct
    {
        const char* name;
        std::vector<int32_t> required;
        std::vector<int32_t> conflicting;
    } cases[] = {
        {"MeshRenderer", {4}, {212}},
        {"TextMesh", {4, 23}, {}},
        {"HingeJoint2D", {4, 50}, {54, 56, 57, 75}},
        {"AudioChorusFilter", {180}, {}},
        {"Animator", {}, {}},
        {"BoxCollider", {4}, {50, 53, 230}},
        {"CircleCollider2D", {4}, {54, 56, 57, 75}},
        {"Rigidbody", {4}, {50, 53, 230}},
        {"RectTransform", {}, {}},
        {"Canvas", {224}, {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AsVector(GetRequiredClasses(Id(c.name))), c.required) << c.name;
        EXPECT_EQ(AsVector(GetConflictingClasses(Id(c.name))), c.conflicting) << c.name;
    }
}

TEST_F(ComponentRulesTest, MultipleAllowedIsExactClassOnly)
{
    // The count over the whole range and the check by name work together: 23 allowed ids, all 23
    // of them the listed classes, leaves no room for another. Ids without a class are asked too
    // and must answer false.
    int allowed = 0;
    for (ClassID classId = 0; classId < kClassIdCount; ++classId)
        allowed += IsMultipleAllowed(classId) ? 1 : 0;
    EXPECT_EQ(allowed, 23);
    for (const char* name : kMultipleAllowedClasses)
        EXPECT_TRUE(IsMultipleAllowed(Id(name))) << name;
    // Bases of allowed classes are among these: Collider and Joint2D stay single although classes
    // derived from them may repeat.
    for (const char* name : {"Collider", "PolygonColliderBase2D", "Rigidbody", "Joint2D", "Behaviour", "Transform"})
        EXPECT_FALSE(IsMultipleAllowed(Id(name))) << name;
}

TEST_F(ComponentRulesTest, IsClassRequiredMatchesExactIdsOnly)
{
    // The set is {4, 23}. The lookup compares plain ids, so a caller that wants a derived class to
    // satisfy a requirement has to test the inheritance itself.
    const SortedIntSet& textMesh = GetRequiredClasses(Id("TextMesh"));
    EXPECT_TRUE(IsClassRequired(textMesh, 4));
    EXPECT_TRUE(IsClassRequired(textMesh, 23));
    EXPECT_FALSE(IsClassRequired(textMesh, 25)) << "a base of a required class is not itself required";
    EXPECT_FALSE(IsClassRequired(textMesh, 224)) << "nor a subclass";
}

TEST_F(ComponentRulesTest, UnknownAndOutOfRangeIdsHaveNoRules)
{
    // Covers both ends of the range: -1 lies below it, kClassIdCount is the first id past it and
    // 100000 is far beyond. 203 lies next to the test classes' 201 and 202 and must stay
    // unregistered for this test to mean anything.
    for (ClassID classId : {-1, 0, 203, static_cast<int>(kClassIdCount), 100000})
    {
        EXPECT_TRUE(GetRequiredClasses(classId).Empty()) << classId;
        EXPECT_TRUE(GetConflictingClasses(classId).Empty()) << classId;
        EXPECT_FALSE(IsMultipleAllowed(classId)) << classId;
    }
}

// Uses plain TEST because the set needs no running engine.
TEST(SortedIntSetTest, InsertKeepsValuesUniqueAndAscending)
{
    SortedIntSet set;
    const int32_t values[] = {50, 4, 230, 4, -7, 50};
    std::vector<bool> inserted;
    // Insert tells whether the value was new. 50, 4 and 230 go in, the second 4 is refused, -7
    // goes to the front and the second 50 is refused, which leaves -7, 4, 50, 230.
    for (int32_t value : values)
        inserted.push_back(set.Insert(value));
    EXPECT_EQ(inserted, (std::vector<bool>{true, true, true, false, true, false}));
    EXPECT_EQ(std::vector<int32_t>(set.begin(), set.end()), (std::vector<int32_t>{-7, 4, 50, 230}));
    EXPECT_TRUE(set.Contains(230));
    // 5 would belong between 4 and 50, so finding the place where a value would go must not count
    // as finding the value.
    EXPECT_FALSE(set.Contains(5));
}
