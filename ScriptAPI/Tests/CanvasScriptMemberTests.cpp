// The canvas script classes' own members from C++ script code: the rect
// transform's value setters at their tolerance, corners, edge placement and
// sizes, screen conversions, layout mirroring and swapping, containment with
// and without a camera, the canvas renderer's vertex forms and limit, the
// canvas group as a ray-cast filter, and the two static notifications the
// engine raises by name.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace CanvasScriptMemberTests
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;
using SceneTest::RaisedBy;

// Passed to StartWithGameImage together with RegisterMemberScripts, which fills the image of this
// name with the two script classes below.
constexpr const char* kMemberImage = "CanvasMemberScripts.dll";

// Counts the dimension messages its game object receives.
class DimensionsWatcher : public E::DurnexBehaviour
{
public:
    // The tests write 0 here after their own setup, because laying out the rect can raise the
    // message too; what is read afterwards belongs to the setters under test.
    int32_t changes;
    void OnRectTransformDimensionsChange() { ++changes; }
};

// Destroys the object it is given at the first dimension message it hears.
class DimensionsDestroyer : public E::DurnexBehaviour
{
public:
    // A function-local static, so the test can name the victim without holding the component. It
    // outlives each test, which is why TearDown empties it.
    static Ref<E::Object>& Doomed()
    {
        static Ref<E::Object> s_Doomed;
        return s_Doomed;
    }
    static int& Heard()
    {
        static int s_Heard = 0;
        return s_Heard;
    }
    void OnRectTransformDimensionsChange()
    {
        // Counted before anything is destroyed, and also when there is no victim, so a message
        // that arrives after the destruction still shows up as a second count.
        ++Heard();
        // The victim moves to a local and the static is emptied before the destruction. A message
        // raised while the object is going away then finds nothing left to destroy, and the test
        // can read the empty static as proof that this ran.
        Ref<E::Object> doomed = Doomed();
        Doomed() = Ref<E::Object>();
        if (doomed)
            E::Object::DestroyImmediate(doomed);
    }
};

// What the static notifications reached.
struct NotificationNotes
{
    int firstRuns = 0;
    int secondRuns = 0;
    // When set, FirstWillRender raises after counting its run, so a raising run is still counted
    // in firstRuns.
    bool firstThrows = false;
    // Raw pointers, compared only by address with the rect the test made.
    std::vector<E::RectTransform*> reapplied;
    std::vector<std::string> loggedExceptions;
};
// One shared record, because the handlers are free functions and have no fixture to write to.
// SetUp replaces it with a fresh one before each test.
NotificationNotes& Notes()
{
    static NotificationNotes s_Notes;
    return s_Notes;
}
void FirstWillRender()
{
    ++Notes().firstRuns;
    if (Notes().firstThrows)
        Durnex::ThrowInvalidOperationException("layout rebuild failed");
}
void SecondWillRender() { ++Notes().secondRuns; }
// Only the message is kept; the other parameters are there to fit the signature
// SetScriptExceptionEntryWriter takes. A null message is stored as an empty string, since building
// a std::string from null is undefined.
void RecordLoggedException(const char* message, const char*, const char*, int, const char*, int, int, int, int)
{
    Notes().loggedExceptions.emplace_back(message != nullptr ? message : "");
}
void RecordReapply(Ref<E::RectTransform> driven) { Notes().reapplied.push_back(driven.Get()); }

void RegisterMemberScripts(Durnex::Image* image)
{
    using namespace Durnex;
    // The engine image is opened before either class is built, as both name an engine class,
    // DurnexBehaviour, as their parent.
    OpenImage("OrvelEngine.dll");
    ClassBuilder<DimensionsWatcher>(image, "", "DimensionsWatcher")
        .Parent<E::DurnexBehaviour>()
        .Field("changes", &DimensionsWatcher::changes)
        .Method<&DimensionsWatcher::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange")
        .Build();
    ClassBuilder<DimensionsDestroyer>(image, "", "DimensionsDestroyer")
        .Parent<E::DurnexBehaviour>()
        .Method<&DimensionsDestroyer::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange")
        .Build();
}

