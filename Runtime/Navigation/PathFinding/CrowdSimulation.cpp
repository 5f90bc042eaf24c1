// The crowd's bookkeeping of members and obstacles, its cell hash, the frame
// update with its job phases, off-mesh traversals and target requests.
#include "Runtime/Navigation/PathFinding/CrowdSimulation.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavGeometry.h"

namespace
{
// Node count given to m_Query, the query the calling thread uses outside the jobs; the request
// queue is set up with kQueueQueryNodes for its own searches.
const int kCrowdQueryNodes = 512;
const int kQueueQueryNodes = 4096;
// Items, buckets and ids are 16-bit and 0xFFFF ends a chain, so the highest usable index is 65534
// and a pool can hold at most 65535 items.
const int kCellHashMaxItems = 65535;
// Multiplied by a member's radius, so a member of radius 0.5 may enter a link from 1.125 away.
// AnimateLinkTraversals uses the same reach to bound the stretch in which a member closes in on
// the link's start.
const float kLinkReach = 2.25F;

// Resizes the raw block and runs no constructors, so the caller must initialise the elements it
// gains. When the allocation fails the caller's pointer stays as it was; on success older pointers
// into the array must no longer be used.
template<class T>
bool GrowCrowdArray(T*& array, int capacity)
{
    void* grown = navReallocate(array, sizeof(T) * static_cast<size_t>(capacity));
    if (grown == nullptr)
        return false;
    array = static_cast<T*>(grown);
    return true;
}

dtQueryFilter CrowdDefaultFilter()
{
    dtQueryFilter filter;
    for (float& cost : filter.layerCosts)
        cost = 1.0F;
    filter.layerMask = 0xFFFFFFFFu;
    return filter;
}

float CrowdLength2D(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The frame's phase and slices, shared by the jobs of one crowd's update.
enum CrowdPhase
{
    kPhaseGather,
    kPhaseSteer,
    kPhaseSample,
    kPhaseFollow,
};

const int kCrowdPhaseCount = 4;

// Read from the monotonic clock, so a change of the system time cannot bend a slice's measured
// duration. Only the difference of two readings means anything.
double CrowdClockSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A single static instance serves every crowd, so two crowds must not run their phases at the same
// time. The calling thread fills it before it queues a phase's jobs, and the jobs find their slice
// and their query through it.
struct CrowdJobContext
{
    CrowdSimulation* crowd;
    // Indexed by slice, not by thread: slices that run at the same time use different queries,
    // whichever threads take them.
    dtNavMeshQuery** queries;
    CrowdPhase phase;
    float dt;
    // Slice k covers the entries first[k] to first[k] + size[k] - 1 of the active list. These are
    // positions in m_Active, not member slots.
    int first[kCrowdMaxJobs];
    int size[kCrowdMaxJobs];
    // How long each slice's job took in each phase when it last ran: the
    // members of a slice are consecutive, and busy members (moving, crowded,
    // on long routes) gather in some slices while others stand idle.
    double seconds[kCrowdPhaseCount][kCrowdMaxJobs];
    // The snapshot and the cell hash of the frame are complete. Phase A's
    // jobs start on the walls and corners of their members while the
    // calling thread still takes the snapshot and fills the hash, and wait
    // for this only before they look for neighbours.
    std::atomic<bool> neighbourDataReady;
    // The jobs of the running phase that have started and that have ended,
    // on a line of their own: the calling thread polls them.
    int jobs;
    alignas(64) std::atomic<int> started;
    std::atomic<int> ended;
    alignas(64) CrowdSliceClaims claims;
};
CrowdJobContext s_JobContext;
// Tokens start at 1 because 0 has two other meanings: a thread that has no token yet, and a slice
// without a last runner.
std::atomic<int> s_NextThreadToken{1};
thread_local int t_ThreadToken = 0;
// Set while this thread runs a phase: the jobs it helps with are its own.
thread_local bool t_CompletesPhase = false;

// Once every job of the phase has started, the calling thread has none left
// to take and the last slice to end is mostly a long one: it waits for it
// here rather than sleep and be woken a while after it ends.
void WaitForStartedJobs()
{
    CrowdJobContext& c = s_JobContext;
    // While a job has not started, this thread must go back and be free to run it. Spinning on the
    // end count at that point could wait for work that no other thread is free to take.
    if (!SpinningHelps() || c.started.load(std::memory_order_acquire) < c.jobs)
        return;
    while (c.ended.load(std::memory_order_acquire) < c.jobs)
        PauseBetweenPolls();
}

// Seconds spent waiting.
double WaitForNeighbourData()
{
    std::atomic<bool>& ready = s_JobContext.neighbourDataReady;
    if (ready.load(std::memory_order_acquire))
        return 0.0;
    const double start = CrowdClockSeconds();
    if (SpinningHelps())
    {
        while (!ready.load(std::memory_order_acquire))
            PauseBetweenPolls();
    }
    else
    {
        while (!ready.load(std::memory_order_acquire))
            ready.wait(false, std::memory_order_acquire);
    }
    return CrowdClockSeconds() - start;
}

void PublishNeighbourData()
{
    // The store has to come after the last write to the snapshot and the hash, and before the
    // notification, which wakes jobs that sleep in the wait rather than spin.
    s_JobContext.neighbourDataReady.store(true, std::memory_order_release);
    s_JobContext.neighbourDataReady.notify_all();
}

// Runs slice k of the current phase on whichever thread claimed it. Within a phase the steps
// depend on their order, as the later ones read what the earlier ones wrote for the same members.
void RunCrowdSlice(int k)
{
    CrowdJobContext& c = s_JobContext;
    const double start = CrowdClockSeconds();
    double waited = 0.0;
    switch (c.phase)
    {
    case kPhaseGather:
        // The walls read the corners of the last frame, so they come first;
        // the neighbours depend on neither.
        c.crowd->GatherWalls(c.first[k], c.size[k], *c.queries[k]);
        c.crowd->RefreshCorners(c.first[k], c.size[k], *c.queries[k]);
        waited = WaitForNeighbourData();
        c.crowd->GatherNeighbours(c.first[k], c.size[k]);
        // Needs the corners refreshed above, since a member's last corner decides whether it
        // steers here or is left for the link triggers.
        c.crowd->SteerAwayFromLinks(c.first[k], c.size[k], c.dt);
        break;
    case kPhaseSteer:
        c.crowd->ComputeSteering(c.first[k], c.size[k], c.dt);
        // Taken after steering, so that the copied entry carries the new steeringVelocity.
        c.crowd->SnapshotSteeredSlice(c.first[k], c.size[k]);
        break;
    case kPhaseSample:
    {
        // Built on the stack of each run, so slices sampled at the same time do not share a
        // sampler.
        VelocitySampler sampler;
        c.crowd->SampleAvoidance(c.first[k], c.size[k], sampler);
        c.crowd->IntegrateMembers(c.first[k], c.size[k], c.dt);
        c.crowd->CopyForOverlaps(c.first[k], c.size[k]);
        break;
    }
    case kPhaseFollow:
        c.crowd->FollowUpRoutes(c.first[k], c.size[k], c.dt, *c.queries[k]);
        break;
    }
    // Each job writes only its own record.
    c.seconds[c.phase][k] = CrowdClockSeconds() - start - waited;
}

void* CrowdSliceJob(void*)
{
    CrowdJobContext& c = s_JobContext;
    // Counted before a slice is claimed. When started reaches the number of jobs, no job is left
    // in the queue, which is what WaitForStartedJobs relies on.
    c.started.fetch_add(1, std::memory_order_acq_rel);
    // As many jobs as slices are queued and each takes one, so every slice
    // runs once.
    const int token = CrowdThreadToken();
    const int k = c.claims.Claim(token);
    if (k >= 0)
    {
        RunCrowdSlice(k);
        c.claims.Ran(k, token);
    }
    // Must precede the wait below: this job is among those the wait counts, and a thread that spun
    // before counting itself out would wait for itself. The release half also makes the slice's
    // results visible to whoever reads the full count.
    c.ended.fetch_add(1, std::memory_order_acq_rel);
    if (t_CompletesPhase)
        WaitForStartedJobs();
    return nullptr;
}

// False when the phase's jobs could not be queued and did not run.
// prepare, when given, is called on the crowd while the jobs run (before
// them on a single thread); phase A's jobs wait for it before they look for
// neighbours.
bool RunPhase(CrowdPhase phase, int jobs, CrowdSimulation* crowd, void (CrowdSimulation::*prepare)())
{
    s_JobContext.phase = phase;
    JobScheduler* scheduler = AccessJobScheduler();
    // A group of -1 leads to the path without jobs. It is taken for a single slice, for a missing
    // scheduler, and when the scheduler cannot reserve the group.
    const int group = jobs <= 1 || scheduler == nullptr ? -1 : scheduler->ReserveGroup(jobs);
    if (group < 0)
    {
        if (prepare != nullptr)
            (crowd->*prepare)();
        // Without this a gather slice run on this same thread would wait for a flag that nobody
        // else sets.
        PublishNeighbourData();
        // Several slices were wanted but no group could be reserved. The slices are left to the
        // caller's fallback, yet prepare has already run, so the snapshot is current even when
        // false is returned.
        if (jobs > 1 && scheduler != nullptr)
            return false;
        for (int k = 0; k < std::max(jobs, 1); ++k)
            RunCrowdSlice(k);
        return true;
    }
    // Nothing of this phase is queued yet, so no job can see the flag and the counters half reset.
    // With no prepare step the flag starts out true and no job waits.
    s_JobContext.neighbourDataReady.store(prepare == nullptr, std::memory_order_relaxed);
    s_JobContext.jobs = jobs;
    s_JobContext.started.store(0, std::memory_order_relaxed);
    s_JobContext.ended.store(0, std::memory_order_relaxed);
    // The slices that took longest in this phase last time come first, so
    // that no long one is started last while the other threads run out of
    // work; each thread takes the slices it ran last before others. Which
    // thread runs a slice changes no result.
    int order[kCrowdMaxJobs];
    for (int k = 0; k < jobs; ++k)
        order[k] = k;
    const double* seconds = s_JobContext.seconds[phase];
    // Recorded times of 2, 5 and 3 give the order 1, 2, 0. Equal times keep their slice order, as
    // in the first frame, where every record is still zero. The times only steer the order, so
    // records from a frame with other slices do no harm.
    std::stable_sort(order, order + jobs, [seconds](int a, int b) { return seconds[a] > seconds[b]; });
    s_JobContext.claims.Begin(order, jobs);
    // This thread makes the snapshot and the cell hash first: its slices
    // go to the first worker free, rather than wait for it while the
    // workers run shorter ones of their own.
    if (prepare != nullptr)
        s_JobContext.claims.Release(CrowdThreadToken());
    // The jobs carry no argument: one is queued per slice, and each asks the claims which slice it
    // gets when it starts.
    for (int k = 0; k < jobs; ++k)
        scheduler->QueueJob(group, &CrowdSliceJob, nullptr, nullptr);
    if (prepare != nullptr)
    {
        (crowd->*prepare)();
        PublishNeighbourData();
    }
    // CompleteGroup may run slice jobs on this thread, and the flag makes those wait for the last
    // slices once all have started. The wait before it can return early, so CompleteGroup is what
    // ends the phase; the flag is cleared after it so that later jobs on this thread do not wait.
    t_CompletesPhase = true;
    WaitForStartedJobs();
    scheduler->CompleteGroup(group);
    t_CompletesPhase = false;
    return true;
}
} // namespace

// Writes the xz box, as min x, min z, max x, max z, that holds a disc of radius r both at p and at
// p moved by twice v. With p.x = 1, v.x = -2 and r = 0.5 the x range is -3.5 to 1.5.
// FillCellHashFromSnapshot derives its cell size from the same factor of 2, so the two must change
// together.
void MotionBounds(const Vector3f& p, const Vector3f& v, float r, float* box)
{
    box[0] = std::min(p.x, p.x + 2.0F * v.x) - r;
    box[1] = std::min(p.z, p.z + 2.0F * v.z) - r;
    box[2] = std::max(p.x, p.x + 2.0F * v.x) + r;
    box[3] = std::max(p.z, p.z + 2.0F * v.z) + r;
}

// Several slices per thread leave room to even out slow ones: 3 workers allow up to 16 jobs, if
// kCrowdMaxJobs and the member count permit. The first test keeps the final division from giving
// 0, so the result is at least 1.
int CrowdJobCount(int workers, int members)
{
    if (workers <= 0 || members < kCrowdMembersPerJob)
        return 1;
    return std::min(std::min(4 * workers + 4, kCrowdMaxJobs), members / kCrowdMembersPerJob);
}

// Each slice takes an equal share of what is left, so the sizes add up to members and differ by at
// most one, the larger ones last. 10 members in 4 slices give 2, 2, 3 and 3. With no members the
// slices are empty but still written.
void SplitCrowdSlices(int members, int count, int* outFirst, int* outSize)
{
    int first = 0;
    for (int k = 0; k < count; ++k)
    {
        const int size = (members - first) / (count - k);
        outFirst[k] = first;
        outSize[k] = size;
        first += size;
    }
}

// Handed out on a thread's first call and kept for the life of the thread, so the runner recorded
// in one frame can be recognised in the next.
int CrowdThreadToken()
{
    if (t_ThreadToken == 0)
        t_ThreadToken = s_NextThreadToken.fetch_add(1, std::memory_order_relaxed);
    return t_ThreadToken;
}

// order must hold each slice from 0 to count - 1 once: the taken flags are cleared by position but
// tested by slice number. m_Runner is left alone on purpose of the lookup, since it carries who
// ran a slice last from one phase to the next.
void CrowdSliceClaims::Begin(const int* order, int count)
{
    m_Count = std::clamp(count, 0, kCrowdMaxJobs);
    for (int i = 0; i < m_Count; ++i)
    {
        m_Order[i] = order[i];
        m_Taken[i].store(0, std::memory_order_relaxed);
    }
}

int CrowdSliceClaims::TakeFirst(int threadToken, bool anyRunner)
{
    for (int i = 0; i < m_Count; ++i)
    {
        const int k = m_Order[i];
        // A cheap look that skips slices already gone. It decides nothing, because another thread
        // may take the slice right after it.
        if (m_Taken[k].load(std::memory_order_relaxed) != 0)
            continue;
        const int runner = m_Runner[k].load(std::memory_order_relaxed);
        // On the first pass a thread passes over slices that another thread ran last, but takes
        // its own and those without a runner.
        if (!anyRunner && runner != threadToken && runner != 0)
            continue;
        // The exchange settles the race: of several threads that reach the same slice, just the
        // one that reads back 0 owns it. The others go on with the list.
        if (m_Taken[k].exchange(1, std::memory_order_acq_rel) == 0)
            return k;
    }
    return -1;
}

// Tries the thread's own slices first and then any. Since a taken flag is not cleared during a
// phase, -1 means that every slice has been taken, not that each has ended.
int CrowdSliceClaims::Claim(int threadToken)
{
    const int own = TakeFirst(threadToken, false);
    return own >= 0 ? own : TakeFirst(threadToken, true);
}

void CrowdSliceClaims::Ran(int slice, int threadToken)
{
    m_Runner[slice].store(threadToken, std::memory_order_relaxed);
}

// Puts the thread's slices back to runner 0, which TakeFirst accepts from any thread on its first
// pass. It goes through the whole array because the slice count may have differed when the runner
// was recorded.
void CrowdSliceClaims::Release(int threadToken)
{
    for (int k = 0; k < kCrowdMaxJobs; ++k)
        if (m_Runner[k].load(std::memory_order_relaxed) == threadToken)
            m_Runner[k].store(0, std::memory_order_relaxed);
}

// ---- Cell hash

bool CrowdCellHash::Init(int items)
{
    const int pool = std::min(items, kCellHashMaxItems);
    int buckets = 1;
    // The smallest power of two that holds the pool: 100 items get 128 buckets. An empty pool
    // still gets one bucket and one slot, so none of the allocations is of size zero.
    while (buckets < pool)
        buckets <<= 1;
    const size_t slots = static_cast<size_t>(std::max(pool, 1));
    Item* newItems = static_cast<Item*>(navAllocate(sizeof(Item) * slots));
    IdCells* newIdCells = static_cast<IdCells*>(navAllocate(sizeof(IdCells) * slots));
    uint16_t* newBuckets = static_cast<uint16_t*>(navAllocate(sizeof(uint16_t) * static_cast<size_t>(buckets)));
    // All three blocks are obtained before the old ones are released, so a failed Init leaves the
    // previous table as it was. The frees here cover those that did succeed.
    if (newItems == nullptr || newIdCells == nullptr || newBuckets == nullptr)
    {
        navFree(newItems);
        navFree(newIdCells);
        navFree(newBuckets);
        return false;
    }
    Release();
    m_Items = newItems;
    m_IdCells = newIdCells;
    m_Buckets = newBuckets;
    m_PoolSize = pool;
    m_BucketCount = buckets;
    Clear(1.0F, 1.0F);
    return true;
}

void CrowdCellHash::Release()
{
    navFree(m_Items);
    navFree(m_IdCells);
    navFree(m_Buckets);
    m_Items = nullptr;
    m_IdCells = nullptr;
    m_Buckets = nullptr;
    m_PoolSize = m_BucketCount = m_Used = 0;
}

// Must precede each round of inserts. Both sizes have to be above zero, as they are divided by;
// the caller puts 1 in place of 0.
void CrowdCellHash::Clear(float cellSizeX, float cellSizeZ)
{
    m_InverseX = 1.0F / cellSizeX;
    m_InverseZ = 1.0F / cellSizeZ;
    m_Used = 0;
    m_Overflowed = false;
    if (m_Buckets != nullptr)
        std::memset(m_Buckets, 0xFF, sizeof(uint16_t) * static_cast<size_t>(m_BucketCount));
    // The bounds start inside out, beyond any 16-bit cell. The first Insert therefore sets them,
    // and a Query on an empty table finds its lower cell above its upper one and returns 0.
    m_Bounds[0] = m_Bounds[1] = 0xFFFF;
    m_Bounds[2] = m_Bounds[3] = -0xFFFF;
}

namespace
{
// floor() for the cell coordinates, without a library call. Cells are kept
// in 16 bits: one past them (a member far out, or on far vertices of a
// damaged tile) takes the edge cell, so that members there still find each
// other; NaN takes cell 0.
int CellOf(float coordinate)
{
    const int truncated = SaturatingTruncate(coordinate);
    // Truncation goes towards zero, so -0.5 becomes 0 and needs one less to reach cell -1, while
    // -2.0 is exact and stays. The test against INT32_MIN keeps the subtraction from overflowing.
    const int floored = coordinate < static_cast<float>(truncated) && truncated > INT32_MIN ? truncated - 1 : truncated;
    return std::clamp(floored, INT16_MIN, INT16_MAX);
}
} // namespace

// Links the id into every cell its box touches. An id may be inserted once per Clear, since
// m_IdCells keeps a single range for each and a second insert would replace the range Query uses
// to drop duplicates.
void CrowdCellHash::Insert(uint16_t id, const float* box)
{
    const int x0 = CellOf(box[0] * m_InverseX);
    const int z0 = CellOf(box[1] * m_InverseZ);
    const int x1 = CellOf(box[2] * m_InverseX);
    const int z1 = CellOf(box[3] * m_InverseZ);
    m_Bounds[0] = std::min(m_Bounds[0], x0);
    m_Bounds[1] = std::min(m_Bounds[1], z0);
    m_Bounds[2] = std::max(m_Bounds[2], x1);
    m_Bounds[3] = std::max(m_Bounds[3], z1);
    // The range is stored by id, so an id past the pool has no place for it. Flagging the overflow
    // makes Query search its own results for duplicates instead of reading a range that was not
    // stored.
    if (id < m_PoolSize)
        m_IdCells[id] = IdCells{static_cast<int16_t>(x0), static_cast<int16_t>(z0), static_cast<int16_t>(x1),
                                static_cast<int16_t>(z1)};
    else
        m_Overflowed = true;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
        {
            // The pool is full: the id stays linked in the cells done so far, and its remaining
            // cells are not recorded.
            if (m_Used >= m_PoolSize)
            {
                m_Overflowed = true;
                return;
            }
            Item& item = m_Items[m_Used];
            item.id = id;
            item.x = static_cast<int16_t>(x);
            item.z = static_cast<int16_t>(z);
            const int bucket = BucketOf(x, z);
            // New items go to the head of the chain, so a bucket is walked from the latest insert
            // back to the first.
            item.next = m_Buckets[bucket];
            m_Buckets[bucket] = static_cast<uint16_t>(m_Used);
            ++m_Used;
        }
}

// Returns the ids whose cells meet the cells of the box, each once and at most maxIds of them.
// They are candidates: two boxes can share a cell without touching, so the caller has to test
// distances itself.
int CrowdCellHash::Query(const float* box, uint16_t* ids, int maxIds, int directionFlags) const
{
    if (m_Buckets == nullptr)
        return 0;
    // Clipping to the cells used since Clear keeps a very large box from walking long rows of
    // empty cells.
    const int x0 = std::max(CellOf(box[0] * m_InverseX), m_Bounds[0]);
    const int z0 = std::max(CellOf(box[1] * m_InverseZ), m_Bounds[1]);
    const int x1 = std::min(CellOf(box[2] * m_InverseX), m_Bounds[2]);
    const int z1 = std::min(CellOf(box[3] * m_InverseZ), m_Bounds[3]);
    if (x0 > x1 || z0 > z1)
        return 0;
    int n = 0;
    // Within one cell an id occurs once, so no duplicate test is needed. The cell coordinates must
    // still be compared, because different cells can share a bucket.
    if (x0 == x1 && z0 == z1)
    {
        for (uint16_t i = m_Buckets[BucketOf(x0, z0)]; i != 0xFFFF && n < maxIds; i = m_Items[i].next)
            if (m_Items[i].x == x0 && m_Items[i].z == z0)
                ids[n++] = m_Items[i].id;
        return n;
    }
    // Bit 1 of the flags (value 2) walks z downwards and bit 0 walks x downwards. The direction
    // matters when maxIds cuts the walk short, as the cells visited first then supply the results.
    const int dz = (directionFlags & 2) != 0 ? -1 : 1;
    const int dx = (directionFlags & 1) != 0 ? -1 : 1;
    for (int z = dz > 0 ? z0 : z1; dz > 0 ? z <= z1 : z >= z0; z += dz)
        for (int x = dx > 0 ? x0 : x1; dx > 0 ? x <= x1 : x >= x0; x += dx)
            for (uint16_t i = m_Buckets[BucketOf(x, z)]; i != 0xFFFF; i = m_Items[i].next)
            {
                const Item& item = m_Items[i];
                if (item.x != x || item.z != z)
                    continue;
                if (!m_Overflowed)
                {
                    // Found already unless this is the first cell of the
                    // id's range that the walk reaches.
                    const IdCells& cells = m_IdCells[item.id];
                    // Take an id in cells x 2 to 4 and a query over x 3 to 6. Walking upwards it
                    // is reported at max(2, 3) = 3 and skipped at 4; walking downwards it is
                    // reported at min(4, 6) = 4 and skipped at 3.
                    const int firstZ = dz > 0 ? std::max<int>(cells.z0, z0) : std::min<int>(cells.z1, z1);
                    const int firstX = dx > 0 ? std::max<int>(cells.x0, x0) : std::min<int>(cells.x1, x1);
                    if (x != firstX || z != firstZ)
                        continue;
                }
                else if (std::find(ids, ids + n, item.id) != ids + n)
                    continue;
                ids[n++] = item.id;
                if (n >= maxIds)
                    return n;
            }
    return n;
}

// ---- Set-up

CrowdSimulation::CrowdSimulation()
{
    for (AvoidancePreset& preset : m_Presets)
        preset = AvoidancePreset{0.7F, 0.2F, 0.1F, 0.8F, 1.0F, 2.0F, 7, 3, 3};
}

CrowdSimulation::~CrowdSimulation()
{
    Purge();
}

// Starts from an empty crowd, so it can be called again on one in use. A capacity of 0 returns
// false, because the grow methods refuse a size that is not above the current one. SetNavMesh must
// follow before members can be added.
bool CrowdSimulation::Initialize(int memberCapacity, int searchIterations)
{
    Purge();
    m_SearchIterations = searchIterations;
    for (AvoidancePreset& preset : m_Presets)
        preset = AvoidancePreset{0.7F, 0.2F, 0.1F, 0.8F, 1.0F, 2.0F, 7, 3, 3};
    m_PathBuffer = static_cast<dtPolyId*>(navAllocate(sizeof(dtPolyId) * kCrowdMaxRoute));
    return m_PathBuffer != nullptr && GrowMembers(memberCapacity) && GrowObstacles(memberCapacity);
}

bool CrowdSimulation::SetNavMesh(const dtNavMesh* mesh, float agentRadiusTimesTen)
{
    m_Mesh = mesh;
    // Members kept over from another mesh must not read it once it goes:
    // their routes are resnapped on this one.
    for (int i = 0; i < m_MemberCapacity; ++i)
        if (m_Members[i].inUse)
            m_Members[i].route.mesh = mesh;
    if (!m_Queue.Init(kCrowdMaxRoute, kQueueQueryNodes, mesh))
        return false;
    dtNavMeshQuery* query = createNavMeshQuery(mesh, kCrowdQueryNodes);
    if (query == nullptr)
        return false;
    destroyNavMeshQuery(m_Query);
    m_Query = query;
    for (dtNavMeshQuery*& jobQuery : m_JobQueries)
    {
        destroyNavMeshQuery(jobQuery);
        jobQuery = createNavMeshQuery(mesh, 0);
        if (jobQuery == nullptr)
            return false;
    }
    // Half the size of the box in which AddMember and ResnapMember look for a polygon. A parameter
    // of 5 gives 10, 7.5 and 10, so the search reaches less far up and down than sideways.
    m_HalfExtents = Vector3f(2.0F * agentRadiusTimesTen, 1.5F * agentRadiusTimesTen, 2.0F * agentRadiusTimesTen);
    return true;
}

// Reaches just the queries that exist now. SetNavMesh creates new ones, so the height query has to
// be set again after it.
void CrowdSimulation::SetHeightQuery(const dtHeightQuery* heightQuery)
{
    if (m_Query != nullptr)
        m_Query->setHeightQuery(heightQuery);
    for (dtNavMeshQuery* query : m_JobQueries)
        if (query != nullptr)
            query->setHeightQuery(heightQuery);
    if (m_Queue.Query() != nullptr)
        m_Queue.Query()->setHeightQuery(heightQuery);
}

void CrowdSimulation::SetAvoidancePreset(int index, const AvoidancePreset& preset)
{
    if (index >= 0 && index < kCrowdPresetCount)
        m_Presets[index] = preset;
}

void CrowdSimulation::Purge()
{
    // The routes are part of the member records, so what they hold must be released before the
    // array that contains them is freed.
    for (int i = 0; i < m_MemberCapacity; ++i)
        m_Members[i].route.Release();
    navFree(m_Members);
    navFree(m_Traversals);
    navFree(m_Filters);
    navFree(m_Active);
    navFree(m_Requests);
    navFree(m_Snapshot);
    navFree(m_SteeredSnapshot);
    navFree(m_SteersAfterTriggers);
    navFree(m_OverlapEntries);
    navFree(m_Obstacles);
    navFree(m_ObstacleInUse);
    navFree(m_ActiveObstacles);
    navFree(m_OccupiedLinks);
    navFree(m_PathBuffer);
    m_Members = nullptr;
    m_Traversals = nullptr;
    m_Filters = nullptr;
    m_Active = nullptr;
    m_Requests = nullptr;
    m_Snapshot = nullptr;
    m_SteeredSnapshot = nullptr;
    m_SteersAfterTriggers = nullptr;
    m_OverlapEntries = nullptr;
    m_Obstacles = nullptr;
    m_ObstacleInUse = nullptr;
    m_ActiveObstacles = nullptr;
    m_OccupiedLinks = nullptr;
    m_PathBuffer = nullptr;
    m_CellHash.Release();
    m_Queue.Release();
    destroyNavMeshQuery(m_Query);
    m_Query = nullptr;
    for (dtNavMeshQuery*& query : m_JobQueries)
    {
        destroyNavMeshQuery(query);
        query = nullptr;
    }
    m_Mesh = nullptr;
    // With every pointer null and every count zero a second Purge finds nothing to free.
    // Initialize and the destructor both depend on that.
    m_MemberCapacity = m_FreeHead = m_ActiveCount = m_ActiveObstacleCount = 0;
    m_ObstacleCapacity = m_ObstaclesInUse = m_RequestCount = 0;
    m_OccupiedCount = m_OccupiedCapacity = 0;
}

// Call it when no slot is free: the new slots become the whole free list, and any old one still on
// it would be lost. It also moves the arrays, so references to members, requests and filters do
// not survive it.
bool CrowdSimulation::GrowMembers(int capacity)
{
    if (capacity <= m_MemberCapacity)
        return false;
    // A failure part way leaves some arrays larger than others. That does no harm, because
    // m_MemberCapacity is raised after all have grown and each of them holds at least that many
    // elements.
    if (!GrowCrowdArray(m_Members, capacity) || !GrowCrowdArray(m_Requests, capacity) || !GrowCrowdArray(m_Filters, capacity) ||
        !GrowCrowdArray(m_Traversals, capacity) || !GrowCrowdArray(m_Active, capacity) ||
        !GrowCrowdArray(m_Snapshot, capacity) || !GrowCrowdArray(m_SteeredSnapshot, capacity) ||
        !GrowCrowdArray(m_SteersAfterTriggers, capacity) || !GrowCrowdArray(m_OverlapEntries, capacity))
        return false;
    for (int i = m_MemberCapacity; i < capacity; ++i)
    {
        m_Filters[i] = CrowdDefaultFilter();
        std::memset(static_cast<void*>(&m_Members[i]), 0, sizeof(CrowdMember));
        m_Members[i].walls.Reset();
        // A free slot keeps the index of the next free one in neighbourCount. Growing from 4 to 8
        // writes 5, 6, 7 and 8 into slots 4 to 7, and the 8, equal to the capacity, marks the end
        // of the list.
        m_Members[i].neighbourCount = i + 1;
        std::memset(static_cast<void*>(&m_Traversals[i]), 0, sizeof(LinkTraversal));
    }
    const int old = m_MemberCapacity;
    m_MemberCapacity = capacity;
    m_FreeHead = old;
    RebuildCellHash();
    return true;
}

bool CrowdSimulation::GrowObstacles(int capacity)
{
    if (capacity <= m_ObstacleCapacity)
        return false;
    if (!GrowCrowdArray(m_Obstacles, capacity) || !GrowCrowdArray(m_ObstacleInUse, capacity) ||
        !GrowCrowdArray(m_ActiveObstacles, capacity))
        return false;
    for (int i = m_ObstacleCapacity; i < capacity; ++i)
    {
        std::memset(static_cast<void*>(&m_Obstacles[i]), 0, sizeof(CrowdObstacle));
        m_ObstacleInUse[i] = 0;
    }
    m_ObstacleCapacity = capacity;
    RebuildCellHash();
    return true;
}

void CrowdSimulation::RebuildCellHash()
{
    // Four items for each mover: a cell is made as wide as the widest motion box, so a box spans
    // at most two cells along x and two along z. At the 16-bit limit the pool may be smaller than
    // that, and the overflow path of the hash takes over.
    m_CellHash.Init(std::min(4 * (m_MemberCapacity + m_ObstacleCapacity), kCellHashMaxItems));
}

// ---- Members

bool CrowdSimulation::AddMember(int* outHandle, const Vector3f& position, const CrowdMemberParams& params)
{
    *outHandle = -1;
    if (m_FreeHead >= m_MemberCapacity && !GrowMembers(m_MemberCapacity == 0 ? 1 : 2 * m_MemberCapacity))
        return false;
    const int slot = m_FreeHead;
    CrowdMember& member = m_Members[slot];
    // Read before neighbourCount goes back to counting neighbours; after that the link to the rest
    // of the free list would be gone.
    const int nextFree = member.neighbourCount;
    m_FreeHead = nextFree;
    // A filter with the new member's mask is needed already here, since m_Filters still holds the
    // one of the slot's last member until UpdateMemberParams below.
    dtQueryFilter filter = CrowdDefaultFilter();
    filter.layerMask = params.layerMask;
    dtPolyId ref = 0;
    Vector3f nearest(0, 0, 0);
    if (m_Query != nullptr)
        m_Query->findNearestPoly(position.GetPtr(), m_HalfExtents.GetPtr(), filter, &ref, nearest.GetPtr());
    // Fails when no polygon the mask admits lies within m_HalfExtents, or when the route cannot be
    // set up. The slot then goes back to the head of the free list and the handle stays -1.
    if (ref == 0 || !member.route.Init(m_Mesh, kCrowdMaxRoute))
    {
        member.neighbourCount = nextFree;
        m_FreeHead = slot;
        return false;
    }
    *outHandle = slot;
    // A request the slot's last member left (dropped only at the next
    // update) is not this member's: an adjustment would take it over.
    for (int i = 0; i < m_RequestCount; ++i)
        if (m_Requests[i].member == slot)
        {
            // Closes the gap and keeps the others in order. RequestOf allows one request per
            // member, so the search can stop here.
            std::copy(m_Requests + i + 1, m_Requests + m_RequestCount, m_Requests + i);
            --m_RequestCount;
            break;
        }
    member.route.Reset(ref, nearest);
    member.walls.Reset();
    // The last member's corners would mark the new route stale on a mask change.
    member.cornerCount = 0;
    UpdateMemberParams(slot, params);
    member.neighbourCount = 0;
    member.displacement = member.steeringVelocity = member.chosenVelocity = member.velocity = Vector3f(0, 0, 0);
    member.previousPosition = Vector3f(0, 0, 0);
    member.position = nearest;
    member.topologyTimer = 0.0F;
    member.targetSpeed = 0.0F;
    // A negative value means not known; RemainingDistance then works it out when asked, until
    // FollowUpRoutes stores a length.
    member.remainingDistance = -1.0F;
    member.state = kCrowdIdle;
    member.inUse = 1;
    member.halted = member.braking = member.hasRequest = 0;
    m_Traversals[slot].linkRef = 0;
    return true;
}

void CrowdSimulation::RemoveMember(int* handle)
{
    if (*handle < 0 || *handle >= m_MemberCapacity || !m_Members[*handle].inUse)
    {
        *handle = -1;
        return;
    }
    const int slot = *handle;
    // Ends a traversal first, so that the link is taken off the occupied list and other members
    // can use it.
    if (m_Traversals[slot].linkRef != 0)
        CompleteLinkTraversal(slot);
    CrowdMember& member = m_Members[slot];
    member.inUse = 0;
    member.route.Release();
    // The slot becomes the new head of the free list, so the next AddMember reuses it. Its
    // request, if any, stays in the list until ProcessTargetRequests or that AddMember drops it.
    member.neighbourCount = m_FreeHead;
    m_FreeHead = slot;
    *handle = -1;
}

void CrowdSimulation::UpdateMemberParams(int handle, const CrowdMemberParams& params)
{
    CrowdMember& member = m_Members[handle];
    member.params = params;
    // Radius and height are kept between 1e-5 and kCrowdMaxSize, so neither can be zero or
    // negative. The upper limit also bounds what a member's size adds to the cells of the hash.
    member.params.radius = std::min(std::max(member.params.radius, 1e-5F), kCrowdMaxSize);
    member.params.height = std::min(std::max(member.params.height, 1e-5F), kCrowdMaxSize);
    dtQueryFilter& filter = m_Filters[handle];
    // With the same mask the routes stay right, so a change of speed or size alone does not make
    // them stale.
    if (filter.layerMask == params.layerMask)
        return;
    filter.layerMask = params.layerMask;
    // A member that stands on a single polygon, with no corners and no partial route, has no way
    // ahead that the mask could change, so it is left alone.
    if (member.cornerCount > 0 || member.route.count > 1 || member.route.IsPartial())
        member.route.SetStale(true);
    // A search already handed to the queue was submitted with the old mask, so its result must be
    // marked too.
    for (int i = 0; i < m_RequestCount; ++i)
        if (m_Requests[i].member == handle && m_Requests[i].ticket != 0)
            m_Queue.MarkResultStale(m_Requests[i].ticket);
}

void CrowdSimulation::SetMemberLayerCosts(int handle, const float* costs, int count)
{
    for (int i = 0; i < std::min(count, 32); ++i)
        m_Filters[handle].layerCosts[i] = costs[i];
}

// A member that is not idle just gets the position, and its route's start catches up in
// FollowUpRoutes. An idle one is moved along the mesh at once and its route reset to the polygon
// it arrives on, so it may end up somewhere other than the position given.
void CrowdSimulation::SetMemberPosition(int handle, const Vector3f& position)
{
    CrowdMember& member = m_Members[handle];
    member.position = position;
    member.remainingDistance = -1.0F;
    if (member.state != kCrowdIdle || m_Query == nullptr)
        return;
    member.route.MoveStart(position, *m_Query, m_Filters[handle]);
    member.route.Reset(member.route.First(), member.route.position);
    member.position = member.route.position;
    member.cornerCount = 0;
}

// ---- Obstacles

bool CrowdSimulation::AddObstacle(int* outHandle)
{
    *outHandle = -1;
    int slot = -1;
    if (m_ObstaclesInUse >= m_ObstacleCapacity)
    {
        // The first slot gained by growing is free by construction, so no search is needed. In the
        // other branch the count shows that a free slot exists, so the loop finds one.
        slot = m_ObstacleCapacity;
        if (!GrowObstacles(m_ObstacleCapacity == 0 ? 1 : 2 * m_ObstacleCapacity))
            return false;
    }
    else
    {
        for (int i = 0; i < m_ObstacleCapacity && slot < 0; ++i)
            if (!m_ObstacleInUse[i])
                slot = i;
    }
    // A reused slot must not show the last obstacle's shape or motion; radius, height and velocity
    // are zero until they are set.
    std::memset(static_cast<void*>(&m_Obstacles[slot]), 0, sizeof(CrowdObstacle));
    m_ObstacleInUse[slot] = 1;
    ++m_ObstaclesInUse;
    *outHandle = slot;
    return true;
}

void CrowdSimulation::RemoveObstacle(int* handle)
{
    // The in-use test keeps a stale copy of a handle from lowering the count twice, which would
    // send AddObstacle looking for a free slot that does not exist.
    if (*handle >= 0 && *handle < m_ObstacleCapacity && m_ObstacleInUse[*handle])
    {
        m_ObstacleInUse[*handle] = 0;
        --m_ObstaclesInUse;
    }
    *handle = -1;
}

void CrowdSimulation::SetObstacleShape(int handle, float radius, float height)
{
    m_Obstacles[handle].radius = std::min(radius, kCrowdMaxSize);
    m_Obstacles[handle].height = std::min(height, kCrowdMaxSize);
}

// ---- Occupied links

bool CrowdSimulation::IsLinkOccupied(dtPolyId ref) const
{
    return std::find(m_OccupiedLinks, m_OccupiedLinks + m_OccupiedCount, ref) != m_OccupiedLinks + m_OccupiedCount;
}

void CrowdSimulation::MarkLinkOccupied(dtPolyId ref)
{
    // Each link is listed once, so the single erase in CompleteLinkTraversal is enough to free it.
    if (IsLinkOccupied(ref))
        return;
    if (m_OccupiedCount >= m_OccupiedCapacity)
    {
        const int capacity = std::max(2 * m_OccupiedCapacity, 4);
        if (!GrowCrowdArray(m_OccupiedLinks, capacity))
            return;
        m_OccupiedCapacity = capacity;
    }
    m_OccupiedLinks[m_OccupiedCount++] = ref;
}

// Puts the member at the link's far end, however far it has come, and frees the link. A second
// call does nothing, because linkRef is 0 by then. It leaves the member moving, so a caller that
// wants another state must set it afterwards.
void CrowdSimulation::CompleteLinkTraversal(int member)
{
    LinkTraversal& traversal = m_Traversals[member];
    if (traversal.linkRef == 0)
        return;
    dtPolyId* end = m_OccupiedLinks + m_OccupiedCount;
    dtPolyId* found = std::find(m_OccupiedLinks, end, traversal.linkRef);
    if (found != end)
    {
        std::copy(found + 1, end, found);
        --m_OccupiedCount;
    }
    traversal.linkRef = 0;
    m_Members[member].state = kCrowdMoving;
    m_Members[member].position = traversal.linkEnd;
}

// ---- Frame

void CrowdSimulation::CollectActive()
{
    m_ActiveCount = 0;
    for (int i = 0; i < m_MemberCapacity; ++i)
        if (m_Members[i].inUse)
            m_Active[m_ActiveCount++] = i;
    m_ActiveObstacleCount = 0;
    for (int i = 0; i < m_ObstacleCapacity; ++i)
        if (m_ObstacleInUse[i])
            m_ActiveObstacles[m_ActiveObstacleCount++] = i;
}

void CrowdSimulation::Update(CrowdProfiler*, float dt)
{
    // The list is fixed here for the whole frame, in rising slot order; the jobs, the snapshot and
    // the member ids in the cell hash all use positions in it.
    CollectActive();
    if (m_ActiveCount > 0)
    {
        // The list is built anew from the traversals under way. Room for one link per active
        // member is made first, so that marking them seldom has to allocate.
        m_OccupiedCount = 0;
        if (m_OccupiedCapacity < m_ActiveCount && GrowCrowdArray(m_OccupiedLinks, m_ActiveCount))
            m_OccupiedCapacity = m_ActiveCount;
        for (int a = 0; a < m_ActiveCount; ++a)
            if (m_Traversals[m_Active[a]].linkRef != 0)
                MarkLinkOccupied(m_Traversals[m_Active[a]].linkRef);
        // Requests and the route shortcut change routes and use m_Query, so they run on this
        // thread before the jobs start to read the routes.
        ProcessTargetRequests();
        OptimizeOneRoute(dt);
    }
    // The snapshot and the cell hash are made while phase A's jobs start.
    RunJobPhases(dt, m_ActiveCount > 0);
}

void CrowdSimulation::FillCellHash()
{
    TakeSnapshot();
    FillCellHashFromSnapshot();
}

void CrowdSimulation::FillCellHashFromSnapshot()
{
    // Ids are 16-bit: members take 0 to members - 1 and obstacles follow from there. Members are
    // counted first, so at the limit it is obstacles that are left out.
    const int members = std::min(m_ActiveCount, kCellHashMaxItems);
    const int obstacles = std::min(m_ActiveObstacleCount, kCellHashMaxItems - members);
    float cellX = 0.0F, cellZ = 0.0F;
    // The same extent as the box of MotionBounds: radius 0.5 and a velocity of 3 along x give 1 +
    // 6 = 7. Cells take the largest extent found, which is what limits a box to four of them.
    auto grow = [&](const Vector3f& v, float r) {
        cellX = std::max(cellX, 2.0F * r + 2.0F * std::fabs(v.x));
        cellZ = std::max(cellZ, 2.0F * r + 2.0F * std::fabs(v.z));
    };
    for (int a = 0; a < members; ++a)
        grow(m_Snapshot[a].velocity, m_Snapshot[a].radius);
    for (int o = 0; o < obstacles; ++o)
        grow(m_Obstacles[m_ActiveObstacles[o]].velocity, m_Obstacles[m_ActiveObstacles[o]].radius);
    // With nobody there, or with all standing still at radius 0, the extent is 0; a cell of 1
    // avoids the division by zero in Clear.
    m_CellHash.Clear(cellX > 0.0F ? cellX : 1.0F, cellZ > 0.0F ? cellZ : 1.0F);
    float box[4];
    for (int a = 0; a < members; ++a)
    {
        const CrowdSnapshotEntry& member = m_Snapshot[a];
        MotionBounds(member.position, member.velocity, member.radius, box);
        m_CellHash.Insert(static_cast<uint16_t>(a), box);
    }
    for (int o = 0; o < obstacles; ++o)
    {
        const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[o]];
        MotionBounds(obstacle.position, obstacle.velocity, obstacle.radius, box);
        m_CellHash.Insert(static_cast<uint16_t>(members + o), box);
    }
}

