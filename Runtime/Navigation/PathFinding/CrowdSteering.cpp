// Local steering of crowd members: neighbours and walls, steering with
// arrival braking and separation, velocity sampling, integration and the
// overlap pushes.
#include <algorithm>
#include <cmath>
#include "Runtime/Navigation/PathFinding/CrowdSimulation.h"
#include "Runtime/Navigation/PathFinding/NavGeometry.h"

namespace
{
// Caps on the arrays that query results are collected into: 64 ids per FindNeighbours call, 16
// polygons per wall rebuild and 18 wall segments per polygon.
const int kCellQueryIds = 64;
const int kNeighbourhoodPolygons = 16;
const int kWallSegments = 18;
const float kSteerPi = 3.14159265358979323846F;

// The 2D helpers work in the ground plane, x and z, and ignore y.
float SteerDot2D(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.z * b.z;
}

float SteerLengthSq2D(const Vector3f& v)
{
    return v.x * v.x + v.z * v.z;
}

Vector3f SteerSub(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}

float SteerLength3D(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Not +0: another value, or -0.
bool NotPlusZero(float v)
{
    // -0.0F compares equal to 0.0F, so the sign bit has to be tested as well.
    // ResolveCopiedOverlaps relies on this to leave a record alone only when its zero is exactly
    // the one it would write.
    return v != 0.0F || std::signbit(v);
}

// A larger priority number outranks a smaller one. A member is pushed normally by its equals,
// twice as hard by those that outrank it and not at all by those it outranks.
float SeparationWeight(int own, int other)
{
    return own == other ? 1.0F : (other > own ? 2.0F : 0.0F);
}

// The share of an avoidance or overlap correction this member takes. Equals take half each;
// between unequal members the lower number takes all of it and the higher none, so the two shares
// add up to 1.
float ResponsibilityWeight(int own, int other)
{
    return own == other ? 0.5F : (other > own ? 1.0F : 0.0F);
}
} // namespace

// ---- Walls

void NearbyWalls::Reset()
{
    // The far-off gathering point makes the distance test in GatherWalls succeed the next time it
    // is reached, so a reset also forces a rebuild.
    gatheringPoint = Vector3f(kDtLargestFloat, kDtLargestFloat, kDtLargestFloat);
    count = 0;
}

// Keeps walls sorted by rising distance and at most kCrowdMaxWalls long. When the list is full, a
// nearer segment pushes out the farthest, and one no nearer than the last entry is dropped.
void NearbyWalls::InsertWall(const float* segment, float distanceSq)
{
    if (count > 0 && distanceSq >= walls[count - 1].distanceSq)
    {
        if (count >= kCrowdMaxWalls)
            return;
        walls[count++] = NearbyWall{Vector3f(segment[0], segment[1], segment[2]),
                                    Vector3f(segment[3], segment[4], segment[5]), distanceSq};
        return;
    }
    int at = 0;
    while (at < count && walls[at].distanceSq < distanceSq)
        ++at;
    // On a full list the shift starts at the final slot, which overwrites the farthest wall
    // instead of writing past the array.
    const int last = std::min(count, kCrowdMaxWalls - 1);
    for (int i = last; i > at; --i)
        walls[i] = walls[i - 1];
    walls[at] = NearbyWall{Vector3f(segment[0], segment[1], segment[2]), Vector3f(segment[3], segment[4], segment[5]),
                           distanceSq};
    count = std::min(count + 1, kCrowdMaxWalls);
}

// Refills the list with the impassable edges within range of point, taken from the polygons around
// the given one. Polygon 0 means there is no place on the mesh to search from, so the list is
// reset.
void NearbyWalls::Rebuild(dtPolyId polygon, const Vector3f& point, dtNavMeshQuery& query, const dtQueryFilter& filter,
                          float range)
{
    if (polygon == 0)
    {
        Reset();
        return;
    }
    // Remembered so that GatherWalls can tell how far the member has moved since this rebuild.
    gatheringPoint = point;
    count = 0;
    dtPolyId polygons[kNeighbourhoodPolygons];
    int n = 0;
    query.collectLocalNeighbourhood(polygon, point.GetPtr(), range, filter, polygons, nullptr, &n,
                                    kNeighbourhoodPolygons);
    const dtNavMesh* mesh = query.mesh();
    for (int i = 0; i < n; ++i)
    {
        float segments[kWallSegments * 6];
        dtPolyId others[kWallSegments];
        int segmentCount = 0;
        query.collectPolyWallSegments(polygons[i], filter, segments, others, &segmentCount, kWallSegments);
        for (int s = 0; s < segmentCount; ++s)
        {
            // A segment with a polygon on its other side is a wall only if the filter's layer mask
            // shuts that polygon out. If the reference does not resolve, the segment stays a wall.
            if (others[s] != 0)
            {
                const dtMeshTile* tile = nullptr;
                const dtPolygon* other = nullptr;
                if (!dtFailed(mesh->resolvePolyRef(others[s], &tile, &other)) &&
                    (other->layerMask & filter.layerMask) != 0)
                    continue;
            }
            float t = 0.0F;
            const float d = distanceToSegmentSq2D(point.GetPtr(), &segments[s * 6], &segments[s * 6 + 3], &t);
            // The distance is squared, so it is compared with the squared range and stored squared
            // as the sort key.
            if (d <= range * range)
                InsertWall(&segments[s * 6], d);
        }
    }
}

// ---- Neighbours

void CrowdSimulation::NeighbourState(int n, Vector3f& position, Vector3f& velocity, Vector3f& steering, float& radius,
                                     float& height, int& priority, int& slot) const
{
    // Neighbour indices share one number space: those below m_ActiveCount are active members, the
    // rest are active obstacles offset by m_ActiveCount. With 10 active members, index 12 is entry
    // 2 of m_ActiveObstacles.
    if (n < m_ActiveCount)
    {
        slot = m_Active[n];
        const CrowdSnapshotEntry& other = m_Snapshot[n];
        position = other.position;
        velocity = other.velocity;
        steering = other.steeringVelocity;
        radius = other.radius;
        height = other.height;
        priority = other.priority;
        return;
    }
    const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[n - m_ActiveCount]];
    // Slot -1 tells callers this is an obstacle. Its velocity doubles as its steering, and 255
    // stands in as its priority.
    slot = -1;
    position = obstacle.position;
    velocity = obstacle.velocity;
    steering = obstacle.velocity;
    radius = obstacle.radius;
    height = obstacle.height;
    priority = 255;
}

