#pragma once

// Test control of the stand-in behind Material::GetDefault.
namespace FakeDefaultMaterial
{
// While unavailable, GetDefault answers null (as when the shader is missing).
void SetUnavailable(bool unavailable);
// How many materials GetDefault has made so far in this run of the engine
// (the engine's shutdown forgets the material and both settings).
int CreatedCount();
} // namespace FakeDefaultMaterial
