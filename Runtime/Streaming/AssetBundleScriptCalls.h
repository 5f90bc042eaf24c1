#pragma once

// Binds "OrvelEngine.AssetBundle::Load" (bundle, name, type): the bundle's
// asset of that name and type as its script object, or null. A script
// object whose bundle is gone raises a null reference.
void RegisterAssetBundleInternalCalls();
