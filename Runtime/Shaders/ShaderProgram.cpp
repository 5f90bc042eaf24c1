/*
 * Builds the keyword variants of one shader stage through the active device and picks the variant
 * that best fits a wanted keyword mask. A SubProgram asks the device for its program and keeps
 * layouts and channels that its stage record points into. Program takes each variant with its
 * mask, hands unusable ones back for destruction, and answers lookups from a cache backed by a
 * scoring walk. Variants have to be added before a mask is first looked up, because a cached
 * choice is not scored again.
 */
#include "Runtime/Shaders/ShaderProgram.h"
#include <bit>
#include <climits>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace Teolin
{
SubProgram::SubProgram(const ParserSubProgram& parsed, ShaderErrors& errors)
{
    // Without a device the program stays null, so IsSupported answers false.
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    GpuProgramCreateStatus status;
    m_Program = device->CreateGpuProgram(parsed.programText.c_str(), status);
    m_Parameters = status.GetParameters();
    m_Channels = status.GetChannelAssigns();
    // A program kind other than 0 builds a separate program per fog mode,
    // whose uniforms sit at their own locations.
    if (status.kind != 0)
    {
        for (std::unique_ptr<GpuProgramParameters>& layout : m_FogParameters)
            layout.reset(new GpuProgramParameters());
    }
    m_Stage.program = m_Program;
    // Runs after the fog layouts are allocated: GetFogParameters falls back to the shared layout
    // while they are null, and the stage record would keep that pointer. These pointers lead into
    // this object, so it must not be copied or moved.
    for (int mode = 0; mode < 4; ++mode)
        m_Stage.parameters[mode] = &GetFogParameters(mode);
    m_Stage.channels = &m_Channels;
    if (status.HasErrors())
    {
        for (const std::string& message : status.GetErrors())
            errors.AddError(message, -1, false);
    }
}

SubProgram::~SubProgram()
{
    if (m_Program == nullptr)
        return;
    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr)
        device->DestroyGpuProgram(m_Program);
    else
        delete m_Program;
}

GpuProgramParameters& SubProgram::GetFogParameters(int fogMode)
{
    // Modes 1 to 3 map to slots 0 to 2; mode 0 and out-of-range values get the layout without fog.
    if (fogMode < 1 || fogMode > 3 || m_FogParameters[fogMode - 1] == nullptr)
        return m_Parameters;
    return *m_FogParameters[fogMode - 1];
}

bool SubProgram::IsSupported() const
{
    if (m_Program == nullptr || !m_Program->IsSupported() || m_LayoutRejected)
        return false;
    // A texture of a dimension the device cannot sample (a 3D texture
    // without 3D support) leaves the variant unusable.
    const GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr)
    {
        for (const GpuProgramParameters::TextureParameter& texture : m_Parameters.GetTextureParams())
        {
            if (!IsTextureDimensionSupported(*device, texture.dim))
                return false;
        }
    }
    return true;
}

uint64_t KeywordMaskHash(ShaderKeywordMask mask)
{
    // Unsigned arithmetic wraps here by design. Collisions only cost time, since the map still
    // compares whole masks.
    uint64_t h = mask + (mask << 12) + 0x7ED55D16u;
    h = h ^ (h >> 19) ^ 0xC761C23Cu;
    h = h + (h << 5) + 0x165667B1u;
    return h;
}

namespace
{
void DeleteTeolinSubProgram(void* subProgram)
{
    delete static_cast<SubProgram*>(subProgram);
}

// A sub-program goes to the active device, which destroys and frees it
// through the deleter; without a device it is freed here.
void HandSubProgramToDevice(SubProgram* subProgram)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
    {
        delete subProgram;
        return;
    }
    // Set before the hand-over, because the device frees the sub-program through this function.
    SetSubProgramDeleter(&DeleteTeolinSubProgram);
    device->DestroySubProgram(subProgram);
}
} // namespace

