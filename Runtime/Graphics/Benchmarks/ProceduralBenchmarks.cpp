// The procedural texture system's frame step on the ES 2.0 device (a real
// software context): Update integrating 41 finished 256 x 256 results (full
// chains) against 41 direct UploadTexture2D calls of the same chains.
// Target: <= 1.2x.
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>
#include "Platform/ProceduralTextureKit/ProceduralPackageWriter.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/GfxDevice/TestSupport/GLES20BenchmarkDevice.h"
#include "Runtime/Graphics/Benchmarks/GraphicsBenchmarkEngine.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"

namespace
{
// Compares the texture system's integration step with plain uploads of the same amount of texture
// data. ProceduralScene builds a one-output package, links 41 materials to it and can render them
// all again on demand. The first benchmark refills the finished results with timing paused, then
// times Update; the second times the uploads alone. Both start the engine, then open the device,
// and both end an iteration with Finish so that GL work is counted.
const int kResults = 41;
const int kEdge = 256;

std::vector<uint8_t> Package()
{
    ptk::PackagePrototype prototype;
    prototype.name = "Tiles";
    ptk::PackageInput size;
    size.uid = 1;
    size.type = ptk::kInputInteger2;
    size.name = "$outputsize";
    // The size input is a power of two exponent: 8 means 2^8 = 256 pixels per edge, matching
    // kEdge. The scene's own input below repeats the 8, so the three have to change together.
    size.defaults[0] = size.defaults[1] = 8;
    ptk::PackageOutput checker;
    checker.uid = 2;
    checker.pattern = ptk::kPatternChecker;
    prototype.inputs = {size};
    prototype.outputs = {checker};
    return ptk::WritePackage({prototype});
}

template<class T>
T* Create()
{
    T* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    return object;
}

// 41 linked materials of one 256 x 256 output each.
struct ProceduralScene
{
    SubstanceArchive* archive = nullptr;
    std::vector<ProceduralMaterial*> materials;
    std::vector<Object*> objects;

