#include "Runtime/Particles/ParticleMeshSource.h"
#include <atomic>

namespace
{
std::atomic<ParticleMeshReader> g_Reader{nullptr};
} // namespace

void SetParticleMeshReader(ParticleMeshReader reader)
{
    g_Reader = reader;
}

bool ReadParticleMeshSource(Mesh& mesh, ParticleMeshSource& out)
{
    const ParticleMeshReader reader = g_Reader.load();
    out = ParticleMeshSource();
    return reader != nullptr && reader(mesh, out);
}