namespace
{
void SnapshotMembers(const CrowdMember* members, const int32_t* active, int first, int count,
                     CrowdSnapshotEntry* into)
{
    for (int a = first; a < first + count; ++a)
    {
        const CrowdMember& member = members[active[a]];
        // An entry has the same index as the member has in the active list, so slices write
        // separate parts of the array.
        into[a] = CrowdSnapshotEntry{member.position, member.velocity, member.steeringVelocity,
                                     member.params.radius, member.params.height, member.params.priority};
    }
}
} // namespace

void CrowdSimulation::TakeSnapshot()
{
    SnapshotMembers(m_Members, m_Active, 0, m_ActiveCount, m_Snapshot);
}

void CrowdSimulation::SnapshotSteeredSlice(int first, int count)
{
    // Phase B reads the other members from m_Snapshot, so its jobs write a
    // second array, each only the entries of its own slice.
    SnapshotMembers(m_Members, m_Active, first, count, m_SteeredSnapshot);
}

// Works on the active list and the cell hash as they stand, and takes just the snapshot anew.
// CollectActive and FillCellHash must have run for the same members before.
void CrowdSimulation::RunFrameJobs(float dt)
{
    RunJobPhases(dt, false);
}

void CrowdSimulation::RunJobPhases(float dt, bool fillCellHash)
{
    JobScheduler* scheduler = AccessJobScheduler();
    const int jobs = CrowdJobCount(scheduler != nullptr ? scheduler->GetWorkerCount() : 0, m_ActiveCount);
    m_LastJobCount = jobs;
    s_JobContext.crowd = this;
    s_JobContext.queries = m_JobQueries;
    s_JobContext.dt = dt;
    // The slices stay the same through all the phases of the frame, so a member remains with one
    // slice and one query.
    SplitCrowdSlices(m_ActiveCount, jobs, s_JobContext.first, s_JobContext.size);
    // Other members are read from a snapshot: the steering of one slice may
    // snap members that another slice's separation reads, and integration
    // moves members whose neighbours are still being sampled. The snapshot
    // holds what the cell hash needs, in one compact array. Phase A's walls
    // and corners neither read nor change what either holds, so they run
    // while the calling thread makes both.
    void (CrowdSimulation::*prepare)() =
        fillCellHash ? &CrowdSimulation::FillCellHash : &CrowdSimulation::TakeSnapshot;
    // Without the job queries that SetNavMesh creates no phase can run, but the snapshot and the
    // hash are still brought up to date.
    if (m_JobQueries[0] == nullptr)
    {
        (this->*prepare)();
        return;
    }
    // Phase A and the link triggers change no field the snapshot holds, so
    // steering reads the same one, and writes each steered member's entry
    // into the second array, which phase C reads. A member that cannot
    // start a link traversal this frame steers as the last step of phase A,
    // as the triggers would not touch it; only members near an off-mesh
    // connection wait for the triggers, which run in active-list order.
    if (RunPhase(kPhaseGather, jobs, this, prepare))
    {
        // One thread goes through the list in order, so when two members reach a free link in the
        // same frame the earlier one in the list gets it, whatever the number of jobs.
        for (int a = 0; a < m_ActiveCount; ++a)
            if (m_SteersAfterTriggers[a] != 0)
            {
                // Comes before steering because it can change the member's state to on the link or
                // waiting, and clear its corners and neighbours.
                TriggerLinkTraversal(a);
                ComputeSteering(a, 1, dt);
                SnapshotSteeredSlice(a, 1);
            }
        // By now every entry of the second array is from this frame: SteerAwayFromLinks wrote
        // those of the members away from links, and the loop above the rest. A member missed by
        // both would show phase C old data.
        std::swap(m_Snapshot, m_SteeredSnapshot);
    }
    else
    {
        // Phase A's jobs did not run, so m_SteersAfterTriggers holds nothing for this frame, and
        // the triggers go over all members instead.
        TriggerLinkTraversals();
        // The arrays are swapped only when steering has filled the second one. Otherwise its
        // entries are old, and the snapshot is taken again from the members.
        if (RunPhase(kPhaseSteer, jobs, this, nullptr))
            std::swap(m_Snapshot, m_SteeredSnapshot);
        else
            TakeSnapshot();
    }
    // Phase C's jobs copy their members for the overlap passes as they end.
    if (RunPhase(kPhaseSample, jobs, this, nullptr))
        ResolveCopiedOverlaps();
    else
        ResolveOverlaps();
    // Follows the overlap pass, so the position along the link is what remains. It precedes the
    // follow-up, so that a member which has just left its link gets its route moved to the far end
    // in the same frame.
    AnimateLinkTraversals(dt);
    RunPhase(kPhaseFollow, jobs, this, nullptr);
}

