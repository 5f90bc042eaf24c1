// A script call through its wrapper after the first resolution, against a
// direct call of the same native function.
#include <benchmark/benchmark.h>
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/DurnexBindings/EngineBindings.h"
#include "ScriptAPI/ScriptCall.h"

namespace
{
// Main registers this same function under the name s_Add looks up, so both benchmarks run one body
// and differ only in how they reach it. Inlined, the direct case would shrink to an addition and
// leave no call to compare with.
[[gnu::noinline]] int NativeAdd(int a, int b)
{
    // Keeping the function out of line is not enough: the compiler could still see that the result
    // depends on the arguments alone and merge or drop calls. The barrier counts as a memory
    // effect, so each call has to happen.
    benchmark::ClobberMemory();
    return a + b;
}

// Constructed during static initialisation, before main has registered the entry. That order works
// because the name is looked up at the first call, not here. The template signature has to agree
// with NativeAdd and with the two System.Int32 in the name.
ScriptCall<int(int, int)> s_Add("OrvelEngine.BenchCalls::Add(System.Int32,System.Int32)");

// Each result is the next call's first argument, so the calls form a chain and cannot overlap
// freely: after n iterations sum is n.
void BM_DirectNativeCall(benchmark::State& state)
{
    int sum = 0;
    for (auto _ : state)
    {
        sum = NativeAdd(sum, 1);
        // Nothing reads sum after the loop, so this forces every result to be produced.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DirectNativeCall);

// The loop matches the direct one step for step; a change to one belongs in the other too, or the
// ratio stops measuring the wrapper alone.
void BM_ResolvedWrapperCall(benchmark::State& state)
{
    // Made before timing starts, so that the name lookup is not spread over the iterations, where
    // it would weigh most in a short run. Its result is dropped and sum still starts at 0.
    s_Add(0, 0); // the first call resolves
    int sum = 0;
    for (auto _ : state)
    {
        sum = s_Add(sum, 1);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ResolvedWrapperCall);
} // namespace

// The benchmarks need a main of their own because script calls resolve against entries that must
// be registered before the first one runs.
int main(int argc, char** argv)
{
    // Has to precede the run, since s_Add resolves inside its benchmark. The name here carries no
    // parameter list, while the wrapper's does.
    RegisterInternalCall("OrvelEngine.BenchCalls::Add", &NativeAdd);
    // The math classes' native bodies (MathBenchmarks.cpp).
    RegisterEngineBindings();
    // Each row holds a label, the measured benchmark and its baseline: 3 ns against 2 ns gives
    // 1.5. Names are plain strings, so renaming a benchmark means editing its rows here; one with
    // a fixed iteration count also carries the "/iterations:" suffix the library appends.
    return TestSupport::RunBenchmarksWithRatios(
        argc, argv,
        {
            {"resolved wrapper call / direct native call (target <= 1.5)", "BM_ResolvedWrapperCall", "BM_DirectNativeCall"},
            {"script Vector3 add/scale/normalise / Vector3f (target <= 1.2)", "BM_ScriptVector3AddScaleNormalise",
             "BM_Vector3fAddScaleNormalise"},
            {"Quaternion.SphericalInterpolate through its script call / Slerp kernel (target <= 1.5)",
             "BM_SphericalInterpolateWrapper", "BM_SlerpKernel"},
            {"transform.position through its checked wrapper / the unchecked cast of the same entry (target <= 1.05)",
             "BM_ScriptTransformGetPosition", "BM_UncheckedTransformGetPosition"},
            {"transform.position get and set from script code / Transform::GetPosition and SetPosition (target <= 2)",
             "BM_ScriptTransformPositionGetSet", "BM_NativeTransformPositionGetSet"},
            {"GetComponent<T> from script code / GameObject::FindComponent (target <= 3)", "BM_ScriptGetComponent",
             "BM_NativeFindComponent"},
            {"Random.Range through its script call / the xorshift step inline (target <= 2)", "BM_ScriptRandomRange",
             "BM_InlineXorshiftRange"},
            {"Animator.StringToHash from script code / zlib crc32 over the same 1,000 names (target <= 1.5)",
             "BM_ScriptAnimatorStringToHash1000", "BM_ZlibCrc32Names1000"},
            {"InvokeRepeating pass over 10,000 behaviours / 10,000 delayed calls with a C++ callback (target <= 2)",
             "BM_ScriptInvokeRepeatingPass", "BM_NativeDelayedCallPass"},
            {"WebForm body with a 1 MB binary part / malloc and copy of 1 MB (target <= 1.5)",
             "BM_WebFormBodyWithOneMegabytePart", "BM_MallocAndCopyOneMegabyte"},
            {"WebForm body with a 1 MB binary part / memcpy of 1 MB into a warm block (report)",
             "BM_WebFormBodyWithOneMegabytePart", "BM_CopyOneMegabyte"},
            {"WebForm body with a 1 MB binary part / memcpy of 1 MB into a cold block (report)",
             "BM_WebFormBodyWithOneMegabytePart", "BM_CopyOneMegabyteIntoColdBlock"},
            {"Mesh.get_vertices of 60,000 vertices / malloc and copy of the positions (target <= 2)",
             "BM_ScriptMeshGetVertices", "BM_MallocAndCopyPositions"},
            {"Mesh.get_vertices of 60,000 vertices / copy of the positions into a cold block (report)",
             "BM_ScriptMeshGetVertices", "BM_CopyPositionsIntoColdBlock"},
            {"EscapeUrlBytes of 1 MB of mixed text / a 256-entry table escaper (target <= 2)", "BM_ScriptEscapeUrlBytes",
             "BM_TableEscaper"},
            {"Input.allTouches with 10 touches / copying the 10 records from the touch table (target <= 3)",
             "BM_ScriptAllTouches", "BM_CopyTouchRecords"},
            {"Input.allTouches with 10 touches / malloc of the array's bytes and the copy (report)",
             "BM_ScriptAllTouches", "BM_MallocAndCopyTouchRecords"},
            {"ten GetTouch script calls into a warm buffer / copying the 10 records (report: the calls' floor)",
             "BM_TenGetTouchCallsIntoABuffer", "BM_CopyTouchRecords"},
            {"Resources.Load of a loaded path / ResourceManager path range and dereference (target <= 2)",
             "BM_ScriptResourcesLoad", "BM_NativePathRangeDereference"},
            {"Camera.WorldToScreenPoint from script code / Camera::WorldToScreenPoint (target <= 1.5)",
             "BM_ScriptCameraWorldToScreenPoint", "BM_NativeCameraWorldToScreenPoint"},
            {"Material.SetFloat by name / by id (report)", "BM_ScriptMaterialSetFloatByName", "BM_ScriptMaterialSetFloatById"},
            {"CanvasRenderer.SubmitVertexArray of 65535 vertices / memcpy of the same bytes (target <= 1.2)",
             "BM_ScriptSubmitVertexArray65535", "BM_MemcpyVertexBlock65535"},
            {"unchanged RectTransform.anchoredPosition set from script code / a plain Vector2f compare (target <= 3)",
             "BM_ScriptSetUnchangedAnchoredPosition/iterations:1000000", "BM_PlainVector2fCompare/iterations:1000000"},
        });
}
