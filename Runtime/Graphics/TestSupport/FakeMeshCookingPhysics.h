/*
 * Answers cooking calls with pointers that only serve as identities, and writes a log line for
 * each so tests can check the order of events. Cooked meshes are addresses inside this object and
 * are not freed by the drop calls; streams are heap integers that the object owns until
 * DeleteViaOwnDestructor takes them back. The previous physics interface returns at destruction.
 */
#pragma once
// Stands in for the 3D physics module's side of a mesh's collision cache:
// an IPhysics that hands out numbered fake meshes and streams and records
// every cook, conversion, drop and deletion, installed while alive. The
// physics module's real interface replaces it wherever that module is linked.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"

class FakeMeshCookingPhysics final : public IPhysics
{
public:
    FakeMeshCookingPhysics() : m_Previous(IPhysics::Get()) { IPhysics::Set(this); }
    ~FakeMeshCookingPhysics() override
    {
        IPhysics::Set(m_Previous);
        // Streams nobody gave back are freed here, so pointers to them end with this object.
        for (int* stream : m_LiveStreams)
            delete stream;
    }
    FakeMeshCookingPhysics(const FakeMeshCookingPhysics&) = delete;
    FakeMeshCookingPhysics& operator=(const FakeMeshCookingPhysics&) = delete;

    Vector3f QueryGravity() override { return Vector3f(0.0F, -9.81F, 0.0F); }
    void ApplyCapsuleHeight(CapsuleCollider&, float) override {}

    void* MakeCookedMesh(const Mesh&, bool convex, const Matrix4x4f&, int) override
    {
        m_Log.push_back(convex ? "cook convex" : "cook triangle");
        // The attempt is logged before it is refused. The switch affects this method only; the
        // stream calls still succeed.
        if (failCooking)
            return nullptr;
        return NextMesh();
    }
    PhysicsKitStream* CookMeshToNewStream(const Mesh&, bool convex) override
    {
        m_Log.push_back(convex ? "stream convex" : "stream triangle");
        int* stream = new int(static_cast<int>(m_Log.size()));
        m_LiveStreams.push_back(stream);
        return reinterpret_cast<PhysicsKitStream*>(stream);
    }
    void* MakeCollisionMeshFromStream(bool convex, PhysicsKitStream&) override
    {
        m_Log.push_back(convex ? "mesh from convex stream" : "mesh from triangle stream");
        return NextMesh();
    }
    void DeleteViaOwnDestructor(PhysicsKitStream* object) override
    {
        // The pointer is only compared until it is found in the live list, so an unknown or
        // already deleted stream is logged and not freed.
        int* stream = reinterpret_cast<int*>(object);
        for (size_t i = 0; i < m_LiveStreams.size(); ++i)
        {
            if (m_LiveStreams[i] == stream)
            {
                m_LiveStreams.erase(m_LiveStreams.begin() + static_cast<std::ptrdiff_t>(i));
                delete stream;
                m_Log.push_back("delete stream");
                return;
            }
        }
        m_Log.push_back("delete unknown stream");
    }
    void DropTriangleMesh(PhysicsKitTriangleMesh*) override { m_Log.push_back("drop triangle"); }
    void DropConvexMesh(PhysicsKitConvexMesh*) override { m_Log.push_back("drop convex"); }

    const std::vector<std::string>& Log() const { return m_Log; }
    void ClearLog() { m_Log.clear(); }
    size_t LiveStreamCount() const { return m_LiveStreams.size(); }
    bool failCooking = false;

private:
    // The slot follows the log length, so callers must log first to get a new address. The first
    // cook on an empty log returns slot 1; addresses repeat after 64 further log lines, or sooner
    // after ClearLog.
    void* NextMesh() { return &m_Meshes[m_Log.size() % 64]; }

    IPhysics* m_Previous;
    std::vector<std::string> m_Log;
    std::vector<int*> m_LiveStreams;
    int m_Meshes[64] = {};
};
