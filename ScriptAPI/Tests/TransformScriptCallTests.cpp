// OrvelEngine.Transform through script code: the pose in both spaces,
// conversions, parents, children and their enumeration.
#include <cmath>
#include <functional>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace TransformScriptCallTests
{
using namespace SceneTest;

namespace
{
// Runs Transform calls from script code and checks poses within a tolerance, hierarchy links by
// object equality, and failures by exception class and message. Calls expected to raise go through
// RaisedBy, which hands the exception back for inspection. For the rect transform test, a writer
// installed into Transform collects warnings in a static list. The tear-down removes that writer
// and empties the list before the base fixture goes.
struct Warning
{
    std::string message;
    Ref<E::Object> context;
};
// The list is a function-local static, built on first use, because the writer is a plain function
// with no access to the test object.
std::vector<Warning>& Warnings()
{
    static std::vector<Warning> s_Warnings;
    return s_Warnings;
}
void RecordWarning(Ref<System::String> message, Ref<E::Object> context)
{
    Warnings().push_back({Durnex::StringToUtf8(message), context});
}

class TransformScriptCallTest : public Fixture
{
protected:
    void TearDown() override
    {
        // The writer is static state of Transform and would stay installed for the tests that
        // follow.
        E::Transform::SetWarningWriter(nullptr);
        // Swapping with a temporary destroys the entries and returns their storage right here. The
        // entries hold references to script objects, so they have to go before the base tear-down;
        // clear would also keep the capacity.
        std::vector<Warning>().swap(Warnings());
        Fixture::TearDown();
    }
};

// Compares each axis on its own with a small tolerance, since turns computed in floats rarely give
// exact zeros and ones.
void ExpectNear(E::Vector3 actual, E::Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4F) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4F) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4F) << what;
}
} // namespace

TEST_F(TransformScriptCallTest, ThePoseInLocalAndWorldSpace)
{
    Script([] {
        Ref<E::Transform> parent = Durnex::New<E::GameObject>(S("Parent"))->get_transform();
        Ref<E::Transform> child = Durnex::New<E::GameObject>(S("Child"))->get_transform();
        parent->set_position(E::Vector3{10, 0, 0});
        parent->set_localScale(E::Vector3{2, 2, 2});
        parent->set_localEulerAngles(E::Vector3{0, 90, 0});
        ExpectNear(parent->get_localEulerAngles(), E::Vector3{0, 90, 0}, "local euler angles");
        // False keeps the child's local pose, so its local scale stays 1 while its lossy scale
        // takes on the parent's 2.
        child->SetParent(parent, false);
        child->set_localPosition(E::Vector3{0, 0, 1});
        ExpectNear(child->get_localPosition(), E::Vector3{0, 0, 1}, "local position");
        // The local point (0, 0, 1) is scaled to (0, 0, 2), turned 90 degrees about y to (2, 0,
        // 0), then moved by (10, 0, 0) to (12, 0, 0).
        ExpectNear(child->get_position(), E::Vector3{12, 0, 0}, "world position through the parent");
        ExpectNear(child->get_lossyScale(), E::Vector3{2, 2, 2}, "lossy scale");
        ExpectNear(child->get_localScale(), E::Vector3{1, 1, 1}, "local scale");
        // A direction takes the turn only. With the scale it would be (2, 0, 0), with the position
        // as well (12, 0, 0).
        ExpectNear(parent->TransformDirection(E::Vector3{0, 0, 1}), E::Vector3{1, 0, 0}, "direction");
        ExpectNear(parent->TransformPoint(E::Vector3{0, 0, 1}), E::Vector3{12, 0, 0}, "point");
        ExpectNear(parent->TransformPoint(0, 0, 1), E::Vector3{12, 0, 0}, "point by floats");
        ExpectNear(parent->InverseTransformPoint(E::Vector3{12, 0, 0}), E::Vector3{0, 0, 1}, "inverse point");
        ExpectNear(parent->get_forwardAxis(), E::Vector3{1, 0, 0}, "forward");
        ExpectNear(parent->get_rightAxis(), E::Vector3{0, 0, -1}, "right");
        ExpectNear(parent->get_upAxis(), E::Vector3{0, 1, 0}, "up");
        ExpectNear(parent->get_eulerDegrees(), E::Vector3{0, 90, 0}, "euler degrees");
        EXPECT_NEAR(parent->get_localToWorldMatrix().e03, 10.0F, 1e-4F);
        // The world origin lies at (-10, 0, 0) from the parent. The parent's z axis points along
        // world x, so that is -10 along its z, and dividing by the scale of 2 gives -5.
        EXPECT_NEAR(parent->get_worldToLocalMatrix().e23, -5.0F, 1e-4F) << "the origin seen from the parent";

        child->set_rotation(E::Quaternion::get_identityRotation());
        EXPECT_NEAR(child->get_rotation().w, 1.0F, 1e-5F);
        // To stand unturned in the world, the child needs a local turn of -90 degrees about y,
        // whose y part has the size sin 45 degrees. The sign is dropped because a quaternion and
        // its negative describe the same turn.
        EXPECT_NEAR(std::fabs(child->get_localRotation().y), std::sqrt(0.5F), 1e-5F) << "undoes the parent's turn";
        child->set_localRotation(E::Quaternion::get_identityRotation());
        EXPECT_NEAR(child->get_localRotation().w, 1.0F, 1e-6F);
        parent->set_eulerDegrees(E::Vector3{0, 0, 0});
        EXPECT_NEAR(parent->get_rotation().w, 1.0F, 1e-5F);

        // Translation in world space and in the transform's own space.
        child->set_localScale(E::Vector3{1, 1, 1});
        // The position of (10, 0, 0) is still in force; only scale and turn are set anew, so the
        // moves below start from there.
        parent->set_localScale(E::Vector3{1, 1, 1});
        parent->set_localEulerAngles(E::Vector3{0, 90, 0});
        parent->MoveBy(E::Vector3{1, 0, 0}, E::Space::World);
        ExpectNear(parent->get_position(), E::Vector3{11, 0, 0}, "moved in world space");
        // Without a space argument the move follows the transform's own axes. After the 90-degree
        // turn its x axis points along world -z, so z goes from 0 to -1 and x stays 11.
        parent->MoveBy(E::Vector3{1, 0, 0});
        ExpectNear(parent->get_position(), E::Vector3{11, 0, -1}, "moved along its own x axis");
    });
}