// Fills the member's neighbour list with whatever overlaps it or will touch it within 2 seconds at
// present velocities, soonest first. Other members are read from m_Snapshot, so changes made to
// their records in the meantime do not show here.
void CrowdSimulation::FindNeighbours(int activeIndex)
{
    CrowdMember& member = m_Members[m_Active[activeIndex]];
    const Vector3f& p = member.position;
    const Vector3f& v = member.velocity;
    const float r = member.params.radius;
    float box[4];
    MotionBounds(p, v, r, box);
    uint16_t ids[kCellQueryIds];
    // The signs of the velocity go along with the query, one bit for x and one for z.
    const int flags = (v.x < 0.0F ? 1 : 0) | (v.z < 0.0F ? 2 : 0);
    const int n = m_CellHash.Query(box, ids, kCellQueryIds, flags);
    member.neighbourCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const int id = ids[i];
        if (id == activeIndex)
            continue;
        Vector3f op, ov, os;
        float orad, oheight;
        int opriority, slot;
        if (id < m_ActiveCount)
        {
            // Members with a lower priority number are ignored altogether, so they alone have to
            // give way. Obstacles skip this test.
            const CrowdSnapshotEntry& other = m_Snapshot[id];
            if (other.priority < member.params.priority)
                continue;
            op = other.position;
            ov = other.velocity;
            orad = other.radius;
            oheight = other.height;
        }
        else
        {
            const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[id - m_ActiveCount]];
            op = obstacle.position;
            ov = obstacle.velocity;
            orad = obstacle.radius;
            oheight = obstacle.height;
        }
        (void)os;
        (void)opriority;
        (void)slot;
        // No contact is possible when one body starts above the top of the other, as on two floors
        // of a building.
        if (op.y > p.y + member.params.height || p.y > op.y + oheight)
            continue;
        const Vector3f offset = SteerSub(op, p);
        const float d = std::sqrt(SteerLengthSq2D(offset));
        const float gap = d - r - orad;
        // Bodies that touch or overlap keep time 0 and so sort first, whichever way they are
        // moving.
        float t = 0.0F;
        if (gap > 1e-5F)
        {
            const float closing = SteerDot2D(SteerSub(v, ov), offset);
            // The dot product is closing speed times d, so multiplying gap by d cancels it. With d
            // 3, both radii 0.5 and a closing speed of 2, gap is 2, closing is 6 and t is 3 * 2 /
            // 6 = 1 second.
            t = d * gap / closing;
            // Written as a negated range test so that NaN is rejected too, along with the negative
            // times of bodies moving apart and the infinity from a closing speed of zero.
            if (!(t >= 0.0F && t <= 2.0F))
                continue;
        }
        // Sorted insert of the 8 soonest.
        int at = member.neighbourCount;
        // Strictly greater, so entries with equal times keep the order the query gave them.
        while (at > 0 && member.neighbours[at - 1].timeToContact > t)
            --at;
        if (at >= kCrowdMaxNeighbours)
            continue;
        const int last = std::min(member.neighbourCount, kCrowdMaxNeighbours - 1);
        for (int k = last; k > at; --k)
            member.neighbours[k] = member.neighbours[k - 1];
        member.neighbours[at] = NeighbourEntry{id, t};
        member.neighbourCount = std::min(member.neighbourCount + 1, kCrowdMaxNeighbours);
    }
}

