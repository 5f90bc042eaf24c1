#pragma once
// The mesh uploads the kit makes through the Mesh and SkinnedMeshRenderer
// script classes, counted per call on their way to the engine's own bodies
// while a test counts: what a kit component writes each frame, seen on
// real meshes.
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"

namespace kit_test
{
struct MeshUploadCounts
{
    static inline bool counting = false;
    static inline int clears = 0;
    static inline int vertices = 0;
    static inline int uvs = 0;
    static inline int colors = 0;
    static inline int triangles = 0;
    static inline int bounds = 0;
    static inline int normals = 0;
    static inline int bones = 0;

    // Every channel's upload (vertices, uvs, colours, triangles); clears,
    // recalculations and bones are counted apart.
    static int ChannelUploads() { return vertices + uvs + colors + triangles; }

    static void Start()
    {
        Reset();
        counting = true;
    }
    static void Stop() { counting = false; }
    static void Reset() { clears = vertices = uvs = colors = triangles = bounds = normals = bones = 0; }

private:
    static bool Counting() { return counting; }

    static void Clear(ScriptingObjectPtr mesh, bool keepLayout)
    {
        ++clears;
        SwitchedInternalCall<&Clear>::CallReplaced(mesh, keepLayout);
    }
    template<int* Count>
    static void Channel(ScriptingObjectPtr self, ScriptingArrayPtr values)
    {
        ++*Count;
        SwitchedInternalCall<&Channel<Count>>::CallReplaced(self, values);
    }
    template<int* Count>
    static void Recalculate(ScriptingObjectPtr mesh)
    {
        ++*Count;
        SwitchedInternalCall<&Recalculate<Count>>::CallReplaced(mesh);
    }

    static void InstallSwitches()
    {
        SwitchedInternalCall<&Clear>::Install("OrvelEngine.Mesh::Clear", &Counting);
        SwitchedInternalCall<&Channel<&vertices>>::Install("OrvelEngine.Mesh::set_vertices", &Counting);
        SwitchedInternalCall<&Channel<&uvs>>::Install("OrvelEngine.Mesh::set_uv", &Counting);
        SwitchedInternalCall<&Channel<&colors>>::Install("OrvelEngine.Mesh::set_colors", &Counting);
        SwitchedInternalCall<&Channel<&triangles>>::Install("OrvelEngine.Mesh::set_triangles", &Counting);
        SwitchedInternalCall<&Channel<&bones>>::Install("OrvelEngine.SkinnedMeshRenderer::set_bones", &Counting);
        SwitchedInternalCall<&Recalculate<&bounds>>::Install("OrvelEngine.Mesh::RecalculateBounds", &Counting);
        SwitchedInternalCall<&Recalculate<&normals>>::Install("OrvelEngine.Mesh::RecalculateNormals", &Counting);
    }
    static inline const bool s_SwitchesAdded = InternalCallSwitches::Add(&InstallSwitches);
};
} // namespace kit_test
