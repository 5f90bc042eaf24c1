#include "Runtime/Durnex/DurnexClasses.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexStartupHooks.h"
#include "Runtime/Durnex/TextAsset.h"

void RegisterDurnexClasses()
{
    TextAsset::RegisterClassCallbacks();
    DurnexBehaviour::RegisterClassCallbacks();
    DurnexScript::RegisterClassCallbacks();
    DurnexManager::RegisterClassCallbacks();
    // The awake queue's execution-order lookup and the script classes'
    // renamed fields ride with the classes.
    RegisterDurnexStartupHooks();
}