void CrowdSimulation::GatherNeighboursAndWalls(int first, int count, dtNavMeshQuery& query)
{
    GatherNeighbours(first, count);
    GatherWalls(first, count, query);
}

// Handles the active members from first to first + count - 1. Members on a link or without
// kCrowdAvoidOthers get an empty list, so nothing later works with stale neighbours.
void CrowdSimulation::GatherNeighbours(int first, int count)
{
    for (int a = first; a < first + count; ++a)
    {
        CrowdMember& member = m_Members[m_Active[a]];
        if (member.state != kCrowdOnLink && (member.params.behaviour & kCrowdAvoidOthers) != 0)
            FindNeighbours(a);
        else
            member.neighbourCount = 0;
    }
}

// Refreshes walls only where they can matter and only after enough movement, because a rebuild
// queries the mesh for several polygons.
void CrowdSimulation::GatherWalls(int first, int count, dtNavMeshQuery& query)
{
    for (int a = first; a < first + count; ++a)
    {
        const int slot = m_Active[a];
        CrowdMember& member = m_Members[slot];
        if (member.state == kCrowdOnLink || (member.params.behaviour & kCrowdAvoidOthers) == 0)
            continue;
        const PolygonRoute& route = member.route;
        // No walls are needed without a route, on a route that starts and ends in the same
        // polygon, or when the next corner is the end or an off-mesh link. There the member may
        // have to steer right up to an edge.
        if (route.count == 0 || route.First() == route.Last() ||
            (member.cornerCount > 0 && (member.cornerFlags[0] & (kDtStraightPathEnd | kDtStraightPathOffMesh)) != 0))
        {
            member.walls.Reset();
            continue;
        }
        // Reach is the radius plus two seconds of travel. With radius 0.5 and speed 3 it is 6.5,
        // so the list is gathered again once the member is 1.625 from the last gathering point.
        const float range = member.params.radius + 2.0F * SteerLength3D(member.velocity);
        if (dtDistanceSq2D(member.walls.gatheringPoint.GetPtr(), member.position.GetPtr()) >= (range / 4) * (range / 4))
            member.walls.Rebuild(route.First(), member.position, query, m_Filters[slot], range);
    }
}

// ---- Steering

float CrowdSimulation::DistanceToRouteEnd(const CrowdMember& member, float range) const
{
    // The result is capped at range, and range itself means "at least this far". That is also the
    // answer when the corner list stops short of the end, since the remaining length is then not
    // known here.
    if (member.cornerCount > 0)
    {
        if ((member.cornerFlags[member.cornerCount - 1] & kDtStraightPathEnd) == 0)
            return range;
        return std::min(std::sqrt(dtDistanceSq2D(member.position.GetPtr(), member.corners[member.cornerCount - 1].GetPtr())),
                        range);
    }
    // Without corners, the straight line to the route's target has to serve.
    return std::min(std::sqrt(dtDistanceSq2D(member.position.GetPtr(), member.route.target.GetPtr())), range);
}