TEST_F(TransformScriptCallTest, ParentsKeepTheWorldOrTheLocalPose)
{
    Script([] {
        Ref<E::Transform> parent = Durnex::New<E::GameObject>(S("Parent"))->get_transform();
        Ref<E::Transform> keepsWorld = Durnex::New<E::GameObject>(S("KeepsWorld"))->get_transform();
        Ref<E::Transform> keepsLocal = Durnex::New<E::GameObject>(S("KeepsLocal"))->get_transform();
        parent->set_position(E::Vector3{5, 0, 0});
        keepsWorld->set_position(E::Vector3{1, 1, 1});
        keepsLocal->set_position(E::Vector3{1, 1, 1});
        // Without the second argument the world pose is kept, so the local position has to become
        // (-4, 1, 1) under a parent at x = 5.
        keepsWorld->SetParent(parent);
        // Here the local position (1, 1, 1) is kept instead, and the world x becomes 5 + 1 = 6.
        keepsLocal->SetParent(parent, false);
        ExpectNear(keepsWorld->get_position(), E::Vector3{1, 1, 1}, "keeps the world position");
        ExpectNear(keepsLocal->get_localPosition(), E::Vector3{1, 1, 1}, "keeps the local position");
        ExpectNear(keepsLocal->get_position(), E::Vector3{6, 1, 1}, "moves with the parent");
        EXPECT_TRUE(E::Object::op_Equality(keepsLocal->get_parentTransform(), parent));
        EXPECT_EQ(parent->get_childCount(), 2);
        // This child was attached second, so index 0 is a real change of place.
        keepsLocal->SetAsFirstSibling();
        EXPECT_TRUE(E::Object::op_Equality(parent->GetChild(0), keepsLocal));
        EXPECT_TRUE(E::Object::op_Equality(keepsLocal->get_root(), parent));
        EXPECT_TRUE(E::Object::op_Equality(parent->get_root(), parent));
        EXPECT_TRUE(keepsLocal->IsChildOf(parent));
        // A transform counts as a child of itself, just as a transform without a parent is its own
        // root.
        EXPECT_TRUE(parent->IsChildOf(parent));
        EXPECT_FALSE(parent->IsChildOf(keepsLocal));

        // Detaching is tried through both setters, one per child, and the parent must end up with
        // no children.
        keepsWorld->set_parentInternal(nullptr);
        EXPECT_EQ(keepsWorld->get_parentTransform().Get(), nullptr) << "null detaches";
        ExpectNear(keepsWorld->get_position(), E::Vector3{1, 1, 1}, "world pose kept on detaching");
        keepsLocal->set_parentTransform(nullptr);
        EXPECT_EQ(parent->get_childCount(), 0);
    });
    // Created in a run of its own, so the exception caught below can only come from the call with
    // the null argument.
    Ref<E::Transform> lone;
    Script([&] { lone = Durnex::New<E::GameObject>(S("Lone"))->get_transform(); });
    System::Exception* raised = RaisedBy([&] { lone->IsChildOf(nullptr); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(raised), "");
}

TEST_F(TransformScriptCallTest, ChildIndicesOutsideTheChildrenRaise)
{
    Ref<E::Transform> parent;
    Script([&] {
        parent = Durnex::New<E::GameObject>(S("Parent"))->get_transform();
        Durnex::New<E::GameObject>(S("Only"))->get_transform()->SetParent(parent);
    });
    // With one child only index 0 is valid. These are its nearest neighbours on either side, and 1
    // would slip through a check that allowed an index equal to the count.
    for (int32_t index : {-1, 1})
    {
        System::Exception* raised = RaisedBy([&] { parent->GetChild(index); });
        EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException") << index;
        EXPECT_EQ(MessageOf(raised), "Transform child out of bounds") << index;
    }
}

TEST_F(TransformScriptCallTest, TheChildEnumeratorReadsTheChildCountAtEveryStep)
{
    Script([] {
        Ref<E::Transform> parent = Durnex::New<E::GameObject>(S("Parent"))->get_transform();
        Durnex::New<E::GameObject>(S("First"))->get_transform()->SetParent(parent);
        Ref<E::TransformChildEnumerator> children = parent->GetChildEnumerator();
        std::vector<std::string> seen;
        // The second child is attached while the walk stands on the first, which raises the count
        // from 1 to 2. An enumerator that had fixed the count at its creation would end after
        // First.
        while (children->MoveNext())
        {
            seen.push_back(Durnex::StringToUtf8(children->get_Current()->get_name()));
            if (seen.size() == 1)
                Durnex::New<E::GameObject>(S("AddedDuringTheWalk"))->get_transform()->SetParent(parent);
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"First", "AddedDuringTheWalk"}));
        // Reset goes back to before the first child, so MoveNext has to run once before the
        // current child can be read.
        children->Reset();
        EXPECT_TRUE(children->MoveNext());
        EXPECT_EQ(Durnex::StringToUtf8(children->get_Current()->get_name()), "First");
    });
    // Making an enumerator over no transform succeeds; it raises only when it is stepped or read.
    Ref<E::TransformChildEnumerator> orphan = Durnex::New<E::TransformChildEnumerator>(Ref<E::Transform>());
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { orphan->MoveNext(); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { orphan->get_Current(); })), "System.NullReferenceException");
}