namespace
{
// The shape of the native entry behind SetVerticesInternal: the renderer, then the list, both as
// bare object pointers. It lets a test call the entry directly and pass null for the list.
typedef void (*SetVerticesListEntry)(ScriptingObjectPtr, ScriptingObjectPtr);

class CanvasMemberTest : public SceneTest::Fixture
{
protected:
    void SetUp() override
    {
        // The record is static and would otherwise carry counts and flags over from the test
        // before.
        Notes() = NotificationNotes();
        // A fatal failure inside the start-up leaves SetUp here, so the camera registry is not
        // touched after a failed start.
        ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kMemberImage, &RegisterMemberScripts));
        // The window size other numbers rest on: the screen centre (320, 240) in the containment
        // probes and the (640, 480) size of a fitted overlay canvas.
        GetCameraRegistry().SetWindowRect(0.0F, 0.0F, 640.0F, 480.0F);
    }
    void TearDown() override
    {
        // The static handlers are dropped before the base fixture shuts down. Tests do leave some
        // behind: the will-render test removes only its first handler, and a failed assertion can
        // skip a removal.
        E::Canvas::willRenderCanvases = Ref<E::WillRenderCanvasesHandler>();
        E::RectTransform::reapplyDrivenProperties = Ref<E::ReapplyDrivenPropertiesHandler>();
        DimensionsDestroyer::Doomed() = Ref<E::Object>();
        // Swapping with an empty temporary frees the storage as well as the elements, which
        // clear() need not do, so the static record holds no heap memory when the base TearDown
        // runs.
        std::vector<E::RectTransform*>().swap(Notes().reapplied);
        std::vector<std::string>().swap(Notes().loggedExceptions);
        SceneTest::Fixture::TearDown();
    }

    // Makes a game object with a rect transform inside a Script call and, when a parent is given,
    // attaches it there. The result is checked with EXPECT because gtest's ASSERT macros need a
    // function that returns void; after a failure the caller gets an empty reference.
    Ref<E::RectTransform> MakeRect(const char* name, const Ref<E::Transform>& parent = Ref<E::Transform>())
    {
        Ref<E::RectTransform> rect;
        Script([&] {
            rect = Durnex::New<E::GameObject>(S(name))->AddComponent<E::RectTransform>();
            if (parent)
                rect->SetParent(parent, false);
        });
        EXPECT_TRUE(static_cast<bool>(rect)) << name;
        return rect;
    }
    // Puts the component on the rect's own game object, so a watcher added this way sits beside
    // the rect whose messages it counts.
    template<class T>
    Ref<T> Add(const Ref<E::RectTransform>& rect)
    {
        Ref<T> added;
        Script([&] { added = rect->get_ownerGameObject()->AddComponent<T>(); });
        EXPECT_TRUE(static_cast<bool>(added));
        return added;
    }
    // Each vertex carries its index in position.x, so a copied vertex tells which source element
    // it came from: element 9 must arrive with x = 9. The callers run it inside Script, as it
    // creates a script array.
    static Ref<Durnex::Array<E::UIVertex>> NumberedVertices(int32_t count)
    {
        Ref<Durnex::Array<E::UIVertex>> vertices = Durnex::Array<E::UIVertex>::New(count);
        for (int32_t i = 0; i < count; ++i)
        {
            (*vertices)[i] = E::UIVertex::get_simpleVert();
            (*vertices)[i].position.x = static_cast<float>(i);
        }
        return vertices;
    }
    // Compares to within gtest's few units in the last place rather than exactly, and names the
    // corner index in the failure text.
    static void ExpectCorner(const E::Vector3& corner, float x, float y, float z, int index)
    {
        EXPECT_FLOAT_EQ(corner.x, x) << "corner " << index;
        EXPECT_FLOAT_EQ(corner.y, y) << "corner " << index;
        EXPECT_FLOAT_EQ(corner.z, z) << "corner " << index;
    }
};

// One of the five value setters, by its script property.
struct RectValueCase
{
    const char* name;
    std::function<void(E::RectTransform&, E::Vector2)> set;
    std::function<E::Vector2(E::RectTransform&)> get;
    bool changesDimensions; // a stored change reaches the dimension message
};

// For each setter and step, a fresh rect gets the start value and then the next one. What the
// getter returns, the watcher's count and, for the anchored position, the native local position
// show whether the second value was stored.
TEST_F(CanvasMemberTest, EachValueSetterIgnoresChangesBelowTheToleranceOfItsMagnitude)
{
    const std::vector<RectValueCase> setters = {
        {"anchorMin", [](E::RectTransform& r, E::Vector2 v) { r.set_anchorMin(v); }, [](E::RectTransform& r) { return r.get_anchorMin(); }, true},
        {"anchorMax", [](E::RectTransform& r, E::Vector2 v) { r.set_anchorMax(v); }, [](E::RectTransform& r) { return r.get_anchorMax(); }, true},
        {"anchoredPosition", [](E::RectTransform& r, E::Vector2 v) { r.set_anchoredPosition(v); },
         [](E::RectTransform& r) { return r.get_anchoredPosition(); }, false},
        {"sizeDelta", [](E::RectTransform& r, E::Vector2 v) { r.set_sizeDelta(v); }, [](E::RectTransform& r) { return r.get_sizeDelta(); }, true},
        {"pivot", [](E::RectTransform& r, E::Vector2 v) { r.set_pivot(v); }, [](E::RectTransform& r) { return r.get_pivot(); }, true},
    };
    // (start, new value, stored): below magnitude 80 the tolerance is 8e-5,
    // near 1000 it is 1e-3.
    struct Step
    {
        float start;
        float next;
        bool stored;
    };
    // Worked out: 3 to 3.00005 differs by 5e-5, under 8e-5, and is dropped; 3 to 3.0001 differs by
    // 1e-4 and is kept. At 1000 a difference of 9e-4 is still under 1e-3 and dropped, though it
    // would be kept at 3; 2e-3 is kept.
    const Step steps[] = {{3.0F, 3.00005F, false}, {3.0F, 3.0001F, true}, {0.5F, 0.50007F, false},
                          {1000.0F, 1000.0009F, false}, {1000.0F, 1000.002F, true}};
    Ref<E::RectTransform> parent = MakeRect("Parent");
    // The parent needs a size for anchors to matter: at 200 wide, moving one anchor by 0.0001
    // changes the child's width by 0.02, while under a zero-sized parent it would change nothing.
    Script([&] { parent->set_sizeDelta(E::Vector2{200.0F, 100.0F}); });
    for (const RectValueCase& setter : setters)
    {
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::string(setter.name) + " from " + std::to_string(step.start) + " to " + std::to_string(step.next));
            // A new rect for every step, so no value from an earlier step or setter takes part in
            // the comparison.
            Ref<E::RectTransform> rect = MakeRect("Valued", parent);
            Ref<DimensionsWatcher> watcher = Add<DimensionsWatcher>(rect);
            ::RectTransform& native = *Native<::RectTransform>(rect);
            Script([&] {
                // The y value is 0.25 in both calls, so only the change in x can decide whether
                // the second one is stored.
                setter.set(*rect, E::Vector2{step.start, 0.25F});
                // Reset after the start value is in place, since storing that one may have raised
                // the message already.
                watcher->changes = 0;
                const Vector3f localBefore = native.GetLocalPosition();
                setter.set(*rect, E::Vector2{step.next, 0.25F});
                // Exact equality is right here: the getter must return one of the two floats
                // unaltered, with no arithmetic in between.
                EXPECT_EQ(setter.get(*rect).x, step.stored ? step.next : step.start);
                EXPECT_EQ(watcher->changes, step.stored && setter.changesDimensions ? 1 : 0);
                // The anchored position moves the rect without resizing it and raises no dimension
                // message, so the native local position is the evidence instead. It must change
                // exactly when the value was stored.
                if (!setter.changesDimensions)
                {
                    EXPECT_EQ(native.GetLocalPosition().x != localBefore.x, step.stored) << "the position follows";
                }
            });
            // Removes the rect, and the watcher on it, before the next step, so they do not pile
            // up under the shared parent.
            DestroyObjectImmediate(&native.GetGameObject());
        }
    }

    // A NaN never compares equal, so it is stored every time.
    Ref<E::RectTransform> rect = MakeRect("NotANumber", parent);
    Ref<DimensionsWatcher> watcher = Add<DimensionsWatcher>(rect);
    Script([&] {
        watcher->changes = 0;
        rect->set_pivot(E::Vector2{NAN, 0.0F});
        EXPECT_TRUE(std::isnan(rect->get_pivot().x));
        // The same NaN again. A setter that skipped equal or nearly equal values by a plain
        // difference test must still let it through, hence two messages in all.
        rect->set_pivot(E::Vector2{NAN, 0.0F});
        EXPECT_TRUE(std::isnan(rect->get_pivot().x));
        EXPECT_EQ(watcher->changes, 2) << "each NaN pivot was stored and refreshed the rect";
    });
    // The pivot is read once more from the native object, so the result does not depend on the
    // script getter alone. The ASSERT comes first because the next line dereferences the pointer.
    ASSERT_NE(Native<::RectTransform>(rect), nullptr);
    EXPECT_TRUE(std::isnan(Native<::RectTransform>(rect)->GetPivot().x));
}

