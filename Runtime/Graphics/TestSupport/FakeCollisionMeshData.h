#pragma once
// Stands in for the 3D physics layer's side of a mesh's collision data:
// installs hooks that hand out numbered fake shapes and record every shape
// made, dropped or cooked ahead, so tests see when a mesh marks its shapes stale.
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/CollisionMeshData.h"

class FakeCollisionMeshData
{
public:
    FakeCollisionMeshData()
    {
        Log().clear();
        static CollisionMeshHooks hooks;
        hooks.makeShape = [](Mesh&, int kind) -> void* {
            Log().push_back(kind == 0 ? "make triangle" : "make convex");
            static int shapes[64];
            return &shapes[Log().size() % 64];
        };
        hooks.dropShape = [](void*, int kind) { Log().push_back(kind == 0 ? "drop triangle" : "drop convex"); };
        hooks.cookAhead = [](Mesh&, int flags) { Log().push_back("cook " + std::to_string(flags)); };
        SetCollisionMeshHooks(&hooks);
    }
    ~FakeCollisionMeshData() { SetCollisionMeshHooks(nullptr); }
    FakeCollisionMeshData(const FakeCollisionMeshData&) = delete;
    FakeCollisionMeshData& operator=(const FakeCollisionMeshData&) = delete;

    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
};
