#pragma once
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/InternedName.h"

// Abstract base of the named assets: adds the serialized field m_Name.
class NamedObject : public EditorExtension
{
    ORVEL_OBJECT_CLASS(NamedObject, EditorExtension, 130)
    ORVEL_OBJECT_TRANSFERS()
public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode);
    ~NamedObject() override = default;

    const char* GetName() const override { return m_Name.Text(); }
    // An equal text changes nothing; another is stored under the object's label.
    void SetName(const char* name) override;

    // m_Name as a string: 32-bit length, the characters, padding to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const InternedName& GetInternedName() const { return m_Name; }

    static void RegisterClass();
    static void RegisterClassCallbacks();

private:
    InternedName m_Name;
};