// Sets targetSpeed, steeringVelocity and braking, which SampleAvoidance and IntegrateMembers read,
// so it has to run before them. Steering is the direction to the next corner times the target
// speed, plus separation from neighbours, and never ends up longer than targetSpeed.
void CrowdSimulation::ComputeSteering(int first, int count, float dt)
{
    for (int a = first; a < first + count; ++a)
    {
        CrowdMember& member = m_Members[m_Active[a]];
        // Cleared on each call so that a braking step does not carry over into the next one.
        member.braking = 0;
        if (member.state == kCrowdIdle || member.state == kCrowdOnLink)
        {
            member.targetSpeed = 0.0F;
            member.steeringVelocity = Vector3f(0, 0, 0);
            continue;
        }
        Vector3f direction(0, 0, 0);
        if (member.state == kCrowdMoving)
        {
            if (member.cornerCount > 0)
                direction = SteerSub(member.corners[0], member.position);
            else if (member.route.count > 0)
                direction = SteerSub(member.route.target, member.position);
            direction.y = 0.0F;
            const float length = std::sqrt(SteerLengthSq2D(direction));
            // Standing exactly on the corner leaves the direction zero instead of dividing by
            // zero.
            if (length > 0.0F)
                direction = Vector3f(direction.x / length, 0.0F, direction.z / length);
        }
        member.targetSpeed = member.halted || member.state == kCrowdWaitingForLink ? 0.0F : member.params.speed;
        if ((member.params.behaviour & kCrowdAutoBraking) != 0)
        {
            // Braking starts inside two radii of the end, so a member of radius 0.5 begins within
            // 1 unit.
            const float R = 2.0F * member.params.radius;
            const float e = DistanceToRouteEnd(member, R);
            const float s = SteerLength3D(member.velocity);
            const float step = s * dt;
            // The end lies within this step's travel, so the member is put on it and stopped
            // rather than carried past. The second half covers a step longer than R, where e is
            // capped at R and cannot show that the end is in reach.
            if ((e < step + 1e-4F && e < R) || (R < step && DistanceToRouteEnd(member, step) < step))
            {
                member.targetSpeed = 0.0F;
                member.route.SnapToTarget();
                member.position = member.route.position;
                member.velocity = Vector3f(0, 0, 0);
                member.walls.Reset();
                member.braking = 1;
            }
            else if (e < R && e * member.params.speed < R * s)
            {
                // Constant deceleration that would stop the member exactly at the end, s * s / (2
                // * e), applied for one step. With s 2, e 0.5 and dt 0.1 the speed becomes 2 - 0.4
                // = 1.6. The branch above has taken every e below s * dt, so at most half the
                // speed goes in one step and e is never zero.
                member.targetSpeed = s - s * s * dt / (2.0F * e);
                // Avoidance would otherwise steer the arriving member away from edges close to its
                // destination.
                member.walls.Reset();
                member.braking = 1;
            }
        }
        member.steeringVelocity = Vector3f(direction.x * member.targetSpeed, 0.0F, direction.z * member.targetSpeed);

        Vector3f push(0, 0, 0);
        int counted = 0;
        const float D = 2.5F * member.params.radius;
        for (int i = 0; i < member.neighbourCount; ++i)
        {
            const int n = member.neighbours[i].index;
            // Separation acts between members only; obstacles are left to the velocity sampling.
            if (n >= m_ActiveCount)
                continue;
            const Vector3f offset = SteerSub(member.position, m_Snapshot[n].position);
            const float d2 = SteerLengthSq2D(offset);
            // Coincident members are skipped because no push direction exists and the division by
            // d below would blow up.
            if (d2 < 1e-5F || d2 > D * D)
                continue;
            const float d = std::sqrt(d2);
            const float w = SeparationWeight(member.params.priority, m_Snapshot[n].priority);
            // The push fades from 0.7 at contact of centres to zero at D, and dividing by d turns
            // offset into a unit vector. With radius 0.5, D is 1.25; at d 0.625 an equal neighbour
            // pushes with (1 - 0.25) * 0.7 = 0.525.
            const float weight = (1.0F - (d / D) * (d / D)) * 0.7F * w / d;
            push.x += offset.x * weight;
            push.z += offset.z * weight;
            ++counted;
        }
        // The mean push is used, so a dense crowd does not push harder than a single neighbour.
        if (counted > 0)
        {
            member.steeringVelocity.x += push.x / static_cast<float>(counted);
            member.steeringVelocity.z += push.z / static_cast<float>(counted);
            const float lengthSq = SteerLengthSq2D(member.steeringVelocity);
            const float limitSq = member.targetSpeed * member.targetSpeed;
            // With a target speed of zero this removes the push completely, so halted and arrived
            // members are not moved by separation.
            if (lengthSq > limitSq)
            {
                const float scale = limitSq / lengthSq;
                member.steeringVelocity.x *= scale;
                member.steeringVelocity.z *= scale;
            }
        }
    }
}

// ---- Sampling

void VelocitySampler::AddDisc(const Vector3f& centre, float radius, const Vector3f& velocity, const Vector3f& steering,
                              float weight)
{
    if (m_DiscCount >= kCrowdMaxNeighbours)
        return;
    SamplerDisc& disc = m_Discs[m_DiscCount++];
    disc.centre = centre;
    disc.radius = radius;
    disc.velocity = velocity;
    disc.steering = steering;
    disc.weight = weight;
}

void VelocitySampler::AddWall(const Vector3f& p, const Vector3f& q)
{
    if (m_WallCount >= kCrowdMaxWalls)
        return;
    m_Walls[m_WallCount++] = SamplerWall{p, q, 0};
}

