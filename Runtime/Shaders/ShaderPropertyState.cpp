#include "Runtime/Shaders/ShaderPropertyState.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
// The global sheet with the device lookups, and the grab textures.
class ShaderGlobals : public ShaderPropertyStateBackend
{
public:
    void InitGlobalProperties() override { Teolin::PropertySheet::InitGlobals(); }
    void ReleaseGlobalProperties() override { Teolin::PropertySheet::ReleaseGlobals(); }
    // The pool has taken the textures back already: only forget them.
    void ForgetTemporaryTextures() override { Teolin::ResetGrabTextures(); }
};

ShaderGlobals s_ShaderGlobals;
ShaderPropertyStateBackend* s_Backend = &s_ShaderGlobals;
} // namespace

void SetShaderPropertyStateBackend(ShaderPropertyStateBackend* backend)
{
    s_Backend = backend != nullptr ? backend : &s_ShaderGlobals;
}

void InitGlobalShaderProperties()
{
    s_Backend->InitGlobalProperties();
}

void ReleaseGlobalShaderProperties()
{
    s_Backend->ReleaseGlobalProperties();
}

void ForgetShaderTemporaryTextures()
{
    s_Backend->ForgetTemporaryTextures();
}
