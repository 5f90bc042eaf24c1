#pragma once
// A bulk edit begun by an operation of the tile runtime. An escaping error
// takes its level back (and the procedural level of an outermost one); the
// tiles it marked stay marked for the next outermost end, so that later
// erasures and paints are finished again and chunk meshes are rebuilt.
#include <cstdint>
#include "TileMap/TileSystem.h"

class BulkEditLevel
{
public:
    explicit BulkEditLevel(TileSystem& system) : m_System(system) { m_System.BeginBulkEdit(); }
    BulkEditLevel(const BulkEditLevel&) = delete;
    BulkEditLevel& operator=(const BulkEditLevel&) = delete;
    ~BulkEditLevel()
    {
        if (m_Ended || m_System.BulkEditDepth <= 0)
            return;
        if (--m_System.BulkEditDepth == 0 && m_System.ProceduralEditDepth > 0)
            --m_System.ProceduralEditDepth;
    }
    int32_t End()
    {
        m_Ended = true;
        return m_System.EndBulkEdit();
    }

private:
    TileSystem& m_System;
    bool m_Ended = false;
};