// Without a camera the point is compared directly with the rect and its edges count as inside;
// with one, the point becomes a ray that has to hit one of the quad's two triangles. The camera
// probes therefore stay clear of the edges and the diagonal.
TEST_F(CanvasMemberTest, ContainmentCountsEdgesWithoutACameraAndHitsTheTrianglesWithOne)
{
    // Rect (-50, -25, 100, 50) at the origin.
    Ref<E::RectTransform> rect = MakeRect("Area");
    Ref<E::Camera> camera;
    Script([&] {
        rect->set_sizeDelta(E::Vector2{100.0F, 50.0F});
        camera = Durnex::New<E::GameObject>(S("Eye"))->AddComponent<E::Camera>();
        camera->get_transform()->set_position(E::Vector3{0.0F, 0.0F, -10.0F});
    });
    ::Camera& eye = *Native<::Camera>(camera);
    // One world unit per pixel, the screen's centre on the origin.
    eye.SetOrthographic(true);
    // The orthographic size is half the view's height, so 240 spreads 480 units over the window's
    // 480 pixels. Screen (320, 240) then falls on world (0, 0).
    eye.SetOrthographicSize(240.0F);
    struct Probe
    {
        float x;
        float y;
        bool withCamera;
        bool inside;
        const char* what;
    };
    // The diagonal is the line y = x / 2. Screen (280, 260) is world (-40, 20), above the line's
    // -20 there; (360, 220) is (40, -20), below its 20, so each triangle is hit once. (380, 240)
    // is x = 60, past the edge at 50, and (320, 270) is y = 30, past the edge at 25.
    const Probe probes[] = {
        {50.0F, 0.0F, false, true, "exactly on the right edge"},
        {-50.0F, -25.0F, false, true, "exactly on a corner"},
        {50.001F, 0.0F, false, false, "just outside the right edge"},
        {0.0F, 25.01F, false, false, "just above the top edge"},
        {10.0F, 10.0F, false, true, "inside"},
        // The quad's diagonal runs from (-50, -25) to (50, 25).
        {320.0F - 40.0F, 240.0F + 20.0F, true, true, "through the first triangle"},
        {320.0F + 40.0F, 240.0F - 20.0F, true, true, "through the second triangle"},
        {320.0F + 60.0F, 240.0F, true, false, "beside the quad"},
        {320.0F, 240.0F + 30.0F, true, false, "above the quad"},
    };
    Script([&] {
        for (const Probe& probe : probes)
        {
            const bool inside = E::RectTransformUtility::RectangleContainsScreenPoint(
                rect, E::Vector2{probe.x, probe.y}, probe.withCamera ? camera : Ref<E::Camera>());
            EXPECT_EQ(inside, probe.inside) << probe.what;
        }
        // The point is far outside any rect in this scene, so the true result can only come from
        // the missing rect.
        EXPECT_TRUE(E::RectTransformUtility::RectangleContainsScreenPoint(Ref<E::RectTransform>(), E::Vector2{-1e9F, 1e9F},
                                                                          camera))
            << "a missing rect transform contains everything";
    });
}

