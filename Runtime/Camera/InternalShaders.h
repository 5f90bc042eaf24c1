#pragma once

class Shader;
class Material;

// The engine's own hidden shaders: by name through the script mapper, else
// among the built-in resources by their file name. Null when neither has
// the shader.
Shader* GetBlitCopyShader();
Shader* GetCameraDepthTextureShader();
Shader* GetCameraDepthNormalsTextureShader();

// The copy material of "Hidden/BlitCopy", made on first use with hide
// flags 13 and kept (made again should it have been destroyed); null
// without the shader.
Material* GetBlitCopyMaterial();

// The halo and flare effect shaders ("Hidden/Internal-Halo",
// "Hidden/Internal-Flare") and their materials, made on first use with hide
// flags 13 and kept the same way; null while the shader is missing.
Shader* GetHaloShader();
Shader* GetFlareShader();
Material* GetHaloMaterial();
Material* GetFlareMaterial();

// The deferred path's shaders ("Hidden/Internal-PrePassLighting",
// "Hidden/Internal-PrePassCollectShadows", "Hidden/Internal-CombineDepthNormals")
// and their kept materials, the same way.
Shader* GetPrePassLightingShader();
Shader* GetPrePassCollectShadowsShader();
Shader* GetCombineDepthNormalsShader();
Material* GetPrePassLightingMaterial();
Material* GetPrePassCollectShadowsMaterial();
Material* GetCombineDepthNormalsMaterial();
