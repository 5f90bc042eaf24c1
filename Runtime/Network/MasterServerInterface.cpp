#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(MasterServerInterface, &ProduceObject<MasterServerInterface>, false)

MasterServerInterface* MasterServerInterface::Get()
{
    // A stand-in of the same class id may hold the slot in tests.
    return dynamic_cast<MasterServerInterface*>(ManagerSlotAt(kMasterServerInterfaceSlot));
}
