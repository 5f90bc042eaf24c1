/*
 * Scans a tile grid row by row and replaces touching, matching box colliders with larger ones.
 * Combine builds a combiner, whose Run visits the cells; MergeRun grows a rectangle from an
 * unvisited tile, first right, then down, reading cells into pooled records through ReadCell and
 * testing them with IsCompatible and ColliderBox::TryMerge. A group of two or more cells goes to
 * CreateCombinedCollider, which ends by having DestroySources remove the old components. Boxes are
 * compared in the tile system's space with the shared static Tolerance, which Run sets before the
 * first merge and puts back at the end.
 */
#include "TileMap/ColliderCombiner.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/ColliderSettings.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/TileData.h"
#include "TileMap/TileMapEngine.h"
#include "TileMap/TileSystem.h"

using namespace OrvelEngine;
using Durnex::Ref;

const char* const ColliderCombiner::kCombinedObjectName = "Combined Collider";
const char* const ColliderCombiner::kRowMergeFailedText = "A row of tile colliders could not join the combined box above it; the box ends there.";
const char* const ColliderCombiner::kUnsupportedTypeFormat = "Tile colliders of type %d cannot be combined; they are kept.";

// ---- Boxes --------------------------------------------------------------------------

namespace
{
Vector3 ComponentMin(Vector3 a, Vector3 b)
{
    return Vector3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vector3 ComponentMax(Vector3 a, Vector3 b)
{
    return Vector3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
} // namespace

ColliderBox ColliderBox::FromBounds(Bounds bounds)
{
    return ColliderBox{bounds.get_minCorner(), bounds.get_maxCorner()};
}

ColliderBox ColliderBox::FromPoints(Vector3 a, Vector3 b)
{
    return ColliderBox{ComponentMin(a, b), ComponentMax(a, b)};
}

// Max is built from Min plus the size, so a negative size leaves Min above Max until Transformed
// sorts the corners.
ColliderBox ColliderBox::FromCenterAndSize(Vector3 center, Vector3 size)
{
    const Vector3 min{center.x - size.x * 0.5F, center.y - size.y * 0.5F, center.z - size.z * 0.5F};
    return ColliderBox{min, Vector3{min.x + size.x, min.y + size.y, min.z + size.z}};
}

Vector3 ColliderBox::Corner(int32_t index) const
{
    switch (index)
    {
        case 0: return Vector3{Min.x, Min.y, Min.z};
        case 1: return Vector3{Min.x, Min.y, Max.z};
        case 2: return Vector3{Min.x, Max.y, Min.z};
        case 3: return Vector3{Max.x, Min.y, Min.z};
        case 4: return Vector3{Min.x, Max.y, Max.z};
        case 5: return Vector3{Max.x, Max.y, Min.z};
        case 6: return Vector3{Max.x, Min.y, Max.z};
        case 7: return Vector3{Max.x, Max.y, Max.z};
        default: Durnex::ThrowIndexOutOfRangeException("Index was outside the bounds of the array.");
    }
}

// The comparison is strict: a tolerance of 0 matches nothing, not even equal points, and no boxes
// merge then.
bool ColliderBox::ApproximatelyEqual(Vector3 a, Vector3 b, float tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// Counts the corners of this box that have a partner in the other. For example, (0,0,0)-(1,1,1)
// and (1,0,0)-(2,1,1) meet at corners 3, 5, 6 and 7 of the first, which becomes (0,0,0)-(2,1,1).
// Unit boxes that meet along an edge match two corners and stay apart.
bool ColliderBox::TryMerge(const ColliderBox& other)
{
    int32_t matched = 0;
    // Counting stops at the fourth match, so a box equal to this one also passes, and the union
    // leaves it unchanged.
    for (int32_t i = 0; i < 8 && matched < 4; ++i)
    {
        const Vector3 corner = Corner(i);
        for (int32_t j = 0; j < 8; ++j)
        {
            if (ApproximatelyEqual(corner, other.Corner(j), Tolerance))
            {
                ++matched;
                break;
            }
        }
    }
    if (matched != 4)
        return false;
    Min = ComponentMin(Min, other.Min);
    Max = ComponentMax(Max, other.Max);
    return true;
}

Vector3 ColliderBox::Center() const
{
    return Vector3{(Min.x + Max.x) * 0.5F, (Min.y + Max.y) * 0.5F, (Min.z + Max.z) * 0.5F};
}

Vector3 ColliderBox::Size() const
{
    return Vector3{Max.x - Min.x, Max.y - Min.y, Max.z - Min.z};
}

Bounds ColliderBox::ToBounds() const
{
    return Bounds::Make(Center(), Size());
}

// Two opposite corners describe the box as long as the matrix maps axes onto axes: moves, scales
// and quarter turns. A turn or a negative scale can swap minimum and maximum, which FromPoints
// sorts out.
ColliderBox ColliderBox::Transformed(const Matrix4x4& matrix) const
{
    return FromPoints(matrix.TransformPointAffine(Min), matrix.TransformPointAffine(Max));
}

// ---- Records ------------------------------------------------------------------------

namespace
{
using RecordStack = System::Collections::Generic::Stack<Ref<TileColliderInfo>>;
// Has no size limit, but a run holds at most six records at a time: four in MergeRun and two in
// RowOverhangsBothEnds.
Ref<RecordStack> s_Pool;

Ref<RecordStack> Pool()
{
    if (s_Pool.Get() == nullptr)
        s_Pool = Durnex::New<RecordStack>();
    return s_Pool;
}
} // namespace

// Takes a waiting record before making a new one. What a former holder set is overwritten here
// except Box, which the caller must fill, as ReadCell does on each path that keeps a record.
Ref<TileColliderInfo> TileColliderInfo::Obtain(Ref<TileData> tile, int32_t row, int32_t column, int32_t type)
{
    if (tile.Get() == nullptr)
        Durnex::ThrowArgumentNullException("tile");
    Ref<RecordStack> pool = Pool();
    Ref<TileColliderInfo> record = pool->get_Count() > 0 ? pool->Pop() : Durnex::New<TileColliderInfo>();
    record->Tile = tile;
    record->Row = row;
    record->Column = column;
    record->Type = type;
    record->IsTrigger = false;
    record->Material = nullptr;
    record->Source = nullptr;
    return record;
}

// A null record is ignored, so an empty slot can be released as it is. The caller must drop its
// reference afterwards: the next Obtain may hand out the same record, and releasing it twice would
// give it to two holders.
void TileColliderInfo::Release(Ref<TileColliderInfo> record)
{
    if (record.Get() == nullptr)
        return;
    // The record lets go of the scene while it waits in the pool.
    record->Tile = nullptr;
    record->Material = nullptr;
    record->Source = nullptr;
    Pool()->Push(record);
}

int32_t TileColliderInfo::get_PooledCount()
{
    return Pool()->get_Count();
}

void TileColliderInfo::ResetStatics()
{
    s_Pool = nullptr;
    ColliderBox::Tolerance = ColliderBox::kDefaultTolerance;
}

// ---- Combiner -----------------------------------------------------------------------

namespace
{
// Releases the slots it watches however the run leaves.
struct SlotReleaser
{
    // Unused entries are null. A releaser must be declared after the references it points to, so
    // that it is destroyed before them.
    Ref<TileColliderInfo>* slots[4];
    ~SlotReleaser()
    {
        for (Ref<TileColliderInfo>* slot : slots)
        {
            if (slot == nullptr)
                continue;
            TileColliderInfo::Release(*slot);
            *slot = nullptr;
        }
    }
};

bool SameEngineObject(const Ref<OrvelEngine::Object>& a, const Ref<OrvelEngine::Object>& b)
{
    return a == b;
}
} // namespace

void ColliderCombiner::ctor(Ref<::TileSystem> system)
{
    TileSystem = system;
    Ref<Transform> transform = system->get_Transform();
    // Both matrices are read once, here, so the tile system must keep its place until the run
    // ends.
    WorldToLocal = transform->get_worldToLocalMatrix();
    LocalToWorld = transform->get_localToWorldMatrix();
    const int32_t separation = system->get_ColliderSettings()->Separation;
    // Separation 3 sets both flags, 2 separates by layer alone, and 0 lets tags and layers mix.
    SeparateByTag = (separation & 1) != 0;
    SeparateByLayer = (separation & 2) != 0;
    RowSources = Durnex::New<ComponentList>();
    GroupSources = Durnex::New<ComponentList>();
}

void ColliderCombiner::Combine(Ref<::TileSystem> system)
{
    Durnex::New<ColliderCombiner>(system)->Run();
}

void ColliderCombiner::Run()
{
    // Puts the tolerance back even when an exception ends the run. It must exist before the
    // assignment below, because it saves the value it finds.
    struct ToleranceRestorer
    {
        float saved = ColliderBox::Tolerance;
        ~ToleranceRestorer() { ColliderBox::Tolerance = saved; }
    } restorer;
    ColliderBox::Tolerance = TileSystem->get_ColliderSettings()->Tolerance;
    const int32_t rows = TileSystem->RowCount;
    const int32_t columns = TileSystem->ColumnCount;
    // Counts from data: their product can pass the int range. A negative one
    // still raises the overflow exception of a negative array length.
    const int64_t cells = int64_t{rows} * columns;
    if (cells > TileSystem::kMaxArrayReferences)
        Durnex::ThrowOutOfMemoryException();
    // The clamp to -1 comes before the cast, which could otherwise wrap a negative product: -65536
    // x 65536 would become 0 and raise nothing.
    Visited = Durnex::Array<bool>::New(static_cast<int32_t>(std::max<int64_t>(cells, -1)));
    for (int32_t row = 0; row < rows; ++row)
    {
        for (int32_t column = 0; column < columns; ++column)
        {
            // MergeRun returns the last column it took in this row, so a run over columns 2 to 5
            // lets the loop go on at 6. Cells it took in lower rows are skipped later through
            // Visited.
            if (!IsVisited(row, column) && TileSystem->GetTile(row, column).Get() != nullptr)
                column = MergeRun(row, column);
        }
    }
}

void ColliderCombiner::DestroyObject(Ref<OrvelEngine::Object> object)
{
    if (TileMapEngine::Get().IsPlaying())
        OrvelEngine::Object::Destroy(object);
    else
        OrvelEngine::Object::DestroyImmediate(object);
}

bool ColliderCombiner::IsVisited(int32_t row, int32_t column) const
{
    // In a grid 10 columns wide, row 2, column 3 is entry 23. The column must be in range: -1
    // would read the last cell of the row above.
    return (*Visited)[row * TileSystem->ColumnCount + column];
}

// Tries a 3D box on the tile's object or its children, then a 2D one, then a box made from the
// cell itself. Tiles without a brush, or with one that is not static, give null. The result is the
// slot's own record, so the next read into that slot recycles it; copy Box first if it is needed
// longer.
Ref<TileColliderInfo> ColliderCombiner::ReadCell(Ref<TileColliderInfo>& slot, int32_t row, int32_t column)
{
    TileColliderInfo::Release(slot);
    slot = nullptr;
    Ref<TileData> tile = TileSystem->GetTile(row, column);
    if (tile.Get() == nullptr || !tile->brush || !tile->brush->Static)
        return nullptr;
    if (tile->gameObject)
    {
        if (Ref<BoxCollider> box = tile->gameObject->GetComponentInSelfOrChildren<BoxCollider>(); box)
        {
            slot = TileColliderInfo::Obtain(tile, row, column, static_cast<int32_t>(ColliderType::Box3D));
            // Goes from the collider's space to the world and then into the tile system's space.
            // The collider may sit on a child, so its own transform is used rather than that of
            // the tile's object.
            const Matrix4x4 m = Matrix4x4::op_Multiply(WorldToLocal, box->get_transform()->get_localToWorldMatrix());
            slot->IsTrigger = box->get_isTrigger();
            slot->Material = box->get_sharedMaterial();
            slot->Source = box;
            slot->Box = ColliderBox::FromCenterAndSize(box->get_center(), box->get_size()).Transformed(m);
            return slot;
        }
        if (Ref<BoxCollider2D> box = tile->gameObject->GetComponentInSelfOrChildren<BoxCollider2D>(); box)
        {
            slot = TileColliderInfo::Obtain(tile, row, column, static_cast<int32_t>(ColliderType::Box2D));
            const Matrix4x4 m = Matrix4x4::op_Multiply(WorldToLocal, box->get_transform()->get_localToWorldMatrix());
            const Vector2 center = box->get_center();
            const Vector2 size = box->get_size();
            slot->IsTrigger = box->get_isTrigger();
            slot->Material = box->get_sharedMaterial();
            slot->Source = box;
            // A 2D box has no depth, so it gets 1 here, as the 2D cell box below does.
            // CreateCombinedCollider drops z again.
            slot->Box = ColliderBox::FromCenterAndSize(Vector3{center.x, center.y, 0.0F}, Vector3{size.x, size.y, 1.0F}).Transformed(m);
            return slot;
        }
    }
    // Reached by tiles without an object and by those whose object has no box. Source stays null
    // on this path, as there is no component to destroy later.
    Ref<ColliderSettings> settings = TileSystem->get_ColliderSettings();
    if (!settings->BoxesForSolidTiles || !tile->get_Solid())
        return nullptr;
    slot = TileColliderInfo::Obtain(tile, row, column, settings->ColliderType);
    const Vector3 cellSize = TileSystem->CellSize;
    const float depth = settings->ColliderType == static_cast<int32_t>(ColliderType::Box2D) ? 1.0F : cellSize.z;
    slot->Box = ColliderBox::FromCenterAndSize(TileSystem->LocalPositionOf(row, column, true), Vector3{cellSize.x, cellSize.y, depth});
    return slot;
}

bool ColliderCombiner::IsCompatible(const Ref<TileColliderInfo>& a, const Ref<TileColliderInfo>& b)
{
    if (a.Get() == nullptr || b.Get() == nullptr)
        return false;
    if (a->Type != b->Type || a->IsTrigger != b->IsTrigger || !SameEngineObject(a->Material, b->Material))
        return false;
    Ref<GameObject> first = a->Tile->gameObject;
    Ref<GameObject> second = b->Tile->gameObject;
    // Tags and layers are compared when both tiles have an object; otherwise the pair passes.
    if (!first || !second)
        return true;
    if (SeparateByTag && Durnex::StringToUtf8(first->get_tag()) != Durnex::StringToUtf8(second->get_tag()))
        return false;
    if (SeparateByLayer && first->get_layer() != second->get_layer())
        return false;
    return true;
}

void ColliderCombiner::BeginGroup()
{
    GroupSources->Clear();
    GroupCount = 0;
}

// A cell without a source is still counted, so GroupCount can exceed the number of sources. Two
// solid cells without colliders give a count of 2 and get a combined collider, with nothing to
// destroy.
void ColliderCombiner::AddToGroup(int32_t row, int32_t column, const Ref<Component>& source)
{
    if (source)
        GroupSources->Add(source);
    (*Visited)[row * TileSystem->ColumnCount + column] = true;
    ++GroupCount;
}

// Cell p keeps its slot for the whole call: the other cells are compared with it, and the new
// collider takes its settings from it. The slots q, f and l are reused. Rows below need no
// IsVisited test: earlier groups start in this row or above and cover unbroken rows, so one
// holding a cell below would also hold the cell above it in the start row.
int32_t ColliderCombiner::MergeRun(int32_t row, int32_t startColumn)
{
    Ref<TileColliderInfo> p;
    Ref<TileColliderInfo> q;
    Ref<TileColliderInfo> f;
    Ref<TileColliderInfo> l;
    SlotReleaser releaser{{&p, &q, &f, &l}};
    if (ReadCell(p, row, startColumn).Get() == nullptr)
        return startColumn;
    BeginGroup();
    AddToGroup(row, startColumn, p->Source);
    ColliderBox group = p->Box;
    int32_t endColumn = startColumn;
    const int32_t columns = TileSystem->ColumnCount;

    // To the right along the start row.
    while (endColumn + 1 < columns && !IsVisited(row, endColumn + 1))
    {
        // TryMerge must come last, since it enlarges the group as soon as it succeeds.
        if (ReadCell(q, row, endColumn + 1).Get() == nullptr || !IsCompatible(q, p) || !group.TryMerge(q->Box))
            break;
        AddToGroup(row, endColumn + 1, q->Source);
        ++endColumn;
    }

    // Downward, whole rows of the same span at a time.
    ColliderBox first = p->Box;
    // Slot q may hold the cell that stopped the loop, or nothing, so the end cell is read again.
    // It gave a box when it joined the group.
    ColliderBox last = endColumn == startColumn ? p->Box : ReadCell(q, row, endColumn)->Box;
    for (int32_t r = row + 1; r < TileSystem->RowCount; ++r)
    {
        // The two end cells are checked before the rest of the row is read. A row that goes on
        // past both ends is left out, so that it can form a wider rectangle of its own.
        if (ReadCell(f, r, startColumn).Get() == nullptr || ReadCell(l, r, endColumn).Get() == nullptr || !IsCompatible(f, p) ||
            RowOverhangsBothEnds(f, l))
            break;
        // TryMerge changes the box it is called on, so the fit with the row above is tried on
        // copies.
        ColliderBox firstCopy = first;
        ColliderBox lastCopy = last;
        if (!firstCopy.TryMerge(f->Box) || !lastCopy.TryMerge(l->Box))
            break;
        RowSources->Clear();
        // Null sources are stored too, so that entry k always belongs to column startColumn + k.
        RowSources->Add(f->Source);
        ColliderBox rowBox = f->Box;
        bool complete = true;
        for (int32_t k = startColumn + 1; k <= endColumn; ++k)
        {
            if (ReadCell(q, r, k).Get() == nullptr || !IsCompatible(q, p) || !rowBox.TryMerge(q->Box))
            {
                complete = false;
                break;
            }
            RowSources->Add(q->Source);
        }
        if (!complete)
            break;
        // The group holds the extremes of its rows, so small offsets can add up. With tolerance
        // 0.01 and left edges at 0, 0.008 and 0.016, the third row fits the second, but is 0.016
        // away from the group's edge and fails here.
        if (!group.TryMerge(rowBox))
        {
            Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString(kRowMergeFailedText).Get()), TileSystem);
            break;
        }
        // Cells are marked after the whole row has joined, so a row given up above stays unvisited
        // and the scan can start new groups from it.
        for (int32_t k = 0; k < RowSources->get_Count(); ++k)
            AddToGroup(r, startColumn + k, RowSources->get_Item(k));
        first = f->Box;
        last = l->Box;
    }
    RowSources->Clear();
    // A lone cell keeps its own collider.
    if (GroupCount >= 2)
        CreateCombinedCollider(p, group);
    GroupSources->Clear();
    return endColumn;
}

// For a span of columns 2 to 4 this tests cells 1 and 5, and both must be able to join the row. At
// the grid's edge or beside a visited cell the row cannot go on, so the answer is false.
bool ColliderCombiner::RowOverhangsBothEnds(const Ref<TileColliderInfo>& first, const Ref<TileColliderInfo>& last)
{
    if (first->Column == 0 || last->Column == TileSystem->ColumnCount - 1)
        return false;
    if (IsVisited(first->Row, first->Column - 1) || IsVisited(last->Row, last->Column + 1))
        return false;
    Ref<TileColliderInfo> left;
    Ref<TileColliderInfo> right;
    SlotReleaser releaser{{&left, &right, nullptr, nullptr}};
    ReadCell(left, first->Row, first->Column - 1);
    ReadCell(right, last->Row, last->Column + 1);
    // IsCompatible is false for a null record, so an empty neighbour ends here and both records
    // can be read below.
    if (!IsCompatible(left, first) || !IsCompatible(right, first))
        return false;
    ColliderBox leftBox = left->Box;
    ColliderBox lastBox = last->Box;
    return leftBox.TryMerge(first->Box) && lastBox.TryMerge(right->Box);
}

void ColliderCombiner::CreateCombinedCollider(const Ref<TileColliderInfo>& first, const ColliderBox& box)
{
    Ref<GameObject> combined = Durnex::New<GameObject>(Durnex::NewString(kCombinedObjectName));
    Ref<GameObject> firstObject = first->Tile->gameObject;
    if (SeparateByLayer && firstObject)
        combined->set_layer(firstObject->get_layer());
    if (SeparateByTag && firstObject)
        combined->set_tag(firstObject->get_tag());
    Ref<Transform> transform = combined->get_transform();
    // The local pose is relative to the parent, so it is set after it. The identity pose lays the
    // object's space over that of the tile system.
    transform->set_parentTransform(TileSystem->get_Transform());
    transform->set_localPosition(Vector3::get_zeroVector());
    transform->set_localRotation(Quaternion::get_identityRotation());
    transform->set_localScale(Vector3::get_allOnes());
    const ColliderBox local = box.Transformed(Matrix4x4::op_Multiply(transform->get_worldToLocalMatrix(), LocalToWorld));
    const Vector3 center = local.Center();
    const Vector3 size = local.Size();
    switch (static_cast<ColliderType>(first->Type))
    {
        case ColliderType::Box2D:
        {
            Ref<BoxCollider2D> collider = combined->AddComponent<BoxCollider2D>();
            collider->set_center(Vector2{center.x, center.y});
            collider->set_size(Vector2{size.x, size.y});
            collider->set_isTrigger(first->IsTrigger);
            Ref<PhysicsMaterial2D> material;
            // The record holds the material as a plain Object, so its class is checked before the
            // cast. The test is for the exact class; a material of another class is not carried
            // over.
            if (Durnex::ObjectClass(first->Material.Get()) == Durnex::ClassOf<PhysicsMaterial2D>())
                material = Ref<PhysicsMaterial2D>(static_cast<PhysicsMaterial2D*>(first->Material.Get()));
            collider->set_sharedMaterial(material);
            break;
        }
        case ColliderType::Box3D:
        {
            Ref<BoxCollider> collider = combined->AddComponent<BoxCollider>();
            collider->set_center(center);
            collider->set_size(size);
            collider->set_isTrigger(first->IsTrigger);
            Ref<PhysicMaterial> material;
            if (Durnex::ObjectClass(first->Material.Get()) == Durnex::ClassOf<PhysicMaterial>())
                material = Ref<PhysicMaterial>(static_cast<PhysicMaterial*>(first->Material.Get()));
            collider->set_sharedMaterial(material);
            break;
        }
        default:
        {
            char text[160];
            // The format takes one int, and with its longest value the text still fits the buffer.
            std::snprintf(text, sizeof text, kUnsupportedTypeFormat, first->Type);
            Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString(text).Get()), TileSystem);
            return;
        }
    }
    DestroySources();
}

void ColliderCombiner::DestroySources()
{
    for (int32_t i = 0; i < GroupSources->get_Count(); ++i)
    {
        Ref<Component> source = GroupSources->get_Item(i);
        // The transform is fetched before the component is destroyed, because an immediate destroy
        // leaves nothing to ask afterwards.
        Ref<Transform> transform = source->get_transform();
        DestroyObject(source);
        // An object with children stays, as destroying it would take them along.
        if (!transform || transform->get_childCount() != 0)
            continue;
        // A deferred destroy still lists the component: the object counts
        // as bare when nothing but its transform remains beside it.
        int32_t remaining = 0;
        bool onlyTransform = true;
        for (const Ref<Component>& component : *transform->GetComponents<Component>())
        {
            if (!component || component.Get() == source.Get())
                continue;
            ++remaining;
            onlyTransform = onlyTransform && Durnex::As<Transform>(component).Get() != nullptr;
        }
        // An object with a transform and the collider has 1 component remaining and goes; with one
        // more component the count is 2 and it stays.
        if (remaining == 1 && onlyTransform)
            EditorHooks::DestroyObject(transform->get_ownerGameObject());
    }
    GroupSources->Clear();
}
