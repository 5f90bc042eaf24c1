/*
 * Collects boxes in three lists and turns them into the byte layout the kit loads. The add calls
 * only store; Build works out which clusters a gate joins and which one holds an object, so gates
 * and objects may be added before the clusters they touch. The order of the clusters themselves
 * matters, because both searches go by index and take the earliest matches. Build leaves the lists
 * unchanged, so more can be added and a new block built.
 */
#pragma once
// Builds occlusion-kit blocks for tests: clusters from area boxes, gates from
// portal boxes (joining the first two clusters each overlaps) and objects
// from renderer bounds (in the first cluster holding their centre), with a
// correct header. Fields can be damaged afterwards through the word access.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/OcclusionKit/OcclusionKit.h"

class OcclusionBlockWriter
{
public:
    struct Box
    {
        float min[3];
        float max[3];
    };
    // Takes a centre and half-extents: centre 5 with extent 2 spans 3 to 7 on that axis.
    static Box MakeBox(float cx, float cy, float cz, float ex, float ey, float ez)
    {
        return Box{{cx - ex, cy - ey, cz - ez}, {cx + ex, cy + ey, cz + ez}};
    }

    int32_t AddCluster(const Box& box)
    {
        m_Clusters.push_back(box);
        return static_cast<int32_t>(m_Clusters.size()) - 1;
    }
    int32_t AddGate(int32_t userId, const Box& box)
    {
        m_Gates.push_back({userId, box});
        return static_cast<int32_t>(m_Gates.size()) - 1;
    }
    int32_t AddObject(int32_t userId, const Box& box)
    {
        m_Objects.push_back({userId, box});
        return static_cast<int32_t>(m_Objects.size()) - 1;
    }

    // Sections follow the header in the order of its counts: objects, gates, clusters. One object,
    // one gate and two clusters give 6 + 8 + 9 + 2 * 6 = 35 words, so the size word holds 140.
    std::vector<uint8_t> Build() const
    {
        std::vector<uint32_t> words;
        words.push_back(OcclusionKit::kFormatWord);
        words.push_back(0); // checksum
        words.push_back(0); // size
        words.push_back(static_cast<uint32_t>(m_Objects.size()));
        words.push_back(static_cast<uint32_t>(m_Gates.size()));
        words.push_back(static_cast<uint32_t>(m_Clusters.size()));
        for (const Entry& object : m_Objects)
        {
            words.push_back(static_cast<uint32_t>(object.userId));
            PushBox(words, object.box);
            const float center[3] = {0.5F * (object.box.min[0] + object.box.max[0]),
                                     0.5F * (object.box.min[1] + object.box.max[1]),
                                     0.5F * (object.box.min[2] + object.box.max[2])};
            words.push_back(static_cast<uint32_t>(ClusterHolding(center)));
        }
        for (const Entry& gate : m_Gates)
        {
            int32_t joined[2] = {-1, -1};
            int found = 0;
            for (size_t c = 0; c < m_Clusters.size() && found < 2; ++c)
            {
                if (Overlaps(gate.box, m_Clusters[c]))
                    joined[found++] = static_cast<int32_t>(c);
            }
            // A gate that overlaps a single cluster drops that one too, so both references are
            // written as -1 (0xFFFFFFFF), never just one.
            if (found < 2)
                joined[0] = joined[1] = -1;
            words.push_back(static_cast<uint32_t>(gate.userId));
            words.push_back(static_cast<uint32_t>(joined[0]));
            words.push_back(static_cast<uint32_t>(joined[1]));
            PushBox(words, gate.box);
        }
        for (const Box& cluster : m_Clusters)
            PushBox(words, cluster);
        std::vector<uint8_t> bytes(words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i)
            PutWord(bytes, i, words[i]);
        PutWord(bytes, 2, static_cast<uint32_t>(bytes.size()));
        Seal(bytes);
        return bytes;
    }

    // Rewrites word i (little endian).
    static void PutWord(std::vector<uint8_t>& bytes, size_t word, uint32_t value)
    {
        // The caller keeps the word inside the vector. Word 3, the object count, fills bytes 12 to
        // 15, lowest byte first.
        for (int k = 0; k < 4; ++k)
            bytes[word * 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
    }
    // Recomputes the checksum after a change.
    static void Seal(std::vector<uint8_t>& bytes)
    {
        // The checksum skips the first three words, so only changes from word 3 onward alter it.
        PutWord(bytes, 1, OcclusionKit::ComputeBlockChecksum(bytes.data(), bytes.size()));
    }

private:
    struct Entry
    {
        int32_t userId;
        Box box;
    };
    // Touching faces count as overlap, so a flat gate at x = 5 joins a cluster ending at 5 and one
    // starting there.
    static bool Overlaps(const Box& a, const Box& b)
    {
        for (int i = 0; i < 3; ++i)
            if (a.max[i] < b.min[i] || b.max[i] < a.min[i])
                return false;
        return true;
    }
    // Bounds are inclusive; a point on a shared face goes to the lower index, and one outside
    // every cluster gives -1.
    int32_t ClusterHolding(const float point[3]) const
    {
        for (size_t c = 0; c < m_Clusters.size(); ++c)
        {
            const Box& box = m_Clusters[c];
            if (point[0] >= box.min[0] && point[0] <= box.max[0] && point[1] >= box.min[1] && point[1] <= box.max[1] &&
                point[2] >= box.min[2] && point[2] <= box.max[2])
                return static_cast<int32_t>(c);
        }
        return -1;
    }
    static void PushBox(std::vector<uint32_t>& words, const Box& box)
    {
        for (const float* values : {box.min, box.max})
            for (int i = 0; i < 3; ++i)
            {
                uint32_t word;
                // Copies the float's bit pattern instead of converting its value: 1.0 becomes
                // 0x3F800000.
                std::memcpy(&word, &values[i], 4);
                words.push_back(word);
            }
    }

    std::vector<Box> m_Clusters;
    std::vector<Entry> m_Gates;
    std::vector<Entry> m_Objects;
};
