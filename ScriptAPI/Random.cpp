/*
 * Forwards the random members to the engine and keeps no generator state here, so seeding and
 * drawing both act on what the engine holds.
 */
#include "ScriptAPI/Random.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<void(int32_t)> s_SetSeed("OrvelEngine.Random::set_seed(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<float(float, float)> s_Range("OrvelEngine.Random::Range(System.Single,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(int32_t, int32_t)> s_RandomRangeInt("OrvelEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(Vector3*)> s_InsideUnitSphere("OrvelEngine.Random::INTERNAL_get_insideUnitSphere(OrvelEngine.Vector3&)");
} // namespace

void Random::set_seed(int32_t seed) { s_SetSeed(seed); }
float Random::Range(float min, float max) { return s_Range(min, max); }
// The separate C++ name matters: Range(0, 10) converts its ints and makes the float call, which
// may return 10.
int32_t Random::RangeInt(int32_t min, int32_t max) { return s_RandomRangeInt(min, max); }

Vector3 Random::get_insideUnitSphere()
{
    // The call returns nothing and writes the point through this address.
    Vector3 result{0.0F, 0.0F, 0.0F};
    s_InsideUnitSphere(&result);
    return result;
}

void RegisterRandomClass(Durnex::Image* image)
{
    using namespace Durnex;
    // Both Range entries share one script name and differ in parameter types, so two ints select
    // the integer draw.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Random")
        .Method<&Random::set_seed>("set_seed")
        .Method<&Random::Range>("Range")
        .Method<&Random::RangeInt>("Range")
        .Method<&Random::get_insideUnitSphere>("get_insideUnitSphere")
        .Build();
}
} // namespace OrvelEngine