// ---- Off-mesh traversal

namespace
{
// Whether the member's last corner is an off-mesh connection within its reach.
bool NearItsLink(const CrowdMember& member)
{
    // Distance is measured in xz, so height differences do not count, and squares are compared to
    // save the root. A member without corners is not near a link.
    const int last = member.cornerCount - 1;
    return last >= 0 && (member.cornerFlags[last] & kDtStraightPathOffMesh) != 0 &&
           dtDistanceSq2D(member.corners[last].GetPtr(), member.position.GetPtr()) <=
               (kLinkReach * member.params.radius) * (kLinkReach * member.params.radius);
}
} // namespace

void CrowdSimulation::TriggerLinkTraversals()
{
    for (int a = 0; a < m_ActiveCount; ++a)
        TriggerLinkTraversal(a);
}

void CrowdSimulation::SteerAwayFromLinks(int first, int count, float dt)
{
    for (int a = first; a < first + count; ++a)
    {
        CrowdMember& member = m_Members[m_Active[a]];
        // What the triggers do to a member away from its link: nothing
        // else reads or writes it, so the order among members is kept.
        const bool afterTriggers = member.state != kCrowdOnLink && NearItsLink(member);
        // One flag per active entry, written by the slice that owns it and read by RunJobPhases
        // after the phase has ended.
        m_SteersAfterTriggers[a] = afterTriggers ? 1 : 0;
        if (afterTriggers)
            continue;
        if (member.state == kCrowdWaitingForLink)
            member.state = kCrowdMoving;
        ComputeSteering(a, 1, dt);
        SnapshotSteeredSlice(a, 1);
    }
}

