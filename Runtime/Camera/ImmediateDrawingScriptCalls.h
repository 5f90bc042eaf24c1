#pragma once

// The native body of the script call that draws a mesh at once
// ("OrvelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2") with the
// pass a script prepared last through Material.SetPass.
void RegisterImmediateDrawingScriptCalls();
