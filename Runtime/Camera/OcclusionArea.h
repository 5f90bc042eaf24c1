#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"

// A box marking a region of the scene as a view volume for the baking of
// occlusion data. Data only: loaded and saved, read by nothing at run time.
class OcclusionArea : public Component
{
    ORVEL_OBJECT_CLASS(OcclusionArea, Component, 192)
    ORVEL_OBJECT_TRANSFERS()
public:
    OcclusionArea(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void ResetToDefaults() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector3f GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    Vector3f GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    bool GetIsViewVolume() const { return m_IsViewVolume; }
    void SetIsViewVolume(bool on) { m_IsViewVolume = on; }

private:
    Vector3f m_Size = Vector3f(1, 1, 1);
    Vector3f m_Center = Vector3f(0, 0, 0);
    bool m_IsViewVolume = true;
};