void CrowdSimulation::TriggerLinkTraversal(int activeIndex)
{
    const int slot = m_Active[activeIndex];
    CrowdMember& member = m_Members[slot];
    if (member.state == kCrowdOnLink)
        return;
    const int last = member.cornerCount - 1;
    if (!NearItsLink(member))
    {
        if (member.state == kCrowdWaitingForLink)
            member.state = kCrowdMoving;
        return;
    }
    // Set before the link is checked: a member that finds it occupied stays in this state and
    // tries again in the next frame.
    member.state = kCrowdWaitingForLink;
    const dtPolyId connection = member.cornerRefs[last];
    if (IsLinkOccupied(connection))
        return;
    Vector3f start, end;
    // PassLink supplies the link's two ends. When it fails, the route is marked invalid and the
    // link is not marked occupied.
    if (!member.route.PassLink(connection, start, end))
    {
        member.route.SetValid(false);
        return;
    }
    MarkLinkOccupied(connection);
    LinkTraversal& traversal = m_Traversals[slot];
    // The member is within reach but seldom right on the link's start, so its own position is kept
    // and the animation can lead it there without a jump.
    traversal.startPosition = member.position;
    traversal.linkStart = start;
    traversal.linkEnd = end;
    traversal.linkRef = connection;
    traversal.progress = 0.0F;
    traversal.length = std::sqrt(dtDistanceSq2D(start.GetPtr(), end.GetPtr()));
    member.state = kCrowdOnLink;
    // The corners belong to the way before the link, and RefreshCorners passes over members on a
    // link, so they would otherwise stay.
    member.cornerCount = 0;
    member.neighbourCount = 0;
}

