/*
 * Draws meshes through a single engine call and registers the Graphics and Particle script
 * classes. Both public DrawMeshNow overloads meet in the three-argument one, which passes the
 * matrix by reference to the internal function, and that one calls the slot.
 */
#include "ScriptAPI/Graphics.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
// Two vectors of 12 bytes make 24, five floats add 20 and the colour adds 16, giving 60. A new
// field or any padding breaks the build here.
static_assert(sizeof(Particle) == 60, "two vectors, five floats and a colour");

namespace
{
// The C++ parameters follow the signature in the string: the mesh as an object pointer, the matrix
// by address because of the &, and the submesh as a 32-bit integer.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Matrix4x4*, int32_t)> s_DrawMeshNow(
    "OrvelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(OrvelEngine.Mesh,OrvelEngine.Matrix4x4&,System.Int32)");
} // namespace

void Graphics::DrawMeshNow(Ref<Mesh> mesh, Matrix4x4 matrix)
{
    // The -1 stands for all submeshes, so this overload needs no engine call of its own.
    DrawMeshNow(mesh, matrix, -1);
}

void Graphics::DrawMeshNow(Ref<Mesh> mesh, Matrix4x4 matrix, int32_t subMesh)
{
    // The engine is given an address, so it gets that of a local that lives until the call
    // returns. The caller's matrix cannot be changed through it.
    Matrix4x4 copy = matrix;
    INTERNAL_CALL_Internal_DrawMeshNow2(mesh, copy, subMesh);
}

void Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(Ref<Mesh> mesh, Matrix4x4& matrix, int32_t subMesh)
{
    s_DrawMeshNow(mesh.Get(), &matrix, subMesh);
}

void RegisterGraphicsClasses(Durnex::Image* image)
{
    using namespace Durnex;
    using AllSubMeshes = void (*)(Ref<Mesh>, Matrix4x4);
    using OneSubMesh = void (*)(Ref<Mesh>, Matrix4x4, int32_t);
    // DrawMeshNow is overloaded, so its bare name doesn't identify one function. Each cast to a
    // function pointer type picks one, and both are registered under the same script name, told
    // apart by their parameters.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Graphics")
        .Method<static_cast<AllSubMeshes>(&Graphics::DrawMeshNow)>("DrawMeshNow")
        .Method<static_cast<OneSubMesh>(&Graphics::DrawMeshNow)>("DrawMeshNow")
        .Method<&Graphics::INTERNAL_CALL_Internal_DrawMeshNow2>("INTERNAL_CALL_Internal_DrawMeshNow2", {.flags = kMethodPrivate})
        .Build();
    // The fields are private to scripts, which go through the get_ and set_ methods. Their order
    // here is the struct's own.
    ClassBuilder<Particle>(image, "OrvelEngine", "Particle")
        .Field("m_Position", &Particle::m_Position, {.flags = kFieldPrivate})
        .Field("m_Velocity", &Particle::m_Velocity, {.flags = kFieldPrivate})
        .Field("m_Size", &Particle::m_Size, {.flags = kFieldPrivate})
        .Field("m_Rotation", &Particle::m_Rotation, {.flags = kFieldPrivate})
        .Field("m_AngularVelocity", &Particle::m_AngularVelocity, {.flags = kFieldPrivate})
        .Field("m_Energy", &Particle::m_Energy, {.flags = kFieldPrivate})
        .Field("m_StartEnergy", &Particle::m_StartEnergy, {.flags = kFieldPrivate})
        .Field("m_Color", &Particle::m_Color, {.flags = kFieldPrivate})
        .Method<&Particle::get_position>("get_position")
        .Method<&Particle::set_position>("set_position")
        .Method<&Particle::get_velocity>("get_velocity")
        .Method<&Particle::set_velocity>("set_velocity")
        .Method<&Particle::get_size>("get_size")
        .Method<&Particle::set_size>("set_size")
        .Method<&Particle::get_rotation>("get_rotation")
        .Method<&Particle::set_rotation>("set_rotation")
        .Method<&Particle::get_angularVelocity>("get_angularVelocity")
        .Method<&Particle::set_angularVelocity>("set_angularVelocity")
        .Method<&Particle::get_energy>("get_energy")
        .Method<&Particle::set_energy>("set_energy")
        .Method<&Particle::get_startEnergy>("get_startEnergy")
        .Method<&Particle::set_startEnergy>("set_startEnergy")
        .Method<&Particle::get_color>("get_color")
        .Method<&Particle::set_color>("set_color")
        .Build();
}
} // namespace OrvelEngine