// Works out what stays the same for every candidate of one member, so it must run before
// ScoreCandidate. Both the preset's horizon and V are divided by and must not be zero;
// SampleAdaptive returns early for a V near zero.
void VelocitySampler::Prepare(const Vector3f& position, const Vector3f& s, const AvoidancePreset& preset, float V)
{
    for (int i = 0; i < m_DiscCount; ++i)
    {
        SamplerDisc& disc = m_Discs[i];
        Vector3f d = SteerSub(disc.centre, position);
        // A disc on top of the member has no direction, so an offset along x is made up to keep
        // the division valid.
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-5F)
            d.x = 1.0F;
        const float length = SteerLength3D(d);
        disc.direction = Vector3f(d.x / length, d.y / length, d.z / length);
        const Vector3f dv = SteerSub(disc.steering, s);
        // sideNormal points to the side the disc is drifting towards, and ScoreCandidate penalises
        // passing there. For a head-on pair with equal steering the small threshold gives each
        // member the opposite normal, so they pass each other on different sides instead of
        // mirroring one another.
        if (dv.x * disc.direction.z - dv.z * disc.direction.x < 0.01F)
            disc.sideNormal = Vector3f(-disc.direction.z, 0.0F, disc.direction.x);
        else
            disc.sideNormal = Vector3f(disc.direction.z, 0.0F, -disc.direction.x);
    }
    for (int i = 0; i < m_WallCount; ++i)
    {
        float t = 0.0F;
        // Touching walls are flagged because a ray cast from a point on the wall gives no useful
        // hit time; ScoreCandidate checks only the heading for them.
        m_Walls[i].touching =
            distanceToSegmentSq2D(position.GetPtr(), m_Walls[i].p.GetPtr(), m_Walls[i].q.GetPtr(), &t) < 1e-4F ? 1 : 0;
    }
    m_Preset = preset;
    m_InverseHorizon = 1.0F / preset.horizon;
    m_InverseSpeed = 1.0F / V;
}

float VelocitySampler::ScoreCandidate(const Vector3f& c, const Vector3f& position, const Vector3f& u,
                                      const Vector3f& s, float r) const
{
    // Both impact times start at the horizon, so anything later counts as no impact.
    float td = m_Preset.horizon;
    float side = 0.0F;
    for (int i = 0; i < m_DiscCount; ++i)
    {
        const SamplerDisc& disc = m_Discs[i];
        // Candidate velocity relative to a blend of the member's own velocity and the disc's.
        // Weight 1 measures against the disc's full velocity; weight 0.5 measures against the
        // average of the two, which leaves half of the avoiding to the other member.
        const Vector3f a(c.x - (u.x + disc.weight * (disc.velocity.x - u.x)), 0.0F,
                         c.z - (u.z + disc.weight * (disc.velocity.z - u.z)));
        side += std::clamp(std::min(0.5F * SteerDot2D(a, disc.direction) + 0.5F, 2.0F * SteerDot2D(a, disc.sideNormal)), 0.0F,
                           1.0F);
        const float aa = SteerLengthSq2D(a);
        // With almost no relative motion there is no impact to time, but the side term above has
        // already been counted.
        if (aa < 1e-4F)
            continue;
        const Vector3f o = SteerSub(disc.centre, position);
        const float reach = disc.radius + r;
        const float b = SteerDot2D(a, o);
        const float k = SteerLengthSq2D(o) - reach * reach;
        // Discriminant of the quadratic for when the centres are reach apart. Negative means the
        // paths never come that close.
        const float D = b * b - aa * k;
        if (D < 0.0F)
            continue;
        const float root = std::sqrt(D);
        float t0 = (b - root) / aa;
        // One root on each side of zero means the discs overlap now. Half the time since entry is
        // used, which favours moving out: with reach 1, distance 0.5 and relative speed 1, heading
        // in gives roots -0.5 and 1.5 and so 0.25, heading out gives -1.5 and 0.5 and so 0.75.
        if (t0 < 0.0F && (b + root) / aa > 0.0F)
            t0 = -0.5F * t0;
        if (t0 >= 0.0F && t0 < td)
            td = t0;
    }
    if (m_DiscCount > 0)
        side /= static_cast<float>(m_DiscCount);
    float tw = m_Preset.horizon;
    for (int i = 0; i < m_WallCount; ++i)
    {
        const SamplerWall& wall = m_Walls[i];
        if (wall.touching)
        {
            // At a touching wall the candidate must lead away from it, or impact is immediate. For
            // a wall from (0, 0) to (1, 0) in x and z, that means a negative z, the side
            // SampleAvoidance keeps walls for.
            if (!((wall.q.z - wall.p.z) * c.x - (wall.q.x - wall.p.x) * c.z > 0.0F))
            {
                tw = 0.0F;
                break;
            }
            continue;
        }
        const Vector3f e = SteerSub(wall.q, wall.p);
        const Vector3f w = SteerSub(position, wall.p);
        const float den = e.x * c.z - e.z * c.x;
        // Also catches the zero candidate, which has no ray to intersect.
        if (std::fabs(den) < 1e-6F)
            continue;
        // The candidate is not normalised, so rayT is a time in seconds and compares directly with
        // the horizon.
        const float rayT = (e.z * w.x - e.x * w.z) / den;
        const float wallT = (w.x * c.z - w.z * c.x) / den;
        if (rayT >= 0.0F && wallT >= 0.0F && wallT <= 1.0F)
            tw = std::min(tw, rayT);
    }
    // Wall times count double, so walls repel less than discs at the same time to impact.
    const float t = std::min(2.0F * tw, td);
    const float steer = std::sqrt(SteerLengthSq2D(SteerSub(c, s)));
    const float current = std::sqrt(SteerLengthSq2D(SteerSub(c, u)));
    // Lower is better. The 0.1 keeps the impact term finite: it runs from 10 times impactWeight at
    // t 0 down to about 0.91 times at the full horizon.
    return m_Preset.steerWeight * steer * m_InverseSpeed + m_Preset.currentWeight * current * m_InverseSpeed +
           m_Preset.sideWeight * side + m_Preset.impactWeight / (t * m_InverseHorizon + 0.1F);
}

