#pragma once
// Classes whose objects the reader tests (and the fuzz target) read from
// serialized files, registered through the same callbacks the player uses.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

namespace persistence_test
{
// An asset with a name, a number, a list and a reference.
class TestAsset : public NamedObject
{
    ORVEL_OBJECT_CLASS(TestAsset, NamedObject, 202)
    ORVEL_OBJECT_TRANSFERS()
public:
    TestAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestAsset>(&ProduceObject<TestAsset>, false); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Link, "m_Link");
    }

    int32_t m_Value = 0;
    std::vector<int32_t> m_Values;
    PPtr<Object> m_Link;
};

// Three 32-bit fields: 12 bytes in the stream.
struct ThreeIntFields
{
    template<class Transfer>
    void TransferFields(Transfer& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_C, "m_C");
    }

    int32_t m_A = 0;
    int32_t m_B = 0;
    int32_t m_C = 0;
};

class TestTriple : public EditorExtension, public ThreeIntFields
{
    ORVEL_OBJECT_CLASS(TestTriple, EditorExtension, 203)
    ORVEL_OBJECT_TRANSFERS()
public:
    TestTriple(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestTriple>(&ProduceObject<TestTriple>, false); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferFields(transfer);
    }
};

// Stands in for the script behaviour class, whose layout depends on its
// script: the reader words its size mismatch differently.
class TestScriptBehaviour : public EditorExtension, public ThreeIntFields
{
    ORVEL_OBJECT_CLASS(TestScriptBehaviour, EditorExtension, 114)
    ORVEL_OBJECT_TRANSFERS()
public:
    TestScriptBehaviour(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestScriptBehaviour>(&ProduceObject<TestScriptBehaviour>, false); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferFields(transfer);
    }
};

// Registered without a factory: listed in no loadable set.
class TestAbstract : public EditorExtension
{
    ORVEL_OBJECT_CLASS(TestAbstract, EditorExtension, 204)
public:
    TestAbstract(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestAbstract>(nullptr, true); }
};

inline void InstallClassCallbacks()
{
    EditorExtension::RegisterClassCallbacks();
    NamedObject::RegisterClassCallbacks();
    AddClassCallbacks(TestAsset::kClassID, &TestAsset::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(TestTriple::kClassID, &TestTriple::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(TestScriptBehaviour::kClassID, &TestScriptBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(TestAbstract::kClassID, &TestAbstract::RegisterClass, nullptr, nullptr, nullptr);
}
} // namespace persistence_test
