#pragma once
// The process's resident-memory peak, restarted from what is resident now
// (Linux). Every block a load fills counts, be it a texture of the memory
// manager or a vector of the C library's heap, which keeps no figures.
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>

class TerrainResidentPeak
{
public:
    TerrainResidentPeak()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_Start = Read();
    }
    bool Known() const { return m_Start != 0; }
    // What the peak rose by since the restart.
    size_t Growth() const { return std::max(Read(), m_Start) - m_Start; }

private:
    static size_t Read()
    {
        std::ifstream status("/proc/self/status");
        std::string key;
        size_t kilobytes = 0;
        while (status >> key)
        {
            if (key == "VmHWM:" && status >> kilobytes)
                return kilobytes * 1024;
        }
        return 0;
    }
    size_t m_Start = 0;
};
