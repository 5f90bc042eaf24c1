/*
 * Searches the polygon graph from a start polygon to an end polygon and returns the polygons
 * crossed and their cost. The query object supplies portals, filter checks and traversal costs,
 * while the search state lives in locals, so no call leaves anything behind for the next. Nodes
 * sit in a map by reference, and the queue holds (total, reference) pairs that can go stale and
 * are dropped when popped. If the end is not reached, the result leads to the polygon with the
 * smallest heuristic seen.
 */
#pragma once
// A plain A* over the same polygon graph and costs as the query object's
// sliced search, written with the standard priority queue and hash map: the
// same links of the tile data, the same filter, entry points on the portals
// (projection clamped to 0.05 ... 0.95, or the left end of a short portal),
// distance x traversal cost, and the 0.999-scaled heuristic to the nearest
// point of each polygon. What the search's pools and heap are measured against.
#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>
#include "Runtime/Navigation/PathFinding/NavGeometry.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"

namespace NavTestSupport
{
// The path includes both its first and last polygon. With reached false, cost stops at the entry
// point of the last polygon instead of running on to the end position.
struct NavPlainAStarResult
{
    std::vector<dtPolyId> path;
    float cost = 0.0F;
    bool reached = false;
};

inline NavPlainAStarResult NavPlainAStar(const dtNavMeshQuery& query, dtPolyId startRef, dtPolyId endRef,
                                         const float* startPos, const float* endPos, const dtQueryFilter& filter)
{
    struct Node
    {
        float position[3];
        float cost;
        float total;
        dtPolyId parent;
        bool closed;
    };
    const dtNavMesh& mesh = *query.mesh();
    std::unordered_map<dtPolyId, Node> nodes;
    typedef std::pair<float, dtPolyId> Entry;
    // Pairs compare the total first and the reference second, so equal totals pop the smaller
    // reference first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const auto heuristicOf = [&](dtPolyId ref) {
        float nearest[3];
        if (dtFailed(query.nearestPointOnPoly(ref, endPos, nearest)))
            return 0.0F;
        return std::sqrt(dtDistanceSq3D(endPos, nearest)) * 0.999F;
    };
    Node& start = nodes[startRef];
    dtCopy3(start.position, startPos);
    start.cost = 0.0F;
    start.total = heuristicOf(startRef);
    start.parent = 0;
    start.closed = false;
    open.push({start.total, startRef});
    dtPolyId best = startRef;
    float bestHeuristic = start.total;
    while (!open.empty())
    {
        const Entry top = open.top();
        open.pop();
        Node& current = nodes[top.second];
        // The queue can't lower an entry in place, so an improved node is pushed again. A node
        // queued at 9 and improved to 7 has two entries; the 7 closes it and the 9 is skipped
        // here.
        if (current.closed || top.first > current.total)
            continue;
        current.closed = true;
        if (top.second == endRef)
        {
            // Needed when another polygon already brought the best heuristic to 0: the strict
            // comparison below would then never pick the end.
            best = endRef;
            break;
        }
        const dtMeshTile* tile = nullptr;
        const dtPolygon* polygon = nullptr;
        if (dtFailed(mesh.resolvePolyRef(top.second, &tile, &polygon)))
            continue;
        const float currentCost = current.cost;
        float currentPosition[3];
        dtCopy3(currentPosition, current.position);
        const dtPolyId parent = current.parent;
        for (uint32_t i = polygon->firstLink; i != kDtNoLink; i = tile->links[i].next)
        {
            const dtPolyId neighbour = tile->links[i].target;
            if (neighbour == 0 || neighbour == parent || !query.passesFilter(neighbour, filter))
                continue;
            auto found = nodes.find(neighbour);
            const bool isNew = found == nodes.end();
            float position[3];
            // A node's entry point is fixed when it is first found. Later routes are costed to
            // that same point, so their totals stay comparable.
            if (isNew)
            {
                float left[3], right[3];
                if (dtFailed(query.portalBetween(top.second, neighbour, left, right, nullptr, nullptr)))
                    continue;
                if (dtDistanceSq3D(left, right) > 0.0001F)
                {
                    float t = 0.0F;
                    distanceToSegmentSq2D(currentPosition, left, right, &t);
                    t = t < 0.05F ? 0.05F : (t > 0.95F ? 0.95F : t);
                    dtLerp3(position, left, right, t);
                }
                else
                {
                    dtCopy3(position, left);
                }
            }
            else
            {
                dtCopy3(position, found->second.position);
            }
            // The step is charged at the cost of the polygon being left. From cost 3, a step of 4
            // at traversal cost 2 gives 11; if that enters the end polygon 1.5 from the goal at
            // cost 1, the total is 12.5 with no heuristic.
            float cost = currentCost +
                         std::sqrt(dtDistanceSq3D(currentPosition, position)) * query.traversalCost(top.second, filter);
            float heuristic = 0.0F;
            if (neighbour == endRef)
                cost += std::sqrt(dtDistanceSq3D(position, endPos)) * query.traversalCost(neighbour, filter);
            else
                heuristic = heuristicOf(neighbour);
            if (heuristic < bestHeuristic)
            {
                bestHeuristic = heuristic;
                best = neighbour;
            }
            const float total = cost + heuristic;
            if (!isNew && total >= found->second.total)
                continue;
            Node& node = isNew ? nodes[neighbour] : found->second;
            dtCopy3(node.position, position);
            node.cost = cost;
            node.total = total;
            node.parent = top.second;
            // A cheaper route reopens a closed node, so its neighbours are costed again.
            node.closed = false;
            open.push({total, neighbour});
        }
    }
    NavPlainAStarResult result;
    result.reached = best == endRef;
    result.cost = nodes[best].cost;
    // Parent 0 marks the start polygon and ends the walk.
    for (dtPolyId ref = best; ref != 0; ref = nodes[ref].parent)
        result.path.push_back(ref);
    std::reverse(result.path.begin(), result.path.end());
    return result;
}
} // namespace NavTestSupport
