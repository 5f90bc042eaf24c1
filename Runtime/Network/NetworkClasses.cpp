/*
 * Runs the static callback registration of NetworkView, NetworkManager and MasterServerInterface,
 * in that order, from one free function.
 */
#include "Runtime/Network/NetworkClasses.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

void RegisterNetworkClasses()
{
    NetworkView::RegisterClassCallbacks();
    NetworkManager::RegisterClassCallbacks();
    MasterServerInterface::RegisterClassCallbacks();
}
