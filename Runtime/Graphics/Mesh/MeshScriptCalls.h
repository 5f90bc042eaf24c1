#pragma once

// The native bodies of the mesh, mesh filter and renderer script calls
// ("OrvelEngine.Mesh::...", "OrvelEngine.MeshFilter::...",
// "OrvelEngine.Renderer::..."), registered by name. Mesh misuse from scripts
// (an unreadable mesh) only logs; a missing receiver raises the
// null-reference exception.
void RegisterMeshInternalCalls();
