/*
 * Keeps a procedural package's bytes, which are serialized, together with the links made from
 * them, which are not. PackSubstances looks a link up by prototype and output key, and saves a new
 * one when none is found. A saved block belongs to the archive and stays at its address until the
 * destructor, so link records can point at it without copying it.
 */
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

void SubstanceArchive::RegisterClass()
{
    RegisterObjectClass<SubstanceArchive>(&ProduceObject<SubstanceArchive>, false);
}

void SubstanceArchive::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, &CreateSubstanceSystem, &DestroySubstanceSystem);
}

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

SubstanceArchive::~SubstanceArchive()
{
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->RemoveArchive(this);
    // Materials made from the package keep a pointer to it: those outliving it must not link from it again.
    std::vector<Object*> materials;
    FindAllObjectsOfClass(ProceduralMaterial::kClassID, &materials, false);
    for (Object* material : materials)
        static_cast<ProceduralMaterial*>(material)->ForgetPackage(this);
    // These are the copies SaveLinkedData made. A link record that points at one has ownsData
    // false, so the block is freed here and not with the record.
    for (auto& prototype : m_LinkedData)
        for (auto& entry : prototype.second)
            FreeWithLabel(entry.second, kMemSubstance);
    m_LinkedData.clear();
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    // The byte array can have a length that is no multiple of four: after 5 bytes, 3 more are
    // needed before the next field.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(SubstanceArchive);

const void* SubstanceArchive::GetLinkedData(const std::string& prototype) const
{
    auto found = m_LinkedData.find(prototype);
    return found != m_LinkedData.end() && !found->second.empty() ? found->second.front().second : nullptr;
}

const void* SubstanceArchive::GetLinkedData(const std::string& prototype, const std::string& outputs) const
{
    auto found = m_LinkedData.find(prototype);
    if (found == m_LinkedData.end())
        return nullptr;
    for (const auto& entry : found->second)
        if (entry.first == outputs)
            return entry.second;
    return nullptr;
}

bool SubstanceArchive::SaveLinkedData(const std::string& prototype, const std::string& outputs, const void* data,
                                      size_t size)
{
    // A second save under the same pair is refused and the first block stays, since link records
    // may already point at it.
    if (GetLinkedData(prototype, outputs) != nullptr)
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    // Running out of memory gives null here, so the save can fail and PackSubstances can go on
    // with a copy of its own.
    void* block =
        AllocateWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    std::memcpy(block, data, size);
    m_LinkedData[prototype].emplace_back(outputs, block);
    return true;
}
