#pragma once

// The shaders' global state: the property name tables with the global
// property sheet, and the temporary render textures shader passes hold. The
// shader code installs its owner once it is built; until then the calls do
// nothing.

// Creates the global property sheet and the built-in property name tables.
void InitGlobalShaderProperties();
// Destroys them at teardown.
void ReleaseGlobalShaderProperties();
// Forgets the temporary render textures shader passes hold (after the pool
// released them).
void ForgetShaderTemporaryTextures();

class ShaderPropertyStateBackend
{
public:
    virtual void InitGlobalProperties() = 0;
    virtual void ReleaseGlobalProperties() = 0;
    virtual void ForgetTemporaryTextures() = 0;

protected:
    ~ShaderPropertyStateBackend() = default;
};

// Null takes it away again. The back end must outlive its use.
void SetShaderPropertyStateBackend(ShaderPropertyStateBackend* backend);
