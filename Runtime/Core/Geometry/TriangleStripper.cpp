/*
 * Builds one triangle strip from an indexed triangle list by greedy walks over face adjacency.
 * Init must succeed before Compute, which sorts the faces by neighbour count and repeatedly grows
 * a strip from the first untagged face in that order. Tagging a strip's faces keeps later strips
 * off them. Finished strips collect in shared length and vertex arrays and are joined at the end
 * through repeated vertices. The result's length points at a member, so the result must be used
 * before the object dies or computes again.
 */
#include "Runtime/Core/Geometry/TriangleStripper.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Core/Geometry/RadixSorter.h"

TriangleStripper::~TriangleStripper()
{
    FreeScratch();
}

bool TriangleStripper::Init(uint32_t triangleCount, const uint32_t* indices)
{
    // A failed build also clears the flag left by an earlier success, so Compute then refuses to
    // run.
    m_Initialized = m_Adjacency.Build(triangleCount, indices);
    return m_Initialized;
}

bool TriangleStripper::Init(uint32_t triangleCount, const uint16_t* indices)
{
    m_Initialized = m_Adjacency.Build(triangleCount, indices);
    return m_Initialized;
}

void TriangleStripper::FreeScratch()
{
    delete[] m_Tags;
    delete[] m_TrialTags;
    m_Tags = nullptr;
    m_TrialTags = nullptr;
    for (Candidate& candidate : m_Candidates)
    {
        delete[] candidate.vertices;
        delete[] candidate.faces;
        // Nulling the pointers makes a repeated call harmless: AllocateScratch, Compute and the
        // destructor may each call this with nothing left to free.
        candidate = {};
    }
}

bool TriangleStripper::AllocateScratch()
{
    FreeScratch();
    const size_t faceCount = m_Adjacency.FaceCount();
    // The trailing parentheses zero both tag arrays: no face is placed yet, and the trial tags
    // start out equal to the real ones.
    m_Tags = new (std::nothrow) uint8_t[faceCount]();
    m_TrialTags = new (std::nothrow) uint8_t[faceCount]();
    bool allocated = m_Tags != nullptr && m_TrialTags != nullptr;
    for (Candidate& candidate : m_Candidates)
    {
        // A strip visits each face once; the winding fix may add a vertex.
        candidate.vertices = new (std::nothrow) uint32_t[faceCount + 5];
        candidate.faces = new (std::nothrow) uint32_t[faceCount + 2];
        allocated = allocated && candidate.vertices != nullptr && candidate.faces != nullptr;
    }
    return allocated;
}

bool TriangleStripper::Compute(Result& result)
{
    result = {0, nullptr, nullptr};
    if (!m_Initialized)
        return false;
    m_StripCount = 0;
    m_Lengths.Clear();
    m_Vertices.Clear();
    m_Joined.Clear();
    m_JoinedLength = 0;
    m_OutOfMemory = false;

    const uint32_t faceCount = m_Adjacency.FaceCount();
    const StripFace* faces = m_Adjacency.Faces();
    uint32_t* connectivity = new (std::nothrow) uint32_t[faceCount];
    if (connectivity == nullptr || !AllocateScratch())
    {
        delete[] connectivity;
        FreeScratch();
        return false;
    }
    for (uint32_t i = 0; i < faceCount; ++i)
    {
        uint32_t links = 0;
        for (uint32_t link : faces[i].link)
            links += link != StripFace::kNoLink ? 1 : 0;
        connectivity[i] = links;
    }
    // Least connected faces first: they are the ones a strip could otherwise
    // leave stranded.
    RadixSorter sorter;
    const uint32_t* order = sorter.Sort(connectivity, faceCount, true);
    delete[] connectivity;
    if (order == nullptr)
    {
        FreeScratch();
        return false;
    }

    uint32_t cursor = 0;
    for (uint32_t placed = 0; placed < faceCount && !m_OutOfMemory;)
    {
        // Tags are not cleared during this loop, so the cursor never has to go back. It stays in
        // range because some face is still untagged while placed is below faceCount.
        while (m_Tags[order[cursor]] != 0)
            ++cursor;
        placed += ComputeBestStrip(order[cursor]);
        m_StripCount++;
    }
    FreeScratch();
    return !m_OutOfMemory && ConnectAllStrips(result);
}

