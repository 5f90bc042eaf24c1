/*
 * Keeps its own copy of the name, so the caller's string may go.
 */
#include "Runtime/GfxDevice/LoadingShaderName.h"
#include <string>

namespace
{
std::string s_Name;
} // namespace

void SetLoadingShaderName(const char* name)
{
    s_Name = name != nullptr ? name : "";
}

const char* GetLoadingShaderName()
{
    return s_Name.c_str();
}
