Shader "Rich/Transparent" {
  Properties {
    [HideInInspector] [Header] _Color ("Main Color", Color) = (1, 1, 1, 1)
    _MainTex ("Base (RGB)", 2D) = "white" { TexGen SphereMap Matrix [_M] }
    _Shine ("Shine", Float) = 0.5
    _Cutoff ("Alpha cutoff", Range(0, 1)) = 0.5
    _Bump ("Bump", 2D) = "bump"
  }
  Category {
    Tags { "Queue" = "Transparent" } ColorMask RGB
    SubShader {
      LOD 200
      Pass {
        Name "base"
        Blend SrcAlpha OneMinusSrcAlpha, One Zero BlendOp RevSub ZWrite [_ZW] Cull Off ZTest Off AlphaTest Greater [_Cutoff]
        Stencil { Ref 2 ReadMask 255 Comp Equal Pass Keep ZFailFront IncrWrap CompBack NotEqual }
        Fog { Mode Exp2 Density 0.1 Color [_FogCol] }
        Material { Diffuse [_Color] Emission (0, 0, 0) }
        Lighting On SeparateSpecular On ColorMaterial junk junk Emission
        BindChannels { Bind "Vertex", vertex Bind "texcoord", TexCoord0 Bind "color", color }
        Program "vp" {
          SubProgram "gles " { Keywords { "SPOT" "X" } Bind "vertex" Vertex Vector 0 [_V] 3 Matrix 4 [_M]
            ConstBuffer "cb" 64 Float 0 [_F] BindCB "cb" 1 SetBuffer 2 [_Buf] SetTexture 0 [_T] 2D 1 "text" }
          SubProgram "d3d9" { "other" }
        }
        Program "fp" { SubProgram { "fragment" } }
        SetTexture [_MainTex] { Combine Texture * Primary Double, Texture ConstantColor (1, 1, 1, 1) }
        SetTexture [_Bump] { Combine One - Previous * Texture + - Constant Quad Matrix [_BM] }
      }
      GrabPass { Name "grab" "_Grab" Tags { "A" = "B" } }
      UsePass "Other/BASE"
    }
  }
  /* nested /* comment */ still */
  // line comment
  #warning a warning
  Fallback "Diffuse", 2
  CustomEditor "Ed"
  Dependency "A" = "B"
}
