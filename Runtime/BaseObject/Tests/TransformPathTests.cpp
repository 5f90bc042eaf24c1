/*
 * Checks relative lookups from a Transform through FindByPath, scene-wide ones through
 * FindTransformFromRoot, and the match against a single game object through
 * MatchActiveGameObjectPath. Each test builds its own hierarchy with the fixture's helpers and
 * compares results by pointer, since several nodes may share a name. Relative lookups are expected
 * to find inactive nodes too, while scene-wide ones return a node only if it is active in the
 * hierarchy. Further tests cover backtracking among equal names and the limit of 2000 nested steps
 * in one lookup.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
class TransformPath : public SceneTest
{
protected:
    static Transform& Node(const char* name, bool active = true) { return TransformOf(MakeGameObject(name, active)); }

    // Returns the new child, so calls can be nested to build a chain. The tests count on siblings
    // being searched in the order of these calls.
    static Transform& NodeUnder(Transform& father, const char* name, bool active = true)
    {
        Transform& node = Node(name, active);
        LinkChildRaw(father.GetGameObject(), node.GetGameObject(), active);
        return node;
    }

    // Joins the copies with slashes but adds the tail as it stands, so the tail needs its own:
    // "n/.." twice with "/n" gives "n/../n/../n".
    static std::string Repeat(const std::string& element, int count, const std::string& tail = std::string())
    {
        std::string path;
        for (int i = 0; i < count; ++i)
            path += (i == 0 ? "" : "/") + element;
        return path + tail;
    }
    // The element `count` times, as written (it carries its own separators).
    static std::string Concatenated(const std::string& element, int count, const std::string& tail)
    {
        std::string path;
        for (int i = 0; i < count; ++i)
            path += element;
        return path + tail;
    }
};

TEST_F(TransformPath, RelativePaths)
{
    // R
    // ├── a      (z below it)
    // ├── a      (b, then c, below it)
    // ├── ..x
    // └── Case
    Transform& root = Node("R");
    Transform& firstA = NodeUnder(root, "a");
    Transform& z = NodeUnder(firstA, "z");
    Transform& secondA = NodeUnder(root, "a");
    Transform& b = NodeUnder(secondA, "b");
    Transform& c = NodeUnder(b, "c");
    Transform& dots = NodeUnder(root, "..x");
    NodeUnder(root, "Case");

    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // "a/b" has to give up the first "a", which holds only z, and go on to the second. Names match
    // whole and with case, hence null for "case", "Cas" and "Casey". Two dots are a step up only
    // when a slash or the end follows, so "..x" is an ordinary name. An empty path gives the
    // starting node, and a trailing slash changes nothing.
    const Case cases[] = {
        {&root, "", &root},
        {&b, "", &b},
        {&root, "a", &firstA},
        {&root, "a/b", &b},
        {&root, "a/b/c", &c},
        {&root, "a/z", &z},
        {&root, "a/", &firstA},
        {&root, "a/b/", &b},
        {&root, "a/q", nullptr},
        {&root, "case", nullptr},
        {&root, "Cas", nullptr},
        {&root, "Casey", nullptr},
        {&root, "b", nullptr},
        {&root, "..", nullptr},
        {&root, "../x", nullptr},
        {&root, "../", nullptr},
        {&root, "..x", &dots},
        {&b, "..", &secondA},
        {&b, "../..", &root},
        {&b, "../../a/z", &z},
        {&c, "../../../a/b/c", &c},
        {&root, "a/b/..", &secondA},
        {&root, "a/..", &root},
        {&b, "/R/a/b/c", &c},
        {&b, "/R", &root},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.from->GetName()) + " finds \"" + test.path + "\"");
        EXPECT_EQ(test.from->FindByPath(test.path), test.expected);
    }
    // Null differs from "", which returns the starting node. It stays out of the table because the
    // trace label appends the path to a std::string, which needs a non-null pointer.
    EXPECT_EQ(root.FindByPath(nullptr), nullptr);
}

TEST_F(TransformPath, NestingBeyondTwoThousandGivesNull)
{
    // Going down and back up nests one lookup per step: "n/.." twice is four.
    Transform& top = Node("top");
    Transform& n = NodeUnder(top, "n");
    struct Case
    {
        std::string path;
        int nesting;
        Transform* expected;
    };
    // 1000 rounds make exactly 2000 nested lookups, which still succeed, and one more step gives
    // null. 999 rounds and a step make 1998 + 1 = 1999.
    const Case cases[] = {
        {Repeat("n/..", 1000), 2000, &top},
        {Repeat("n/..", 1000, "/n"), 2001, nullptr},
        {Repeat("n/..", 999, "/n"), 1999, &n},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.nesting);
        EXPECT_EQ(top.FindByPath(test.path.c_str()), test.expected);
        // The counter is back to zero: a short lookup still works.
        EXPECT_EQ(top.FindByPath("n"), &n);
    }
}

TEST_F(TransformPath, ADeepChainIsFoundUpToTheNestingLimit)
{
    // chain[i] lies i levels below top, up to chain[2001]. The nodes are inactive, which does not
    // stop a relative lookup.
    Transform& top = Node("top", false);
    std::vector<Transform*> chain{&top};
    for (int i = 0; i < 2001; ++i)
        chain.push_back(&NodeUnder(*chain.back(), "n", false));
    EXPECT_EQ(top.FindByPath(Repeat("n", 2000).c_str()), chain[2000]);
    EXPECT_EQ(top.FindByPath(Repeat("n", 2001).c_str()), nullptr);
    // The limit counts the steps of one lookup, not the depth in the scene: two steps from
    // chain[1999] reach the node that the 2001-step path could not.
    EXPECT_EQ(chain[1999]->FindByPath("n/n"), chain[2001]);
}

TEST_F(TransformPath, AbsolutePathsSearchTheActiveGameObjects)
{
    Transform& world = Node("World");
    Transform& enemy = NodeUnder(world, "Enemy");
    Transform& weapon = NodeUnder(enemy, "Weapon");
    Transform& sleeping = NodeUnder(world, "Sleeping");
    // Deep is added below as an active object, so "World/Sleeping/Deep" gives null because of its
    // parent's state, not its own.
    sleeping.GetGameObject().SetActive(false);
    NodeUnder(sleeping, "Deep");
    Transform& dormant = Node("Dormant", false);
    NodeUnder(dormant, "Inside");

    struct Case
    {
        const char* path;
        Transform* expected;
    };
    // A leading slash ties the first name to a game object without a parent, so "/Enemy" fails
    // while "Enemy" is found. An empty path gives null here, as there is no starting node to
    // return.
    const Case cases[] = {
        {"World", &world},
        {"/World", &world},
        {"World/Enemy", &enemy},
        {"/World/Enemy/Weapon", &weapon},
        // Without the leading "/" a game object anywhere may start the path.
        {"Enemy", &enemy},
        {"Enemy/Weapon", &weapon},
        {"Weapon", &weapon},
        {"/Enemy", nullptr},
        {"/Weapon", nullptr},
        {"/", nullptr},
        {"", nullptr},
        {"World/Sleeping", nullptr},
        {"World/Sleeping/Deep", nullptr},
        {"Sleeping", nullptr},
        {"Dormant", nullptr},
        {"/Dormant/Inside", nullptr},
        {"World/Nobody", nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(FindTransformFromRoot(test.path), test.expected);
    }
    EXPECT_EQ(FindTransformFromRoot(nullptr), nullptr);
    // A path with a leading "/" met on the way down is absolute too.
    EXPECT_EQ(weapon.FindByPath("/World"), &world);
}

// The name "Enemy" uses up the first five characters of "Enemy2", and the remaining "2" is looked
// up as a child even without a slash. An Enemy with such a child therefore hides Enemy2 if it is
// tried first; without one, the search goes on to Enemy2.
TEST_F(TransformPath, AShorterNameMatchesAsAPrefix)
{
    struct Case
    {
        const char* name;
        bool enemyHasChild2;
        bool enemy2Tagged; // the tagged game objects are tried first
        const char* expected;
    };
    const Case cases[] = {
        {"Enemy tried first, with a child named 2", true, false, "child of Enemy"},
        {"Enemy tried first, without it", false, false, "Enemy2"},
        {"Enemy2 tagged, so tried first", true, true, "Enemy2"},
    };
    // The cases share one scene, so a leftover Enemy with a child "2" could answer the next
    // lookup. That is why each pass ends by switching both objects off.
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Transform& enemy = Node("Enemy");
        Transform* two = test.enemyHasChild2 ? &NodeUnder(enemy, "2") : nullptr;
        Transform& enemy2 = Node("Enemy2");
        if (test.enemy2Tagged)
            enemy2.GetGameObject().SetTag(7);

        Transform* found = FindTransformFromRoot("Enemy2");
        Transform* expected = std::string(test.expected) == "Enemy2" ? &enemy2 : two;
        EXPECT_EQ(found, expected);

        // Out of the active lists for the next case.
        enemy.GetGameObject().SetActive(false);
        enemy2.GetGameObject().SetActive(false);
    }
}

TEST_F(TransformPath, MatchingOneGameObject)
{
    Transform& root = Node("Root");
    Transform& child = NodeUnder(root, "Child");
    Transform& grandchild = NodeUnder(child, "Grandchild");
    // Made directly instead of through Node, with its name and active flag set by hand. The path
    // "Bare" matches its name in full, yet null is expected, since nothing in this test gives it a
    // Transform to return.
    GameObject& bare = Make<GameObject>();
    bare.SetName("Bare");
    bare.SetActiveFlagInternal(true);

    struct Case
    {
        const char* path;
        GameObject* gameObject;
        // When set, the object must have no parent: "Child/Grandchild" matches from Child with
        // false and gives null with true.
        bool rootOnly;
        Transform* expected;
    };
    // "Chil" fails because the object's whole name has to open the path. "RootChild" passes
    // because the rest after "Root" is matched with or without a slash.
    const Case cases[] = {
        {"Root", &root.GetGameObject(), true, &root},
        {"Root/Child", &root.GetGameObject(), true, &child},
        {"RootChild", &root.GetGameObject(), false, &child},
        {"Child/Grandchild", &child.GetGameObject(), false, &grandchild},
        {"Child/Grandchild", &child.GetGameObject(), true, nullptr},
        {"Chil", &child.GetGameObject(), false, nullptr},
        {"Other", &root.GetGameObject(), false, nullptr},
        {"Bare", &bare, false, nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(MatchActiveGameObjectPath(test.path, *test.gameObject, test.rootOnly), test.expected);
    }

    // The result must be active in the hierarchy.
    grandchild.GetGameObject().SetActive(false);
    // Child is still active here, so only the grandchild's own state can turn the match found in
    // the table into null.
    EXPECT_EQ(MatchActiveGameObjectPath("Child/Grandchild", child.GetGameObject(), false), nullptr);
    root.GetGameObject().SetActive(false);
    EXPECT_EQ(MatchActiveGameObjectPath("Root", root.GetGameObject(), true), nullptr);
}

TEST_F(TransformPath, SameNamedSiblingsOnABackAndForthPathDoNotMultiplyTheWork)
{
    // P holds twelve children named "a", none with a child "x": every
    // "a/.." step comes back to P, so an unbounded search tries 12^40 ways.
    Transform& top = Node("P");
    std::vector<Transform*> children;
    for (int i = 0; i < 12; ++i)
        children.push_back(&NodeUnder(top, "a"));
    Transform& last = *children.back();
    NodeUnder(last, "y");

    struct Case
    {
        const char* what;
        std::string path;
        // Such a path starts with "P/", since the scene search must first match P itself, where
        // the other rows already start at P.
        bool viaRoot;
        bool found;
    };
    const Case cases[] = {
        {"relative, no match", Concatenated("a/../", 40, "x"), false, false},
        {"relative, found under the last child", Concatenated("a/../", 40, "a/y"), false, true},
        {"through the root again, no match", Concatenated("a//P/", 40, "x"), false, false},
        {"through the root again, found", Concatenated("a//P/", 40, "a/y"), false, true},
        {"from the scene, no match", "P/" + Concatenated("a/../", 40, "x"), true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The span covers the lookup alone, not the building of the scene, and a steady clock is
        // not moved by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        Transform* found = test.viaRoot ? FindTransformFromRoot(test.path.c_str()) : top.FindByPath(test.path.c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (test.found)
        {
            // ASSERT leaves the test on null, before the next line dereferences the result.
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->GetParent(), &last);
        }
        else
        {
            EXPECT_EQ(found, nullptr);
        }
        // Bounded work takes milliseconds; the unbounded search would not end.
        EXPECT_LT(seconds, 5.0);
    }
}

TEST_F(TransformPath, TheFirstMatchInChildOrderStillWins)
{
    // R
    // ├── a (1)  m (1)
    // ├── a (2)  m (2) ── t (2)
    // │          m (3) ── t (3) ── u
    // └── a (3)  m (4) ── t (4) ── u ── v
    Transform& root = Node("R");
    Transform& a1 = NodeUnder(root, "a");
    NodeUnder(a1, "m");
    Transform& a2 = NodeUnder(root, "a");
    Transform& m2 = NodeUnder(a2, "m");
    Transform& t2 = NodeUnder(m2, "t");
    Transform& m3 = NodeUnder(a2, "m");
    Transform& t3 = NodeUnder(m3, "t");
    Transform& u3 = NodeUnder(t3, "u");
    Transform& a3 = NodeUnder(root, "a");
    Transform& m4 = NodeUnder(a3, "m");
    Transform& t4 = NodeUnder(m4, "t");
    Transform& u4 = NodeUnder(t4, "u");
    Transform& v4 = NodeUnder(u4, "v");

    struct Case
    {
        const char* path;
        Transform* expected;
    };
    // "a/m/t/../../m/t/u" first goes down to t (2), climbs two levels to a (2) and tries m (2)
    // again before m (3) leads to u. After "//R" the path restarts at the root, so "a/m//R/a/m/t"
    // gives the same t (2) as "a/m/t".
    const Case cases[] = {
        {"a", &a1},
        {"a/m/t", &t2},
        {"a/m/t/u", &u3},
        {"a/m/t/u/v", &v4},
        {"a/m/../m/t", &t2},
        {"a/m/../m/t/u", &u3},
        {"a/../a/../a/m/t/u/v", &v4},
        {"a/m/../../a/m/t/u", &u3},
        {"a/m/t/../../m/t/u", &u3},
        {"a/m/t/../../../a/m/t/u/v", &v4},
        {"a/m/t/u/../../../..", &root},
        {"a/m/t/u/..", &t3},
        {"a/m/t/u/../..", &m3},
        {"a/m//R/a/m/t", &t2},
        {"a/m//R/a/m/t/u/v", &v4},
        {"a/m/t/u/v/w", nullptr},
        {"a/../a/../a/q", nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(root.FindByPath(test.path), test.expected);
    }
}

TEST_F(TransformPath, NearTheNestingLimitTheWorkIsBoundedAndTheResultsAsBefore)
{
    // R holds three children named "a"; only the last has m/t/u/v below it.
    Transform& root = Node("R");
    // Neither of the first two has an "m", so the tail can only match below the third.
    NodeUnder(root, "a");
    NodeUnder(root, "a");
    Transform& t = NodeUnder(NodeUnder(NodeUnder(root, "a"), "m"), "t");
    Transform& v = NodeUnder(NodeUnder(t, "u"), "v");
    // 998 steps down and back up, then five more steps go past the limit
    // (wherever the search goes), three do not.
    std::string deep;
    for (int i = 0; i < 998; ++i)
        deep += "a/../";
    // 2 x 998 + 5 = 2001 steps, one past the limit, so the result is null although v exists. The
    // next path makes 1996 + 3 = 1999 and is found.
    EXPECT_EQ(root.FindByPath((deep + "a/m/t/u/v").c_str()), nullptr);
    EXPECT_EQ(root.FindByPath((deep + "a/m/t").c_str()), &t);
    EXPECT_EQ(root.FindByPath("a/m/t/u/v"), &v);
}
} // namespace