// Covers the corner getters with good, short and null arrays, then placement against each parent
// edge, and sizing with fixed anchors under a parent with and without a rect.
TEST_F(CanvasMemberTest, CornersSizesAndEdgePlacementFollowTheRect)
{
    Ref<E::RectTransform> rect = MakeRect("Cornered");
    Script([&] {
        // Rect (10, 20, 100, 50): the rect is relative to the pivot.
        rect->set_sizeDelta(E::Vector2{100.0F, 50.0F});
        // The rect starts at minus pivot times size: 0.1 * 100 = 10 and 0.4 * 50 = 20. A pivot
        // outside 0 to 1 keeps every corner away from zero, so a missed offset shows.
        rect->set_pivot(E::Vector2{-0.1F, -0.4F});
        // One element more than the four corners; the 7s in the last one reveal a write past the
        // fourth.
        Ref<Durnex::Array<E::Vector3>> corners = Durnex::Array<E::Vector3>::New(5);
        (*corners)[4] = E::Vector3{7.0F, 7.0F, 7.0F};
        rect->FillLocalCorners(corners);
        // The order is bottom left, top left, top right, bottom right. Callers that index the
        // array depend on it.
        ExpectCorner((*corners)[0], 10.0F, 20.0F, 0.0F, 0);
        ExpectCorner((*corners)[1], 10.0F, 70.0F, 0.0F, 1);
        ExpectCorner((*corners)[2], 110.0F, 70.0F, 0.0F, 2);
        ExpectCorner((*corners)[3], 110.0F, 20.0F, 0.0F, 3);
        EXPECT_EQ((*corners)[4].x, 7.0F) << "past the fourth untouched";

        rect->set_position(E::Vector3{1.0F, 2.0F, 3.0F});
        rect->set_localScale(E::Vector3{2.0F, 2.0F, 1.0F});
        // Each local corner is scaled and then moved: 10 * 2 + 1 = 21 and 20 * 2 + 2 = 42 for the
        // first, 110 * 2 + 1 = 221 and 70 * 2 + 2 = 142 for the third.
        rect->FillWorldCorners(corners);
        ExpectCorner((*corners)[0], 21.0F, 42.0F, 3.0F, 0);
        ExpectCorner((*corners)[2], 221.0F, 142.0F, 3.0F, 2);
    });
    // The count is taken first and compared as a difference, so earlier log entries do not matter.
    const size_t errorsBefore = m_Log->CountContaining("needs an array of at least 4 elements");
    Script([&] {
        Ref<Durnex::Array<E::Vector3>> shortArray = Durnex::Array<E::Vector3>::New(3);
        // Known values in all three elements, so that a partial fill before the length check would
        // be noticed.
        for (int32_t i = 0; i < 3; ++i)
            (*shortArray)[i] = E::Vector3{5.0F, 6.0F, 7.0F};
        rect->FillWorldCorners(shortArray);
        for (int32_t i = 0; i < 3; ++i)
            ExpectCorner((*shortArray)[i], 5.0F, 6.0F, 7.0F, i);
        // A null array is treated as too short: it is logged as the second error and raises
        // nothing.
        rect->FillLocalCorners(Ref<Durnex::Array<E::Vector3>>());
    });
    EXPECT_EQ(m_Log->CountContaining("needs an array of at least 4 elements"), errorsBefore + 2)
        << "one error for each too short array";

    // Placing against the parent's edges and keeping the anchors.
    Ref<E::RectTransform> parent = MakeRect("Wide");
    Ref<E::RectTransform> child = MakeRect("Placed", parent);
    Script([&] {
        parent->set_sizeDelta(E::Vector2{400.0F, 300.0F});
        child->set_pivot(E::Vector2{0.5F, 0.25F});
        // Edges are 0 left, 1 right, 2 top and 3 bottom; the arguments after it are the inset and
        // the size. Both anchors go to the edge, and the pivot ends up inset plus its share of the
        // size away: for the right edge -(10 + 0.5 * 100) = -60.
        child->PlaceAgainstParentEdge(1, 10.0F, 100.0F);
        EXPECT_EQ(child->get_anchorMin().x, 1.0F);
        EXPECT_EQ(child->get_anchorMax().x, 1.0F);
        EXPECT_EQ(child->get_sizeDelta().x, 100.0F);
        EXPECT_EQ(child->get_anchoredPosition().x, -60.0F);
        child->PlaceAgainstParentEdge(0, 10.0F, 100.0F);
        EXPECT_EQ(child->get_anchorMin().x, 0.0F);
        EXPECT_EQ(child->get_anchoredPosition().x, 60.0F);
        // From the top edge the pivot's share is 1 - 0.25 = 0.75, giving -5 - 30 = -35. From the
        // bottom, further down, it is 0.25, giving 5 + 10 = 15. The uneven pivot is what tells the
        // two apart.
        child->PlaceAgainstParentEdge(2, 5.0F, 40.0F);
        EXPECT_EQ(child->get_anchorMax().y, 1.0F);
        EXPECT_EQ(child->get_sizeDelta().y, 40.0F);
        EXPECT_EQ(child->get_anchoredPosition().y, -5.0F - 0.75F * 40.0F);
        EXPECT_EQ(child->get_anchoredPosition().x, 60.0F) << "the other axis stays";
        child->PlaceAgainstParentEdge(3, 5.0F, 40.0F);
        EXPECT_EQ(child->get_anchoredPosition().y, 5.0F + 0.25F * 40.0F);

        child->set_anchorMin(E::Vector2{0.25F, 0.0F});
        child->set_anchorMax(E::Vector2{0.75F, 0.0F});
        // The anchors span half of the parent's 400, which is 200, so a width of 300 needs a size
        // delta of 300 - 200 = 100.
        child->SetSizeKeepingAnchors(0, 300.0F);
        EXPECT_EQ(child->get_sizeDelta().x, 100.0F);
        EXPECT_FLOAT_EQ(child->get_rect().width, 300.0F);
        const E::Vector2 parentSize = child->ParentRectSize();
        EXPECT_EQ(parentSize.x, 400.0F);
        EXPECT_EQ(parentSize.y, 300.0F);
    });
    // Axis 0 is x and 1 is y; any other index has to raise rather than write elsewhere. RaisedBy
    // runs the call and hands back the exception.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { child->SetSizeKeepingAnchors(2, 10.0F); })), "System.IndexOutOfRangeException");

    // Under a plain transform the parent has no rect.
    Ref<E::Transform> plain;
    Script([&] { plain = Durnex::New<E::GameObject>(S("Plain"))->get_transform(); });
    Ref<E::RectTransform> orphan = MakeRect("UnderPlain", plain);
    Script([&] {
        const E::Vector2 size = orphan->ParentRectSize();
        EXPECT_EQ(size.x, 0.0F);
        EXPECT_EQ(size.y, 0.0F);
        // With a parent size of zero the anchors contribute nothing, so the size delta equals the
        // whole requested size.
        orphan->SetSizeKeepingAnchors(1, 30.0F);
        EXPECT_EQ(orphan->get_sizeDelta().y, 30.0F);
        // The tracker records nothing and changes nothing.
        E::DrivenTransformTracker tracker{};
        tracker.Add(Ref<E::Object>(orphan.Get()), orphan, 0xFF);
        tracker.Clear();
        EXPECT_EQ(orphan->get_sizeDelta().y, 30.0F);
    });
}

