#pragma once

// Hands the object model what cloning and the unused-asset collection need
// of script behaviours: binding a clone shell to its source's script, the
// script-object liveness walk and the disable step before unloading.
void InstallCloneAndUnusedAssetHooks();
