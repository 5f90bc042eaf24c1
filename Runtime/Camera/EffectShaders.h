#pragma once
// The engine's own effect shaders of the built-in resources: halos and lens
// flares are additive, camera-facing geometry coloured by their vertices,
// shaped by a falloff texture.

// "_HaloFalloff" times the vertex colour, added over the scene; depth tested
// but never written, both faces.
inline constexpr const char kInternalHaloShaderText[] =
    "Shader \"Hidden/Internal-Halo\" {\n"
    "SubShader { Tags { \"RenderType\" = \"Overlay\" }\n"
    "Lighting Off Cull Off ZWrite Off ZTest LEqual Fog { Mode Off }\n"
    "Blend One One\n"
    "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"
    "Pass { SetTexture [_HaloFalloff] { combine texture * primary } } }\n"
    "Fallback Off\n"
    "}\n";

// "_FlareTexture" times the vertex colour, added over the finished image
// whatever lies in front.
inline constexpr const char kInternalFlareShaderText[] =
    "Shader \"Hidden/Internal-Flare\" {\n"
    "SubShader { Tags { \"RenderType\" = \"Overlay\" }\n"
    "Lighting Off Cull Off ZWrite Off ZTest Always Fog { Mode Off }\n"
    "Blend One One\n"
    "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"
    "Pass { SetTexture [_FlareTexture] { combine texture * primary } } }\n"
    "Fallback Off\n"
    "}\n";
