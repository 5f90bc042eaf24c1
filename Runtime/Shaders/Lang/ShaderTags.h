#pragma once
#include <cstdint>

// Shader tag names and values as small ids, letter case ignored; the stored
// form of a name is that of its first use. Main thread only.
int32_t GetShaderTagID(const char* name);
// The id of a name met before, else -1; adds nothing (a name no shader
// has can have no value).
int32_t FindShaderTagID(const char* name);
// "<unknown tag>" for an id no name has.
const char* GetShaderTagName(int32_t id);
// Engine shutdown: clears the property name table, the tags (ids restart at
// 0) and the shader keyword table.
void ClearShaderTags();