// With no camera, the ray starts at z = -100 over the screen point and runs along +z until it
// meets the rect's plane, here z = 5. The local result is that point seen from the rect.
TEST_F(CanvasMemberTest, ScreenPointsConvertThroughTheRectsPlane)
{
    Ref<E::RectTransform> facing = MakeRect("Facing");
    Ref<E::RectTransform> edgeOn = MakeRect("EdgeOn");
    Script([&] {
        facing->set_position(E::Vector3{1.0F, 2.0F, 5.0F});
        // Turns z into x exactly: the rect's normal (0, 0, -1) becomes (-1, 0, 0).
        edgeOn->set_rotation(E::Quaternion{0.5F, 0.5F, 0.5F, 0.5F});

        const E::Ray ray = E::RectTransformUtility::RayThroughScreenPoint(Ref<E::Camera>(), E::Vector2{3.0F, 4.0F});
        EXPECT_EQ(ray.m_Origin.z, -100.0F);
        EXPECT_EQ(ray.m_Direction.z, 1.0F);

        // The 9s are markers: a conversion that returned true without writing its output would be
        // caught.
        E::Vector3 world{9.0F, 9.0F, 9.0F};
        EXPECT_TRUE(E::RectTransformUtility::ScreenToWorldPointInRect(facing, E::Vector2{3.0F, 4.0F}, Ref<E::Camera>(), world));
        EXPECT_FLOAT_EQ(world.x, 3.0F);
        EXPECT_FLOAT_EQ(world.y, 4.0F);
        EXPECT_FLOAT_EQ(world.z, 5.0F);
        E::Vector2 local{9.0F, 9.0F};
        // World (3, 4) seen from the rect at (1, 2) is (2, 2); the rect has neither rotation nor
        // scale.
        EXPECT_TRUE(E::RectTransformUtility::ScreenToLocalPointInRect(facing, E::Vector2{3.0F, 4.0F}, Ref<E::Camera>(), local));
        EXPECT_FLOAT_EQ(local.x, 2.0F);
        EXPECT_FLOAT_EQ(local.y, 2.0F);

        // The ray runs along the plane of a rect turned edge-on.
        local = E::Vector2{9.0F, 9.0F};
        // The direction is exactly perpendicular to the plane's normal, so there is no
        // intersection. The call returns false and also clears the output, which is why it was set
        // to 9s again first.
        EXPECT_FALSE(E::RectTransformUtility::ScreenToLocalPointInRect(edgeOn, E::Vector2{3.0F, 4.0F}, Ref<E::Camera>(), local));
        EXPECT_EQ(local.x, 0.0F);
        EXPECT_EQ(local.y, 0.0F);
    });
    E::Vector3 untouched{};
    // Unlike the containment test, which accepts a missing rect, this conversion has to raise.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] {
                  E::RectTransformUtility::ScreenToWorldPointInRect(Ref<E::RectTransform>(), E::Vector2{0.0F, 0.0F},
                                                                    Ref<E::Camera>(), untouched);
              })),
              "System.NullReferenceException");
}