// Searches for the velocity with the lowest penalty by scoring a ring pattern, then repeating it
// at half size around the best point. Returns the number of candidates scored, which is 0 when
// there is nothing to avoid or no speed to use.
int VelocitySampler::SampleAdaptive(const Vector3f& position, const Vector3f& velocity, const Vector3f& s,
                                    Vector3f& out, const AvoidancePreset& preset, float radius, float V)
{
    if (m_DiscCount == 0 && m_WallCount == 0)
    {
        out = s;
        return 0;
    }
    out = Vector3f(0, 0, 0);
    if (V < 1e-5F)
        return 0;
    Prepare(position, s, preset, V);
    // The clamps keep the point count within the pattern array, which is sized for 32 divisions
    // and 4 rings plus the centre.
    const int divisions = std::clamp<int>(preset.divisions, 1, 32);
    const int rings = std::clamp<int>(preset.rings, 1, 4);
    float pattern[(1 + 32 * 4) * 2];
    int points = 1;
    pattern[0] = pattern[1] = 0.0F;
    const float step = 2.0F * kSteerPi / static_cast<float>(divisions);
    // The pattern is turned to the steering heading, so the first point of the outer ring lies
    // straight ahead.
    const float heading = std::atan2(s.z, s.x);
    for (int j = 0; j < rings; ++j)
    {
        const float ringRadius = static_cast<float>(rings - j) / static_cast<float>(rings);
        // Odd rings are turned by half a step so that their points fall between those of the ring
        // outside.
        const float offset = (j & 1) != 0 ? 0.5F * step : 0.0F;
        for (int i = 0; i < divisions; ++i)
        {
            const float angle = heading + offset + static_cast<float>(i) * step;
            pattern[points * 2] = std::cos(angle) * ringRadius;
            pattern[points * 2 + 1] = std::sin(angle) * ringRadius;
            ++points;
        }
    }
    Vector3f centre(s.x * preset.velocityBias, 0.0F, s.z * preset.velocityBias);
    // Centre and spread together just reach V. With bias 0.4 and steering at V = 3 the centre is
    // at 1.2 and the spread is 1.8, so the point straight ahead is the steering velocity itself.
    float spread = V * (1.0F - preset.velocityBias);
    int scored = 0;
    for (int pass = 0; pass < preset.depth; ++pass)
    {
        Vector3f best(0, 0, 0);
        float bestPenalty = kDtLargestFloat;
        bool any = false;
        for (int i = 0; i < points; ++i)
        {
            const Vector3f candidate(centre.x + pattern[i * 2] * spread, 0.0F, centre.z + pattern[i * 2 + 1] * spread);
            // Candidates faster than V are skipped; the small margin lets through points on the
            // limit that rounding pushed over it.
            if (SteerLengthSq2D(candidate) > (V + 0.001F) * (V + 0.001F))
                continue;
            const float penalty = ScoreCandidate(candidate, position, velocity, s, radius);
            ++scored;
            // Strictly lower, so the earlier point wins a tie, beginning with the centre.
            if (!any || penalty < bestPenalty)
            {
                bestPenalty = penalty;
                best = candidate;
                any = true;
            }
        }
        centre = best;
        spread *= 0.5F;
    }
    out = Vector3f(centre.x, 0.0F, centre.z);
    return scored;
}

