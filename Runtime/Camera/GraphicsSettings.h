#pragma once
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"

class Shader;

// The global manager listing the shaders the player always keeps (so that
// shaders found by name at run time are in the data). Its class set-up owns
// the camera registry.
class GraphicsSettings : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, 30)
    ORVEL_OBJECT_TRANSFERS()
public:
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::vector<PPtr<Shader>>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    void SetAlwaysIncludedShaders(const std::vector<PPtr<Shader>>& shaders) { m_AlwaysIncludedShaders = shaders; }

private:
    void ReadAlwaysIncludedShaders(BinaryReadTransfer& transfer);

    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
};