TEST_F(CanvasMemberTest, MirroringAndSwappingChangeTheLayoutAndAlwaysTheWholeOfEachChild)
{
    Ref<E::RectTransform> parent = MakeRect("Mirrored");
    Ref<E::RectTransform> child = MakeRect("MirroredChild", parent);
    // Gives a rect the same values each time, with x and y different in every property, so a
    // swapped or mirrored axis cannot be mistaken for the untouched one.
    auto layOut = [](const Ref<E::RectTransform>& rect) {
        rect->set_anchorMin(E::Vector2{0.1F, 0.2F});
        rect->set_anchorMax(E::Vector2{0.3F, 0.6F});
        rect->set_pivot(E::Vector2{0.2F, 0.9F});
        rect->set_anchoredPosition(E::Vector2{5.0F, 7.0F});
        rect->set_sizeDelta(E::Vector2{11.0F, 13.0F});
    };
    Script([&] {
        layOut(parent);
        layOut(child);
        // The arguments after the axis are keep positioning, then recursive. Mirroring turns each
        // value v into 1 - v and the two anchors trade places: the new minimum is 1 - 0.3 = 0.7
        // and the new maximum 1 - 0.1 = 0.9. The pivot becomes 1 - 0.2 = 0.8 and the position
        // changes sign.
        E::RectTransformUtility::MirrorLayoutOnAxis(parent, 0, false, false);
        EXPECT_FLOAT_EQ(parent->get_anchorMin().x, 0.7F);
        EXPECT_FLOAT_EQ(parent->get_anchorMax().x, 0.9F);
        EXPECT_FLOAT_EQ(parent->get_pivot().x, 0.8F);
        EXPECT_EQ(parent->get_anchoredPosition().x, -5.0F);
        EXPECT_EQ(parent->get_anchorMin().y, 0.2F) << "the other axis stays";
        EXPECT_EQ(child->get_anchorMin().x, 0.1F) << "not recursive";

        // Only the parent is laid out again, as the first call left the child as it was.
        layOut(parent);
        E::RectTransformUtility::MirrorLayoutOnAxis(parent, 1, true, true);
        EXPECT_FLOAT_EQ(parent->get_pivot().y, 0.1F);
        EXPECT_EQ(parent->get_anchorMin().y, 0.2F) << "keeping positioning: only the pivot";
        EXPECT_EQ(parent->get_anchoredPosition().y, 7.0F);
        // Keeping the positioning applies to the rect passed in and is not handed down. The
        // child's anchors become 1 - 0.6 = 0.4 and 1 - 0.2 = 0.8, and its position goes from 7 to
        // -7.
        EXPECT_FLOAT_EQ(child->get_pivot().y, 0.1F);
        EXPECT_FLOAT_EQ(child->get_anchorMin().y, 0.4F) << "a child is mirrored without keeping it";
        EXPECT_FLOAT_EQ(child->get_anchorMax().y, 0.8F);
        EXPECT_EQ(child->get_anchoredPosition().y, -7.0F);

        layOut(parent);
        layOut(child);
        // Pivot and size delta trade x and y even when positioning is kept: (0.2, 0.9) becomes
        // (0.9, 0.2) and (11, 13) becomes (13, 11). The child's anchors and position are exchanged
        // as well.
        E::RectTransformUtility::SwapLayoutAxes(parent, true, true);
        EXPECT_EQ(parent->get_pivot().x, 0.9F);
        EXPECT_EQ(parent->get_sizeDelta().x, 13.0F);
        EXPECT_EQ(parent->get_anchorMin().x, 0.1F) << "keeping positioning";
        EXPECT_EQ(child->get_anchorMin().x, 0.2F) << "a child is swapped whole";
        EXPECT_EQ(child->get_anchorMax().y, 0.3F);
        EXPECT_EQ(child->get_anchoredPosition().x, 7.0F);

        // A null rect transform does nothing.
        E::RectTransformUtility::MirrorLayoutOnAxis(Ref<E::RectTransform>(), 0, false, true);
        E::RectTransformUtility::SwapLayoutAxes(Ref<E::RectTransform>(), false, true);
    });
    // The rect has to be a real one here, since a null rect returns quietly before, as the calls
    // above show.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { E::RectTransformUtility::MirrorLayoutOnAxis(parent, 2, false, false); })),
              "System.IndexOutOfRangeException");
}

