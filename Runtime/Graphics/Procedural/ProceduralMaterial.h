#pragma once
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Graphics/Procedural/SubstanceTypes.h"
#include "Runtime/Shaders/Material.h"

class SubstanceArchive;
class Mutex;

// A material whose textures are rendered at run time by the procedural
// texture kit from a package and named input values. Its outputs are
// ProceduralTexture objects; the SubstanceSystem links, renders and
// integrates them.
class ProceduralMaterial : public Material
{
    ORVEL_OBJECT_CLASS(ProceduralMaterial, Material, 185)
    ORVEL_OBJECT_TRANSFERS()
public:
    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AfterRead() override;
    void AwakeAfterLoad(AwakeMode mode) override;

    // Mode 1: thread-safe lookups with class checks; mode 0: plain dereference.
    // False when a script handler of its error destroyed the material.
    bool ResolveReferences(int mode);
    void CompleteAlphaSourceUIDs();
    // The renderer's copy: shares the outputs until its first regeneration.
    static ProceduralMaterial* CloneForRenderer(const ProceduralMaterial& source);
    static ProceduralMaterial* CreateRuntime(int awakeMode, MemoryLabel label);
    void RequestRegeneration();
    void TakeOwnOutputs();
    void ReleaseLinkedData();
    // A destroyed output leaves the material's list (its entry becomes null).
    void ForgetOutput(ProceduralTexture* texture);
    // A renderer copy's shared outputs are owned by its source, which alone hears of their
    // destruction: the copy looks them up again by id before it uses them.
    void ForgetDestroyedSharedOutputs();

    // Inputs.
    SubstanceInput* FindInput(const std::string& name);
    void SetInputValue(const std::string& name, SubstanceValue value);
    void QueueFloatInput(const std::string& name, float x);
    void AnimationStep(float time);
    static Mutex& InputLock();

    // Generation (worker thread).
    bool Generate(SubstanceRequest& request);
    void PushInputs(bool& changed, int pass, std::set<uint32_t>& outputs);
    void PushOutputs(bool& changed, int pass, std::set<uint32_t>& outputs, const std::set<uint32_t>& served);
    void ProvideInputImage(uint32_t kitIndex, const SubstanceInputImageDesc& request);
    void ReleaseInputImages();

    // Fields the system, the linker and the cache use.
    ptk::Handle* GetKitHandle() const
    {
        SubstanceLinkedData* data = m_LinkedData.load(std::memory_order_acquire);
        return data != nullptr ? data->handle : nullptr;
    }
    SubstanceLinkedData* GetLinkedData() const { return m_LinkedData.load(std::memory_order_acquire); }
    void SetLinkedData(SubstanceLinkedData* data) { m_LinkedData.store(data, std::memory_order_release); }
    SubstanceArchive* GetPackage() const { return m_Package; }
    // The package is being destroyed.
    void ForgetPackage(const SubstanceArchive* package)
    {
        if (m_Package == package)
            m_Package = nullptr;
    }
    // The flag word is shared by the main thread and the worker.
    uint32_t GetFlags() const { return m_Flags.load(); }
    void SetFlags(uint32_t flags) { m_Flags.store(flags); }
    void AddFlags(uint32_t flags) { m_Flags.fetch_or(flags); }
    void ClearFlags(uint32_t flags) { m_Flags.fetch_and(~flags); }
    bool HasFlags(uint32_t flags) const { return (m_Flags.load() & flags) != 0; }
    int32_t GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_LoadingBehavior = behavior; }
    int32_t GetLoadBatch() const { return m_LoadBatch; }
    int GetGeneratingBudgetLevel() const { return m_GeneratingBudgetLevel; }
    void SetGeneratingBudgetLevel(int level) { m_GeneratingBudgetLevel = level; }
    int GetIdleBudgetLevel() const { return m_IdleBudgetLevel; }
    const std::string& GetPrototypeName() const { return m_PrototypeName; }
    void SetPrototypeName(const std::string& name) { m_PrototypeName = name; }
    std::vector<SubstanceInput>& GetInputs() { return m_Inputs; }
    std::vector<PPtr<ProceduralTexture>>& GetTextureRefs() { return m_Textures; }
    const std::vector<ProceduralTexture*>& GetOutputTextures() const { return m_OutputTextures; }
    std::vector<ProceduralImageInput>& GetImageInputs() { return m_ImageInputs; }
    PPtr<SubstanceArchive>& GetPackageRef() { return m_SubstancePackage; }
    const uint8_t* GetHash() const { return m_Hash; }
    void SetHash(const uint8_t hash[16]);
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t rate) { m_AnimationUpdateRate = rate; }

private:
    void SetAllInputFlags(uint32_t flags);

    int32_t m_GeneratingBudgetLevel = 0;
    int32_t m_IdleBudgetLevel = 4;
    PPtr<SubstanceArchive> m_SubstancePackage;
    SubstanceArchive* m_Package = nullptr;
    std::atomic<SubstanceLinkedData*> m_LinkedData{nullptr};
    std::string m_PrototypeName;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<ProceduralTexture*> m_OutputTextures;
    std::vector<SubstanceInput> m_Inputs;
    uint8_t m_Hash[16] = {};
    std::vector<ProceduralImageInput> m_ImageInputs;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0.0f;
    std::atomic<uint32_t> m_Flags{0};
    int32_t m_LoadingBehavior = 1;
    int32_t m_LoadBatch = 0;
};

// Maps a ProceduralTexture's "Format" to the TextureFormat it uploads in.
int ProceduralOutputTextureFormat(int format);

// Resets and regenerates the outputs of every procedural material after the
// device's textures were unloaded and/or reloaded.
void ReloadAllProceduralMaterials(bool unload, bool load);
