#pragma once
#include <exception>
#include <new>
#include <string>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"

// Helpers for the classes derived from Object.
//
//   class Mesh : public NamedObject
//   {
//       ORVEL_OBJECT_CLASS(Mesh, NamedObject, 43)
//       ORVEL_OBJECT_TRANSFERS()
//   public:
//       Mesh(MemoryLabel label, ObjectCreationMode mode);
//       static void RegisterClass() { RegisterObjectClass<Mesh>(&ProduceObject<Mesh>, false); }
//       // The fields, listed once for writing, reading, remapping and the type tree.
//       template<class TransferFunction>
//       void Transfer(TransferFunction& transfer);
//       ...
//   };
//
// and in Mesh.cpp, where the body stays private:
//
//   template<class TransferFunction>
//   void Mesh::Transfer(TransferFunction& transfer)
//   {
//       Super::Transfer(transfer);                 // the base's fields first
//       transfer.Transfer(m_Vertices, "m_Vertices");
//       if constexpr (TransferFunction::kIsReading) // the rare kind-specific step
//           RebuildBounds();
//   }
//   ORVEL_INSTANTIATE_TRANSFER(Mesh);            // Runtime/Serialize/TransferKind.h
//
// A class without fields of its own declares no body: its base's serves it.

// The class's id, name and base, and its GetClassID.
#define ORVEL_OBJECT_CLASS(ClassName, BaseName, ClassIdValue)            \
public:                                                                  \
    typedef BaseName Super;                                              \
    static constexpr ClassID kClassID = ClassIdValue;                    \
    static const char* GetClassStringStatic() { return #ClassName; }     \
    ClassID GetClassID() const override { return kClassID; }             \
                                                                         \
private:

// The four transfer operations, all through the class's one body Transfer
// (or the nearest base's). The type tree's root is "Base", typed with the
// class name.
#define ORVEL_OBJECT_TRANSFERS()                                                                 \
public:                                                                                         \
    void WriteObjectData(BinaryWriteTransfer& transfer) override { Transfer(transfer); }        \
    void ReadObjectData(BinaryReadTransfer& transfer) override { Transfer(transfer); }          \
    void RemapObjectReferences(ReferenceRemapTransfer& transfer) override { Transfer(transfer); } \
    void BuildObjectTypeTree(TypeTreeBuilder& builder) override                                 \
    {                                                                                           \
        BeginObjectTypeTreeRoot(builder, GetClassStringStatic(), this);                         \
        Transfer(builder);                                                                      \
        EndObjectTypeTreeRoot(builder);                                                         \
    }                                                                                           \
                                                                                                \
private:

void BeginObjectTypeTreeRoot(TypeTreeBuilder& builder, const char* className, const Object* object);
void EndObjectTypeTreeRoot(TypeTreeBuilder& builder);

// A block of `size` bytes under the label, 16-byte aligned, freed as any
// labelled block is. Asked of the label's allocator itself: a file load
// makes one per object, and the manager's general path costs a few calls more.
void* AllocateObjectBlock(size_t size, MemoryLabel label);

// The factory of a creatable class: the object is built in a block of its
// size under the label (16-byte aligned). A constructor that throws gives
// its block back and the factory gives null.
template<class T>
Object* ProduceObject(MemoryLabel label, ObjectCreationMode mode)
{
    void* block = AllocateObjectBlock(sizeof(T), label);
    if (block == nullptr)
        return nullptr;
    try
    {
        return new (block) T(label, mode);
    }
    catch (const std::exception& failure)
    {
        LabelledDelete(block, label);
        ErrorString(std::string("A ") + T::GetClassStringStatic() + " could not be constructed: " + failure.what());
        return nullptr;
    }
}

// The registration step of a class: its base first when missing (and so on
// up to Object), then its own record.
template<class T>
void RegisterObjectClass(ObjectFactoryFunction factory, bool isAbstract)
{
    typedef typename T::Super Base;
    if (FindClassRecord(Base::kClassID) == nullptr)
        Base::RegisterClass();
    AddClassRecord(T::kClassID, Base::kClassID, T::GetClassStringStatic(), static_cast<int32_t>(sizeof(T)), factory, isAbstract);
}

// The registration step and the class callbacks of a class that has no
// init, post-init or cleanup step (include ClassCallbacks.h where it is used).
#define ORVEL_IMPLEMENT_CLASS_REGISTRATION(ClassName, factory, isAbstract)                  \
    void ClassName::RegisterClass() { RegisterObjectClass<ClassName>(factory, isAbstract); } \
    void ClassName::RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
