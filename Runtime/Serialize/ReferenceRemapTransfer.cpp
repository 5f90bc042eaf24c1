#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Core/Logging/LogAssert.h"

ReferenceRemapTransfer::ReferenceRemapTransfer(TransferOptions options, bool writeBack)
    : m_Options(options)
    , m_MetaFlagStack(kMemTempAlloc)
    , m_WriteBack(writeBack)
{
    m_MetaFlagStack.Reserve(4);
    m_MetaFlagStack.PushBack(0);
}

void ReferenceRemapTransfer::PushFieldFlags(FieldMetaFlags flags)
{
    m_CurrentMetaFlags = flags | TopOfStack();
    m_MetaFlagStack.PushBack(m_CurrentMetaFlags);
}

void ReferenceRemapTransfer::PopFieldFlags()
{
    // The bottom entry stays: an extra pop from an unbalanced body changes nothing.
    if (m_MetaFlagStack.Size() > 1)
        m_MetaFlagStack.PopBack();
    m_CurrentMetaFlags = TopOfStack();
}

FieldMetaFlags ReferenceRemapTransfer::TopOfStack() const
{
    // Empty only when the stack could not get its memory.
    return m_MetaFlagStack.Empty() ? 0 : m_MetaFlagStack.Back();
}

int32_t ReferenceRemapTransfer::ProduceId(int32_t instanceId)
{
    ORVEL_GUARD(m_Functor != nullptr,
                "Reference remap pass without a GenerateIDFunctor; references are left unchanged", instanceId);
    return m_Functor->ProduceId(instanceId, m_CurrentMetaFlags);
}
