#pragma once

// The native bodies of the "OrvelEngine.ParticleSystem::..." script calls
// (each first lets the frame's particle jobs finish) and of the renderer's
// world bounds ("OrvelEngine.Renderer::INTERNAL_get_bounds"), registered by
// name.
void RegisterParticleSystemScriptCalls();
