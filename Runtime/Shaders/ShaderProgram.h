#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Core/Threads.h"

class ShaderErrors;

namespace Teolin
{
struct ParserSubProgram;

// One keyword variant of one program stage: the device's program, its
// parameters and the mesh channels it reads.
class SubProgram
{
public:
    // Asks the active device for the program; its messages go to errors.
    SubProgram(const ParserSubProgram& parsed, ShaderErrors& errors);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    GpuProgram* GetGpuProgram() const { return m_Program; }
    // The parameter layout without fog; the one the builder fills.
    GpuProgramParameters& GetParameters() { return m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return m_Parameters; }
    // The layout of a fog mode (0 none, 1 linear, 2 exponential, 3
    // exponential squared). A device whose fog variants are separate programs
    // gets a layout of its own for each, filled when the variant is built;
    // otherwise every mode shares the layout without fog.
    GpuProgramParameters& GetFogParameters(int fogMode);
    bool HasSeparateFogLayouts() const { return m_FogParameters[0] != nullptr; }
    // What the device's program binding reads: the program, the four layouts
    // and the channels.
    const PassStageProgram& GetStageProgram() const { return m_Stage; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }

    // A program exists, the device can run it, and its units and buffers fit.
    bool IsSupported() const;
    // A texture or sampler unit outside the device's units, or a constant
    // buffer the device cannot hold, was declared.
    void MarkLayoutRejected() { m_LayoutRejected = true; }
    bool IsLayoutRejected() const { return m_LayoutRejected; }

private:
    GpuProgramParameters m_Parameters;
    std::unique_ptr<GpuProgramParameters> m_FogParameters[3];
    ChannelAssigns m_Channels;
    GpuProgram* m_Program = nullptr;
    PassStageProgram m_Stage;
    bool m_LayoutRejected = false;
};

// The bucket hash of a keyword mask in a program's variant cache.
uint64_t KeywordMaskHash(ShaderKeywordMask mask);

// All keyword variants of one program stage of a pass, with the choice per
// wanted keyword mask cached after its first use.
class Program : public ThreadSharedObject
{
public:
    // The most wanted masks the cache keeps; a new one past it starts the
    // cache afresh (a script switching keywords each frame may want a new
    // mask every time).
    enum { kMaxCachedVariants = 256 };

    Program(int subProgramCount, int stage);

    // Takes ownership; a variant the device cannot run is deleted at once
    // (kept on the renderer that accepts every program).
    void AddSubProgram(SubProgram* subProgram, ShaderKeywordMask mask);
    SubProgram* FindSubProgram(ShaderKeywordMask wanted);
    // The scoring walk behind the cache: matching keywords count one, each
    // needed keyword that is not wanted costs sixteen; the first best wins.
    SubProgram* FindBestSubProgram(ShaderKeywordMask wanted) const;
    bool IsSupported() const;
    // Also records whether a variant is keyed on shadow keywords.
    uint32_t GetChannelsNeeded();
    void BindTextureChannels(ChannelAssigns& channels, const class PropertySheet* sheet) const;

    bool HasSubPrograms() const { return m_HasSubPrograms; }
    bool DroppedOne() const { return m_DroppedOne; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    int GetStage() const { return m_Stage; }
    int GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int id) { m_GpuProgramID = id; }
    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    SubProgram* GetSubProgram(size_t i) const { return m_SubPrograms[i]; }
    ShaderKeywordMask GetKeywordMask(size_t i) const { return m_Masks[i]; }
    size_t GetCachedVariantCount() const { return m_VariantCache.size(); }

protected:
    ~Program() override;

private:
    struct MaskHasher
    {
        size_t operator()(ShaderKeywordMask mask) const { return static_cast<size_t>(KeywordMaskHash(mask)); }
    };

    std::vector<SubProgram*> m_SubPrograms;
    std::vector<ShaderKeywordMask> m_Masks;
    std::unordered_map<ShaderKeywordMask, SubProgram*, MaskHasher> m_VariantCache;
    int m_GpuProgramID = -1;
    int m_Stage;
    bool m_HasSubPrograms = false;
    bool m_DroppedOne = false;
    bool m_UsesShadowKeywords = false;
};
} // namespace Teolin
