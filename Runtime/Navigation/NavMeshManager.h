#pragma once
// The navigation manager's side that the assets and scene settings call: it
// forgets a mesh going away, takes the scene's mesh and height query, and
// tears the crowd down. It keeps no mesh and no crowd of its own yet, so
// each call leaves nothing to do.
class dtNavMesh;
class dtHeightQuery;

class NavMeshManager
{
public:
    void ForgetNavMesh(const dtNavMesh*) {}
    void SetNavMesh(dtNavMesh*, const dtHeightQuery*) {}
    void DestroyCrowd() {}
};

NavMeshManager& GetNavMeshManager();
