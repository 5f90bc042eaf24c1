/*
 * Runs one generation of a material: tries the cache, pushes changed inputs and wanted outputs to
 * the kit, starts the computation and stores the result. Pushing takes two passes, pass 0 with
 * real values and pass 1 with hints for what may change next, and the order matters because pass 0
 * reads the input flags that pass 1 clears. A set of package UIDs travels through both passes to
 * tell which outputs are affected. ProvideInputImage fills the buffers behind the image
 * descriptors that PushInputs handed over.
 */
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Graphics/Image/ClearImage.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceCache.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Such inputs are skipped in both passes: neither value nor hint is sent, and their flags stay as
// they are.
bool IsFixedLinkedInput(const ProceduralMaterial& material, const SubstanceInput& input)
{
    return material.HasFlags(kProceduralFixedLinked) && (input.name == "$outputsize" || input.name == "$randomseed");
}

struct ImageFormatAnswer
{
    // Format of the 8-bit CPU image; the wide formats are filled from it afterwards.
    TextureFormat format;
    int wideChannels;  // 0: no 16-bit buffer
};

// Returns false for a code it does not know and leaves the answer unset, so the result must be
// checked before the answer is read.
bool MapImageFormat(uint8_t code, ImageFormatAnswer& answer)
{
    switch (code)
    {
    case 0: answer = {RGBA32, 0}; return true;
    case 1: answer = {DXT1, 0}; return true;
    case 8: answer = {RGB24, 0}; return true;
    case 9: answer = {DXT3, 0}; return true;
    case 12: answer = {Alpha8, 0}; return true;
    case 16: answer = {RGBA32, 4}; return true;
    case 17: answer = {DXT5, 0}; return true;
    case 24: answer = {RGB24, 3}; return true;
    default: return false;
    }
}
} // namespace

// True means the material is unusable, was served by the cache or went through a computation;
// false means there was nothing to compute.
bool ProceduralMaterial::Generate(SubstanceRequest& request)
{
    if (HasFlags(kProceduralUnusable))
        return true;
    // Package UIDs the cache has already supplied; PushOutputs leaves them out even when the cache
    // read as a whole returned false.
    std::set<uint32_t> served;
    if (ReadSubstanceCache(*this, served))
    {
        for (SubstanceInput& input : m_Inputs)
            input.flags &= ~kInputPushPending;
        return true;
    }
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system != nullptr)
        system->HoldGenerationBudget();
    std::set<uint32_t> outputs;
    bool changed = false;
    PushInputs(changed, 0, outputs);
    // With kProceduralKeepPixels each output is wanted, changed or not. They must be in the set
    // before PushOutputs picks from it.
    if (HasFlags(kProceduralKeepPixels))
        for (ProceduralTexture* texture : m_OutputTextures)
            if (texture != nullptr)
                outputs.insert(texture->GetPackageUID());
    PushOutputs(changed, 0, outputs, served);
    PushInputs(changed, 1, outputs);
    PushOutputs(changed, 1, outputs, served);
    ptk::Handle* handle = GetKitHandle();
    if (HasFlags(kProceduralKeepPixels) || changed)
    {
        if (ptk::HandleStart(handle, 0) != 0)
            ErrorStringObject("Failed to start substance computation", GetInstanceID());
        ptk::HandleFlush(handle);
        WriteSubstanceCache(*this, request, served);
        return true;
    }
    // Flushed on this path too, since the passes above may already have pushed to the handle.
    ptk::HandleFlush(handle);
    return false;
}

