#pragma once

// Which of the four transfers a class's one transfer body is running under.
// A body lists its fields once for all four; the rare field handled
// differently by one kind says so with
//   if constexpr (TransferFunction::kIsReading) ...
enum class TransferKind
{
    kWrite,
    kRead,
    kRemap,
    kTypeTree,
};

template<TransferKind Kind>
struct TransferKindFlags
{
    static constexpr TransferKind kKind = Kind;
    static constexpr bool kIsWriting = Kind == TransferKind::kWrite;
    static constexpr bool kIsReading = Kind == TransferKind::kRead;
    static constexpr bool kIsRemapping = Kind == TransferKind::kRemap;
    static constexpr bool kIsBuildingTypeTree = Kind == TransferKind::kTypeTree;

    // One pointer that the object being transferred hands to the fields
    // below it (an animation asset passes the allocator its runtime records
    // are to be made in). Not owned; null unless set.
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

private:
    void* m_UserData = nullptr;
};

// Instantiates a class's or struct's transfer body,
//   template<class TransferFunction> void Transfer(TransferFunction& transfer);
// for the four transfers. Written once in the .cpp that defines the body,
// after it, so that the body stays private to that file.
#define ORVEL_INSTANTIATE_TRANSFER(TypeName)                                               \
    template void TypeName::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);           \
    template void TypeName::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);             \
    template void TypeName::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);     \
    template void TypeName::Transfer<TypeTreeBuilder>(TypeTreeBuilder&)
