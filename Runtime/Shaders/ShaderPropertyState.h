#pragma once

// The shaders' global state: the property name tables with the global
// property sheet, and the temporary render textures shader passes hold. The
// calls go to the shader code's own owner unless another back end (a test's
// recording one) is installed.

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

// Null puts the shader code's own owner back. The back end must outlive its use.
void SetShaderPropertyStateBackend(ShaderPropertyStateBackend* backend);
