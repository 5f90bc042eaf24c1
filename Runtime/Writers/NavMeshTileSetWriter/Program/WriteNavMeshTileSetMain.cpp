// WriteNavMeshTileSet <file> [tiles per side] [squares per tile side]: a
// gently rolling grid of tiles, the tile set a NavMesh asset would hold.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace
{
// The count an argument spells out whole, or `fallback` when absent; -1 for
// anything else ("8x", "", out of range), which the range check then refuses.
int CountArgument(int argc, char** argv, int index, int fallback)
{
    if (index >= argc)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || errno == ERANGE || value < 0 || value > 1000)
        return -1;
    return static_cast<int>(value);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4)
    {
        std::fprintf(stderr, "usage: %s <file> [tiles per side, 1-64] [squares per tile side, 1-16]\n", argv[0]);
        return 2;
    }
    const int tiles = CountArgument(argc, argv, 2, 8);
    const int squares = CountArgument(argc, argv, 3, 4);
    if (tiles < 1 || tiles > 64 || squares < 1 || squares > 16)
    {
        std::fprintf(stderr, "tiles per side must be 1-64 and squares per tile side 1-16\n");
        return 2;
    }
    NavMeshTileSetWriter::NavTileSetLayout layout;
    layout.maxTiles = tiles * tiles;
    layout.maxPolygons = squares * squares;
    const auto soup = NavMeshTileSetWriter::NavGridSoup(layout, tiles, tiles, squares, [](float x, float z) {
        return 0.25F * std::sin(x * 0.1F) + 0.25F * std::cos(z * 0.1F);
    });
    const std::vector<uint8_t> bytes = NavMeshTileSetWriter::WriteNavTileSet(layout, soup);
    if (!NavMeshTileSetWriter::WriteNavFile(argv[1], bytes))
    {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("%d tiles, %d polygons each, %zu bytes\n", tiles * tiles, squares * squares, bytes.size());
    return 0;
}
