#pragma once

// The level-of-detail settings every LOD group reads.
class LODManager
{
public:
    void SetLODBias(float bias) { m_LODBias = bias; }
    float GetLODBias() const { return m_LODBias; }
    void SetMaximumLOD(int level) { m_MaximumLOD = level; }
    int GetMaximumLOD() const { return m_MaximumLOD; }

private:
    float m_LODBias = 1.0F;
    int m_MaximumLOD = 0;
};

// The LOD manager, or null when it does not exist.
LODManager* GetLODManagerPtr();
// Installed by whoever owns it (the graphics start-up, once built); null takes
// it away again. The manager must outlive its use.
void SetLODManagerPtr(LODManager* manager);
