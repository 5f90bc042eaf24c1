/*
 * Ties a material to its package, input images and output textures, and settles who owns them.
 * AfterRead and AwakeAfterLoad both resolve the references and, depending on the loading
 * behaviour, hand the material to the SubstanceSystem for linking or generation. A renderer copy
 * begins by sharing its source's outputs and swaps them for clones at its first
 * RequestRegeneration. Kit data can be held by several materials and is freed by the last holder,
 * while the atomic m_Flags carries state from one step to the next.
 */
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include <algorithm>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/MaterialRendererCopy.h"

namespace
{
// The static_cast is valid because RegisterClass installs this function under this class's own
// kClassID only.
Material* MakeRendererCopy(const Material& source)
{
    return ProceduralMaterial::CloneForRenderer(static_cast<const ProceduralMaterial&>(source));
}
} // namespace

void ProceduralMaterial::RegisterClass()
{
    RegisterObjectClass<ProceduralMaterial>(&ProduceObject<ProceduralMaterial>, false);
    SetMaterialRendererCopyMaker(kClassID, &MakeRendererCopy);
}

void ProceduralMaterial::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
// The material's 16-byte hash as the file stores it.
struct SubstanceHash
{
    // Points at the material's m_Hash, so a read fills the array in place.
    uint8_t* bytes;
    static const char* TypeName() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Each byte is a field with its own name, not an element of an array; changing a name
        // changes the stored layout.
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]", "bytes[4]",  "bytes[5]",
                                               "bytes[6]",  "bytes[7]",  "bytes[8]",  "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// Mode 1 resolution: a thread-safe lookup that accepts only objects of the class.
template<class T>
T* ResolveChecked(InstanceID id)
{
    // Id 0 means no reference and skips the lookup.
    if (id == 0)
        return nullptr;
    return dynamic_cast<T*>(ObjectFromInstanceId(id));
}

// A reference that does not resolve is also set to id 0, so the stored list no longer names the
// missing object.
template<class T>
T* Resolve(PPtr<T>& reference, int mode)
{
    T* object = mode == 1 ? ResolveChecked<T>(reference.GetInstanceID()) : reference.Get();
    if (object == nullptr)
        reference.SetInstanceID(0);
    return object;
}
} // namespace

// Values other than 0 and 2, such as 1 or a negative one, give RGBA32.
int ProceduralOutputTextureFormat(int format)
{
    if (format == 0)
        return PVRTC_RGBA4;
    if (format == 2)
        return PVRTC_RGB4;
    return RGBA32;
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode)
{
    if (SubstanceSystem* system = SubstanceSystem::Get())
        m_LoadBatch = system->GetLoadBatch();
}

ProceduralMaterial::~ProceduralMaterial()
{
    // The worker never takes the instance-id table's lock, so waiting for
    // it here while that lock is held cannot deadlock.
    // A material removed earlier (when one of its outputs went) may have been
    // queued and made the budget holder again since: the last removal is always whole.
    ClearFlags(kProceduralRemoved);
    // The system lets go of the material before ReleaseLinkedData, which may free the kit handle
    // that a generation works with.
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->RemoveMaterial(this);
    ReleaseLinkedData();
    // Outputs that outlive their owner must not keep a pointer to it.
    for (const PPtr<ProceduralTexture>& reference : m_Textures)
        if (auto* texture = dynamic_cast<ProceduralTexture*>(FindLiveObject(reference.GetInstanceID())))
            if (texture->GetMaterial() == this)
                texture->ClearMaterial();
    // Each entry owns its descriptor, image and wide buffer; sourceTexture is only borrowed and is
    // left alone.
    for (ProceduralImageInput& input : m_ImageInputs)
    {
        delete input.descriptor;
        delete input.image;
        if (input.wideBuffer != nullptr)
            FreeWithLabel(input.wideBuffer, kMemSubstance);
    }
}

