/*
 * Looks up paths through FindByPath and FindTransformFromRoot in scenes where siblings share a
 * name, so that a step may have to be retried with a later sibling. Each test builds a small
 * active hierarchy with the fixture's helpers and compares the returned Transform pointers with
 * the nodes it built. The cases cover the time spent on repeated detours, the choice among equal
 * names and the cut-off for very long paths.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace transformpathsearchwork
{
class TransformPathSearchWork : public SceneTest
{
protected:
    static Transform& Node(const char* name, bool active = true) { return TransformOf(MakeGameObject(name, active)); }

    static Transform& NodeUnder(Transform& father, const char* name, bool active = true)
    {
        Transform& node = Node(name, active);
        LinkChildRaw(father.GetGameObject(), node.GetGameObject(), active);
        return node;
    }

    // Adds no separators, so the element must bring its own slashes: "a/../" twice with the tail
    // "x" gives "a/../a/../x".
    static std::string Repeat(const std::string& element, int count, const std::string& tail)
    {
        std::string path;
        for (int i = 0; i < count; ++i)
            path += element;
        return path + tail;
    }
};

TEST_F(TransformPathSearchWork, SameNamedSiblingsOnABackAndForthPathDoNotMultiplyTheWork)
{
    // P holds twelve children named "a", none with a child "x": every
    // "a/.." step comes back to P, so an unbounded search tries 12^40 ways.
    Transform& top = Node("P");
    std::vector<Transform*> children;
    for (int i = 0; i < 12; ++i)
        children.push_back(&NodeUnder(top, "a"));
    Transform& last = *children.back();
    // Only the twelfth child gets a "y", so the final "a/y" fails under eleven siblings before it
    // matches.
    NodeUnder(last, "y");

    struct Case
    {
        const char* what;
        std::string path;
        bool viaRoot;
        bool found;
    };
    // In "a//P/" the second slash makes the rest an absolute path, so the search returns to P
    // through the scene instead of through "..". The rows ending in "x" cannot succeed early,
    // because P has no child of that name.
    const Case cases[] = {
        {"relative, no match", Repeat("a/../", 40, "x"), false, false},
        {"relative, found under the last child", Repeat("a/../", 40, "a/y"), false, true},
        {"through the root again, no match", Repeat("a//P/", 40, "x"), false, false},
        {"through the root again, found", Repeat("a//P/", 40, "a/y"), false, true},
        {"from the scene, no match", "P/" + Repeat("a/../", 40, "x"), true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        const auto start = std::chrono::steady_clock::now();
        Transform* found = test.viaRoot ? FindTransformFromRoot(test.path.c_str()) : top.FindByPath(test.path.c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (test.found)
        {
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

TEST_F(TransformPathSearchWork, TheFirstMatchInChildOrderStillWins)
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
    // For "a/m/t/u", a (1) fails at its childless m (1), a (2) reaches t (2), which has no u, and
    // the search then backs up to m (3) and returns the u below t (3). A step up follows the
    // branch taken, so "a/m/t/u/.." gives t (3).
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

TEST_F(TransformPathSearchWork, NearTheNestingLimitTheWorkIsBoundedAndTheResultsAsBefore)
{
    // R holds three children named "a"; only the last has m/t/u/v below it.
    Transform& root = Node("R");
    NodeUnder(root, "a");
    NodeUnder(root, "a");
    Transform& t = NodeUnder(NodeUnder(NodeUnder(root, "a"), "m"), "t");
    Transform& v = NodeUnder(NodeUnder(t, "u"), "v");
    // 998 steps down and back up, then five more steps go past the limit
    // (wherever the search goes), three do not.
    std::string deep;
    // Each round nests two lookups, so 998 rounds use 1996 of the 2000 allowed. The five-step tail
    // makes 2001 and the three-step one 1999.
    for (int i = 0; i < 998; ++i)
        deep += "a/../";
    EXPECT_EQ(root.FindByPath((deep + "a/m/t/u/v").c_str()), nullptr);
    EXPECT_EQ(root.FindByPath((deep + "a/m/t").c_str()), &t);
    // The same tail without the detours finds v, so the null above comes from the nesting and not
    // from a gap in the scene.
    EXPECT_EQ(root.FindByPath("a/m/t/u/v"), &v);
}
} // namespace transformpathsearchwork