// Submits vertices through the array form, the list form and the list's bare native entry, and
// reads the native renderer's count after each. A submission replaces what was there, so a count
// of 0 after a filled one shows that the renderer was emptied.
TEST_F(CanvasMemberTest, VertexFormsCopyWhatIsThereAndTheLimitSubmitsNone)
{
    Ref<E::RectTransform> holder = MakeRect("Holder");
    Ref<E::CanvasRenderer> renderer = Add<E::CanvasRenderer>(holder);
    ::CanvasRenderer& native = *Native<::CanvasRenderer>(renderer);
    Script([&] {
        renderer->SubmitVertexArray(NumberedVertices(10), 20);
        // Guards the index 9 on the next line. A failed ASSERT inside the lambda leaves only the
        // lambda, and the rest of the test still runs.
        ASSERT_EQ(native.GetVertexCount(), 10) << "cut to the array's length";
        EXPECT_EQ(native.GetVertices()[9].position.x, 9.0F);
        // A negative count is no count: nothing is sized or copied from it.
        renderer->SubmitVertexArray(NumberedVertices(10), -5);
        EXPECT_EQ(native.GetVertexCount(), 0);
        EXPECT_EQ(native.GetVertices(), nullptr);
        // The lowest int32 value has no positive counterpart, so code that negated the count or
        // multiplied it by a size would overflow.
        renderer->SubmitVertexArray(NumberedVertices(10), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(native.GetVertexCount(), 0);
        // A good count after the bad ones: six of ten vertices go in, and they give the null list
        // below something to clear.
        renderer->SubmitVertexArray(NumberedVertices(10), 6);
        EXPECT_EQ(native.GetVertexCount(), 6);
    });
    // The list form's native side with a null list: no vertices.
    const void* entry = ResolveInternalCallEntry("OrvelEngine.CanvasRenderer::SetVerticesInternal");
    auto setFromList = reinterpret_cast<SetVerticesListEntry>(const_cast<void*>(entry));
    ASSERT_NE(setFromList, nullptr);
    Script([&] { setFromList(renderer.Get(), nullptr); });
    EXPECT_EQ(native.GetVertexCount(), 0);

    // The limit: 65535 vertices go in, 65536 warn and leave none.
    const size_t warningsBefore = m_Log->CountContaining("65535");
    Script([&] {
        // The argument reserves room for all 65536 vertices and adds none, so filling the list
        // does not reallocate.
        Ref<System::Collections::Generic::List<E::UIVertex>> list =
            Durnex::New<System::Collections::Generic::List<E::UIVertex>>(65536);
        const E::UIVertex vertex = E::UIVertex::get_simpleVert();
        for (int32_t i = 0; i < 65535; ++i)
            list->Add(vertex);
        // Exactly at the limit the list is accepted and left filled; that is why a single further
        // Add brings it to 65536.
        renderer->SubmitVertexList(list);
        EXPECT_EQ(native.GetVertexCount(), 65535);
        list->Add(vertex);
        renderer->SubmitVertexList(list);
        EXPECT_EQ(native.GetVertexCount(), 0);
        EXPECT_EQ(list->get_Count(), 0) << "the over-long list is emptied";

        Ref<Durnex::Array<E::UIVertex>> many = NumberedVertices(65536);
        // The array holds 65536 vertices both times and only the count differs, so the limit
        // applies to what is submitted and not to the array's length.
        renderer->SubmitVertexArray(many, 65535);
        EXPECT_EQ(native.GetVertexCount(), 65535);
        renderer->SubmitVertexArray(many, 65536);
        EXPECT_EQ(native.GetVertexCount(), 0);
    });
    EXPECT_EQ(m_Log->CountContaining("65535"), warningsBefore + 2) << "one warning per over-long submission";
    // Outside any canvas the renderer has no depth.
    Script([&] { EXPECT_EQ(renderer->get_absoluteDepth(), -1); });
}

TEST_F(CanvasMemberTest, TheVertexTypesDefaultsAreSetByItsClassInitialiser)
{
    Script([] {
        const E::UIVertex vertex = E::UIVertex::get_simpleVert();
        EXPECT_EQ(vertex.position.x, 0.0F);
        EXPECT_EQ(vertex.normal.z, -1.0F);
        EXPECT_EQ(vertex.color.r, 255);
        EXPECT_EQ(vertex.color.a, 255);
        EXPECT_EQ(vertex.uv0.x, 0.0F);
        EXPECT_EQ(vertex.uv1.y, 0.0F);
        EXPECT_EQ(vertex.tangent.x, 1.0F);
        EXPECT_EQ(vertex.tangent.w, -1.0F);
        // Reads the static fields themselves, beside the property used above, to show that the
        // initialiser has filled them as well.
        EXPECT_EQ(E::UIVertex::s_DefaultColor.g, 255);
        EXPECT_EQ(E::UIVertex::s_DefaultTangent.w, -1.0F);
        EXPECT_EQ(E::UIVertex::simpleVert.normal.z, -1.0F);
    });
}

TEST_F(CanvasMemberTest, ACanvasGroupFiltersRayCastsByItsBlockingSwitch)
{
    Ref<E::RectTransform> holder = MakeRect("Grouped");
    Ref<E::CanvasGroup> group = Add<E::CanvasGroup>(holder);
    Script([&] {
        // Called through the interface pointer rather than the class, the way a ray caster that
        // knows only the filter would call it.
        E::IRaycastLocationFilter* filter = group.Get();
        EXPECT_TRUE(filter->AcceptsHitAt(E::Vector2{1.0F, 2.0F}, Ref<E::Camera>()));
        // Changed on the native group only; the second call has to see it, so the script object
        // may not answer from a remembered value.
        Native<::CanvasGroup>(group)->SetBlocksRaycasts(false);
        EXPECT_FALSE(filter->AcceptsHitAt(E::Vector2{1.0F, 2.0F}, Ref<E::Camera>()));
        // The script class answers to the interface of the engine image.
        Durnex::Class* filterClass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "IRaycastLocationFilter");
        ASSERT_NE(filterClass, nullptr);
        EXPECT_TRUE(Durnex::IsInstance(group.Get(), filterClass));
    });
    // Destroys the native half while the script reference stays. The next call on that reference
    // must raise instead of answering from a group that is gone.
    DestroyObjectImmediate(Native<::CanvasGroup>(group));
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { group->AcceptsHitAt(E::Vector2{0.0F, 0.0F}, Ref<E::Camera>()); })),
              "System.NullReferenceException");
}

TEST_F(CanvasMemberTest, TheWillRenderNotificationRunsItsHandlersUntilOneRaises)
{
    // The hook is taken from the module loop's table and called directly, so the notification runs
    // without a whole frame.
    ModuleLoopHook willRender = GetModuleLoopHooks().canvasSendWillRender;
    ASSERT_NE(willRender, nullptr) << "the canvas module installed its hook";
    const size_t entriesBefore = m_Log->Count();
    willRender();
    EXPECT_EQ(m_Log->Count(), entriesBefore) << "no subscribers: nothing happens";

    Ref<E::WillRenderCanvasesHandler> first = E::WillRenderCanvasesHandler::Create<&FirstWillRender>();
    Ref<E::WillRenderCanvasesHandler> second = E::WillRenderCanvasesHandler::Create<&SecondWillRender>();
    Script([&] {
        E::Canvas::add_willRenderCanvases(first);
        E::Canvas::add_willRenderCanvases(second);
    });
    willRender();
    EXPECT_EQ(Notes().firstRuns, 1);
    EXPECT_EQ(Notes().secondRuns, 1);
    // A second way to the same notification, from script code, which brings both counters to 2.
    Script([] { E::Canvas::RefreshAllCanvases(); });
    EXPECT_EQ(Notes().secondRuns, 2) << "refreshing runs the notification at once";

    Notes().firstThrows = true;
    // The writer is in place only around the raising run and is taken out before the assertions,
    // so a failing ASSERT cannot leave it installed.
    SetScriptExceptionEntryWriter(&RecordLoggedException);
    willRender();
    SetScriptExceptionEntryWriter(nullptr);
    // Three runs: the hook, the refresh and the one that raised. The second handler stays at 2, as
    // the raise ended the list before its turn.
    EXPECT_EQ(Notes().firstRuns, 3);
    EXPECT_EQ(Notes().secondRuns, 2) << "the handlers after the one that raised are not called";
    ASSERT_EQ(Notes().loggedExceptions.size(), 1u) << "the engine's invocation logged the exception";
    EXPECT_NE(Notes().loggedExceptions[0].find("layout rebuild failed"), std::string::npos) << Notes().loggedExceptions[0];

    Notes().firstThrows = false;
    // Only the first handler goes. The second count moving on to 3 shows that the removal left the
    // other one subscribed and that the earlier exception did not disable the notification.
    Script([&] { E::Canvas::remove_willRenderCanvases(first); });
    willRender();
    EXPECT_EQ(Notes().firstRuns, 3);
    EXPECT_EQ(Notes().secondRuns, 3);
}

