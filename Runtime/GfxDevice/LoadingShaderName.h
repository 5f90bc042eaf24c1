#pragma once

// The name of the shader whose programs are being created, for the
// messages of program creation. The shader loader sets it around each
// shader it loads; empty otherwise.
void SetLoadingShaderName(const char* name);
const char* GetLoadingShaderName();
