/*
 * Translates built-in shader parameter names to indices and back. The constant arrays fix each
 * parameter's index by its position, and from them BuildBuiltinParamTables fills one sorted table
 * per kind, adding aliases for some vectors and matrices. The Find functions go through
 * AccessTables, which builds the tables on demand, and search the table of their kind; the Get
 * functions read the arrays directly and need no tables. A mutex orders building and freeing,
 * while lookups on built tables only load an atomic pointer, so no lookup may still be running
 * when the tables are freed.
 */
#include "Runtime/Core/Shaders/BuiltinShaderParamNames.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
// Vectors of the device's parameter block, by index.
const char* const kVectorNames[] = {
    "orvel_LightColor0", // 0
    "orvel_LightColor1", // 1
    "orvel_LightColor2", // 2
    "orvel_LightColor3", // 3
    "orvel_LightColor4", // 4
    "orvel_LightColor5", // 5
    "orvel_LightColor6", // 6
    "orvel_LightColor7", // 7
    "orvel_LightPosition0", // 8
    "orvel_LightPosition1", // 9
    "orvel_LightPosition2", // 10
    "orvel_LightPosition3", // 11
    "orvel_LightPosition4", // 12
    "orvel_LightPosition5", // 13
    "orvel_LightPosition6", // 14
    "orvel_LightPosition7", // 15
    "orvel_SpotDirection0", // 16
    "orvel_SpotDirection1", // 17
    "orvel_SpotDirection2", // 18
    "orvel_SpotDirection3", // 19
    "orvel_SpotDirection4", // 20
    "orvel_SpotDirection5", // 21
    "orvel_SpotDirection6", // 22
    "orvel_SpotDirection7", // 23
    "orvel_LightAtten0", // 24
    "orvel_LightAtten1", // 25
    "orvel_LightAtten2", // 26
    "orvel_LightAtten3", // 27
    "orvel_LightAtten4", // 28
    "orvel_LightAtten5", // 29
    "orvel_LightAtten6", // 30
    "orvel_LightAtten7", // 31
    "glstate_lightmodel_ambient", // 32
    "_WorldSpaceLightPos0", // 33
    "_LightColor0", // 34
    "_WorldSpaceCameraPos", // 35
    "_ProjectionParams", // 36
    "_ScreenParams", // 37
    "_ZBufferParams", // 38
    "_LightPositionRange", // 39
    "orvel_Ambient", // 40
    "orvel_LightmapFade", // 41
    "_ShadowOffsets0", // 42
    "_ShadowOffsets1", // 43
    "_ShadowOffsets2", // 44
    "_ShadowOffsets3", // 45
    "_LightShadowData", // 46
    "orvel_LightShadowBias", // 47
    "_LightSplitsNear", // 48
    "_LightSplitsFar", // 49
    "orvel_ShadowSplitSpheres0", // 50
    "orvel_ShadowSplitSpheres1", // 51
    "orvel_ShadowSplitSpheres2", // 52
    "orvel_ShadowSplitSpheres3", // 53
    "orvel_ShadowSplitSqRadii", // 54
    "orvel_ShadowFadeCenterAndType", // 55
    "orvel_SHAr", // 56
    "orvel_SHAg", // 57
    "orvel_SHAb", // 58
    "orvel_SHBr", // 59
    "orvel_SHBg", // 60
    "orvel_SHBb", // 61
    "orvel_SHC", // 62
    "_Time", // 63
    "_SinTime", // 64
    "_CosTime", // 65
    "_PiTime", // 66
    "orvel_DeltaTime", // 67
    "orvel_4LightPosX0", // 68
    "orvel_4LightPosY0", // 69
    "orvel_4LightPosZ0", // 70
    "orvel_4LightAtten0", // 71
    "orvel_LightmapST", // 72
    "orvel_FogStart", // 73
    "orvel_FogEnd", // 74
    "orvel_FogDensity", // 75
    "orvel_FogColor", // 76
    "orvel_ColorSpaceGrey", // 77
    "orvel_NPOTScale", // 78
    "orvel_CameraWorldClipPlanes0", // 79
    "orvel_CameraWorldClipPlanes1", // 80
    "orvel_CameraWorldClipPlanes2", // 81
    "orvel_CameraWorldClipPlanes3", // 82
    "orvel_CameraWorldClipPlanes4", // 83
    "orvel_CameraWorldClipPlanes5", // 84
    "white_TexelSize", // 85
    "black_TexelSize", // 86
    "red_TexelSize", // 87
    "gray_TexelSize", // 88
    "grey_TexelSize", // 89
    "grayscaleRamp_TexelSize", // 90
    "greyscaleRamp_TexelSize", // 91
    "bump_TexelSize", // 92
    "lightmap_TexelSize", // 93
    "orvel_Lightmap_TexelSize", // 94
    "orvel_LightmapInd_TexelSize", // 95
    "orvel_LightmapThird_TexelSize", // 96
    "_LightTextureB0_TexelSize", // 97
    "_GUIClipTexture_TexelSize", // 98
    "_DitherMaskLOD_TexelSize", // 99
    "orvel_RandomRotation16_TexelSize", // 100
    "_glesFFColor", // 101
    "_glesTextureEnvColor0", // 102
    "_glesTextureEnvColor1", // 103
    "_glesTextureEnvColor2", // 104
    "_glesTextureEnvColor3", // 105
    "_glesTextureEnvColor4", // 106
    "_glesTextureEnvColor5", // 107
    "_glesTextureEnvColor6", // 108
    "_glesTextureEnvColor7", // 109
    "_glesFrontMaterial.emission", // 110
    "_glesFrontMaterial.ambient", // 111
    "_glesFrontMaterial.diffuse", // 112
    "_glesFrontMaterial.specular", // 113
    "_glesFrontMaterial.shininess", // 114
    "_glesAlphaTestReference", // 115
    "_glesFogColor", // 116
    "_glesFogParams", // 117
};

