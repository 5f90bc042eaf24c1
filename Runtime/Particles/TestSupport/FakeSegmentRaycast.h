/*
 * Answers ray and segment queries from a list of surfaces that a test fills beforehand. Both query
 * kinds end in one closest-hit search, which hands each surface to a plane or a box test and
 * compares the hits by their fraction along the segment. Segment queries also leave a record of
 * what was asked, so a test can check how work was split as well as what was hit. The record is
 * guarded for queries from several threads, but the surface list is not, so it must be complete
 * before queries start.
 */
#pragma once
// Stands in for the 3D physics module's segment queries where that module is
// not linked: analytic planes and boxes with collider and body ids, a layer
// and a static flag each, answered the way IRaycast::IntersectSegments
// answers (closest hit per segment, normals facing the segment's start,
// layer mask, static only on request). Counts every segment it is asked
// about. Installed while alive.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Geometry.h"

class FakeSegmentRaycast final : public IRaycast
{
public:
    // Layers must lie in 0 to 31, since the layer is used as a shift count on a 32-bit mask.
    struct Surface
    {
        // A box when `isBox`, else the plane normal . x + distance = 0, solid behind.
        bool isBox = false;
        Vector3f normal = Vector3f(0.0F, 1.0F, 0.0F);
        // Signed offset along the normal: a floor at height 2 with normal (0, 1, 0) has distance
        // -2.
        float distance = 0.0F;
        Vector3f boxMin, boxMax;
        int32_t colliderId = 0;
        // Reported beside the collider id, so two surfaces can share one body while keeping
        // colliders of their own.
        int32_t bodyId = 0;
        int layer = 0;
        bool isStatic = true;
        // When set, reported instead of the surface's own normal.
        bool overridesNormal = false;
        Vector3f reportedNormal;
    };

    // The previous caster is kept and put back on destruction, so nested instances have to end in
    // reverse order of creation.
    FakeSegmentRaycast() : m_Previous(IRaycast::Get()) { IRaycast::Set(this); }
    ~FakeSegmentRaycast() override { IRaycast::Set(m_Previous); }
    FakeSegmentRaycast(const FakeSegmentRaycast&) = delete;
    FakeSegmentRaycast& operator=(const FakeSegmentRaycast&) = delete;

    void AddPlane(const Vector3f& normal, float distance, int32_t colliderId, int32_t bodyId, bool isStatic = true, int layer = 0)
    {
        Surface surface;
        surface.normal = normal;
        surface.distance = distance;
        surface.colliderId = colliderId;
        surface.bodyId = bodyId;
        surface.isStatic = isStatic;
        surface.layer = layer;
        m_Surfaces.push_back(surface);
    }
    void AddBox(const Vector3f& minimum, const Vector3f& maximum, int32_t colliderId, int32_t bodyId, bool isStatic = true)
    {
        Surface surface;
        surface.isBox = true;
        surface.boxMin = minimum;
        surface.boxMax = maximum;
        surface.colliderId = colliderId;
        surface.bodyId = bodyId;
        surface.isStatic = isStatic;
        m_Surfaces.push_back(surface);
    }

    // The segment runs to origin + direction * distance and moving surfaces count too. Rays leave
    // no trace in the batch record or the segment count.
    bool IntersectRay(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask, IntersectionHit& hit, float distance) override
    {
        return Closest(origin, origin + direction * distance, layerMask, false, hit);
    }
    int32_t IntersectSegments(std::span<const RaycastSegment> segments, std::span<SegmentHit> output, uint32_t layerMask,
                              bool staticOnly) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Recorded before any hit test, so a query that hits nothing, or holds no segments,
            // still shows up. The user values stay -1 for an empty one.
            Batch batch{segments.size(), staticOnly, layerMask, -1, -1};
            if (!segments.empty())
            {
                batch.firstUserValue = segments.front().userValue;
                batch.lastUserValue = segments.back().userValue;
            }
            m_Batches.push_back(batch);
        }
        // Counts the whole request, including segments skipped below as too short or left over
        // once the output is full.
        m_SegmentCount += segments.size();
        int32_t written = 0;
        // Hits are packed without gaps, so segmentIndex is what leads back to the request. A full
        // output ends the search and later segments go unanswered.
        for (size_t i = 0; i < segments.size() && static_cast<size_t>(written) < output.size(); ++i)
        {
            // Written as a negated comparison so that a NaN length is skipped along with a zero
            // one.
            if (!(Magnitude(segments[i].end - segments[i].start) > 1e-6F))
                continue;
            IntersectionHit hit;
            if (!Closest(segments[i].start, segments[i].end, layerMask, staticOnly, hit))
                continue;
            output[static_cast<size_t>(written)].segmentIndex = static_cast<int32_t>(i);
            output[static_cast<size_t>(written)].hit = hit;
            ++written;
        }
        return written;
    }

    struct Batch
    {
        size_t segments;
        bool staticOnly;
        uint32_t layerMask;
        int32_t firstUserValue;
        int32_t lastUserValue;
    };
    size_t SegmentCount() const { return m_SegmentCount; }
    std::vector<Batch> Batches()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Batches;
    }
    // Forgets the record but keeps the surfaces, so a test can measure one frame at a time.
    void ResetCounts()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Batches.clear();
        m_SegmentCount = 0;
    }
    std::vector<Surface>& Surfaces() { return m_Surfaces; }