void CrowdSimulation::AnimateLinkTraversals(float dt)
{
    for (int a = 0; a < m_ActiveCount; ++a)
    {
        const int slot = m_Active[a];
        LinkTraversal& t = m_Traversals[slot];
        // The traversals are this thread's; the member records were last
        // written by the jobs, so only a traversing member's is read.
        if (t.linkRef == 0)
            continue;
        CrowdMember& member = m_Members[slot];
        // A halted member, or one without the automatic flag, stays where it is on the link and
        // keeps it occupied until CompleteLinkTraversal is called.
        if (member.halted || (member.params.behaviour & kCrowdAutoTraverseLinks) == 0)
            continue;
        // Progress is a distance in xz, gained at twice the member's speed.
        t.progress += 2.0F * member.params.speed * dt;
        if (t.progress > t.length)
        {
            CompleteLinkTraversal(slot);
            continue;
        }
        // The first c units of progress lead from startPosition to linkStart, the rest across the
        // link. With length 10 and radius 0.5, c is min(1.125, 1.5) = 1.125: progress 0.5625 is
        // halfway to the start, and 5.5625 gives 4.4375 / 8.875, halfway across.
        const float c = std::min(kLinkReach * member.params.radius, 0.15F * t.length);
        Vector3f from, to;
        if (t.progress < c)
        {
            from = t.startPosition;
            to = t.linkStart;
            dtLerp3(member.position.GetPtr(), from.GetPtr(), to.GetPtr(), t.progress / c);
        }
        else
        {
            from = t.linkStart;
            to = t.linkEnd;
            // A link of no xz length (a ladder) has c = 0: a member without
            // speed stays at its start instead of taking 0 / 0.
            const float span = t.length - c;
            dtLerp3(member.position.GetPtr(), from.GetPtr(), to.GetPtr(), span > 0.0F ? (t.progress - c) / span : 0.0F);
        }
        Vector3f direction(to.x - from.x, 0.0F, to.z - from.z);
        const float length = CrowdLength2D(direction);
        // A segment without xz length keeps the zero direction, so the velocity becomes zero
        // rather than the result of a division by zero.
        if (length > 0.0F)
            direction = Vector3f(direction.x / length, 0.0F, direction.z / length);
        member.velocity = Vector3f(direction.x * member.params.speed, 0.0F, direction.z * member.params.speed);
    }
}

