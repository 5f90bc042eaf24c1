/*
 * Turns a batch of materials into one kit handle that they share. Each material's package is
 * pushed into a common linker, its outputs are declared with their channel layouts, and the
 * outputs of the materials that got through are selected and linked, or a link stored on the
 * archive is reused. The handle is then searched for each input's new index. UIDs can change on
 * the way, so a package UID stays as the stable name while the linked UID follows the linker. A
 * material that fails is flagged unusable and left out, while a failure of a shared step flags all
 * those still in the batch.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"

namespace
{
// The material whose package is being pushed: the linker's UID callback updates it.
ProceduralMaterial* s_LinkingMaterial = nullptr;

// Names the inputs that kProceduralFixedLinked turns into constants. The stored-link key, the
// constant setting and the check for missing inputs all ask here, so the three stay in agreement.
bool IsFixedLinkedName(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// Runs while PackSubstances pushes a package, when the linker gives an output (kind 0) or an input
// (kind 1) another UID. Matching is by the package's own UID. If output 12 becomes 40, the texture
// with package UID 12 gets linked UID 40, and an alpha source of 0x0000000C0000000C becomes
// 0x0000000C00000028: the high half keeps the package UID, the low half follows the linker.
void OnLinkerUIDChanged(int kind, uint32_t oldUid, uint32_t newUid)
{
    ProceduralMaterial* material = s_LinkingMaterial;
    if (material == nullptr)
        return;
    if (kind == 0)
    {
        for (ProceduralTexture* texture : material->GetOutputTextures())
        {
            // No early exit here: besides the output itself, several textures can use it as their
            // alpha source.
            if (texture == nullptr)
                continue;
            if (texture->GetPackageUID() == oldUid)
                texture->SetLinkedUID(newUid);
            if (static_cast<uint32_t>(texture->GetAlphaSourceUID() >> 32) == oldUid)
                texture->SetAlphaSourceUID((texture->GetAlphaSourceUID() & 0xFFFFFFFF00000000ull) | newUid);
        }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : material->GetInputs())
            if (input.internalIdentifier == oldUid)
            {
                input.linkIdentifier = newUid;
                break;
            }
    }
}

// Learns the package's input identifiers from a link of the package alone.
bool LearnInputIdentifiers(ProceduralMaterial& material)
{
    // The context made here has no UID callback, so this link leaves the material's linked UIDs
    // alone. Inputs are looked up by internalIndex, which must still be the package's own
    // numbering: PackSubstances later overwrites it with an index into the batch's handle.
    SubstanceArchive* archive = material.GetPackage();
    ptk::LinkerContext* context = nullptr;
    ptk::LinkerHandle* linker = nullptr;
    ptk::Handle* handle = nullptr;
    bool ok = ptk::LinkerContextInit(&context, 65537, 19) == 0 && ptk::LinkerHandleInit(&linker, context) == 0 &&
              ptk::LinkerPushAssembly(linker, archive->GetPackageData(), archive->GetPackageSize()) == 0;
    // Every graph output selected, so that the link keeps all of the package.
    if (ok)
    {
        // One declaration is enough, built on the first texture present, with all four channels
        // taken from that output's channel 0.
        ptk::OutputDeclaration any{};
        for (ProceduralTexture* texture : material.GetOutputTextures())
            if (texture != nullptr)
            {
                for (ptk::ChannelEntry& channel : any.channels)
                    channel = ptk::ChannelEntry{texture->GetPackageUID(), 0, 0.0f, 1.0f};
                uint32_t uid = 0;
                ok = ok && ptk::LinkerDeclareOutput(linker, &uid, 0, 1, 2, &any) == 0 &&
                     ptk::LinkerSelectOutputs(linker, 1, texture->GetPackageUID()) == 0;
                break;
            }
    }
    const void* data = nullptr;
    size_t size = 0;
    ok = ok && ptk::LinkerLink(linker, &data, &size) == 0;
    SubstanceSystem* system = SubstanceSystem::Get();
    ok = ok && system != nullptr && ptk::HandleInit(&handle, system->GetKitContext(), data, size, nullptr) == 0;
    if (ok)
        for (SubstanceInput& input : material.GetInputs())
        {
            // An index the kit does not know leaves the identifier as it was and does not fail the
            // call.
            ptk::InputDesc desc;
            if (ptk::HandleGetInputDesc(handle, input.internalIndex, &desc) == 0)
                input.internalIdentifier = desc.uid;
        }
    // Released in the reverse order of creation, on success and failure alike; the null checks
    // cover a chain that stopped early.
    if (handle != nullptr)
        ptk::HandleRelease(handle);
    if (linker != nullptr)
        ptk::LinkerHandleRelease(linker);
    if (context != nullptr)
        ptk::LinkerContextRelease(context);
    return ok;
}

// The kit's output format code for an output uploaded as `format`, or -1 for none. The kit's
// uncompressed result is four bytes a texel in the declared channel order, which fills only RGBA32 and
// ARGB32: uploaded as any other uncompressed format the chain would be read as texels of another
// size (past its end for the wider ones) or another layout.
int OutputFormatCode(TextureFormat format)
{
    switch (format)
    {
    case RGBA32: case ARGB32: return ptk::kOutputRGBA8;
    case DXT1: return ptk::kOutputDXT1;
    case DXT5: return ptk::kOutputDXT5;
    case PVRTC_RGB4: case PVRTC_RGBA4: return ptk::kOutputPVRTC4;
    case ETC_RGB4: return ptk::kOutputETC1;
    // ShuffleOutputs turns -1 into an error, so a material with an upload format not listed above
    // ends up unusable.
    default: return -1;
    }
}

// What a package-linked material's stored link is found by besides its prototype: everything its
// outputs are declared with (ShuffleOutputs), in order. Materials of one prototype share a stored link
// only when this is the same; one declaring other outputs, formats, mip counts or channel layouts would
// otherwise render the outputs the stored link was made for.
std::string DeclaredOutputsKey(ProceduralMaterial& material)
{
    // Package UIDs are used because linked ones can differ from batch to batch. A texture with
    // package UID 7, upload format value 4, mipmap value 1 and zeros for the rest adds
    // "7:4:1:0:0:0:0;".
    std::string key;
    for (const ProceduralTexture* texture : material.GetOutputTextures())
    {
        if (texture == nullptr)
            continue;
        key += FormatString("%u:%d:%d:%d:%d:%u:%d;", texture->GetPackageUID(), static_cast<int>(texture->GetUploadFormat()),
                            static_cast<int>(texture->GetMipmaps()), static_cast<int>(texture->GetLightmapFormat()),
                            static_cast<int>(texture->GetAlphaSource()),
                            static_cast<uint32_t>(texture->GetAlphaSourceUID() >> 32),
                            texture->IsAlphaSourceGrayscale() ? 1 : 0);
    }
    // Constants are built into the link, so their values must be part of the key: a seed of 3 adds
    // "$randomseed=3,0,0,0;". Values are truncated just as they are when handed to the linker.
    if (material.HasFlags(kProceduralFixedLinked))
        for (const SubstanceInput& input : material.GetInputs())
            if (IsFixedLinkedName(input.name))
                key += FormatString("%s=%d,%d,%d,%d;", input.name.c_str(), SaturatingTruncate(input.value.scalar[0]),
                                    SaturatingTruncate(input.value.scalar[1]), SaturatingTruncate(input.value.scalar[2]),
                                    SaturatingTruncate(input.value.scalar[3]));
    return key;
}

void MarkUnusable(const std::vector<ProceduralMaterial*>& materials)
{
    // The flag outlasts the batch: PackSubstances passes over a material that already carries it.
    for (ProceduralMaterial* material : materials)
        material->AddFlags(kProceduralUnusable);
}
} // namespace

// Declares every texture's output with its channel shuffle; 0 when all were declared.
int ShuffleOutputs(ptk::LinkerHandle* linker, ProceduralMaterial& material)
{
    // Stops at the first texture that fails and leaves the earlier ones declared. The caller then
    // keeps the material out of the selection.
    for (ProceduralTexture* texture : material.GetOutputTextures())
    {
        if (texture == nullptr)
            continue;
        const uint32_t u = texture->GetLinkedUID();
        // Kept because SetLinkedUID replaces the linked UID further down, while PackSubstances
        // selects the output by this earlier one.
        texture->SetSelectionUID(u);
        ptk::ChannelEntry red{u, 0, 0.0f, 0.0f}, green{u, 1, 0.0f, 0.0f}, blue{u, 2, 0.0f, 0.0f}, alpha{};
        int32_t flag = 0;
        switch (texture->GetLightmapFormat())
        {
        case 3:
            red = green = blue = ptk::ChannelEntry{u, 1, 1.0f, 0.0f};
            alpha = ptk::ChannelEntry{u, 0, 0.0f, 1.0f};
            flag = 1;
            break;
        case 4:
            red = ptk::ChannelEntry{u, 0, 0.0f, 1.0f};
            green = ptk::ChannelEntry{u, 1, 1.0f, 0.0f};
            blue = ptk::ChannelEntry{u, 2, 0.0f, 1.0f};
            alpha = ptk::ChannelEntry{u, 3, 0.0f, 1.0f};
            flag = 1;
            break;
        default:
        {
            // The low half is the alpha source's UID in this linker. Without an alpha source, or
            // with a zero UID, alpha comes from the texture's own output. A grayscale source has
            // its value in channel 0, others have alpha in channel 3.
            const uint32_t low = static_cast<uint32_t>(texture->GetAlphaSourceUID());
            const uint32_t a = texture->GetAlphaSource() != 0 && low != 0 ? low : u;
            alpha = ptk::ChannelEntry{a, texture->IsAlphaSourceGrayscale() ? 0 : 3, 0.0f, 0.0f};
            break;
        }
        }
        ptk::OutputDeclaration declaration{};
        // The kit writes channels in the order declared, so alpha goes first for ARGB32 and last
        // for the other formats.
        if (texture->GetUploadFormat() == ARGB32)
        {
            declaration.channels[0] = alpha;
            declaration.channels[1] = red;
            declaration.channels[2] = green;
            declaration.channels[3] = blue;
        }
        else
        {
            declaration.channels[0] = red;
            declaration.channels[1] = green;
            declaration.channels[2] = blue;
            declaration.channels[3] = alpha;
        }
        declaration.flag = flag;
        const int formatCode = OutputFormatCode(texture->GetUploadFormat());
        if (formatCode < 0)
            return ptk::kErrorFormat;  // as the kit answers a format it does not render
        uint32_t declared = 0;
        const int result = ptk::LinkerDeclareOutput(linker, &declared, static_cast<uint32_t>(formatCode),
                                                    static_cast<uint32_t>(texture->GetMipmaps()), 2, &declaration);
        if (result != 0)
            return result;
        texture->SetLinkedUID(declared);
        if (texture->GetAlphaSource() != 0)
        {
            // A texture that borrows alpha from another output changes whenever that output does.
            // Inputs that alter the source are therefore recorded as altering this texture too, by
            // package UID.
            const uint32_t alphaPackage = static_cast<uint32_t>(texture->GetAlphaSourceUID() >> 32);
            for (SubstanceInput& input : material.GetInputs())
                if (input.alteredTexturesUID.count(alphaPackage) != 0)
                    input.alteredTexturesUID.insert(texture->GetPackageUID());
        }
    }
    return 0;
}

void PackSubstances(std::vector<ProceduralMaterial*>& materials)
{
    if (materials.empty())
        return;
    // Held until the function returns, since input values are read and input identifiers and
    // indices rewritten throughout.
    MutexLock inputs(ProceduralMaterial::InputLock());
    ptk::LinkerContext* context = nullptr;
    ptk::LinkerHandle* linker = nullptr;
    if (ptk::LinkerContextInit(&context, 65537, 19) != 0 ||
        ptk::LinkerContextSetCallback(context, ptk::kLinkerCallbackUIDChanged, reinterpret_cast<void*>(&OnLinkerUIDChanged)) != 0 ||
        ptk::LinkerHandleInit(&linker, context) != 0)
    {
        // The linker handle is the last thing made in the chain, so at most the context is left to
        // release.
        ErrorString("Failed to initialize substance linker");
        MarkUnusable(materials);
        if (context != nullptr)
            ptk::LinkerContextRelease(context);
        return;
    }
    // Has to run once on each path out from here on, with the handle going before the context it
    // was made from.
    auto releaseLinker = [&] {
        ptk::LinkerHandleRelease(linker);
        ptk::LinkerContextRelease(context);
        linker = nullptr;
        context = nullptr;
    };

    std::vector<ProceduralMaterial*> linked;
    for (ProceduralMaterial* material : materials)
    {
        if (material->HasFlags(kProceduralUnusable))
            continue;
        SubstanceArchive* archive = material->GetPackage();
        if (archive == nullptr)
        {
            material->AddFlags(kProceduralUnusable);
            continue;
        }
        s_LinkingMaterial = material;
        // Linked UIDs start again from the package UIDs before the push. The callback changes them
        // during the push, so resetting them later would lose the new numbers.
        for (ProceduralTexture* texture : material->GetOutputTextures())
            if (texture != nullptr)
                texture->SetLinkedUID(texture->GetPackageUID());
        std::vector<SubstanceInput>& inputList = material->GetInputs();
        // The first input stands for the whole list: a zero identifier there means that none have
        // been learned yet. Learning before the first pack matters, as the indices it relies on
        // are overwritten at the end.
        if (!inputList.empty() && inputList.front().internalIdentifier == 0 && !LearnInputIdentifiers(*material))
        {
            ErrorStringObject("Failed to initialize substance linker", material->GetInstanceID());
            material->AddFlags(kProceduralUnusable);
            continue;
        }
        for (SubstanceInput& input : inputList)
            input.linkIdentifier = input.internalIdentifier;
        // Copies the high half over the low one, dropping the UID of an earlier batch:
        // 0x0000000500000028 becomes 0x0000000500000005.
        for (ProceduralTexture* texture : material->GetOutputTextures())
            if (texture != nullptr)
                texture->SetAlphaSourceUID((texture->GetAlphaSourceUID() & 0xFFFFFFFF00000000ull) |
                                           (texture->GetAlphaSourceUID() >> 32));
        const std::string& prototype = material->GetPrototypeName();
        // One pushed copy of a package serves one material of each prototype. For prototypes A, B,
        // A from one archive, the first A pushes, B shares that copy, and the second A pushes
        // again to get outputs and inputs of its own.
        if (!archive->m_Pushed || archive->m_PushedPrototypes.count(prototype) != 0)
        {
            if (ptk::LinkerPushAssembly(linker, archive->GetPackageData(), archive->GetPackageSize()) != 0)
            {
                ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                                  material->GetInstanceID());
                material->AddFlags(kProceduralUnusable);
                continue;
            }
            archive->m_Pushed = true;
        }
        archive->m_PushedPrototypes.insert(prototype);
        const int shuffled = ShuffleOutputs(linker, *material);
        if (shuffled != 0)
        {
            ErrorStringObject(FormatString("Failed to pack substance (ShuffleOutputs, %d)", shuffled),
                              material->GetInstanceID());
            material->AddFlags(kProceduralUnusable);
            continue;
        }
        // This must follow the push, because linkIdentifier is the input's UID as the linker now
        // knows it.
        if (material->HasFlags(kProceduralFixedLinked))
            for (SubstanceInput& input : inputList)
            {
                if (!IsFixedLinkedName(input.name))
                    continue;
                int32_t values[4];
                for (int c = 0; c < 4; ++c)
                    values[c] = SaturatingTruncate(input.value.scalar[c]);
                if (ptk::LinkerSetConstantInput(linker, input.linkIdentifier, values) != 0)
                    break;
            }
        linked.push_back(material);
    }
    s_LinkingMaterial = nullptr;

    // The pushed state describes this linker only. Left set, it would make the next batch skip the
    // push into its new linker. It covers all materials, not just the linked ones, since one that
    // failed may have pushed its package first.
    auto resetArchives = [&] {
        for (ProceduralMaterial* material : materials)
            if (SubstanceArchive* archive = material->GetPackage())
            {
                archive->m_Pushed = false;
                archive->m_PushedPrototypes.clear();
            }
    };

    if (!linked.empty())
    {
        // Comes once, ahead of the single selections, so that outputs are then chosen one by one
        // for the materials still in the list.
        if (ptk::LinkerSelectOutputs(linker, 2, 0) != 0)
        {
            ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            MarkUnusable(linked);
            linked.clear();
        }
        else
            for (size_t i = linked.size(); i-- > 0;)
            {
                for (ProceduralTexture* texture : linked[i]->GetOutputTextures())
                {
                    if (texture == nullptr)
                        continue;
                    const int result = ptk::LinkerSelectOutputs(linker, 1, texture->GetSelectionUID());
                    if (result != 0)
                    {
                        ErrorStringObject(FormatString("Failed to pack substance (Substance_Linker_Select_Select, %d)", result),
                                          linked[i]->GetInstanceID());
                        linked[i]->AddFlags(kProceduralUnusable);
                        break;
                    }
                }
                // The loop runs from the back, so erasing an entry does not shift those still to
                // be visited.
                if (linked[i]->HasFlags(kProceduralUnusable))
                    linked.erase(linked.begin() + static_cast<std::ptrdiff_t>(i));
            }
    }
    if (linked.empty())
    {
        resetArchives();
        releaseLinker();
        return;
    }

    SubstanceLinkedData* record = new SubstanceLinkedData();
    if (record == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkUnusable(linked);
        resetArchives();
        releaseLinker();
        return;
    }
    // A link is stored only if it holds a single material, as one of several materials would not
    // answer for one prototype. A batch cut down to one by failures counts as well.
    ProceduralMaterial* single = linked.size() == 1 && linked.front()->HasFlags(kProceduralPackageLinked) ? linked.front() : nullptr;
    SubstanceArchive* singleArchive = single != nullptr ? single->GetPackage() : nullptr;
    const std::string outputsKey = single != nullptr ? DeclaredOutputsKey(*single) : std::string();
    const void* stored = single != nullptr ? singleArchive->GetLinkedData(single->GetPrototypeName(), outputsKey) : nullptr;
    const bool reuse = stored != nullptr;
    const void* data = nullptr;
    size_t size = 0;
    // With a stored link the link step is skipped, and data and size stay null and 0.
    if (!reuse && ptk::LinkerLink(linker, &data, &size) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleLink)");
        MarkUnusable(linked);
        delete record;
        resetArchives();
        releaseLinker();
        return;
    }
    size_t handleSize = size;
    if (single != nullptr)
    {
        if (!reuse && !singleArchive->SaveLinkedData(single->GetPrototypeName(), outputsKey, data, size))
            WarningString(FormatString("Failed to save SBSBIN data for material %s", single->GetName()));
        // Asked again to get the archive's own block. If the save failed this is null, and the
        // record makes its own copy below.
        if (!reuse)
            stored = singleArchive->GetLinkedData(single->GetPrototypeName(), outputsKey);
        if (stored != nullptr)
        {
            record->data = const_cast<void*>(stored);
            record->ownsData = false;
            // The archive keeps no size with a stored block, so 0 is passed for a reused link.
            handleSize = reuse ? 0 : size;
        }
    }
    // Reached for a link of several materials or of one not package-linked, and after a failed
    // save. The bytes come from the linker, so they must be copied before it is released.
    if (record->data == nullptr)
    {
        record->data =
            AllocateWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (record->data == nullptr)
        {
            ErrorString("Could not allocate memory for Substance linked data");
            MarkUnusable(linked);
            delete record;
            resetArchives();
            releaseLinker();
            return;
        }
        std::memcpy(record->data, data, size);
        record->ownsData = true;
    }
    // From here on the data lies in the record's copy or in the archive, so the linker can go
    // before the handle is made.
    resetArchives();
    releaseLinker();

    SubstanceSystem* system = SubstanceSystem::Get();
    if (system == nullptr ||
        ptk::HandleInit(&record->handle, system->GetKitContext(), record->data, handleSize, nullptr) != 0)
    {
        ErrorString("Failed to pack substances (substanceHandleInit)");
        MarkUnusable(linked);
        // A block owned by the archive is not freed here: it stays stored for later materials.
        if (record->ownsData)
            FreeWithLabel(record->data, kMemSubstance);
        delete record;
        return;
    }
    for (ProceduralMaterial* material : linked)
    {
        bool complete = true;
        for (SubstanceInput& input : material->GetInputs())
        {
            bool found = false;
            ptk::InputDesc desc;
            // The handle numbers the inputs of all its materials together, so an input that was
            // index 0 in its package may be index 5 here. The UID finds it, and the first index
            // the kit refuses ends the search.
            for (uint32_t index = 0; ptk::HandleGetInputDesc(record->handle, index, &desc) == 0; ++index)
                if (desc.uid == input.linkIdentifier)
                {
                    input.internalIndex = index;
                    found = true;
                    break;
                }
            if (!found)
            {
                // Marks an input with no place in the handle. That is expected for one linked as a
                // constant; any other missing input makes the material unusable.
                input.internalIndex = 0xFFFFFFFFu;
                if (!(material->HasFlags(kProceduralFixedLinked) && IsFixedLinkedName(input.name)))
                    complete = false;
            }
        }
        if (!complete)
        {
            ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", material->GetInstanceID());
            material->AddFlags(kProceduralUnusable);
            continue;
        }
        material->SetLinkedData(record);
        // One count for each material that shares the record.
        record->holders.fetch_add(1);
    }
    // No material took the record, so nothing else would release it. The handle goes before the
    // data it was made from.
    if (record->holders.load() == 0)
    {
        ptk::HandleRelease(record->handle);
        if (record->ownsData)
            FreeWithLabel(record->data, kMemSubstance);
        delete record;
    }
}