private:
    bool Closest(const Vector3f& start, const Vector3f& end, uint32_t layerMask, bool staticOnly, IntersectionHit& out) const
    {
        // Hits lie between 0 and 1, so 2 means none yet. With equal fractions the surface added
        // first wins, and without a hit the output is left untouched.
        float best = 2.0F;
        for (const Surface& surface : m_Surfaces)
        {
            if ((layerMask & (1u << surface.layer)) == 0 || (staticOnly && !surface.isStatic))
                continue;
            float t = 0.0F;
            Vector3f normal;
            if (!(surface.isBox ? HitBox(surface, start, end, t, normal) : HitPlane(surface, start, end, t, normal)) || t >= best)
                continue;
            best = t;
            out.point = start + (end - start) * t;
            out.normal = surface.overridesNormal ? surface.reportedNormal : normal;
            out.colliderInstanceID = surface.colliderId;
            out.bodyInstanceID = surface.bodyId;
        }
        return best <= 1.0F;
    }
    static bool HitPlane(const Surface& surface, const Vector3f& start, const Vector3f& end, float& t, Vector3f& normal)
    {
        const float a = Dot(surface.normal, start) + surface.distance;
        const float b = Dot(surface.normal, end) + surface.distance;
        // Hits only from the front, start on or before the plane and end on or behind it. Equal
        // distances are ruled out because the division below would be by zero.
        if (a < 0.0F || b > 0.0F || a == b)
            return false;
        // From 0.1 above to 0.1 below the plane, a = 0.1 and b = -0.1 give t = 0.5.
        t = a / (a - b);
        normal = surface.normal;
        return true;
    }
    // Slabs: the face entered last is the one hit.
    static bool HitBox(const Surface& surface, const Vector3f& start, const Vector3f& end, float& t, Vector3f& normal)
    {
        const Vector3f delta = end - start;
        // Starting from 0 and 1 limits the overlap to the segment itself, so a box beyond its end
        // is a miss.
        float enter = 0.0F, leave = 1.0F;
        int enterAxis = -1;
        float enterSign = 0.0F;
        for (int axis = 0; axis < 3; ++axis)
        {
            // A segment parallel to this pair of faces cannot be divided by its delta; it either
            // stays between them or misses.
            if (std::fabs(delta[axis]) < 1e-12F)
            {
                if (start[axis] < surface.boxMin[axis] || start[axis] > surface.boxMax[axis])
                    return false;
                continue;
            }
            float t0 = (surface.boxMin[axis] - start[axis]) / delta[axis];
            float t1 = (surface.boxMax[axis] - start[axis]) / delta[axis];
            float sign = -1.0F;
            if (t0 > t1)
            {
                std::swap(t0, t1);
                // Swapped means travelling down the axis, so entry is through the maximum face.
                // Falling from y = 0.1 to -0.1 onto a box from -1 to 0 gives 5.5 and 0.5, swapped
                // to enter at 0.5 with normal +y.
                sign = 1.0F;
            }
            if (t0 > enter)
            {
                enter = t0;
                enterAxis = axis;
                enterSign = sign;
            }
            leave = std::min(leave, t1);
            if (enter > leave)
                return false;
        }
        // A segment starting inside finds no surface.
        if (enterAxis < 0)
            return false;
        t = enter;
        normal = Vector3f(0.0F, 0.0F, 0.0F);
        normal[enterAxis] = enterSign;
        return true;
    }

    IRaycast* m_Previous;
    std::vector<Surface> m_Surfaces;
    std::atomic<size_t> m_SegmentCount{0};
    std::mutex m_Mutex;
    std::vector<Batch> m_Batches;
};