// Fitting a canvas resizes its rect, which sends the dimension message, whose handler here
// destroys the canvas or its whole game object. The fitting has to notice on return and write
// nothing more, while the other canvases are still fitted.
TEST_F(CanvasMemberTest, ACanvasDestroyedByTheMessagesOfItsFittingStopsFittingAndTheFrameGoesOn)
{
    ModuleLoopHook fitHook = GetModuleLoopHooks().canvasFitScreenRects;
    ASSERT_NE(fitHook, nullptr);
    struct Case
    {
        const char* name;
        bool wholeObject;     // the game object goes, else only the canvas
        bool bySetScaleFactor; // the script's scale factor fits, else the frame's fit
    };
    const Case cases[] = {
        {"canvas, by the scale factor", false, true},
        {"game object, by the scale factor", true, true},
        {"canvas, by the frame's fit", false, false},
        {"game object, by the frame's fit", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<E::RectTransform> rect = MakeRect("Doomed");
        Ref<E::Canvas> canvas = Add<E::Canvas>(rect);
        ASSERT_TRUE(static_cast<bool>(canvas));
        Native<::Canvas>(canvas)->SetRenderMode(::Canvas::kRenderModeScreenSpaceOverlay);
        // A child canvas of its own and a canvas fitted after it.
        Ref<E::RectTransform> nestedRect = MakeRect("Nested", rect);
        Add<E::Canvas>(nestedRect);
        Ref<E::RectTransform> laterRect = MakeRect("Later");
        Ref<E::Canvas> later = Add<E::Canvas>(laterRect);
        Native<::Canvas>(later)->SetRenderMode(::Canvas::kRenderModeScreenSpaceOverlay);
        // Added after both canvases are set up, while no victim is named yet, so messages raised
        // by the setup destroy nothing. The counter is reset below for the same reason.
        Add<DimensionsDestroyer>(rect);
        ::RectTransform* native = Native<::RectTransform>(rect);
        DimensionsDestroyer::Heard() = 0;
        // Asking for the owner game object is a script call and goes through Script; taking the
        // canvas's own pointer is not.
        if (c.wholeObject)
            Script([&] { DimensionsDestroyer::Doomed() = Ref<E::Object>(rect->get_ownerGameObject().Get()); });
        else
            DimensionsDestroyer::Doomed() = Ref<E::Object>(canvas.Get());

        // Both ways lead into the same fitting. With the scale factor, the canvas disappears
        // inside a call made on that very canvas.
        if (c.bySetScaleFactor)
            Script([&] { canvas->set_scaleFactor(2.0F); });
        else
            fitHook();
        // When only the canvas was destroyed the listener is still alive, so further resizing
        // would have been heard as a second message.
        EXPECT_EQ(DimensionsDestroyer::Heard(), 1);
        EXPECT_FALSE(static_cast<bool>(DimensionsDestroyer::Doomed())) << "destroyed";
        // The native pointer was taken before the destruction and is valid only if the game object
        // survived; in the other cases it must not be touched.
        if (!c.wholeObject)
        {
            // The size that raised the message stays; nothing after it reaches the rect.
            EXPECT_EQ(native->GetLocalScale(), Vector3f(1, 1, 1));
            EXPECT_EQ(native->GetAnchoredPosition(), Vector2f(0, 0));
        }
        // One more frame's fit after the destruction. In the scale factor cases it is the first
        // one called by hand, and the later canvas must come out at the window's size.
        fitHook();
        EXPECT_EQ(Native<::RectTransform>(laterRect)->GetSizeDelta(), Vector2f(640, 480)) << "the frame goes on";
        // Leaves nothing for the next case. The game object is already gone in the whole-object
        // cases; otherwise destroying it takes the nested canvas along.
        if (!c.wholeObject)
            DestroyObjectImmediate(&native->GetGameObject());
        DestroyObjectImmediate(&Native<::RectTransform>(laterRect)->GetGameObject());
    }
}

// Activation is switched on the native game object, outside any script call, so the engine itself
// has to raise the script notification. Each switch must add one entry that names this rect.
TEST_F(CanvasMemberTest, TheReapplyNotificationReachesItsHandlersWhenARectTransformWakesOrIsDeactivated)
{
    Ref<E::RectTransform> rect = MakeRect("Driven");
    Ref<E::ReapplyDrivenPropertiesHandler> handler = E::ReapplyDrivenPropertiesHandler::Create<&RecordReapply>();
    Script([&] { E::RectTransform::add_reapplyDrivenProperties(handler); });
    GameObject& owner = Native<::RectTransform>(rect)->GetGameObject();
    owner.SetActive(false);
    // An ASSERT, because the next line indexes the vector.
    ASSERT_EQ(Notes().reapplied.size(), 1u) << "deactivated";
    EXPECT_EQ(Notes().reapplied[0], rect.Get());
    owner.SetActive(true);
    ASSERT_EQ(Notes().reapplied.size(), 2u) << "woken again on activation";
    EXPECT_EQ(Notes().reapplied[1], rect.Get());

    // Without the script manager the engine calls nothing.
    SetManagerInContext(kDurnexManagerSlot, nullptr);
    owner.SetActive(false);
    owner.SetActive(true);
    SetManagerInContext(kDurnexManagerSlot, m_Manager);
    EXPECT_EQ(Notes().reapplied.size(), 2u);

    Script([&] { E::RectTransform::remove_reapplyDrivenProperties(handler); });
    owner.SetActive(false);
    EXPECT_EQ(Notes().reapplied.size(), 2u) << "a removed handler hears nothing";
}
} // namespace
} // namespace CanvasScriptMemberTests
