/*
 * Passes the four edges by name, in the order left, right, top, bottom, to the calling transfer;
 * the template body lives here, so each transfer type needs its instantiation below.
 */
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<class TransferFunction>
void RectOffset::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Left, "m_Left");
    transfer.Transfer(m_Right, "m_Right");
    transfer.Transfer(m_Top, "m_Top");
    transfer.Transfer(m_Bottom, "m_Bottom");
}

template void RectOffset::Transfer(BinaryWriteTransfer&);
template void RectOffset::Transfer(BinaryReadTransfer&);
template void RectOffset::Transfer(ReferenceRemapTransfer&);
template void RectOffset::Transfer(TypeTreeBuilder&);