// Pass 0 sends values and collects the UIDs of the textures they alter, leaving the flags alone.
// Pass 1 sends hints, sets changed and clears kInputChanged and kInputPushPending, so running it
// first would leave pass 0 without those inputs.
void ProceduralMaterial::PushInputs(bool& changed, int pass, std::set<uint32_t>& outputs)
{
    ptk::Handle* handle = GetKitHandle();
    size_t image = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        // Taken before any input is skipped, so unchanged images still count and k keeps matching
        // m_ImageInputs.
        const size_t k = image;
        if (input.internalType == ptk::kInputImage)
            ++image;
        if (IsFixedLinkedInput(*this, input))
            continue;
        if (pass == 0)
        {
            if ((input.flags & (kInputChanged | kInputPushPending)) == 0)
                continue;
            int status = 0;
            bool attempted = true;
            const int t = input.internalType;
            if (t >= 0 && t <= 3)
                status = ptk::HandlePushInput(handle, 0, input.internalIndex, t, input.value.scalar, 0);
            else if (t == 4 || t == 8 || t == 9 || t == 10)
            {
                // All four components are converted whatever the type; the type passed along tells
                // the kit how to read them.
                int32_t values[4];
                for (int c = 0; c < 4; ++c)
                    values[c] = SaturatingTruncate(input.value.scalar[c]);
                status = ptk::HandlePushInput(handle, 0, input.internalIndex, t, values, 0);
            }
            else if (t == ptk::kInputImage)
            {
                // Only the descriptor is handed over here; ProvideInputImage writes the pixels.
                if (k < m_ImageInputs.size())
                    status = ptk::HandlePushInput(handle, 0, input.internalIndex, t, m_ImageInputs[k].descriptor, 0);
                else
                {
                    ErrorStringObject("failed to apply substance input image", GetInstanceID());
                    attempted = false;
                }
            }
            else
            {
                ErrorStringObject("unsupported substance input type", GetInstanceID());
                attempted = false;
            }
            if (attempted && status != 0)
                ErrorStringObject("Failed to apply substance input", GetInstanceID());
            // Reached after a failed push as well, so the textures this input alters are still
            // requested.
            outputs.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
            continue;
        }
        if ((input.flags & (kInputChanged | kInputDataChanged)) != 0)
        {
            // kInputNeverHint suppresses only the hint; the input still counts as changed.
            if ((input.flags & kInputNeverHint) == 0 &&
                ptk::HandlePushInput(handle, ptk::kPushHint, input.internalIndex, input.internalType, nullptr, 0) != 0)
                ErrorStringObject("Failed to apply substance input as hint", GetInstanceID());
            changed = true;
            input.flags &= ~kInputChanged;
        }
        if ((input.flags & kInputPushPending) != 0)
        {
            changed = true;
            input.flags &= ~kInputPushPending;
        }
    }
}

// Selects by package UID but gives the kit linked UIDs, and leaves a map from linked UID to
// texture in the system. The map is rebuilt in each pass, so after pass 1 it describes that pass's
// list.
void ProceduralMaterial::PushOutputs(bool& changed, int pass, std::set<uint32_t>& outputs,
                                     const std::set<uint32_t>& served)
{
    // An output that is not in the generated state is requested even if no input changed.
    if (pass == 0)
        for (ProceduralTexture* texture : m_OutputTextures)
            if (texture != nullptr && texture->GetState() != ProceduralTexture::kGenerated)
            {
                outputs.insert(texture->GetPackageUID());
                changed = true;
            }
    const uint32_t flags = pass == 0 ? ptk::kPushOutputUIDs : (ptk::kPushOutputUIDs | ptk::kPushHint);
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system != nullptr)
        system->GetOutputMap().clear();
    std::vector<uint32_t> list;
    for (ProceduralTexture* texture : m_OutputTextures)
    {
        if (texture == nullptr)
            continue;
        const uint32_t package = texture->GetPackageUID();
        if (outputs.count(package) == 0 || served.count(package) != 0)
            continue;
        if (system != nullptr)
            system->GetOutputMap()[texture->GetLinkedUID()] = texture;
        list.push_back(texture->GetLinkedUID());
    }
    // Cancels the run when no output is wanted. If a changed input alters no output, pass 0
    // empties the set, PushInputs sets changed in pass 1, and this resets it, so Generate starts
    // nothing unless kProceduralKeepPixels is set.
    if (list.empty())
    {
        outputs.clear();
        changed = false;
        return;
    }
    if (ptk::HandlePushOutputs(GetKitHandle(), flags, list.data(), static_cast<uint32_t>(list.size()), 0) != 0)
        ErrorStringObject("Failed to apply substance texture outputs", GetInstanceID());
}