void ProceduralMaterial::SetHash(const uint8_t hash[16])
{
    std::copy(hash, hash + 16, m_Hash);
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    // The bool above takes a single byte, so the stream is padded before the texture list.
    transfer.AlignTo4();
    transfer.Transfer(m_Textures, "m_Textures");
    // The atomic word is transferred through a plain copy. A write therefore stores
    // kProceduralInputsChanged if it was set, and the bit is dropped from the live word only
    // afterwards.
    uint32_t flags = m_Flags.load();
    transfer.Transfer(flags, "m_Flags");
    m_Flags.store(flags & ~kProceduralInputsChanged);
    if constexpr (TransferFunction::kIsReading)
        m_Flags &= ~kProceduralDataOnly;
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    // The fallback comes after the transfer, so writing an empty prototype name stores it empty,
    // and only the object in memory takes the material's name.
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    SubstanceHash hash{m_Hash};
    transfer.Transfer(hash, "m_Hash");
}
ORVEL_INSTANTIATE_TRANSFER(ProceduralMaterial);

// Failure to resolve is reported through kProceduralUnusable, not through the result: a missing
// package or output still returns true. After false the object is gone, and the caller must return
// without touching a member. Nothing here clears kProceduralUnusable, so a later successful call
// does not lift it.
bool ProceduralMaterial::ResolveReferences(int mode)
{
    if (m_Textures.empty())
    {
        m_Flags |= kProceduralUnusable;
        return true;
    }
    m_Package = Resolve(m_SubstancePackage, mode);
    // Loading behaviour 3 may go on without a package; the others need one.
    if (m_Package == nullptr && m_LoadingBehavior != 3)
    {
        m_Flags |= kProceduralUnusable;
        return true;
    }
    // Counts image inputs only. The n-th image input in m_Inputs uses entry n of m_ImageInputs, so
    // with inputs float, image, float, image the two images get entries 0 and 1. PushInputs and
    // ProvideInputImage count the same way.
    size_t image = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != ptk::kInputImage)
            continue;
        // An entry is created only when the list is too short, so resolving again keeps the
        // existing descriptors and buffers.
        if (image == m_ImageInputs.size())
        {
            ProceduralImageInput created;
            created.descriptor = new SubstanceInputImageDesc();
            std::memset(created.descriptor, 0, sizeof(SubstanceInputImageDesc));
            m_ImageInputs.push_back(created);
        }
        m_ImageInputs[image++].sourceTexture = Resolve(input.value.texture, mode);
    }
    // Kept at the same length and order as m_Textures, since other methods pair the two lists by
    // index.
    m_OutputTextures.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = Resolve(m_Textures[i], mode);
        // An output belongs to one material: only its owner hears of its destruction, so a second material
        // listing it would keep it past its end. A renderer copy shares its source's until it takes its own.
        if (texture != nullptr && texture->GetMaterial() != nullptr && texture->GetMaterial() != this &&
            (m_Flags & kProceduralOwnOutputsPending) == 0)
        {
            // The error is logged only if the material was still usable, so repeated resolving
            // does not repeat the message.
            const bool tell = (m_Flags & kProceduralUnusable) == 0;
            m_OutputTextures[i] = nullptr;
            m_Flags |= kProceduralUnusable;
            if (!tell)
                return true;
            // Told last: a script log handler may destroy this material.
            const ObjectLifeCheck life(*this);
            ErrorStringObject(FormatString("ProceduralMaterial: output texture '%s' belongs to another procedural "
                                           "material; this material is not used",
                                           texture->GetName()),
                              GetInstanceID());
            return life.IsAlive();
        }
        m_OutputTextures[i] = texture;
        if (texture == nullptr)
        {
            m_Flags |= kProceduralUnusable;
            return true;
        }
        texture->SetMaterialIfUnset(this);
    }
    return true;
}

// Fills the upper 32 bits of an alpha source UID from the first output whose type matches. With a
// source UID of 0x0000000500000007 and an alpha UID of 0x2, the result is 0x0000000500000002. UIDs
// whose upper half is already set are skipped, so calling this after each resolve does no harm.
void ProceduralMaterial::CompleteAlphaSourceUIDs()
{
    for (ProceduralTexture* texture : m_OutputTextures)
    {
        if (texture == nullptr || texture->GetAlphaSource() == 0 || (texture->GetAlphaSourceUID() >> 32) != 0)
            continue;
        for (ProceduralTexture* source : m_OutputTextures)
            if (source != nullptr && source->GetType() == texture->GetAlphaSource())
            {
                texture->SetAlphaSourceUID((source->GetSubstanceTextureUID() & 0xFFFFFFFF00000000ull) |
                                           (texture->GetAlphaSourceUID() & 0xFFFFFFFFull));
                break;
            }
    }
}

