#pragma once

// The native bodies of the skinned renderer's script calls
// ("OrvelEngine.SkinnedMeshRenderer::..."), registered by name.
void RegisterSkinnedMeshRendererInternalCalls();
