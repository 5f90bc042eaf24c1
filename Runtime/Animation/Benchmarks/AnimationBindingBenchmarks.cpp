#include <benchmark/benchmark.h>
#include "Runtime/Animation/Benchmarks/BenchmarkEngine.h"
#include <algorithm>
#include <random>
#include <vector>
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// Field lookups in a class's sorted field table against a linear scan of
// the same entries, and merging the bindings of a controller's clips
// against copying those bindings once; "ratio" = measured / baseline.
namespace
{
const uint32_t kTableEntries = 64;
const int kLookups = 100000;
const int kSetClips = 50;
const int kBindingsPerClip = 200;

void BM_FieldTableLookupAgainstLinearScan(benchmark::State& state)
{
    std::mt19937 random(7);
    FieldBindingTable* table = AllocateFieldBindingTable(23, nullptr, kTableEntries);
    std::vector<uint32_t> hashes;
    for (uint32_t i = 0; i < kTableEntries; ++i)
        hashes.push_back(static_cast<uint32_t>(random()));
    std::sort(hashes.begin(), hashes.end());
    for (uint32_t i = 0; i < kTableEntries; ++i)
        table->Entries()[i] = {hashes[i], static_cast<int32_t>(i * 4), 5, -1};
    table->FinishEntries();
    // Every lookup hits: the scan's cost is what a hit takes, on average half the entries.
    std::vector<uint32_t> wanted;
    for (int i = 0; i < kLookups; ++i)
        wanted.push_back(hashes[static_cast<size_t>(random() % kTableEntries)]);

    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            int64_t sum = 0;
            for (uint32_t attribute : wanted)
                sum += table->Find(attribute)->offset;
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            int64_t sum = 0;
            const FieldBindingEntry* entries = table->Entries();
            for (uint32_t attribute : wanted)
            {
                const FieldBindingEntry* found = nullptr;
                for (uint32_t e = 0; e < table->entryCount && found == nullptr; ++e)
                    if (entries[e].attribute == attribute)
                        found = entries + e;
                sum += found->offset;
            }
            benchmark::DoNotOptimize(sum);
        });
    TestSupport::ReportAgainstBaseline(state, result, kLookups, 1e9, "table_ns", "scan_ns");
    FreeFieldBindingTable(table);
}
BENCHMARK(BM_FieldTableLookupAgainstLinearScan)->UseManualTime()->Iterations(50);

void BM_CreateAnimationSetBindingsAgainstCopyingTheBindings(benchmark::State& state)
{
    StartAnimationBenchmarkEngineOnce();
    using namespace setbindingtest;
    // Per clip: 40 transforms (positions and rotations over 20 bones, the
    // first 10 bones animated), 160 floats; half the properties shared by
    // all clips, half the clip's own.
    std::vector<AnimationClip*> clips;
    AnimationClipList list;
    for (int c = 0; c < kSetClips; ++c)
    {
        auto* clip = static_cast<AnimationClip*>(CreateObjectOfClass(AnimationClip::kClassID, 0, kMemAnimation, kCreateObjectDefault));
        clip->ResetToDefaults();
        std::vector<GenericBinding> bindings;
        uint32_t streamed = 0;
        std::vector<float> constants;
        for (int bone = 0; bone < 20; ++bone)
        {
            const uint32_t path = Crc(("Bone" + std::to_string(bone)).c_str());
            bindings.push_back(SetTransformCurve(path, 2));
            bindings.push_back(SetTransformCurve(path, 1));
        }
        for (int f = 0; f < 160; ++f)
        {
            const int owner = f % 2 == 0 ? -1 : c;
            bindings.push_back(SetFloatCurve(23, Crc(("m_Field" + std::to_string(f) + "_" + std::to_string(owner)).c_str())));
        }
        // Animated first: the first ten bones' transforms and every float.
        std::vector<GenericBinding> ordered(bindings.begin(), bindings.begin() + 20);
        ordered.insert(ordered.end(), bindings.begin() + 40, bindings.end());
        ordered.insert(ordered.end(), bindings.begin() + 20, bindings.begin() + 40);
        streamed = 10 * 7 + 160;
        for (int bone = 10; bone < 20; ++bone)
            constants.insert(constants.end(), {0, 0, 0, 1, 1, 2, 3});
        FillSetClip(*clip, streamed, 0, constants, ordered);
        clips.push_back(clip);
        list.PushBack(PPtr<AnimationClip>(clip));
    }
    palvic::memory::ChainedAllocator constantMemory(4096);
    const palvictest::ControllerSpec spec = setbindingtest::OneLayerController();
    palvictest::ControllerConstantBuilder builder(constantMemory);
    const palvic::ControllerConstant* constant = builder.Build(spec);
    palvic::memory::PalvicAllocator heap(kMemAnimation);

    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            AnimationSetBindings* bindings = CreateAnimationSetBindings(constant, list, heap);
            benchmark::DoNotOptimize(bindings);
            DestroyAnimationSetBindings(bindings, heap);
        },
        [&] {
            // Every clip's bindings copied once into memory of the same
            // allocator, the copies kept until all are made and then freed,
            // as the set bindings are: made whole, then destroyed.
            std::vector<GenericBinding*> copies(clips.size());
            for (size_t c = 0; c < clips.size(); ++c)
            {
                const DynamicArray<GenericBinding>& source = clips[c]->m_ClipBindingConstant.genericBindings;
                copies[c] = static_cast<GenericBinding*>(heap.Allocate(sizeof(GenericBinding) * source.Size(), 4));
                std::copy(source.begin(), source.end(), copies[c]);
            }
            benchmark::DoNotOptimize(copies.data());
            for (GenericBinding* copy : copies)
                heap.Deallocate(copy);
        });
    TestSupport::ReportAgainstBaseline(state, result, kSetClips * kBindingsPerClip, 1e9, "merge_ns", "copy_ns");
    for (AnimationClip* clip : clips)
        DeleteObject(clip);
}
BENCHMARK(BM_CreateAnimationSetBindingsAgainstCopyingTheBindings)->UseManualTime()->Iterations(200);
} // namespace
