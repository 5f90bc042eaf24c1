#pragma once
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
// The 3D collider kinds. Shape values are local to the collider's transform;
// each setter stores the value, rebuilds the shape and, on a rigid body,
// refreshes the body's mass properties.

// OrvelEngine.BoxCollider: a box given by its centre and size.
class BoxCollider : public Collider
{
public:
    Vector3 get_center();
    void set_center(Vector3 value);
    Vector3 get_size();
    void set_size(Vector3 value);
};

// OrvelEngine.SphereCollider: a sphere given by its centre and radius.
class SphereCollider : public Collider
{
public:
    Vector3 get_center();
    void set_center(Vector3 value);
    float get_radius();
    void set_radius(float value);
};

// OrvelEngine.CapsuleCollider: a capsule along one local axis (0 x, 1 y, 2 z).
class CapsuleCollider : public Collider
{
public:
    Vector3 get_center();
    void set_center(Vector3 value);
    float get_radius();
    void set_radius(float value);
    float get_height();
    void set_height(float value);
    int32_t get_direction();
    void set_direction(int32_t value);
};

// OrvelEngine.MeshCollider: a collision mesh, convex or as triangles.
class MeshCollider : public Collider
{
public:
    Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(Ref<Mesh> mesh);
    bool get_convex();
    void set_convex(bool value);
    bool get_smoothSphereCollisions();
    void set_smoothSphereCollisions(bool value);
};

// OrvelEngine.TerrainCollider: the height field of a terrain's data.
class TerrainCollider : public Collider
{
public:
    void set_terrainData(Ref<TerrainData> data);
};

void DescribeBoxColliderClass(Durnex::ClassBuilder<BoxCollider>& builder);
void DescribeSphereColliderClass(Durnex::ClassBuilder<SphereCollider>& builder);
void DescribeCapsuleColliderClass(Durnex::ClassBuilder<CapsuleCollider>& builder);
void DescribeMeshColliderClass(Durnex::ClassBuilder<MeshCollider>& builder);
void DescribeTerrainColliderClass(Durnex::ClassBuilder<TerrainCollider>& builder);
} // namespace OrvelEngine