// ---- Target requests

TargetRequest* CrowdSimulation::RequestOf(int member, bool append)
{
    for (int i = 0; i < m_RequestCount; ++i)
        if (m_Requests[i].member == member)
            return &m_Requests[i];
    // With append false this is a pure lookup. The pointer returned leads into m_Requests and is
    // good until that array grows or is compacted.
    if (!append || m_RequestCount >= m_MemberCapacity)
        return nullptr;
    TargetRequest* request = &m_Requests[m_RequestCount++];
    std::memset(static_cast<void*>(request), 0, sizeof(TargetRequest));
    request->member = member;
    return request;
}

bool CrowdSimulation::RequestTarget(int handle, dtPolyId polygon, const Vector3f& point)
{
    TargetRequest* request = RequestOf(handle, true);
    if (request == nullptr)
        return false;
    request->targetRef = polygon;
    request->target = point;
    // Dropping the ticket of an earlier request means that its search result is not taken; the new
    // target is submitted at the next update.
    request->ticket = 0;
    request->state = kTargetRequestPending;
    // The short path records how the target moves while the search is under way. It starts at the
    // requested polygon, and its polygons are spliced onto the result later.
    request->shortPath[0] = polygon;
    request->shortPathCount = 1;
    request->adjustRef = 0;
    CrowdMember& member = m_Members[handle];
    if (member.state != kCrowdOnLink)
        member.state = kCrowdMoving;
    // ProcessTargetRequests drops a request whose member lacks this flag, so it must be set along
    // with the request.
    member.hasRequest = 1;
    return true;
}

