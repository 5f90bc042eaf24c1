#pragma once
// The scene of the joints and controller end-to-end tests, written by our
// scene writer: a floor and a wall; a door at (20.5, 1.5, 0) on a hinge up its
// left edge, driven at 90 degrees a second towards its limits of -30 and 60;
// a bob hanging 2 below a kinematic anchor on a spring joint kept 1 to 2 from
// the anchor's centre (spring 400, damper 20); a floating unit crate pushed
// along +z by a 20 newton ConstantForce; a character controller "Hero" on the
// floor facing the wall, whose face is at x = 2.5; a chain link "Link" on a
// fixed joint that breaks beyond 5 newtons. The caller adds the listeners of
// the hero and the link.
#include <cmath>
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CharacterController.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

namespace joints_scene
{
struct Listeners
{
    GameObject* hero = nullptr;
    GameObject* link = nullptr;
};

inline Listeners WriteObjects(SceneFileWriter& scene)
{
    GameObject& floor = scene.MakeGameObject("Floor", Vector3f(0, -0.5F, 0));
    scene.AddComponent<BoxCollider>(floor).SetSize(Vector3f(200, 1, 200));
    GameObject& wall = scene.MakeGameObject("Wall", Vector3f(3, 2, 0));
    scene.AddComponent<BoxCollider>(wall).SetSize(Vector3f(1, 4, 40));

    GameObject& door = scene.MakeGameObject("Door", Vector3f(20.5F, 1.5F, 0));
    scene.AddComponent<BoxCollider>(door).SetSize(Vector3f(1, 2, 0.1F));
    scene.AddComponent<Rigidbody>(door);
    HingeJoint& hinge = scene.AddComponent<HingeJoint>(door);
    hinge.SetAnchor(Vector3f(-0.5F, 0, 0));
    hinge.SetAxis(Vector3f(0, 1, 0));
    JointLimits limits;
    limits.min = -30.0F;
    limits.max = 60.0F;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    JointMotor motor;
    motor.targetVelocity = 90.0F;
    motor.force = 100.0F;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);

    GameObject& anchor = scene.MakeGameObject("Anchor", Vector3f(40, 6, 0));
    scene.AddComponent<BoxCollider>(anchor).SetSize(Vector3f(0.5F, 0.5F, 0.5F));
    scene.AddComponent<Rigidbody>(anchor).SetIsKinematic(true);
    GameObject& bob = scene.MakeGameObject("Bob", Vector3f(40, 4, 0));
    scene.AddComponent<SphereCollider>(bob).SetRadius(0.25F);
    scene.AddComponent<Rigidbody>(bob);
    SpringJoint& spring = scene.AddComponent<SpringJoint>(bob);
    spring.SetConnectedBody(anchor.FindComponent(Rigidbody::kClassID)->GetInstanceID());
    spring.SetAutoConfigureConnectedAnchor(false);
    spring.SetConnectedAnchor(Vector3f(0, 0, 0));
    spring.SetMinDistance(1.0F);
    spring.SetMaxDistance(2.0F);
    spring.SetSpring(400.0F);
    spring.SetDamper(20.0F);

    GameObject& crate = scene.MakeGameObject("Crate", Vector3f(60, 5, 0));
    scene.AddComponent<BoxCollider>(crate).SetSize(Vector3f(1, 1, 1));
    scene.AddComponent<Rigidbody>(crate).SetUseGravity(false);
    scene.AddComponent<ConstantForce>(crate).SetForce(Vector3f(0, 0, 20));

    GameObject& hero = scene.MakeGameObject("Hero", Vector3f(0, 1.09F, 0));
    scene.AddComponent<CharacterController>(hero);

    GameObject& link = scene.MakeGameObject("Link", Vector3f(80, 5, 0));
    scene.AddComponent<BoxCollider>(link).SetSize(Vector3f(0.5F, 0.5F, 0.5F));
    scene.AddComponent<Rigidbody>(link);
    scene.AddComponent<FixedJoint>(link).SetBreakForce(5.0F);
    return Listeners{&hero, &link};
}

// The door's turn about its hinge (world +y, right hand), in degrees.
inline float DoorAngle(const Vector3f& doorCentre)
{
    return std::atan2(-doorCentre.z, doorCentre.x - 20.0F) * 180.0F / 3.1415927F;
}

// What the hero's animator hands over once per step: 0.1 towards the wall and 0.02 along it, with gravity.
inline RootMotionRecord HeroWalk()
{
    return RootMotionRecord{Vector3f(0.1F, 0, 0.02F), Quaternionf::Identity(), 1.0F, false};
}
} // namespace joints_scene
