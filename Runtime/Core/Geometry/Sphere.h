/*
 * Plain value pair of a centre and a radius; the default constructor sets the radius to 0.
 */
#pragma once
#include "Runtime/Core/Math/Vector3.h"

struct Sphere
{
    Vector3f m_Center;
    float m_Radius;

    Sphere() : m_Radius(0.0F) {}
    Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
};