void ProceduralMaterial::AfterRead()
{
    if (!ResolveReferences(1))
        return;
    CompleteAlphaSourceUIDs();
    // Behaviours 1 and 4 are queued for linking here already; the others are not.
    if (m_LoadingBehavior == 1 || m_LoadingBehavior == 4)
        if (SubstanceSystem* system = SubstanceSystem::Get())
            system->QueueLink(this);
}

void ProceduralMaterial::AwakeAfterLoad(AwakeMode mode)
{
    Material::AwakeAfterLoad(mode);
    SubstanceSystem* system = SubstanceSystem::Get();
    // With bit 2 of the mode set, references are not resolved again and no generation is queued;
    // only the AddAnimated call below still happens.
    if ((mode & 2) == 0)
    {
        // On false this object no longer exists, so even AddAnimated must be skipped.
        if (!ResolveReferences(0))
            return;
        CompleteAlphaSourceUIDs();
        if (m_LoadingBehavior != 0 && m_LoadingBehavior != 5 && system != nullptr)
            system->QueueGeneration(this);
    }
    if (system != nullptr)
        system->AddAnimated(this);
}

ProceduralMaterial* ProceduralMaterial::CreateRuntime(int awakeMode, MemoryLabel label)
{
    auto* material = static_cast<ProceduralMaterial*>(CreateObjectOfClass(kClassID, 0, label, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->ResetToDefaults();
    material->AwakeAfterLoad(static_cast<AwakeMode>(awakeMode));
    return material;
}

ProceduralMaterial* ProceduralMaterial::CloneForRenderer(const ProceduralMaterial& source)
{
    // Mode 4 has bit 2 clear, so the new material resolves its references while its texture list
    // is still empty and gets marked kProceduralUnusable. The flag assignment below replaces that
    // mark with the source's state.
    ProceduralMaterial* copy = CreateRuntime(4, kMemBaseObject);
    if (copy == nullptr)
        return nullptr;
    copy->m_SubstancePackage = source.m_SubstancePackage;
    copy->m_PrototypeName = source.m_PrototypeName;
    copy->m_Width = source.m_Width;
    copy->m_Height = source.m_Height;
    copy->m_Textures = source.m_Textures;
    copy->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    copy->m_Inputs = source.m_Inputs;
    copy->m_LoadingBehavior = source.m_LoadingBehavior;
    // Whatever the source had, the copy ends up with kProceduralFixedLinked clear and the other
    // two bits set. Linked data is not copied, so the copy has no kit handle of its own yet.
    copy->m_Flags = (source.m_Flags & ~(kProceduralOwnOutputsPending | kProceduralFixedLinked | kProceduralPackageLinked)) |
                    kProceduralOwnOutputsPending | kProceduralPackageLinked;
    // The result can be ignored: with kProceduralOwnOutputsPending set, the ownership branch, the
    // only one that can return false, is not taken.
    copy->ResolveReferences(0);
    return copy;
}

void ProceduralMaterial::RequestRegeneration()
{
    // A copy that still shares outputs must not render into its source's textures, so it clones
    // them first; TakeOwnOutputs then queues a link instead of a generation.
    if ((m_Flags & kProceduralOwnOutputsPending) != 0)
    {
        TakeOwnOutputs();
        return;
    }
    if (IsWorldPlaying() && m_LoadingBehavior == 3)
        return;
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->QueueGeneration(this);
}

void ProceduralMaterial::TakeOwnOutputs()
{
    // Must run before the flag is cleared, because it returns at once without it. The loop below
    // would otherwise clone from pointers to destroyed textures.
    ForgetDestroyedSharedOutputs();
    m_Flags &= ~kProceduralOwnOutputsPending;
    if (IsWorldPlaying() && m_LoadingBehavior == 3)
        return;
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        // An output that is gone leaves id 0 in the list, and ResolveReferences then marks the
        // copy unusable.
        ProceduralTexture* texture = i < m_OutputTextures.size() ? m_OutputTextures[i] : nullptr;
        ProceduralTexture* copy = texture != nullptr ? ProceduralTexture::CloneForMaterial(*texture, this) : nullptr;
        m_Textures[i].SetInstanceID(copy != nullptr ? copy->GetInstanceID() : 0);
    }
    // Marks values nobody changed as well, so that the next PushInputs sends them along to the
    // kit.
    SetAllInputFlags(kInputPushPending);
    if (!ResolveReferences(0))
        return;
    // AwakeAfterLoad queues no generation for behaviours 0 and 5, so the request is left as a flag
    // before the link is queued.
    if (m_LoadingBehavior == 0 || m_LoadingBehavior == 5)
        m_Flags |= kProceduralGenerateOnceLinked;
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->QueueLink(this);
}

void ProceduralMaterial::ForgetOutput(ProceduralTexture* texture)
{
    // The entry is nulled, not erased, to keep the indices in step with m_Textures.
    std::replace(m_OutputTextures.begin(), m_OutputTextures.end(), texture, static_cast<ProceduralTexture*>(nullptr));
}

void ProceduralMaterial::ForgetDestroyedSharedOutputs()
{
    if ((m_Flags & kProceduralOwnOutputsPending) == 0)
        return;
    for (size_t i = 0; i < m_OutputTextures.size(); ++i)
    {
        // Looks up by id because the old pointer may dangle and must not be read.
        const InstanceID id = i < m_Textures.size() ? m_Textures[i].GetInstanceID() : 0;
        m_OutputTextures[i] = id != 0 ? dynamic_cast<ProceduralTexture*>(FindLiveObject(id)) : nullptr;
    }
}

void ProceduralMaterial::SetAllInputFlags(uint32_t flags)
{
    for (SubstanceInput& input : m_Inputs)
        input.flags |= flags;
}

void ProceduralMaterial::ReleaseLinkedData()
{
    // The exchange lets only one caller obtain the pointer, so a second release does not lower the
    // count again.
    if (SubstanceLinkedData* data = m_LinkedData.exchange(nullptr))
    {
        // fetch_sub returns the count before the subtraction. With two holders the first release
        // sees 2 and leaves the data alone, the second sees 1 and frees it.
        if (data->holders.fetch_sub(1) == 1)
        {
            ptk::HandleRelease(data->handle);
            if (data->ownsData)
                FreeWithLabel(data->data, kMemSubstance);
            delete data;
        }
    }
    SetAllInputFlags(kInputPushPending);
}

void ReloadAllProceduralMaterials(bool unload, bool load)
{
    // Ids are collected instead of pointers, as a material may be destroyed before its turn comes.
    std::vector<InstanceID> ids;
    FindAllObjectIdsOfClass(ProceduralMaterial::kClassID, &ids, true);
    if (ids.empty())
        return;
    SubstanceSystem* system = SubstanceSystem::Get();
    // Waits before the loop changes output states and device textures that pending work may also
    // use.
    if (system != nullptr)
        system->WaitForBatch(nullptr);
    for (InstanceID id : ids)
    {
        auto* material = dynamic_cast<ProceduralMaterial*>(FindLiveObject(id));
        if (material == nullptr)
            continue;
        material->ForgetDestroyedSharedOutputs();
        bool regenerate = false;
        for (ProceduralTexture* texture : material->GetOutputTextures())
        {
            if (texture == nullptr)
                continue;
            if (texture->GetState() == ProceduralTexture::kBakedData || texture->GetState() == ProceduralTexture::kGenerated)
            {
                texture->ForgetUploadedSize();
                texture->SetState(ProceduralTexture::kNothingUploaded);
                regenerate = regenerate || load;
            }
        }
        // A pure unload releases the device textures of each material. When loading, only
        // behaviour 3 uploads its textures directly; the others rely on regeneration, which
        // RequestRegeneration refuses for behaviour 3 while the world is playing.
        if (material->GetLoadingBehavior() == 3 || (unload && !load))
            for (ProceduralTexture* texture : material->GetOutputTextures())
            {
                if (texture == nullptr)
                    continue;
                if (unload)
                    texture->UnloadFromGfxDevice(false);
                if (load)
                    texture->UploadToGfxDevice();
            }
        if (regenerate)
            material->RequestRegeneration();
    }
    // Waits once more, for the work the loop may have queued.
    if (system != nullptr)
        system->WaitForBatch(nullptr);
}
