#pragma once
// Geometry: bounds, planes, rays, frusta, intersection tests, outlines and tessellation.
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Frustum.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/LightVolume.h"
#include "Runtime/Core/Geometry/OutlineTriangulation.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Geometry/SpriteOutline.h"
#include "Runtime/Core/Geometry/Tessellation/Tessellator.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