// Turns steeringVelocity into chosenVelocity. Members without kCrowdAvoidOthers take their
// steering unchanged, and members on a link keep what they had.
void CrowdSimulation::SampleAvoidance(int first, int count, VelocitySampler& sampler)
{
    for (int a = first; a < first + count; ++a)
    {
        CrowdMember& member = m_Members[m_Active[a]];
        if (member.state == kCrowdOnLink)
            continue;
        if ((member.params.behaviour & kCrowdAvoidOthers) == 0)
        {
            member.chosenVelocity = member.steeringVelocity;
            continue;
        }
        // The sampler is shared by all members of the range, so the previous member's discs and
        // walls have to go first.
        sampler.Reset();
        for (int i = 0; i < member.neighbourCount; ++i)
        {
            Vector3f position, velocity, steering;
            float radius, height;
            int priority, slot;
            NeighbourState(member.neighbours[i].index, position, velocity, steering, radius, height, priority, slot);
            // Obstacles do not give way, so the member takes the whole of the avoiding.
            const float weight = slot >= 0 ? ResponsibilityWeight(member.params.priority, priority) : 1.0F;
            sampler.AddDisc(position, radius, velocity, steering, weight);
        }
        const Vector3f& y = member.position;
        for (int i = 0; i < member.walls.count; ++i)
        {
            const Vector3f& p = member.walls.walls[i].p;
            const Vector3f& q = member.walls.walls[i].q;
            // Only walls seen from their inner side are added. One the member is already behind
            // would otherwise hold it there.
            if ((p.z - y.z) * (q.x - y.x) - (p.x - y.x) * (q.z - y.z) >= 0.0F)
                sampler.AddWall(p, q);
        }
        sampler.SampleAdaptive(member.position, member.velocity, member.steeringVelocity, member.chosenVelocity,
                               m_Presets[member.params.avoidancePreset % kCrowdPresetCount], member.params.radius,
                               member.targetSpeed);
    }
}

// ---- Integration

void CrowdSimulation::IntegrateMembers(int first, int count, float dt)
{
    // Each position moves with the velocity from before this call, and only then is the velocity
    // updated, so a newly chosen velocity first shows in the position on the next call.
    for (int a = first; a < first + count; ++a)
    {
        CrowdMember& member = m_Members[m_Active[a]];
        member.previousPosition = member.position;
        if (member.state == kCrowdOnLink)
            continue;
        member.position.x += member.velocity.x * dt;
        member.position.y += member.velocity.y * dt;
        member.position.z += member.velocity.z * dt;
        const float maxChange = member.params.acceleration * dt;
        // Moves the velocity towards goal by at most maxChange. With acceleration 8 and dt 0.05
        // the limit is 0.4, so a stop from speed 3 gives 2.6. Returning early for short changes
        // also avoids dividing by zero.
        auto approach = [&](const Vector3f& goal) {
            const Vector3f change = SteerSub(goal, member.velocity);
            const float length = SteerLength3D(change);
            if (length <= maxChange)
                return goal;
            const float scale = maxChange / length;
            return Vector3f(member.velocity.x + change.x * scale, member.velocity.y + change.y * scale,
                            member.velocity.z + change.z * scale);
        };
        // Braking members ignore the sampled velocity. Slowing down is applied in full, without
        // the acceleration limit, because the arrival speed was computed to stop at the end; only
        // speeding up stays limited.
        if (member.braking)
        {
            if (SteerLengthSq2D(member.steeringVelocity) + member.steeringVelocity.y * member.steeringVelocity.y >
                SteerLengthSq2D(member.velocity) + member.velocity.y * member.velocity.y)
            {
                member.velocity = approach(member.steeringVelocity);
                member.steeringVelocity = member.chosenVelocity = member.velocity;
            }
            else
                member.velocity = member.chosenVelocity = member.steeringVelocity;
            continue;
        }
        member.velocity = approach(member.chosenVelocity);
    }
}

// ---- Overlaps

void CrowdSimulation::ResolveOverlaps()
{
    CopyForOverlaps(0, m_ActiveCount);
    ResolveCopiedOverlaps();
}

// Entries are indexed by active index, the same numbers the neighbour lists use. Every active
// member has to be copied before ResolveCopiedOverlaps runs, since its passes read the entries of
// neighbours too.
void CrowdSimulation::CopyForOverlaps(int first, int count)
{
    OverlapEntry* entries = m_OverlapEntries;
    for (int a = first; a < first + count; ++a)
    {
        const CrowdMember& member = m_Members[m_Active[a]];
        OverlapEntry& entry = entries[a];
        entry.hadDisplacement = NotPlusZero(member.displacement.x) || NotPlusZero(member.displacement.y) ||
                                        NotPlusZero(member.displacement.z)
                                    ? 1
                                    : 0;
        entry.x = member.position.x;
        entry.z = member.position.z;
        entry.radius = member.params.radius;
        entry.priority = member.params.priority;
        entry.onLink = member.state == kCrowdOnLink ? 1 : 0;
        entry.moved = entry.changed = 0;
        // Members on a link are not moved by the passes, but their entries still push others that
        // list them.
        entry.neighbourCount = entry.onLink != 0 ? 0 : member.neighbourCount;
        for (int i = 0; i < entry.neighbourCount; ++i)
            entry.neighbours[i] = member.neighbours[i].index;
    }
}

