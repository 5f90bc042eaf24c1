#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/ChannelAssigns.h"

// The attribute arrays of every ES 2.0 draw. GLSL programs bind location 0
// position, 1 colour, 2 normal, 3-10 texture coordinates 0-7; location a
// reads the assignment's input slot kAttributeSlots[a].
extern const int kAttributeSlotsGLES20[11];

// Disables every attribute array below the vertex-attribute limit (those
// known to be enabled; every one after GLES2ResetVertexAttributes, which
// forgets what GL has enabled).
void GLES2DisableVertexAttributes();
void GLES2ResetVertexAttributes();
// Enables the array at a location (unless known to be enabled).
void GLES2EnableVertexAttribute(unsigned location);
// The slots whose arrays are enabled (bit per input slot).
uint32_t GetEnabledVertexAttributesGLES20();

// Points each used location at its channel's data and enables or disables
// arrays only where the enabled set changes. `missing`: channels the source
// cannot feed.
void GLES2SetupVertexAttributes(const ChannelAssigns& assigns, const void* const addresses[kShaderChannelCount],
                                const int strides[kShaderChannelCount], const int counts[kShaderChannelCount],
                                const unsigned types[kShaderChannelCount], uint32_t missing);

// GL mode and primitive count of a draw of `count` indices of a GfxPrimitiveType.
unsigned GLModeForPrimitiveGLES20(int primitiveType);
int PrimitiveCountGLES20(int primitiveType, int count);
