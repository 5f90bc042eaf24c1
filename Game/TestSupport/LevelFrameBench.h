#pragma once
// The level frame the hero's body moves in, built from script calls over the
// real 2D physics: boxes (turned for slopes and leaning walls) on a solid
// and a one-way layer, the bounds layout under the tagged root with its
// LevelBounds, and bodies set up as a scene stores them before they wake.
#include <cmath>
#include "Game/Core/LevelBounds.h"
#include "Game/Player/RaycastMover2D.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Runtime/BaseObject/Managers.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"

namespace GameTest
{
// Layers of the test levels: the body's own layer is in neither mask.
constexpr int32_t kBodyLayer = 8;
constexpr int32_t kSolidLayer = 9;
constexpr int32_t kOneWayLayer = 10;
constexpr int32_t kTriggerLayer = 11;
constexpr int32_t kSolidMask = 1 << kSolidLayer;
constexpr int32_t kOneWayMask = 1 << kOneWayLayer;

// Script code run as the fixture runs it: a raised exception fails the test.
template<class Call>
void InScript(Call&& call)
{
    System::Exception* raised = DurnexTest::RaisedBy(call);
    EXPECT_EQ(raised, nullptr) << (raised != nullptr ? Durnex::StringToUtf8(raised->get_Message()) : std::string());
}

inline void RegisterLevelFrameTags()
{
    RegisterDefaultTag(kFirstUserTag + 2, GameNames::kPlayerTag);
    RegisterDefaultTag(kFirstUserTag + 3, GameNames::kLevelBoundsRootTag);
    RegisterDefaultTag(kFirstUserTag + 4, GameNames::kLandingSurfaceTag);
}

// A box of the given size centred at (x, y), turned by `degrees` about z.
inline Ref<E::BoxCollider2D> MakeBox(const char* name, float x, float y, float width, float height, int32_t layer,
                                     float degrees = 0.0F)
{
    Ref<E::BoxCollider2D> box;
    InScript([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
        holder->set_layer(layer);
        holder->get_transform()->set_position(E::Vector3{x, y, 0.0F});
        if (degrees != 0.0F)
            holder->get_transform()->set_rotation(E::Quaternion::FromEulerDegrees(E::Vector3{0.0F, 0.0F, degrees}));
        box = holder->AddComponent<E::BoxCollider2D>();
        box->set_size(E::Vector2{width, height});
    });
    return box;
}

// "LevelBoundsRoot" with "BoundsPair0" and "BoundsPair1", each with "Min" and "Max".
inline void MakeBoundsLayout(E::Vector3 minA, E::Vector3 maxA, E::Vector3 minB, E::Vector3 maxB)
{
    InScript([&] {
        Ref<E::GameObject> root = Durnex::New<E::GameObject>(S("Bounds"));
        root->set_tag(S(GameNames::kLevelBoundsRootTag));
        const char* pairs[] = {GameNames::kBoundsPair0, GameNames::kBoundsPair1};
        const E::Vector3 corners[2][2] = {{minA, maxA}, {minB, maxB}};
        for (int pair = 0; pair < 2; ++pair)
        {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(pairs[pair]));
            holder->get_transform()->SetParent(root->get_transform(), false);
            const char* names[] = {GameNames::kBoundsMin, GameNames::kBoundsMax};
            for (int corner = 0; corner < 2; ++corner)
            {
                Ref<E::GameObject> point = Durnex::New<E::GameObject>(S(names[corner]));
                point->get_transform()->SetParent(holder->get_transform(), false);
                point->get_transform()->set_position(corners[pair][corner]);
            }
        }
    });
}

struct BodySetup
{
    float x = 0.0F;
    float y = 0.0F;
    float width = 1.0F;
    float height = 1.0F;
    int32_t solidMask = kSolidMask;
    int32_t oneWayMask = kOneWayMask;
};

// A body as a scene stores it: the box and the mover's settings are in
// place before the object wakes.
inline Ref<RaycastMover2D> MakeBody(const BodySetup& setup)
{
    Ref<RaycastMover2D> mover;
    InScript([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Hero"));
        holder->SetActive(false);
        holder->set_layer(kBodyLayer);
        holder->set_tag(S(GameNames::kPlayerTag));
        holder->get_transform()->set_position(E::Vector3{setup.x, setup.y, 0.0F});
        holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{setup.width, setup.height});
        mover = holder->AddComponent<RaycastMover2D>();
        mover->solidMask = E::LayerMask{setup.solidMask};
        mover->oneWayMask = E::LayerMask{setup.oneWayMask};
        holder->SetActive(true);
    });
    return mover;
}

class LevelFrameTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterLevelFrameTags();
    }

    // Wide bounds that never clamp unless a test asks, started by one frame.
    Ref<LevelBounds> MakeWideBounds()
    {
        MakeBoundsLayout(E::Vector3{-100, -100, 0}, E::Vector3{100, 100, 0}, E::Vector3{-50, -50, 0}, E::Vector3{50, 50, 0});
        Ref<LevelBounds> bounds;
        Script([&] { bounds = LevelBounds::get_instance(); });
        Frame();
        return bounds;
    }

    static E::Vector3 PositionOf(const Ref<RaycastMover2D>& mover)
    {
        E::Vector3 position{};
        Script([&] { position = mover->get_transform()->get_position(); });
        return position;
    }
    static void MoveTo(const Ref<E::Component>& component, float x, float y)
    {
        Script([&] { component->get_transform()->set_position(E::Vector3{x, y, 0.0F}); });
    }
};
} // namespace GameTest