void CrowdSimulation::ResolveCopiedOverlaps()
{
    // The passes work on the compact copy of what they read and move, so
    // the four walks over the members touch a few cache lines each, not the
    // member records; only the members that moved or had a displacement to
    // clear are written back.
    OverlapEntry* entries = m_OverlapEntries;
    // Each pass first works out every displacement and then applies them all, so the result does
    // not depend on the order of the members.
    for (int pass = 0; pass < 4; ++pass)
    {
        for (int a = 0; a < m_ActiveCount; ++a)
        {
            OverlapEntry& entry = entries[a];
            if (entry.onLink != 0)
                continue;
            // The old dx and dz stay in the entry and are added again below. That is harmless,
            // because they left the position unchanged last time and it has not changed since.
            if (pass > 0 && entry.moved == 0)
            {
                // Neither the member nor any neighbour moved in the last
                // pass: the displacement would come out as it did then.
                bool same = true;
                for (int i = 0; i < entry.neighbourCount && same; ++i)
                    same = entry.neighbours[i] >= m_ActiveCount || entries[entry.neighbours[i]].moved == 0;
                if (same)
                    continue;
            }
            entry.dx = entry.dz = 0.0F;
            int pushed = 0;
            for (int i = 0; i < entry.neighbourCount; ++i)
            {
                const int n = entry.neighbours[i];
                float x, z, radius;
                int priority, otherSlot;
                if (n < m_ActiveCount)
                {
                    otherSlot = m_Active[n];
                    x = entries[n].x;
                    z = entries[n].z;
                    radius = entries[n].radius;
                    priority = entries[n].priority;
                }
                else
                {
                    const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[n - m_ActiveCount]];
                    otherSlot = -1;
                    x = obstacle.position.x;
                    z = obstacle.position.z;
                    radius = obstacle.radius;
                    priority = 255;
                }
                const Vector3f offset(entry.x - x, 0.0F, entry.z - z);
                const float d = std::sqrt(SteerLengthSq2D(offset));
                const float reach = entry.radius + radius;
                if (d > reach)
                    continue;
                // Centres this close give no direction to push along. Between two members the slot
                // numbers decide: the larger turns one way and the smaller the other, which parts
                // a pair that steers alike.
                if (d < 1e-4F)
                {
                    const int slot = m_Active[a];
                    const Vector3f& steer = m_Members[slot].steeringVelocity;
                    const bool larger = otherSlot >= 0 ? slot > otherSlot : slot > m_ActiveCount;
                    // A quarter turn of the steering direction, 0.01 long.
                    const Vector3f side = larger ? Vector3f(-steer.z, 0.0F, steer.x) : Vector3f(steer.z, 0.0F, -steer.x);
                    const float length = std::sqrt(SteerLengthSq2D(side));
                    if (length > 0.0F)
                    {
                        entry.dx += side.x / length * 0.01F;
                        entry.dz += side.z / length * 0.01F;
                    }
                }
                else
                {
                    const float w = ResponsibilityWeight(entry.priority, priority);
                    // Corrects 0.7 of the overlap, split by responsibility. With reach 1 and d
                    // 0.8, two equals move 0.07 each, which leaves 0.06 for later passes; an
                    // outranked member moves 0.14 alone.
                    const float scale = (reach - d) * w * 0.7F / d;
                    entry.dx += offset.x * scale;
                    entry.dz += offset.z * scale;
                }
                ++pushed;
            }
            if (pushed > 0)
            {
                entry.dx /= static_cast<float>(pushed);
                entry.dz /= static_cast<float>(pushed);
            }
        }
        for (int a = 0; a < m_ActiveCount; ++a)
        {
            OverlapEntry& entry = entries[a];
            if (entry.onLink != 0)
                continue;
            const float x = entry.x + entry.dx;
            const float z = entry.z + entry.dz;
            // Compares the positions rather than the displacement, so a push too small to change
            // the float counts as no move and lets the next pass skip work.
            entry.moved = x != entry.x || z != entry.z ? 1 : 0;
            // moved covers only the latest pass, while changed remembers a move in any of the
            // four.
            entry.changed |= entry.moved;
            entry.x = x;
            entry.z = z;
        }
    }
    for (int a = 0; a < m_ActiveCount; ++a)
    {
        const OverlapEntry& entry = entries[a];
        // A member that never moved and ends with the zero displacement it
        // had keeps its record as it is.
        if (entry.onLink != 0 ||
            (entry.changed == 0 && entry.hadDisplacement == 0 && !NotPlusZero(entry.dx) && !NotPlusZero(entry.dz)))
            continue;
        CrowdMember& member = m_Members[m_Active[a]];
        member.position.x = entry.x;
        member.position.z = entry.z;
        // This is the displacement of the last pass, not the sum of all four. The height of the
        // member is left as it was.
        member.displacement = Vector3f(entry.dx, 0.0F, entry.dz);
    }
}
