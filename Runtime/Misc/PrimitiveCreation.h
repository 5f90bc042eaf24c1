#pragma once

class GameObject;

// The built-in shapes, in the order the script side numbers them.
enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
    kPrimitiveTypeCount = 6
};

// A ready-to-draw game object of the shape: its built-in mesh in a
// MeshFilter, a collider fitted to it and a MeshRenderer with the default
// material. The type is taken unsigned: anything outside the six shapes
// answers null, creates nothing and logs nothing.
GameObject* CreatePrimitive(int type);