    ProceduralScene()
    {
        archive = Create<SubstanceArchive>();
        archive->SetPackageData(Package());
        for (int i = 0; i < kResults; ++i)
        {
            ProceduralTexture* output = Create<ProceduralTexture>();
            // The low 32 bits hold 2, the uid of the checker output in Package. The material's
            // input lists the same 2 in alteredTexturesUID.
            output->SetSubstanceTextureUID((2ull << 32) | 2u);
            output->SetFormat(1);
            ProceduralMaterial* material = Create<ProceduralMaterial>();
            material->SetPrototypeName("Tiles");
            material->GetPackageRef().SetInstanceID(archive->GetInstanceID());
            material->GetTextureRefs().push_back(PPtr<ProceduralTexture>(output));
            SubstanceInput input;
            input.name = "$outputsize";
            input.internalType = ptk::kInputInteger2;
            // Matches size.uid in Package, as the name and type also match their counterparts
            // there.
            input.internalIdentifier = 1;
            input.value.scalar[0] = input.value.scalar[1] = 8;
            input.alteredTexturesUID = {2};
            material->GetInputs() = {input};
            // Runs after the package, the texture and the inputs are in place, since it works on
            // the references set above.
            material->ResolveReferences(0);
            materials.push_back(material);
            objects.push_back(material);
            objects.push_back(output);
        }
        // Holds the link lock while the materials are packed, up to the end of the constructor.
        // The batch is a copy, so the member list stays intact whatever packing does to its
        // argument.
        MutexLock link(SubstanceSystem::Get()->GetLinkLock());
        std::vector<ProceduralMaterial*> batch = materials;
        PackSubstances(batch);
    }
    ~ProceduralScene()
    {
        // Materials and their textures go first and the shared archive last, so no material
        // outlives the package it refers to.
        for (Object* object : objects)
            DestroyObjectImmediate(object);
        DestroyObjectImmediate(archive);
    }
    // Renders every material once more on this thread, once the worker
    // that the last update woke has gone back to sleep.
    void FinishAll()
    {
        SubstanceSystem& system = *SubstanceSystem::Get();
        // Polls until the worker sleeps, so that it does not take requests that the calls below
        // mean to process on this thread.
        while (system.IsWorkerAwake())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        for (ProceduralMaterial* material : materials)
        {
            // Marks the size input as changed although its value stays 8, so the same work is
            // requested each time.
            material->GetInputs()[0].flags |= kInputChanged;
            system.QueueGeneration(material);
        }
        // Makes one call per queued material, 41 in all.
        for (int i = 0; i < kResults; ++i)
            system.ProcessNextRequest();
    }
};

void StartProceduralEngine()
{
    // Guards the registrations so that they happen once, whichever benchmark runs first. They come
    // before the engine start.
    static bool started = false;
    if (started)
        return;
    started = true;
    Material::RegisterClassCallbacks();
    SubstanceArchive::RegisterClassCallbacks();
    ProceduralMaterial::RegisterClassCallbacks();
    ProceduralTexture::RegisterClassCallbacks();
    StartGraphicsBenchmarkEngine();
}

void BM_ProceduralUpdateIntegrating41Results(benchmark::State& state)
{
    StartProceduralEngine();
    GLES20BenchmarkDevice fixture;
    if (!fixture.Open(state))
        return;
    if (SubstanceSystem::Get() == nullptr)
    {
        state.SkipWithError("no procedural texture system");
        return;
    }
    ProceduralScene scene;
    scene.FinishAll();
    // Integrates one full set before timing, so the loop measures updates of existing textures and
    // not their creation.
    SubstanceSystem::Get()->Update(false);  // the first uploads make the textures
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.FinishAll();
        // Drains outstanding GL work while the clock is stopped, so it isn't charged to Update.
        GetGL().Finish();
        state.ResumeTiming();
        SubstanceSystem::Get()->Update(false);
        GetGL().Finish();
    }
    // A leftover result would mean that Update did less than the full 41, making its time
    // meaningless, so the run is reported as an error.
    if (SubstanceSystem::Get()->GetFinishedCount() != 0)
        state.SkipWithError("not every result was integrated");
}
BENCHMARK(BM_ProceduralUpdateIntegrating41Results)->Unit(benchmark::kMillisecond);

void BM_Direct41Uploads(benchmark::State& state)
{
    StartProceduralEngine();
    GLES20BenchmarkDevice fixture;
    if (!fixture.Open(state))
        return;
    const int levels = CountMipLevels(kEdge, kEdge, 1);
    std::vector<std::vector<uint8_t>> chains(kResults);
    std::vector<TextureID> textures;
    for (std::vector<uint8_t>& chain : chains)
    {
        // The offset just past the last level is the size of the whole chain. For 256 x 256 at
        // four bytes per pixel, nine levels come to 87,381 pixels or 349,524 bytes.
        chain.assign(static_cast<size_t>(ComputeMipOffset(kEdge, kEdge, RGBA32, levels)), 0x5A);
        textures.push_back(fixture.device->CreateTextureID());
        // Uploads each chain once before timing, so that the loop rewrites existing textures, as
        // the timed Update does.
        fixture.device->UploadTexture2D(textures.back(), kTexDim2D, chain.data(), static_cast<int>(chain.size()), kEdge,
                                        kEdge, RGBA32, levels, 1, 0, 0, 0);
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kResults; ++i)
            fixture.device->UploadTexture2D(textures[i], kTexDim2D, chains[i].data(), static_cast<int>(chains[i].size()),
                                            kEdge, kEdge, RGBA32, levels, 0, 0, 0, 0);
        GetGL().Finish();
    }
    // Runs before the fixture goes out of scope, as deleting needs its device.
    for (TextureID texture : textures)
        fixture.device->DeleteTexture(texture);
}
BENCHMARK(BM_Direct41Uploads)->Unit(benchmark::kMillisecond);
} // namespace