Program::Program(int subProgramCount, int stage) : m_Stage(stage)
{
    // A negative count would turn into a huge size_t, so it reserves nothing.
    m_SubPrograms.reserve(subProgramCount > 0 ? static_cast<size_t>(subProgramCount) : 0);
    m_Masks.reserve(m_SubPrograms.capacity());
    m_VariantCache.reserve(32);
}

Program::~Program()
{
    for (SubProgram* subProgram : m_SubPrograms)
        HandSubProgramToDevice(subProgram);
}

void Program::AddSubProgram(SubProgram* subProgram, ShaderKeywordMask mask)
{
    if (subProgram == nullptr)
        return;
    // Set before the support check, so a stage whose variants were all dropped still counts as
    // having had some.
    m_HasSubPrograms = true;
    GfxDevice* device = GetActiveGfxDevice();
    const bool acceptsEverything = device != nullptr && device->GetRenderer() == kGfxRendererNull;
    if (subProgram->IsSupported() || acceptsEverything)
    {
        // Both lists grow together: index i names a variant and its mask.
        m_SubPrograms.push_back(subProgram);
        m_Masks.push_back(mask);
        return;
    }
    m_DroppedOne = true;
    HandSubProgramToDevice(subProgram);
}

SubProgram* Program::FindSubProgram(ShaderKeywordMask wanted)
{
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;
    auto found = m_VariantCache.find(wanted);
    if (found != m_VariantCache.end())
        return found->second;
    SubProgram* best = FindBestSubProgram(wanted);
    // Clearing loses only choices, not variants, which m_SubPrograms owns.
    if (m_VariantCache.size() >= kMaxCachedVariants)
        m_VariantCache.clear();
    m_VariantCache.emplace(wanted, best);
    return best;
}

SubProgram* Program::FindBestSubProgram(ShaderKeywordMask wanted) const
{
    SubProgram* best = nullptr;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        const ShaderKeywordMask mask = m_Masks[i];
        // With A and B wanted, a variant keyed A|B scores 2, A scores 1, no keywords 0, and A|B|C
        // scores 2 - 16 = -14. A negative score can still win, so the result is null only when the
        // list is empty.
        const int score = std::popcount(wanted & mask) - 16 * std::popcount(mask & ~wanted);
        if (score > bestScore)
        {
            bestScore = score;
            best = m_SubPrograms[i];
        }
    }
    return best;
}

bool Program::IsSupported() const
{
    // One dropped variant makes the whole stage unsupported, even if others remain usable.
    return (m_HasSubPrograms || m_GpuProgramID != -1) && !m_DroppedOne;
}

uint32_t Program::GetChannelsNeeded()
{
    const ShaderKeywordMask shadowKeywords = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_DEPTH")) |
                                                    ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_SCREEN")) |
                                                    ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_CUBE"));
    uint32_t channels = 0;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        // One shadow keyword in the mask is enough, and the flag is never reset here.
        if ((m_Masks[i] & shadowKeywords) != 0)
            m_UsesShadowKeywords = true;
        channels |= m_SubPrograms[i]->GetChannels().GetSourceMap();
    }
    return channels;
}

void Program::BindTextureChannels(ChannelAssigns& channels, const PropertySheet* sheet) const
{
    for (const SubProgram* subProgram : m_SubPrograms)
    {
        const auto& textures = subProgram->GetParameters().GetTextureParams();
        for (size_t p = 0; p < textures.size(); ++p)
        {
            // The -1 default matches no generated mode, so a texture whose mode is left unset
            // takes the mesh's coordinates.
            int dimension = 0, texGen = -1;
            GetTextureParamInfo(textures[p].name, sheet, &dimension, &texGen);
            if (texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal)
                channels.Bind(kShaderChannelNormal, kVertexCompNormal);
            else if (texGen != kTexGenObject && kVertexCompTexCoord0 + static_cast<int>(p) <= kVertexCompTexCoord7)
                channels.Bind(kShaderChannelTexCoord0, static_cast<VertexComponent>(kVertexCompTexCoord0 + p));
        }
    }
}
} // namespace Teolin
