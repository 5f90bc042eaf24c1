/*
 * Keeps a disc's colour and radius together with the handle of its entry in the halo manager. The
 * setters store first and push afterwards, so a held entry follows at once. The fields stay when
 * the entry is deleted, and joining the update lists again fills a new entry from them.
 */
#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"

// A glowing disc around its game object, kept as an entry of the scene's
// halo manager while it is enabled.
class Halo : public Behaviour
{
    ORVEL_OBJECT_CLASS(Halo, Behaviour, 122)
    ORVEL_OBJECT_TRANSFERS()
public:
    Halo(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    void ResetToDefaults() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void PushToManager();

    PackedColorRGBA GetColor() const { return m_Color; }
    void SetColor(const PackedColorRGBA& color) { m_Color = color; PushToManager(); }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; PushToManager(); }
    int GetHandle() const { return m_Handle; }

private:
    static void OnTransformChanged(Object* receiver, int, MessageData&);

    PackedColorRGBA m_Color = PackedColorRGBA(128, 128, 128, 255);
    float m_Size = 5.0F;
    // 0 while the manager holds no entry for this halo.
    int m_Handle = 0;
};