// Matrices of the device's parameter block, by index.
const char* const kMatrixNames[] = {
    "orvel_MatrixV", // 0
    "glstate_matrix_projection", // 1
    "orvel_MatrixVP", // 2
    "_WorldToCamera", // 3
    "_CameraToWorld", // 4
    "_World2Shadow", // 5
    "_World2Shadow1", // 6
    "_World2Shadow2", // 7
    "_World2Shadow3", // 8
    "orvel_LightmapMatrix", // 9
    "_Projector", // 10
    "_ProjectorDistance", // 11
    "_ProjectorClip", // 12
    "_GUIClipTextureMatrix", // 13
    "_LightMatrix0", // 14
};

// Built-in textures of the device's parameter block, by index.
const char* const kTextureNames[] = {
    "white", // 0
    "black", // 1
    "red", // 2
    "gray", // 3
    "grey", // 4
    "grayscaleRamp", // 5
    "greyscaleRamp", // 6
    "bump", // 7
    "lightmap", // 8
    "orvel_Lightmap", // 9
    "orvel_LightmapInd", // 10
    "orvel_LightmapThird", // 11
    "_DitherMaskLOD", // 12
    "orvel_RandomRotation16", // 13
};

// Matrices the device computes for every draw, by index.
const char* const kStateMatrixNames[] = {
    "glstate_matrix_mvp", // 0
    "glstate_matrix_modelview0", // 1
    "_Object2World", // 2
    "_World2Object", // 3
    "glstate_matrix_transpose_modelview0", // 4
    "glstate_matrix_invtrans_modelview0", // 5
    "glstate_matrix_texture0", // 6
    "glstate_matrix_texture1", // 7
    "glstate_matrix_texture2", // 8
    "glstate_matrix_texture3", // 9
    "glstate_matrix_texture4", // 10
    "glstate_matrix_texture5", // 11
    "glstate_matrix_texture6", // 12
    "glstate_matrix_texture7", // 13
    "_glesNormalMatrix", // 14
};

