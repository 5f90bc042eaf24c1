#pragma once

// Test control of the stand-in behind Material::GetDefault.
namespace FakeDefaultMaterial
{
// While unavailable, GetDefault answers null (as when the shader is missing).
void SetUnavailable(bool unavailable);
// How many materials GetDefault has made so far.
int CreatedCount();
} // namespace FakeDefaultMaterial