TEST_F(TransformScriptCallTest, ARectTransformsParentSetterWarnsAndStillReparents)
{
    E::Transform::SetWarningWriter(&RecordWarning);
    Script([] {
        Ref<E::GameObject> panel = Durnex::New<E::GameObject>(S("Panel"));
        std::string error;
        ASSERT_NE(AddComponentByName(*Native<GameObject>(panel), "RectTransform", &error), nullptr) << error;
        // Fetched after the component was added, because only then is the panel's transform the
        // rect transform, as the next assertion confirms.
        Ref<E::Transform> rect = panel->get_transform();
        ASSERT_EQ(Durnex::ObjectClass(rect.Get()), Durnex::ClassOf<E::RectTransform>());
        Ref<E::Transform> canvas = Durnex::New<E::GameObject>(S("Canvas"))->get_transform();
        rect->set_parentTransform(canvas);
        EXPECT_TRUE(E::Object::op_Equality(rect->get_parentTransform(), canvas));
        ASSERT_EQ(Warnings().size(), 1u);
        EXPECT_EQ(Warnings()[0].message, E::Transform::kRectTransformParentWarning);
        EXPECT_EQ(Warnings()[0].context.Get(), rect.Get());
        Ref<E::Transform> plain = Durnex::New<E::GameObject>(S("Plain"))->get_transform();
        plain->set_parentTransform(canvas);
        // The plain transform uses the same setter and the same parent, so a count still at 1 ties
        // the warning to the kind of transform.
        EXPECT_EQ(Warnings().size(), 1u) << "only rect transforms warn";
    });
}
} // namespace TransformScriptCallTests
