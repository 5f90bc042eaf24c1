#pragma once
// Three-dimensional simplex noise (skew 1/3, unskew 1/6, corner radius 0.6,
// twelve edge gradients, final scale 32), mapped to 0..1 as float. The
// tables are fixed constant data; a call allocates nothing.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"

struct SimplexNoise
{
    static float Noise(double x, double y, double z);
    // Rounds toward minus infinity.
    static int32_t FastFloor(double x);
    static double Dot(Durnex::Ref<Durnex::Array<int32_t>> g, double x, double y, double z);

    // The doubled permutation table the corners are hashed with:
    // perm[i] = p[i & 255] for a fixed permutation p of 0..255.
    static const int32_t* Permutation();
};
