#pragma once
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/TransferKind.h"
#include "Runtime/Serialize/TransferOptions.h"

// Visits every reference an object holds and passes its instance id through
// a GenerateIDFunctor, storing the answer back when created with write-back.
// Field flags pushed around a field are ORed with those of the enclosing
// fields, so a reference is reported with the flags of all of them.
class ReferenceRemapTransfer : public TransferKindFlags<TransferKind::kRemap>
{
public:
    ReferenceRemapTransfer(TransferOptions options, bool writeBack);
    ReferenceRemapTransfer(const ReferenceRemapTransfer&) = delete;
    ReferenceRemapTransfer& operator=(const ReferenceRemapTransfer&) = delete;

    TransferOptions GetOptions() const { return m_Options; }
    // Set by the creator after construction; not owned.
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWritingBack() const { return m_WriteBack; }

    void PushFieldFlags(FieldMetaFlags flags);
    void PopFieldFlags();
    FieldMetaFlags GetMetaFlags() const { return m_CurrentMetaFlags; }

    // The id the visited reference is to hold (the functor's answer for the
    // current flags). The caller stores it when writing back.
    int32_t ProduceId(int32_t instanceId);

    // Padding and layout versions mean nothing to references; present so one
    // body serves all four kinds.
    void AlignTo4() {}
    void SetLayoutVersion(int32_t) {}

    template<class T>
    void Transfer(T& data, const char* name = nullptr, FieldMetaFlags metaFlags = 0);

private:
    FieldMetaFlags TopOfStack() const;

    TransferOptions m_Options;
    GenerateIDFunctor* m_Functor = nullptr;
    DynamicArray<FieldMetaFlags> m_MetaFlagStack;
    FieldMetaFlags m_CurrentMetaFlags = 0;
    bool m_WriteBack;
};
