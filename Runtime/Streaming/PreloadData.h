#pragma once
#include <vector>
#include "Runtime/BaseObject/Objects.h"

// The list of assets a scene needs read before it: the object at path id 1
// of a scene's shared-assets file. A level load reads these first.
class PreloadData : public NamedObject
{
    ORVEL_OBJECT_CLASS(PreloadData, NamedObject, 150)
    ORVEL_OBJECT_TRANSFERS()
public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    bool QueryAssetTrait() const override { return true; }

    const std::vector<PPtr<Object>>& Assets() const { return m_Assets; }
    void SetAssets(std::vector<PPtr<Object>> assets) { m_Assets = std::move(assets); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    std::vector<PPtr<Object>> m_Assets;
};
