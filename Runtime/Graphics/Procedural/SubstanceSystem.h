#pragma once
#include <atomic>
#include <semaphore.h>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Core/Threads.h"
#include "Runtime/Graphics/Procedural/SubstanceTypes.h"

struct LoadProgress;
class SubstanceArchive;

// The procedural-texture system: one per process, made by the package
// class's start-up. Its worker "OrvelSubstanceThread" links procedural
// materials and renders their outputs through the kit; the main thread
// integrates finished results once per frame and while levels load.
class SubstanceSystem
{
public:
    // Material budget levels in bytes (3 = no limit, other levels 1 byte).
    static uint64_t BudgetBytes(int level);

    SubstanceSystem();
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // The system, or null before creation and after destruction.
    static SubstanceSystem* Get();

    // Main thread: wakes the worker when there is work, drops staged inputs
    // no generation took, steps the animated materials and integrates at
    // most kIntegrationsPerUpdate finished requests. `flush` also empties
    // the generation queue.
    void Update(bool flush);
    bool IsIdle();
    // False while something of the current load batch is in flight.
    bool IsBatchDone();
    // Waits until the current load batch is done (main thread: integrating
    // as it waits), stepping the progress with the links that finish.
    void WaitForBatch(LoadProgress* progress);
    // The level-load operation starts a batch.
    void BeginLoadBatch() { m_LoadBatch.fetch_add(1); }
    int32_t GetLoadBatch() const { return m_LoadBatch.load(); }

    void QueueLink(ProceduralMaterial* material);
    void QueueGeneration(ProceduralMaterial* material);
    void QueueInput(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value);
    void AddAnimated(ProceduralMaterial* material);
    void RemoveMaterial(ProceduralMaterial* material);
    void RemoveTextureMaterial(ProceduralTexture* texture);
    void RemoveArchive(SubstanceArchive* archive);

    // Worker thread, during a generation.
    void HoldGenerationBudget();
    void SetCurrentOutputs(const std::map<ProceduralTexture*, SubstanceTextureResult>& results);
    std::map<uint32_t, ProceduralTexture*>& GetOutputMap() { return m_OutputMap; }
    SubstanceRequest* GetCurrentRequest() const { return m_Current.load(); }
    void ApplyMemoryBudget(ProceduralMaterial* material, bool generating, bool raise);

    ptk::Context* GetKitContext() const { return m_Context; }
    Mutex& GetLinkLock() { return m_LinkLock; }

    // The kit's callbacks.
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* block);
    static void OnInputImage(ptk::Handle* handle, uint32_t input, SubstanceInputImageDesc* desc);
    static void* OnEchoPointer(void* pointer);
    static void OnRaiseBudget(ptk::Handle* handle);
    static void OnOutputCompleted(ptk::Handle* handle, uint32_t outputIndex);

    static constexpr int kStepsPerWakeUp = 40;
    static constexpr int kIntegrationsPerUpdate = kStepsPerWakeUp + 1;

    // For diagnostics and tests: wake-ups signalled and lengths of the lists.
    int GetWakeUpsSignalled() const { return m_WakeUps.load(); }
    // True from a wake-up's signal until the worker has run its steps.
    bool IsWorkerAwake() const { return m_WakeFlag.load() != 0; }
    size_t GetQueuedCount();
    size_t GetFinishedCount();
    size_t GetStagedCount();
    size_t GetLinkQueueCount();
    const Thread& GetWorker() const { return m_Worker; }

    // One step of the worker: the link step, then the oldest queued request.
    // Tests run it on their own thread while the worker sleeps.
    void ProcessNextRequest();

private:
    static void* ThreadMain(void* system);
    void LinkQueuedMaterials();
    void FreeRequest(SubstanceRequest* request, bool freePixels);
    void Signal(const char* verb);
    template<class Pred>
    void WaitWhileCurrent(Pred belongs);

    ptk::Context* m_Context = nullptr;
    std::map<uint32_t, ProceduralTexture*> m_OutputMap;
    std::atomic<int32_t> m_LoadBatch{0};
    std::list<SubstanceRequest*> m_Staged;
    std::list<SubstanceRequest*> m_Queue;
    std::list<SubstanceRequest*> m_Finished;
    std::vector<ProceduralMaterial*> m_LinkQueue;
    Thread m_Worker;
    Mutex m_QueueLock, m_FinishedLock, m_CurrentLock, m_LinkQueueLock, m_StagedLock;
    std::atomic<SubstanceRequest*> m_Current{nullptr};
    void (*m_OutputCompleted)(ptk::Handle*, uint32_t) = nullptr;
    ProceduralMaterial* m_BudgetHolder = nullptr;
    Mutex m_BudgetLock;
    std::vector<ProceduralMaterial*> m_Animated;
    int32_t m_ProcessorUsage = 1;
    Mutex m_LinkLock;
    Mutex m_AnimationLock;
    std::atomic<bool> m_Waiting{false};
    sem_t m_WakeSemaphore;
    bool m_SemaphoreOpen = false;
    std::atomic<int32_t> m_WakeFlag{0};
    std::atomic<int32_t> m_WakeUps{0};
};

// The package class's start-up and clean-up callbacks.
void CreateSubstanceSystem();
void DestroySubstanceSystem();