// Grows a strip through an untagged face from each of its three edges, stores the longest and
// returns how many faces it covers. On a tie the earlier edge wins.
uint32_t TriangleStripper::ComputeBestStrip(uint32_t face)
{
    const StripFace& first = m_Adjacency.Faces()[face];
    const uint32_t starts[3][2] = {{first.v[0], first.v[1]}, {first.v[2], first.v[0]}, {first.v[1], first.v[2]}};
    int best = 0;
    for (int s = 0; s < 3; ++s)
    {
        Candidate& candidate = m_Candidates[s];
        uint32_t* vertices = candidate.vertices;
        uint32_t* faces = candidate.faces;
        const uint32_t forward = TrackStrip(face, starts[s][0], starts[s][1], 0, vertices, faces, m_TrialTags);
        // Reversed, the forward walk ends with the start face, so the backward walk can carry on
        // in the same buffers.
        std::reverse(vertices, vertices + forward);
        std::reverse(faces, faces + forward - 2);
        // From the first face the other way; its first three vertices repeat
        // the last three of the reversed part.
        const uint32_t backward =
            TrackStrip(face, vertices[forward - 3], vertices[forward - 2], 1, vertices + forward - 3, faces + forward - 3, m_TrialTags);
        // The start face is in both walks, so its three vertices count once: walks of 5 and 4
        // vertices (3 and 2 faces) give 6 vertices and 4 faces.
        candidate.length = forward + backward - 3;
        candidate.forwardLength = forward;
        for (uint32_t i = 0; i + 2 < candidate.length; ++i)
            m_TrialTags[faces[i]] = 0;
        if (candidate.length > m_Candidates[best].length || s == 0)
            best = s;
    }

    Candidate& chosen = m_Candidates[best];
    const uint32_t placed = chosen.length - 2;
    for (uint32_t i = 0; i < placed; ++i)
    {
        // Both arrays are marked, or the next strip's trials could walk into these faces again.
        m_Tags[chosen.faces[i]] = 1;
        m_TrialTags[chosen.faces[i]] = 1;
    }

    // An odd forward walk leaves the first triangle with the opposite winding.
    uint32_t* vertices = chosen.vertices;
    uint32_t length = chosen.length;
    if ((chosen.forwardLength & 1) != 0)
    {
        if (length == 3 || length == 4)
        {
            // With one or two triangles the swap flips each of them: a b c d becomes a c b d, so
            // (a, b, c) turns into (a, c, b).
            std::swap(vertices[1], vertices[2]);
        }
        else
        {
            // Reversal flips every triangle only if the length is odd. With an even length each
            // triangle also changes between even and odd position, which cancels the flip, so the
            // first vertex is doubled to shift them all by one: forward 5 and length 6 end up as 7
            // vertices.
            std::reverse(vertices, vertices + length);
            if (((length - chosen.forwardLength) & 1) != 0)
            {
                std::memmove(vertices + 1, vertices, length * sizeof(uint32_t));
                ++length;
            }
        }
    }
    if (!m_Lengths.Push(length) || !m_Vertices.Push(vertices, length))
        m_OutOfMemory = true;
    return placed;
}

// Walks from the face across the edge of the two newest vertices until there is no neighbour, the
// neighbour is tagged or its winding does not fit. Returns the vertex count, two more than the
// faces written. The parity says whether the start face sits at an even (0) or odd (1) position.
uint32_t TriangleStripper::TrackStrip(uint32_t face, uint32_t a, uint32_t b, uint32_t parity, uint32_t* vertices, uint32_t* faces,
                                      uint8_t* tags) const
{
    const StripFace* all = m_Adjacency.Faces();
    vertices[0] = a;
    vertices[1] = b;
    uint32_t count = 2;
    uint32_t faceCount = 0;
    for (;;)
    {
        parity ^= 1;
        const StripFace& current = all[face];
        const uint32_t c = current.OppositeVertex(a, b);
        vertices[count++] = c;
        faces[faceCount++] = face;
        // Tagging at once keeps the walk from entering a face twice, which also guarantees that it
        // ends.
        tags[face] = 1;

        const int edge = current.FindEdge(b, c);
        if (edge < 0 || current.link[edge] == StripFace::kNoLink)
            break;
        const uint32_t next = current.link[edge] & StripFace::kFaceMask;
        // The neighbour must continue the strip with the winding that the
        // next position of the strip gives it.
        const bool continues = parity == 1 ? all[next].FindDirectedEdge(c, b) : all[next].FindDirectedEdge(b, c);
        if (tags[next] != 0 || !continues)
            break;
        face = next;
        a = b;
        b = c;
    }
    return count;
}

bool TriangleStripper::ConnectAllStrips(Result& result)
{
    const uint32_t* lengths = m_Lengths.Collapse();
    const uint32_t* vertices = m_Vertices.Collapse();
    if (lengths == nullptr || vertices == nullptr)
        return false;
    uint32_t total = 0;
    uint32_t previousLast = 0;
    bool pushed = true;
    for (uint32_t i = 0; i < m_StripCount; ++i)
    {
        const uint32_t* strip = vertices;
        uint32_t length = lengths[i];
        vertices += length;
        const uint32_t last = strip[length - 1];
        if (i > 0)
        {
            // Repeating the last vertex and the next first one makes only degenerate triangles
            // between strips: x y, y s, s t yields xyy, yys, yss and sst.
            const uint32_t join[2] = {previousLast, strip[0]};
            pushed = pushed && m_Joined.Push(join, 2);
            total += 2;
            // Every strip starts at an even position, so its triangles keep
            // their winding.
            if ((total & 1) != 0)
            {
                // After a first strip of 5 the join brings the total to 7, which is odd. A strip
                // that already starts with a doubled vertex drops one copy, so its real triangles
                // move to the right parity; otherwise one more repeat makes the total 8.
                if (strip[0] == strip[1])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    pushed = pushed && m_Joined.Push(strip[0]);
                    ++total;
                }
            }
        }
        pushed = pushed && m_Joined.Push(strip, length);
        total += length;
        previousLast = last;
    }
    const uint32_t* joined = m_Joined.Collapse();
    if (!pushed || joined == nullptr)
        return false;
    m_JoinedLength = total;
    m_StripCount = 1;
    result = {1, &m_JoinedLength, joined};
    return true;
}
