/*
 * Sorts the movers found under the parent by world x and writes the chosen settings into them.
 * Phases, speed and curves are switched separately, and a setting left off keeps each mover's own
 * value.
 */
#include "Game/World/Level/CurveMoverGroup.h"
#include <algorithm>
#include <vector>
#include "Game/World/Level/CurveMover.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
using Durnex::Ref;

void CurveMoverGroup::Start()
{
    Ref<E::Transform> parent = get_transform()->get_parentTransform();
    if (!parent)
        Durnex::ThrowNullReferenceException();
    auto movers = parent->GetComponentsInSelfAndChildren<CurveMover>(false);
    struct Entry
    {
        float key;
        Ref<CurveMover> mover;
    };
    std::vector<Entry> sorted;
    for (const Ref<CurveMover>& mover : *movers)
        sorted.push_back({SortKey(mover->get_transform()), mover});
    // Equal keys keep the order they were found in.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (size_t j = 0; j < sorted.size(); ++j)
    {
        CurveMover& m = *sorted[j].mover;
        // With phaseStep 0.5 the leftmost mover gets 0, the next 0.5 and the third 1.
        if (setPhases)
            m.phase = static_cast<float>(j) * phaseStep;
        // A mover's Awake divides its speed by its length; a value written after that is used
        // undivided, as legs per second.
        if (setSpeed)
            m.speed = speed;
        if (setCurves)
        {
            m.forwardCurve = forwardCurve;
            m.backwardCurve = backwardCurve;
        }
    }
}