// The one scale vector, the last value of the block.
const char* const kScaleName = "orvel_Scale";

struct NamedIndex
{
    // Borrowed, never freed here: a string literal in the tables, the caller's string in a search
    // key.
    const char* name;
    int index;
};

// Second names for the first four lights. The numbers follow the layout of kVectorNames: diffuse n
// is n, position 8 + n, spotDirection 16 + n and attenuation 24 + n, so glstate_light2_attenuation
// finds 26, orvel_LightAtten2. Moving entries there means changing these numbers too.
const NamedIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},       {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},       {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},      {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},     {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},  {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},  {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};

// The plain name and the one ending in 0 both mean index 5, _World2Shadow; the suffixes 1 to 3 go
// on with 6 to 8.
const NamedIndex kMatrixAliases[] = {
    {"orvel_World2Shadow", 5},  {"orvel_World2Shadow0", 5}, {"orvel_World2Shadow1", 6},
    {"orvel_World2Shadow2", 7}, {"orvel_World2Shadow3", 8},
};

// A name added or dropped without changing the header's count stops the build. Only lengths are
// compared, so the order, which decides the index of a name, has to be kept by hand.
static_assert(std::size(kVectorNames) == kBuiltinVectorCount);
static_assert(std::size(kMatrixNames) == kBuiltinMatrixCount);
static_assert(std::size(kTextureNames) == kBuiltinTextureCount);
static_assert(std::size(kStateMatrixNames) == kBuiltinStateMatrixCount);

typedef std::vector<NamedIndex> BuiltinNameList;

// One table per kind, because the kinds number their entries separately: index 0 is
// orvel_LightColor0 as a vector, orvel_MatrixV as a matrix and white as a texture.
struct BuiltinParamTables
{
    BuiltinNameList stateMatrices;
    BuiltinNameList scale;
    BuiltinNameList vectors;
    BuiltinNameList matrices;
    BuiltinNameList textures;
};

// Held while the tables are built or freed. It is not recursive, so AccessTables must not be
// called under it.
std::mutex s_TablesMutex;
// Null until the first build and again after a free; otherwise it points to complete tables that
// no longer change.
std::atomic<BuiltinParamTables*> s_Tables{nullptr};

// Sorting and searching must share this order, or the binary search would miss names that are
// there.
bool NameLess(const NamedIndex& a, const NamedIndex& b)
{
    return std::strcmp(a.name, b.name) < 0;
}

// Stores the array position with the name, so the index survives the sorting: _Time stays 63
// wherever it ends up.
template <size_t N>
void AddNames(BuiltinNameList& table, const char* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        table.push_back({names[i], static_cast<int>(i)});
}

template <size_t N>
void AddAliases(BuiltinNameList& table, const NamedIndex (&aliases)[N])
{
    table.insert(table.end(), aliases, aliases + N);
}

// The reference holds until FreeBuiltinParamTables deletes the tables.
const BuiltinParamTables& AccessTables()
{
    BuiltinParamTables* tables = s_Tables.load(std::memory_order_acquire);
    if (tables == nullptr)
    {
        // Several threads may get here at once; the build checks again under its lock, so one set
        // is made. The pointer is then loaded again, as that set may be another thread's.
        BuildBuiltinParamTables();
        tables = s_Tables.load(std::memory_order_acquire);
    }
    return *tables;
}

// Tables are sorted byte-wise and hold no duplicate names, so a binary
// search finds the same entry as a walk from the front would.
bool FindInTable(const BuiltinNameList& table, const char* name, int* outIndex)
{
    if (name == nullptr)
        return false;
    const NamedIndex key = {name, 0};
    auto it = std::lower_bound(table.begin(), table.end(), key, NameLess);
    // lower_bound gives the first entry not less than the key, which need not be the key: _Timer
    // in the vector table lands on _WorldSpaceCameraPos and must count as unknown. outIndex stays
    // untouched then.
    if (it == table.end() || std::strcmp(it->name, name) != 0)
        return false;
    if (outIndex != nullptr)
        *outIndex = it->index;
    return true;
}