void ProceduralMaterial::ProvideInputImage(uint32_t kitIndex, const SubstanceInputImageDesc& request)
{
    // Counts the image inputs ahead of the match, which gives the match's own index in
    // m_ImageInputs.
    size_t k = 0;
    SubstanceInput* found = nullptr;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalIndex == kitIndex)
        {
            found = &input;
            break;
        }
        if (input.internalType == ptk::kInputImage)
            ++k;
    }
    ORVEL_GUARD_OBJECT(!(found == nullptr || k >= m_ImageInputs.size()), "Failed to push Substance texture input",
                       GetInstanceID());
    ImageFormatAnswer answer;
    ORVEL_GUARD_OBJECT(MapImageFormat(request.requestedFormat, answer),
                       "Failed to push Substance texture input : unsupported format", GetInstanceID());
    ProceduralImageInput& image = m_ImageInputs[k];
    SubstanceInputImageDesc& d = *image.descriptor;
    // A repeated request of the same size and format keeps the buffers; the pixels are still
    // filled again below.
    const bool same = d.requestedWidth == request.requestedWidth && d.requestedHeight == request.requestedHeight &&
                      d.requestedFormat == request.requestedFormat;
    const int width = static_cast<int>(request.requestedWidth), height = static_cast<int>(request.requestedHeight);
    if (!same || image.image == nullptr)
    {
        d = request;
        d.width = static_cast<uint16_t>(request.requestedWidth);
        d.height = static_cast<uint16_t>(request.requestedHeight);
        d.format = request.requestedFormat;
        d.channelOrder = 0;
        d.mipCount = request.requestedMipCount;
        if (image.image == nullptr)
            image.image = new OwnedPixelImage(width, height, answer.format);
        else
            image.image->Reinit(width, height, answer.format, false);
        // The old buffer was sized for the previous request and may be too small, or not needed at
        // all.
        if (image.wideBuffer != nullptr)
        {
            FreeWithLabel(image.wideBuffer, kMemSubstance);
            image.wideBuffer = nullptr;
        }
        if (answer.wideChannels != 0)
        {
            // Two bytes per channel: 64 x 64 with 3 channels takes 24576 bytes.
            const size_t bytes = static_cast<size_t>(width) * height * answer.wideChannels * 2;
            image.wideBuffer = static_cast<uint16_t*>(AllocateWithLabel(
                bytes, 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            ORVEL_GUARD(image.wideBuffer != nullptr,
                        "Could not allocate memory for textureInput.buffer (ApplyTextureInput)");
            d.buffer = image.wideBuffer;
        }
        else
            d.buffer = image.image->GetPixels();
    }
    OwnedPixelImage& pixels = *image.image;
    const uint8_t transparent[4] = {0, 0, 0, 0};
    const uint8_t red[4] = {255, 0, 0, 255};
    // Without a texture the input is transparent black. Extracted pixels are flipped, because a
    // PixelImage holds the top of the picture in its last row. A texture that cannot be extracted
    // logs errors and gives opaque red.
    if (image.sourceTexture == nullptr)
        pixels.Clear(transparent, kClearColorChannels | kClearAlphaChannel);
    else if (image.sourceTexture->ExtractImage(pixels, 0))
        pixels.FlipVertically();
    else
    {
        ErrorStringObject("Incorrect ProceduralMaterial input", GetInstanceID());
        if (image.sourceTexture->GetRawImageData() != nullptr)
        {
            static const char kCompressed[] =
                "ProceduralMaterial: Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material";
            ErrorStringObject(kCompressed, image.sourceTexture->GetInstanceID());
        }
        else
            ErrorStringObject("ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport",
                              image.sourceTexture->GetInstanceID());
        pixels.Clear(red, kClearColorChannels | kClearAlphaChannel);
    }
    if (answer.wideChannels != 0 && image.wideBuffer != nullptr && pixels.HasPixels())
    {
        // Rows in the wide buffer are tightly packed, while source rows are stepped by
        // GetRowBytes, which may include padding.
        const size_t rowValues = static_cast<size_t>(width) * answer.wideChannels;
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* row = pixels.GetPixels() + static_cast<size_t>(y) * pixels.GetRowBytes();
            // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0 stays 0, 128 becomes
            // 32896 and 255 becomes 65535, so the cast cannot overflow.
            for (size_t i = 0; i < rowValues; ++i)
                image.wideBuffer[y * rowValues + i] = static_cast<uint16_t>(row[i] * 257);
        }
    }
}

void ProceduralMaterial::ReleaseInputImages()
{
    for (ProceduralImageInput& input : m_ImageInputs)
    {
        delete input.image;
        // Null sends the next ProvideInputImage into its rebuild branch even when the request is
        // unchanged. Descriptors and wide buffers stay allocated.
        input.image = nullptr;
    }
}
