#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"

// The asset carrying a procedural-texture package. Its class start-up makes
// the procedural texture system and its clean-up ends it.
class SubstanceArchive : public NamedObject
{
    ORVEL_OBJECT_CLASS(SubstanceArchive, NamedObject, 184)
    ORVEL_OBJECT_TRANSFERS()
public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const uint8_t* GetPackageData() const { return m_PackageData.data(); }
    size_t GetPackageSize() const { return m_PackageData.size(); }
    void SetPackageData(std::vector<uint8_t> data) { m_PackageData = std::move(data); }

    // Linked data is kept per prototype and per set of declared outputs (`outputs`, a key the linker
    // forms): a link holds only the outputs it was made with, in their formats, mip counts and channel
    // layouts, so a material reuses one only when its outputs are declared the same. The forms without
    // `outputs` answer for any data of the prototype, the first saved.
    bool HasLinkedData(const std::string& prototype) const { return GetLinkedData(prototype) != nullptr; }
    const void* GetLinkedData(const std::string& prototype) const;
    const void* GetLinkedData(const std::string& prototype, const std::string& outputs) const;
    bool SaveLinkedData(const std::string& prototype, const std::string& outputs, const void* data, size_t size);

    // The state of the link now running.
    bool m_Pushed = false;
    std::set<std::string> m_PushedPrototypes;

private:
    std::vector<uint8_t> m_PackageData;
    // Per prototype, each saved output key with its data, in the order saved.
    std::map<std::string, std::vector<std::pair<std::string, void*>>> m_LinkedData;
};

class ProceduralMaterial;
// Links the materials of one batch into one kit handle (worker thread, under the system's link lock).
void PackSubstances(std::vector<ProceduralMaterial*>& materials);