// N is deduced from the array, so the bound follows its length: of the 118 vectors, 117 gives
// _glesFogParams and 118 is refused.
template <size_t N>
const char* NameAt(const char* const (&names)[N], int index, const char* kind)
{
    ORVEL_GUARD(index >= 0 && static_cast<size_t>(index) < N,
                FormatString("Invalid built-in %s parameter index %d", kind, index), "");
    return names[index];
}
} // namespace

void BuildBuiltinParamTables()
{
    std::lock_guard<std::mutex> lock(s_TablesMutex);
    // Relaxed is enough, since the pointer is only written under this same mutex.
    if (s_Tables.load(std::memory_order_relaxed) != nullptr)
        return;

    BuiltinParamTables* tables = new BuiltinParamTables();
    AddNames(tables->stateMatrices, kStateMatrixNames);
    tables->scale.push_back({kScaleName, 0});
    AddNames(tables->vectors, kVectorNames);
    AddAliases(tables->vectors, kVectorAliases);
    AddNames(tables->matrices, kMatrixNames);
    AddAliases(tables->matrices, kMatrixAliases);
    AddNames(tables->textures, kTextureNames);
    // The scale table is left out, as a single entry is already in order.
    for (BuiltinNameList* table : {&tables->stateMatrices, &tables->vectors, &tables->matrices, &tables->textures})
        std::sort(table->begin(), table->end(), NameLess);
    // Published only once filled and sorted: the release store pairs with the acquire load in
    // AccessTables, so a reader that sees the pointer also sees the finished contents.
    s_Tables.store(tables, std::memory_order_release);
}

void FreeBuiltinParamTables()
{
    std::lock_guard<std::mutex> lock(s_TablesMutex);
    // The pointer is null afterwards, so a later lookup builds new tables. If nothing was built,
    // this deletes null, which has no effect.
    delete s_Tables.exchange(nullptr, std::memory_order_acq_rel);
}

// Only looks at the pointer, whereas a Find call would build the tables.
bool BuiltinParamTablesExist()
{
    return s_Tables.load(std::memory_order_acquire) != nullptr;
}

bool FindBuiltinVectorParam(const char* name, int* outIndex)
{
    return FindInTable(AccessTables().vectors, name, outIndex);
}

bool FindBuiltinMatrixParam(const char* name, int* outIndex)
{
    return FindInTable(AccessTables().matrices, name, outIndex);
}

bool FindBuiltinTextureParam(const char* name, int* outIndex)
{
    return FindInTable(AccessTables().textures, name, outIndex);
}

// These indices are separate from those of FindBuiltinMatrixParam, so a caller must remember which
// of the two answered.
bool FindBuiltinStateMatrix(const char* name, int* outIndex)
{
    return FindInTable(AccessTables().stateMatrices, name, outIndex);
}

// Knows a single name, whose index is 0.
bool FindBuiltinScaleParam(const char* name, int* outIndex)
{
    return FindInTable(AccessTables().scale, name, outIndex);
}

// Going from an alias to its index and back gives the parameter's own name: glstate_light0_diffuse
// becomes 0 and then orvel_LightColor0.
const char* GetBuiltinVectorName(int index)
{
    return NameAt(kVectorNames, index, "vector");
}

const char* GetBuiltinMatrixName(int index)
{
    return NameAt(kMatrixNames, index, "matrix");
}

const char* GetBuiltinTextureName(int index)
{
    return NameAt(kTextureNames, index, "texture");
}

const char* GetBuiltinStateMatrixName(int index)
{
    return NameAt(kStateMatrixNames, index, "state matrix");
}
