#pragma once
// A test owner for a PhysicsBody2D: it calls Step once per frame from its
// movement coroutine, as the walkers, drops and projectiles do.
#include "Game/World/Enemies/PhysicsBody2D.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace GameTest
{
class BodyStepper : public PhysicsBody2D
{
public:
    int32_t steps = 0;

    void Start() override
    {
        PhysicsBody2D::Start();
        StartCoroutine(Durnex::NewString("MoveRoutine"));
    }
    Durnex::Enumerator MoveRoutine()
    {
        while (true)
        {
            Step();
            ++steps;
            co_yield nullptr;
        }
    }
};

inline void RegisterBodyStepper(Durnex::Image* image)
{
    Durnex::ClassBuilder<BodyStepper>(image, "", "BodyStepper")
        .Parent<PhysicsBody2D>()
        .Field("steps", &BodyStepper::steps)
        .Method<&BodyStepper::MoveRoutine>("MoveRoutine")
        .Build();
}
} // namespace GameTest