bool CrowdSimulation::AdjustTarget(int handle, dtPolyId polygon, const Vector3f& point)
{
    TargetRequest* request = RequestOf(handle, false);
    // With no request outstanding, the end of the present route is to be moved. With one, the
    // adjustment is stored beside it and moves that request's target. A second call before the
    // next update replaces the first.
    if (request == nullptr)
    {
        request = RequestOf(handle, true);
        if (request == nullptr)
            return false;
        request->state = kTargetRequestAdjustOnly;
    }
    request->adjustRef = polygon;
    request->adjustPoint = point;
    CrowdMember& member = m_Members[handle];
    if (member.state != kCrowdOnLink)
        member.state = kCrowdMoving;
    member.hasRequest = 1;
    return true;
}

void CrowdSimulation::ClearTarget(int handle)
{
    // Comes first because it leaves the member moving and puts it at the link's end; the idle
    // state and the route reset below have to build on that.
    CompleteLinkTraversal(handle);
    CrowdMember& member = m_Members[handle];
    member.cornerCount = 0;
    // Clearing the flag is what cancels an outstanding request, which is dropped at the next
    // update.
    member.hasRequest = 0;
    member.route.Reset(member.route.First(), member.position);
    member.state = kCrowdIdle;
    member.remainingDistance = -1.0F;
    member.steeringVelocity = Vector3f(0, 0, 0);
}

void CrowdSimulation::ProcessTargetRequests()
{
    for (int i = 0; i < m_RequestCount; ++i)
    {
        TargetRequest& request = m_Requests[i];
        CrowdMember& member = m_Members[request.member];
        if (!member.inUse || !member.hasRequest)
        {
            request.state = kTargetRequestNone;
            continue;
        }
        const dtQueryFilter& filter = m_Filters[request.member];
        if (request.adjustRef != 0)
        {
            if (request.state == kTargetRequestAdjustOnly)
            {
                member.route.MoveEnd(request.adjustPoint, *m_Query, filter);
                request.state = kTargetRequestDone;
            }
            else
            {
                dtPolyId visited[kCrowdSlideVisited];
                int n = 0;
                Vector3f moved;
                // Slides the target over the mesh from the last polygon of the short path, and the
                // polygons crossed are spliced onto that path. If the slide fails, target and path
                // stay as they were.
                if (!dtFailed(m_Query->slideAlongSurface(request.shortPath[request.shortPathCount - 1],
                                                         request.target.GetPtr(), request.adjustPoint.GetPtr(), filter,
                                                         moved.GetPtr(), visited, &n, kCrowdSlideVisited)))
                {
                    request.shortPathCount =
                        SpliceMovedEnd(request.shortPath, request.shortPathCount, kTargetShortPath, visited, n);
                    request.target = moved;
                }
            }
            request.adjustRef = 0;
        }
        if (request.state == kTargetRequestPending)
        {
            const int32_t ticket = m_Queue.Submit(member.route.First(), request.targetRef, member.route.position,
                                                  request.target, filter);
            // Ticket 0 means the queue did not take the request. It stays pending and is submitted
            // again in the next update.
            if (ticket != 0)
            {
                request.ticket = ticket;
                const dtPolyId start = member.route.First();
                // While the search runs, the route is cut to the polygon the member stands on,
                // with its own position as target. The result, which starts from that polygon, can
                // then be joined on.
                member.route.Assign(member.route.position, &start, 1, false, *m_Query);
                request.state = kTargetRequestQueued;
            }
        }
    }
    m_Queue.Update(m_SearchIterations);
    // Requests that go on are moved to the front. kept does not pass i, so no entry is overwritten
    // before it has been read, and the order is preserved.
    int kept = 0;
    for (int i = 0; i < m_RequestCount; ++i)
    {
        TargetRequest& request = m_Requests[i];
        CrowdMember& member = m_Members[request.member];
        if (request.state == kTargetRequestQueued)
        {
            const dtResult status = m_Queue.StatusOf(request.ticket);
            if (dtFailed(status))
            {
                request.ticket = 0;
                request.state = kTargetRequestNone;
                member.route.SetValid(false);
            }
            else if (dtSucceeded(status))
            {
                int n = 0;
                uint32_t stamp = 0;
                const dtResult taken = m_Queue.TakeResult(request.ticket, m_PathBuffer, kCrowdMaxRoute, &n, &stamp);
                n = std::min(n, kCrowdMaxRoute);
                member.route.stamp = dtFailed(taken) ? 0 : stamp;
                if (request.shortPathCount >= 2)
                    n = SpliceMovedEnd(m_PathBuffer, n, kCrowdMaxRoute, request.shortPath, request.shortPathCount);
                request.state = kTargetRequestNone;
                // The result can be joined only if it begins with the polygon the route now ends
                // on. Otherwise the request ends without a new route.
                if (!dtFailed(taken) && n > 0 && m_PathBuffer[0] == member.route.Last())
                {
                    // The shared polygon is taken from the result. A route A, B, C and a result C,
                    // D, E give a prefix of 2 and the path A, B, C, D, E. The result is moved up
                    // first, with memmove as the ranges overlap, and cut to what fits in
                    // kCrowdMaxRoute.
                    const int prefix = member.route.count >= 2 ? member.route.count - 1 : 0;
                    const int result = std::min(n, kCrowdMaxRoute - prefix);
                    std::memmove(m_PathBuffer + prefix, m_PathBuffer, static_cast<size_t>(result) * sizeof(dtPolyId));
                    std::memcpy(m_PathBuffer, member.route.polygons, static_cast<size_t>(prefix) * sizeof(dtPolyId));
                    const int total = prefix + result;
                    Vector3f end = request.target;
                    bool ok = true;
                    // The path may end short of the requested polygon, or past it after an
                    // adjustment; the route then ends at the point of its last polygon nearest to
                    // the target.
                    if (m_PathBuffer[total - 1] != request.targetRef)
                        ok = !dtFailed(m_Query->nearestPointOnPoly(m_PathBuffer[total - 1], request.target.GetPtr(),
                                                                   end.GetPtr()));
                    if (ok)
                    {
                        // Saved across the calls below and written back, so the route keeps the
                        // stamp that came with the search result.
                        const uint32_t kept_stamp = member.route.stamp;
                        member.route.Assign(end, m_PathBuffer, total, (status & kDtPartialResult) != 0, *m_Query);
                        member.route.StartAtFurthestHolder(*m_Query);
                        member.route.stamp = kept_stamp;
                        request.state = kTargetRequestDone;
                    }
                }
            }
        }
        if (request.state == kTargetRequestNone || request.state == kTargetRequestDone)
        {
            // The flag is cleared for finished and failed requests alike; a slot no longer in use
            // is left untouched.
            if (member.inUse)
                member.hasRequest = 0;
            continue;
        }
        m_Requests[kept++] = request;
    }
    m_RequestCount = kept;
}

// Shortens at most one route per frame, that of the member whose timer is highest above 0.5. The
// others keep counting, so their turn comes later, and on a tie the earlier one in the list wins.
void CrowdSimulation::OptimizeOneRoute(float dt)
{
    int best = -1;
    float bestTime = 0.5F;
    for (int a = 0; a < m_ActiveCount; ++a)
    {
        CrowdMember& member = m_Members[m_Active[a]];
        if (member.state != kCrowdMoving || member.route.count <= 2)
            continue;
        member.topologyTimer += dt;
        if (member.topologyTimer > bestTime)
        {
            bestTime = member.topologyTimer;
            best = m_Active[a];
        }
    }
    if (best < 0)
        return;
    m_Members[best].route.ShortcutTopology(*m_Query, m_Filters[best]);
    m_Members[best].topologyTimer = 0.0F;
}

