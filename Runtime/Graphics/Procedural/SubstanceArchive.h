#pragma once
#include <map>
#include <set>
#include <string>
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

    bool HasLinkedData(const std::string& prototype) const { return m_LinkedData.count(prototype) != 0; }
    const void* GetLinkedData(const std::string& prototype) const;
    bool SaveLinkedData(const std::string& prototype, const void* data, size_t size);

    // The state of the link now running.
    bool m_Pushed = false;
    std::set<std::string> m_PushedPrototypes;

private:
    std::vector<uint8_t> m_PackageData;
    std::map<std::string, void*> m_LinkedData;
};

class ProceduralMaterial;
// Links the materials of one batch into one kit handle (worker thread, under the system's link lock).
void PackSubstances(std::vector<ProceduralMaterial*>& materials);