// ---- Corners and routes in the jobs

void CrowdSimulation::RefreshCorners(int first, int count, dtNavMeshQuery& query)
{
    for (int a = first; a < first + count; ++a)
    {
        const int slot = m_Active[a];
        CrowdMember& member = m_Members[slot];
        const dtQueryFilter& filter = m_Filters[slot];
        if (member.state != kCrowdMoving)
            continue;
        const dtResult r = member.route.FindCorners(member.corners, member.cornerFlags, member.cornerRefs,
                                                    &member.cornerCount, 3, query);
        if (member.cornerCount == 1)
        {
            // A partial result with a single corner marks the route invalid. Otherwise the corner
            // is tried as a shortcut unless the member is within 0.01 of it, the root of 1e-4.
            if ((r & kDtPartialResult) != 0)
                member.route.SetValid(false);
            else if (dtDistanceSq2D(member.corners[0].GetPtr(), member.position.GetPtr()) > 1e-4F)
                member.route.ShortcutTowards(member.corners[0], query, filter);
        }
        else if (member.cornerCount >= 2 &&
                 dtDistanceSq2D(member.corners[1].GetPtr(), member.position.GetPtr()) > 1e-4F)
        {
            float t = 0.0F, normal[3], direct = 0.0F, height = 0.0F;
            uint32_t hitFlags = 0;
            query.castRayWithCost(member.route.First(), member.position.GetPtr(), member.corners[1].GetPtr(), filter,
                                  &t, normal, &hitFlags, &direct, &height);
            // The ray reached the second corner, so the first might be left out. Costs decide, not
            // lengths: 10 directly against 6 + 5 by way of the first corner takes the shortcut,
            // while a straight line over costly ground keeps the bend.
            if (t == 1.0F)
            {
                float t1 = 0.0F, t2 = 0.0F, c1 = 0.0F, c2 = 0.0F;
                query.castRayWithCost(member.route.First(), member.position.GetPtr(), member.corners[0].GetPtr(),
                                      filter, &t1, normal, &hitFlags, &c1, &height);
                query.castRayWithCost(member.cornerRefs[0], member.corners[0].GetPtr(), member.corners[1].GetPtr(),
                                      filter, &t2, normal, &hitFlags, &c2, &height);
                if (direct < c1 + c2)
                    member.route.ShortcutTowards(member.corners[1], query, filter);
            }
        }
    }
    // A separate pass over the whole slice, including members that are not moving. It needs the
    // corners found above, as the first corner tells how far ahead to check.
    for (int a = first; a < first + count; ++a)
        CheckRouteAhead(m_Members[m_Active[a]], query, m_Filters[m_Active[a]]);
}

void CrowdSimulation::CheckRouteAhead(CrowdMember& member, dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    PolygonRoute& route = member.route;
    // A route already invalid stays so; nothing further down may turn it valid again.
    if (!route.IsValid() || route.count == 0)
        return;
    // The route is checked as far as the first corner's polygon, or the second polygon when there
    // is no such corner. What lies beyond is left until the member gets closer.
    dtPolyId check = 0;
    if (member.cornerCount > 0 && member.cornerRefs[0] != 0)
        check = member.cornerRefs[0];
    else
        check = route.count > 1 ? route.polygons[1] : route.polygons[0];
    if (check == 0)
        return;
    for (int i = 0; i < route.count; ++i)
    {
        if (!query.passesFilter(route.polygons[i], filter))
        {
            route.SetValid(false);
            return;
        }
        if (route.polygons[i] == check)
        {
            // The step into the checked polygon must still be linked. The first polygon of a route
            // has none before it, so there is nothing to test.
            route.SetValid(i == 0 || route.mesh->isRuntimeLinkReachable(route.polygons[i - 1], check));
            return;
        }
    }
    route.SetValid(true);
}

// Sums the 3D distances from a point through the corners: from the origin by (3, 0, 0) to (3, 0,
// 4) is 3 + 4 = 7. INFINITY stands for a length not known, when the last corner is not the route's
// end or a longer route has no corners.
float LengthThroughCornersOf(const CrowdMember& member, const Vector3f& from)
{
    if (member.cornerCount > 0)
    {
        if ((member.cornerFlags[member.cornerCount - 1] & kDtStraightPathEnd) == 0)
            return INFINITY;
        float length = std::sqrt(dtDistanceSq3D(from.GetPtr(), member.corners[0].GetPtr()));
        for (int i = 1; i < member.cornerCount; ++i)
            length += std::sqrt(dtDistanceSq3D(member.corners[i - 1].GetPtr(), member.corners[i].GetPtr()));
        return length;
    }
    if (member.route.count == 1)
        return std::sqrt(dtDistanceSq3D(from.GetPtr(), member.route.target.GetPtr()));
    return INFINITY;
}

void CrowdSimulation::FollowUpRoutes(int first, int count, float dt, dtNavMeshQuery& query)
{
    for (int a = first; a < first + count; ++a)
    {
        const int slot = m_Active[a];
        CrowdMember& member = m_Members[slot];
        if (dt > 0.0F)
        {
            const Vector3f moved(member.position.x - member.previousPosition.x,
                                 member.position.y - member.previousPosition.y,
                                 member.position.z - member.previousPosition.z);
            // From here previousPosition holds the distance moved per second rather than a
            // position. The test of dt avoids a division by zero and leaves the field as it was.
            member.previousPosition = Vector3f(moved.x / dt, moved.y / dt, moved.z / dt);
        }
        if (member.state == kCrowdOnLink)
        {
            member.remainingDistance = INFINITY;
            continue;
        }
        // The route's start follows the member, and the position it arrives at is written back, so
        // the two agree before the corners are searched from there.
        member.route.MoveStart(member.position, query, m_Filters[slot]);
        member.position = member.route.position;
        member.route.FindCorners(member.corners, member.cornerFlags, member.cornerRefs, &member.cornerCount,
                                 kCrowdMaxCorners, query);
        member.remainingDistance = LengthThroughCornersOf(member, member.position);
    }
}

float CrowdSimulation::RemainingDistance(int handle)
{
    CrowdMember& member = m_Members[handle];
    // INFINITY passes this test too, so a length stored as unknown is returned as such and not
    // worked out again.
    if (member.remainingDistance >= 0.0F)
        return member.remainingDistance;
    if (member.state == kCrowdOnLink)
        return INFINITY;
    // The corners are found into a copy, so asking for the distance does not change those the next
    // frame will steer by. The result is not stored either.
    CrowdMember fresh = member;
    member.route.FindCorners(fresh.corners, fresh.cornerFlags, fresh.cornerRefs, &fresh.cornerCount,
                             kCrowdMaxCorners, *m_Query);
    return LengthThroughCornersOf(fresh, member.position);
}

// Puts the member back on the mesh at the polygon nearest to its route's position, and gives it a
// short route towards its old first corner. The route is marked stale and partial, as it no longer
// leads to the target.
bool CrowdSimulation::ResnapMember(int handle)
{
    CrowdMember& member = m_Members[handle];
    const dtQueryFilter& filter = m_Filters[handle];
    dtPolyId ref = 0;
    Vector3f nearest;
    m_Query->findNearestPoly(member.route.position.GetPtr(), m_HalfExtents.GetPtr(), filter, &ref, nearest.GetPtr());
    if (ref == 0)
    {
        ClearTarget(handle);
        member.route.SetValid(false);
        member.cornerCount = 0;
        return false;
    }
    member.position = nearest;
    member.route.Reset(ref, nearest);
    member.route.SetStale(true);
    member.route.SetPartial(true);
    if (member.cornerCount > 0)
    {
        dtPolyId visited[kCrowdRayVisited];
        int n = 0;
        float t = 0.0F, hit[3], normal[3];
        const Vector3f corner = member.corners[0];
        m_Query->castRay(ref, nearest.GetPtr(), corner.GetPtr(), filter, &t, hit, normal, visited, &n, kCrowdRayVisited);
        // The ray entered no polygon, so the only corner left is the member's own position.
        if (n == 0)
        {
            member.corners[0] = nearest;
            member.cornerRefs[0] = ref;
        }
        else
        {
            // The fraction is capped at 1 so that the point does not lie beyond the corner. With t
            // = 0.25, a start at x = 0 and a corner at x = 8, the new target is at x = 2.
            const float f = std::min(t, 1.0F);
            const Vector3f target(nearest.x + f * (corner.x - nearest.x), nearest.y + f * (corner.y - nearest.y),
                                  nearest.z + f * (corner.z - nearest.z));
            const uint32_t stamp = member.route.stamp;
            // Passing the route's own partial flag keeps the mark set above, and the stamp is put
            // back for the same reason.
            member.route.Assign(target, visited, n, member.route.IsPartial(), *m_Query);
            member.route.stamp = stamp;
            member.corners[0] = target;
            member.cornerRefs[0] = visited[n - 1];
        }
        // Marked as the route's end, so that LengthThroughCornersOf measures up to it instead of
        // returning INFINITY.
        member.cornerFlags[0] = kDtStraightPathEnd;
        member.cornerCount = 1;
    }
    return true;
}
