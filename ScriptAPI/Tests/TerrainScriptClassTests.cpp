// OrvelEngine.Terrain through script code: the defaults and the first push
// of every setting into a new instance, the synchronised properties (the
// script copy wins), lightmap shifts, neighbours, destruction, the created
// terrain object and the reconnection of terrains to their data.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainRecords.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TestSupport/TerrainBodyBytes.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "ScriptAPI/ColliderKinds.h"
#include "ScriptAPI/Terrain.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace TerrainScriptClassTests
{
using namespace SceneTest;

namespace
{
// Every setter call that reaches the engine while recording, as "Name=value".
std::vector<std::string> s_Pushes;
// The five handles of the latest SetNeighbors call, in the order self, left, top, right, bottom.
// Each call replaces the whole list, so a test sees the last call and not a history; an empty list
// means that no call was recorded since SetUp.
std::vector<void*> s_Neighbours;
// Gate for every recorder below. The fixture's SetUp turns it on and its TearDown turns it off, so
// calls made while the base fixture starts or stops stay out of the lists.
bool s_Recording = false;
// Handed to the switches as a function and not as a value: the recorders are installed once, while
// the flag changes with each test.
bool Recording() { return s_Recording; }

// Writes a setter's argument the way the expected strings in the tests spell it. The branch is
// picked at compile time from the argument's type. An object becomes just "null" or "object", so a
// test that cares which object arrived must compare the native pointer as well.
template<class V>
std::string Text(V value)
{
    // Has to come before the general branch: std::to_string would take a bool as an int and give
    // "1" where the expected strings say "true".
    if constexpr (std::is_same_v<V, bool>)
        return value ? "true" : "false";
    else if constexpr (std::is_same_v<V, float>)
    {
        // std::to_string writes a float with six decimals, so 0.25 comes out as "0.250000" and
        // 5000 as "5000.000000".
        std::string text = std::to_string(value);
        // Cuts the zeros at the end: "0.250000" becomes "0.25". For a whole number the search
        // stops at the point, so "5000.000000" becomes "5000." and the zeros before the point
        // stay.
        text.erase(text.find_last_not_of('0') + 1);
        // What a whole number leaves behind: "5000." becomes "5000".
        if (text.back() == '.')
            text.pop_back();
        return text;
    }
    else if constexpr (std::is_pointer_v<V>)
        return value == nullptr ? "null" : "object";
    else
        return std::to_string(value);
}

// Stands in for one of the terrain's native setters. Each pair of name and value type makes its
// own Set function, and the address of that function is what tells one SwitchedInternalCall from
// another, so the settings don't share a switch.
template<const char* Name, class V>
struct Recorder
{
    // Has the native setter's own shape: the instance handle, then the value. V must therefore be
    // the type the script class passes for that setting.
    static void Set(void* instance, V value)
    {
        s_Pushes.push_back(std::string(Name) + "=" + Text(value));
        // The real setter still runs. Without this the instance would keep its old value, and both
        // the checks on the native value and the reads that expect agreement would fail.
        SwitchedInternalCall<&Set>::CallReplaced(instance, value);
    }
    // The switch keeps the name's address: it lives as long as the process.
    static void Install()
    {
        // A static local, so each instantiation builds its own name once: kTreeDistance gives
        // "OrvelEngine.Terrain::Internal_SetTreeDistance". A temporary string would leave the
        // switch with a dangling pointer.
        static const std::string s_CallName = std::string("OrvelEngine.Terrain::Internal_Set") + Name;
        SwitchedInternalCall<&Set>::Install(s_CallName.c_str(), &Recording);
    }
};

// Writes into the same list as the setters, which lets a test see that the instance is made before
// the first setting is pushed. The handle from the replaced call has to be returned, since the
// script object keeps it as its instance.
void* RecordConstruct(ScriptingObjectPtr self)
{
    s_Pushes.push_back("Construct");
    return SwitchedInternalCall<&RecordConstruct>::CallReplaced(self);
}
// Every value given to GameObject.isStatic while recording. It is a list apart from s_Pushes, so
// that marking an object static doesn't disturb the exact comparisons of terrain pushes.
std::vector<bool> s_StaticMarks;
void RecordIsStatic(ScriptingObjectPtr self, bool isStatic)
{
    s_StaticMarks.push_back(isStatic);
    SwitchedInternalCall<&RecordIsStatic>::CallReplaced(self, isStatic);
}
// Notes the raw handles before passing them on. A neighbour that is absent or destroyed shows up
// here as a null pointer, which the instance's own getters could not tell apart from a call that
// was not made.
void RecordNeighbours(void* self, void* left, void* top, void* right, void* bottom)
{
    s_Neighbours = {self, left, top, right, bottom};
    SwitchedInternalCall<&RecordNeighbours>::CallReplaced(self, left, top, right, bottom);
}

// Makes a named character array for each setting. A string literal can't be a template argument,
// but the address of an array at namespace scope can, and the text doubles as the end of the
// internal call's name and the start of the recorded line.
#define TERRAIN_NAME(Name) constexpr char k##Name[] = #Name;
TERRAIN_NAME(TerrainData)
TERRAIN_NAME(TreeDistance)
TERRAIN_NAME(TreeBillboardDistance)
TERRAIN_NAME(TreeCrossFadeLength)
TERRAIN_NAME(TreeMaximumFullLODCount)
TERRAIN_NAME(DetailObjectDistance)
TERRAIN_NAME(DetailObjectDensity)
TERRAIN_NAME(HeightmapPixelError)
TERRAIN_NAME(BasemapDistance)
TERRAIN_NAME(HeightmapMaximumLOD)
TERRAIN_NAME(CastShadows)
TERRAIN_NAME(LightmapIndex)
TERRAIN_NAME(LightmapSize)
TERRAIN_NAME(DrawTreesAndFoliage)
TERRAIN_NAME(CollectDetailPatches)
TERRAIN_NAME(MaterialTemplate)
#undef TERRAIN_NAME

void InstallTerrainRecorders()
{
    // The type beside each name must match the internal call's parameter, because Recorder's Set
    // is called in its place: ScriptingObjectPtr for references, and int, float or bool for plain
    // values. A setting added to the script class needs a line here, a name above and an entry in
    // kDefaultPush.
    Recorder<kTerrainData, ScriptingObjectPtr>::Install();
    Recorder<kTreeDistance, float>::Install();
    Recorder<kTreeBillboardDistance, float>::Install();
    Recorder<kTreeCrossFadeLength, float>::Install();
    Recorder<kTreeMaximumFullLODCount, int>::Install();
    Recorder<kDetailObjectDistance, float>::Install();
    Recorder<kDetailObjectDensity, float>::Install();
    Recorder<kHeightmapPixelError, float>::Install();
    Recorder<kBasemapDistance, float>::Install();
    Recorder<kHeightmapMaximumLOD, int>::Install();
    Recorder<kCastShadows, bool>::Install();
    Recorder<kLightmapIndex, int>::Install();
    Recorder<kLightmapSize, int>::Install();
    Recorder<kDrawTreesAndFoliage, bool>::Install();
    Recorder<kCollectDetailPatches, bool>::Install();
    Recorder<kMaterialTemplate, ScriptingObjectPtr>::Install();
    SwitchedInternalCall<&RecordConstruct>::Install("OrvelEngine.Terrain::Construct", &Recording);
    SwitchedInternalCall<&RecordIsStatic>::Install("OrvelEngine.GameObject::set_isStatic", &Recording);
    SwitchedInternalCall<&RecordNeighbours>::Install("OrvelEngine.Terrain::Internal_SetNeighbors", &Recording);
}
// The value itself isn't read. Initialising it runs Add during static initialisation, which puts
// the installer on the list without a call from any test.
const bool s_TerrainRecordersAdded = InternalCallSwitches::Add(&InstallTerrainRecorders);

// What a terrain with default settings sends when its instance is made: the construction, then
// sixteen settings in this order, seventeen entries in all. Tests compare the whole list and also
// reach into it by position, so moving an entry means changing those positions too.
const std::vector<std::string> kDefaultPush = {
    "Construct",
    "TerrainData=null",
    "TreeDistance=5000",
    "TreeBillboardDistance=50",
    "TreeCrossFadeLength=5",
    "TreeMaximumFullLODCount=50",
    "DetailObjectDistance=80",
    "DetailObjectDensity=1",
    "HeightmapPixelError=5",
    "BasemapDistance=1000",
    "HeightmapMaximumLOD=0",
    "CastShadows=true",
    "LightmapIndex=-1",
    "LightmapSize=1024",
    "DrawTreesAndFoliage=true",
    "CollectDetailPatches=true",
    "MaterialTemplate=null",
};

// Runs each test with empty lists and recording on. The helpers make terrains by script code and
// hand back script references; the native side is reached through the handle held in the script
// object.
class TerrainScriptClassTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        s_Pushes.clear();
        s_Neighbours.clear();
        s_StaticMarks.clear();
        // Comes last, after the base fixture is up and the lists are empty, so a test begins with
        // no pushes from the start-up.
        s_Recording = true;
    }
    void TearDown() override
    {
        // Comes first, so that terrains going away with the scene in the base TearDown add nothing
        // to the lists.
        s_Recording = false;
        Fixture::TearDown();
    }
    // A game object with a terrain component, made by script code; the
    // recording starts after it.
    static Ref<E::Terrain> NewTerrain(const char* name)
    {
        Ref<E::Terrain> terrain;
        Script([&] { terrain = Durnex::New<E::GameObject>(S(name))->AddComponent<E::Terrain>(); });
        // Adding the component enables it, and that already makes the instance and pushes the
        // defaults; this drops those entries. The neighbour and static lists are left alone.
        s_Pushes.clear();
        return terrain;
    }
    static TerrainInstance* InstanceOf(const Ref<E::Terrain>& terrain)
    {
        // The script side holds the instance as an untyped handle. It is null once OnDestroy has
        // run, and the cast keeps it null, so callers check before using it.
        return static_cast<TerrainInstance*>(terrain->m_TerrainInstance);
    }
    // Makes empty terrain data and its script object. No game object owns the data, so each test
    // that calls this destroys it again at its end, after the terrains have let go of it.
    static Ref<E::TerrainData> NewData()
    {
        ::Object* data = CreateObjectOfClass(ClassNameToId("TerrainData"), 0, kMemBaseObject, kCreateObjectDefault);
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this
        // function has to return one.
        EXPECT_NE(data, nullptr);
        return Ref<E::TerrainData>(static_cast<E::TerrainData*>(GetOrCreateScriptObject(data)));
    }
};
} // namespace

// Takes the instance away from a living terrain, then reads its properties one after the other.
// The first read has to make the instance and push all the settings; the other fifteen must find
// script copy and instance in agreement.
TEST_F(TerrainScriptClassTest, ANewTerrainHoldsTheDefaultsAndItsFirstReadPushesEverySettingInOrder)
{
    Ref<E::Terrain> terrain = NewTerrain("Defaults");
    ASSERT_NE(terrain.Get(), nullptr);
    // The enable message made the instance already; take it away to see a first read.
    TerrainInstance* first = InstanceOf(terrain);
    // Calls the script method directly, which frees the instance and clears the handle but leaves
    // the component alive. DestroyImmediate would not do here: members of a destroyed terrain
    // raise an exception instead of making a new instance.
    Script([&] { terrain->OnDestroy(); });
    EXPECT_EQ(terrain->m_TerrainInstance, nullptr);
    EXPECT_NE(first, nullptr);
    s_Pushes.clear();

    // Each value is read as a float so that one table serves all the types: a bool becomes 0 or 1,
    // and a reference becomes 1 if it is set and 0 if it is null. The whole numbers used here are
    // exact in a float.
    struct Case
    {
        const char* property;
        std::function<float(E::Terrain&)> read;
        float expected;
    };
    const Case cases[] = {
        {"treeDistance", [](E::Terrain& t) { return t.get_treeDistance(); }, 5000},
        {"treeBillboardDistance", [](E::Terrain& t) { return t.get_treeBillboardDistance(); }, 50},
        {"treeCrossFadeLength", [](E::Terrain& t) { return t.get_treeCrossFadeLength(); }, 5},
        {"treeMaximumFullLODCount", [](E::Terrain& t) { return float(t.get_treeMaximumFullLODCount()); }, 50},
        {"detailObjectDistance", [](E::Terrain& t) { return t.get_detailObjectDistance(); }, 80},
        {"detailObjectDensity", [](E::Terrain& t) { return t.get_detailObjectDensity(); }, 1},
        {"heightmapPixelError", [](E::Terrain& t) { return t.get_heightmapPixelError(); }, 5},
        {"basemapDistance", [](E::Terrain& t) { return t.get_basemapDistance(); }, 1000},
        {"heightmapMaximumLOD", [](E::Terrain& t) { return float(t.get_heightmapMaximumLOD()); }, 0},
        {"castShadows", [](E::Terrain& t) { return float(t.get_castShadows()); }, 1},
        {"lightmapIndex", [](E::Terrain& t) { return float(t.get_lightmapIndex()); }, -1},
        {"lightmapSize", [](E::Terrain& t) { return float(t.get_lightmapSize()); }, 1024},
        {"drawTreesAndFoliage", [](E::Terrain& t) { return float(t.get_drawTreesAndFoliage()); }, 1},
        {"collectDetailPatches", [](E::Terrain& t) { return float(t.get_collectDetailPatches()); }, 1},
        {"terrainData", [](E::Terrain& t) { return float(t.get_terrainData().Get() != nullptr); }, 0},
        {"materialTemplate", [](E::Terrain& t) { return float(t.get_materialTemplate().Get() != nullptr); }, 0},
    };
    // s_Pushes is deliberately not emptied between rounds. After the first read it holds seventeen
    // entries, and the size staying at seventeen shows that none of the later reads pushed
    // anything.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].property);
        // A value that no row expects, so a getter that gave nothing back can't pass by chance.
        float value = -12345;
        Script([&] { value = cases[i].read(*terrain); });
        EXPECT_EQ(value, cases[i].expected);
        // Only the first read makes the instance and pushes; the values agree after that.
        if (i == 0)
            EXPECT_EQ(s_Pushes, kDefaultPush);
        else
            EXPECT_EQ(s_Pushes.size(), kDefaultPush.size());
    }
    ASSERT_NE(InstanceOf(terrain), nullptr);
    EXPECT_EQ(InstanceOf(terrain)->GetTreeDistance(), 5000.0F);
    EXPECT_EQ(InstanceOf(terrain)->GetLightmapIndex(), -1);
}

// Follows a setter called while the handle is null. The new value goes into the script copy first;
// asking for the instance then makes it and pushes every copy, the new one included; last comes
// the setter's own push. That gives 17 + 1 = 18 entries.
TEST_F(TerrainScriptClassTest, ASetterBeforeTheInstanceStoresMakesItAndPushesTheValueTwice)
{
    Ref<E::Terrain> terrain = NewTerrain("Early");
    Script([&] { terrain->OnDestroy(); });
    s_Pushes.clear();
    Script([&] { terrain->set_treeDistance(100.0F); });
    EXPECT_EQ(terrain->m_TreeDistance, 100.0F);
    std::vector<std::string> expected = kDefaultPush;
    // Position 2 is the tree distance, after "Construct" at 0 and "TerrainData" at 1. It shows 100
    // and not the default 5000 because the copy was stored before the instance was made.
    expected[2] = "TreeDistance=100";
    // The setter's own push, which follows the full set.
    expected.push_back("TreeDistance=100");
    EXPECT_EQ(s_Pushes, expected);
    ASSERT_NE(InstanceOf(terrain), nullptr);
    EXPECT_EQ(InstanceOf(terrain)->GetTreeDistance(), 100.0F);
}

// Changes settings on the native instance behind the script's back, then reads them through the
// script class. The getter compares the two sides, pushes its copy if they differ and returns the
// copy.
TEST_F(TerrainScriptClassTest, TheScriptCopyWinsOverAChangedNativeValueOnEveryRead)
{
    Ref<E::Terrain> terrain = NewTerrain("Copy");
    // Gives the tree distance a copy that isn't the default. The other rows rely on the defaults:
    // -1 for the lightmap index, true for the shadows and 1000 for the basemap distance.
    Script([&] { terrain->set_treeDistance(300.0F); });
    TerrainInstance* instance = InstanceOf(terrain);
    ASSERT_NE(instance, nullptr);
    // One setting seen from both sides. The native change goes straight to the instance and so
    // passes no recorder; what the script pushes in answer does.
    struct Case
    {
        const char* name;
        std::function<void(TerrainInstance&)> changeNative;
        std::function<float(E::Terrain&)> read;
        std::function<float(TerrainInstance&)> native;
        float copy;
    };
    // The near row uses the next float above 300, about 0.00003 away. A comparison with a
    // tolerance would take the two as equal and leave the native value changed. The alias row
    // shows that the second property name reads and restores the basemap distance.
    const Case cases[] = {
        {"treeDistance", [](TerrainInstance& i) { i.SetTreeDistance(7); }, [](E::Terrain& t) { return t.get_treeDistance(); },
         [](TerrainInstance& i) { return i.GetTreeDistance(); }, 300},
        // Exact comparison: a value a hair away is restored too.
        {"treeDistance (near)", [](TerrainInstance& i) { i.SetTreeDistance(std::nextafter(300.0F, 400.0F)); },
         [](E::Terrain& t) { return t.get_treeDistance(); }, [](TerrainInstance& i) { return i.GetTreeDistance(); }, 300},
        {"lightmapIndex", [](TerrainInstance& i) { i.SetLightmapIndex(4); }, [](E::Terrain& t) { return float(t.get_lightmapIndex()); },
         [](TerrainInstance& i) { return float(i.GetLightmapIndex()); }, -1},
        {"castShadows", [](TerrainInstance& i) { i.SetCastShadows(false); }, [](E::Terrain& t) { return float(t.get_castShadows()); },
         [](TerrainInstance& i) { return float(i.GetCastShadows()); }, 1},
        {"basemapDistanceAlias", [](TerrainInstance& i) { i.SetBasemapDistance(9); },
         [](E::Terrain& t) { return t.get_basemapDistanceAlias(); }, [](TerrainInstance& i) { return i.GetBasemapDistance(); }, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.changeNative(*instance);
        s_Pushes.clear();
        float read = -1;
        Script([&] { read = c.read(*terrain); });
        EXPECT_EQ(read, c.copy);
        EXPECT_EQ(c.native(*instance), c.copy) << "the read restores the native value";
        // One push and not seventeen: a read restores the setting it was asked for and leaves the
        // others as they are.
        EXPECT_EQ(s_Pushes.size(), 1u);
        // Agreeing values push nothing.
        s_Pushes.clear();
        Script([&] { c.read(*terrain); });
        EXPECT_TRUE(s_Pushes.empty());
    }
    // The alias setter goes to the same setting.
    Script([&] { terrain->set_basemapDistanceAlias(250.0F); });
    EXPECT_EQ(terrain->m_BasemapDistance, 250.0F);
    EXPECT_EQ(instance->GetBasemapDistance(), 250.0F);
    // References compare as engine objects: a data the instance lost is put back.
    Ref<E::TerrainData> data = NewData();
    // From here on both the script copy and the instance refer to the data, which makes the next
    // step a change on the native side alone.
    Script([&] { terrain->set_terrainData(data); });
    // An empty PPtr drops the instance's reference while the script still holds the data. The next
    // read has to return the script's object and also give it back to the instance.
    instance->SetTerrainData(PPtr<TerrainData>());
    Ref<E::TerrainData> read;
    Script([&] { read = terrain->get_terrainData(); });
    EXPECT_EQ(read.Get(), data.Get());
    EXPECT_EQ(static_cast<::Object*>(instance->GetTerrainData()), Native(data));
    // Clears the copy and the instance's reference before the data is destroyed, so that neither
    // is left pointing at a dead object.
    Script([&] { terrain->set_terrainData(nullptr); });
    DestroyObjectImmediate(Native(data));
}

// Each synchronised property through the script class: its setter reaches
// its own native setter, and its getter compares with its own native value,
// putting the copy back when that one alone was changed.
TEST_F(TerrainScriptClassTest, EverySettingReachesItsOwnNativeSetterAndGetter)
{
    Ref<E::Terrain> terrain = NewTerrain("Settings");
    TerrainInstance* instance = InstanceOf(terrain);
    ASSERT_NE(instance, nullptr);
    // One row holds all it takes to try a setting alone: the setter, both ways to read it, a
    // native change to undo and the text of the push expected each time. The getter's and the
    // native result are floats, so bools compare as 0 and 1.
    struct Case
    {
        const char* push; // what the recorded native setter heard
        std::function<void(E::Terrain&)> set;
        std::function<float(E::Terrain&)> read;
        std::function<float(TerrainInstance&)> native;
        // Must leave the instance with a value other than the copy, or the read that follows would
        // have nothing to restore. The rows use 7 for most numbers, 0.75 for the density and true
        // for the flags whose copy is false.
        std::function<void(TerrainInstance&)> changeNative;
        float copy;
    };
    // Values apart from every default, so that a call reaching another setting shows.
    const Case cases[] = {
        {"TreeDistance=301", [](E::Terrain& t) { t.set_treeDistance(301); }, [](E::Terrain& t) { return t.get_treeDistance(); },
         [](TerrainInstance& i) { return i.GetTreeDistance(); }, [](TerrainInstance& i) { i.SetTreeDistance(7); }, 301},
        {"TreeBillboardDistance=41", [](E::Terrain& t) { t.set_treeBillboardDistance(41); },
         [](E::Terrain& t) { return t.get_treeBillboardDistance(); }, [](TerrainInstance& i) { return i.GetTreeBillboardDistance(); },
         [](TerrainInstance& i) { i.SetTreeBillboardDistance(7); }, 41},
        {"TreeCrossFadeLength=9", [](E::Terrain& t) { t.set_treeCrossFadeLength(9); },
         [](E::Terrain& t) { return t.get_treeCrossFadeLength(); }, [](TerrainInstance& i) { return i.GetTreeCrossFadeLength(); },
         [](TerrainInstance& i) { i.SetTreeCrossFadeLength(7); }, 9},
        {"TreeMaximumFullLODCount=13", [](E::Terrain& t) { t.set_treeMaximumFullLODCount(13); },
         [](E::Terrain& t) { return float(t.get_treeMaximumFullLODCount()); },
         [](TerrainInstance& i) { return float(i.GetTreeMaximumFullLODCount()); },
         [](TerrainInstance& i) { i.SetTreeMaximumFullLODCount(7); }, 13},
        {"DetailObjectDistance=61", [](E::Terrain& t) { t.set_detailObjectDistance(61); },
         [](E::Terrain& t) { return t.get_detailObjectDistance(); }, [](TerrainInstance& i) { return i.GetDetailObjectDistance(); },
         [](TerrainInstance& i) { i.SetDetailObjectDistance(7); }, 61},
        {"DetailObjectDensity=0.25", [](E::Terrain& t) { t.set_detailObjectDensity(0.25F); },
         [](E::Terrain& t) { return t.get_detailObjectDensity(); }, [](TerrainInstance& i) { return i.GetDetailObjectDensity(); },
         [](TerrainInstance& i) { i.SetDetailObjectDensity(0.75F); }, 0.25F},
        {"HeightmapPixelError=11", [](E::Terrain& t) { t.set_heightmapPixelError(11); },
         [](E::Terrain& t) { return t.get_heightmapPixelError(); }, [](TerrainInstance& i) { return i.GetHeightmapPixelError(); },
         [](TerrainInstance& i) { i.SetHeightmapPixelError(7); }, 11},
        {"BasemapDistance=777", [](E::Terrain& t) { t.set_basemapDistance(777); },
         [](E::Terrain& t) { return t.get_basemapDistance(); }, [](TerrainInstance& i) { return i.GetBasemapDistance(); },
         [](TerrainInstance& i) { i.SetBasemapDistance(7); }, 777},
        {"HeightmapMaximumLOD=2", [](E::Terrain& t) { t.set_heightmapMaximumLOD(2); },
         [](E::Terrain& t) { return float(t.get_heightmapMaximumLOD()); },
         [](TerrainInstance& i) { return float(i.GetHeightmapMaximumLOD()); }, [](TerrainInstance& i) { i.SetHeightmapMaximumLOD(7); }, 2},
        {"CastShadows=false", [](E::Terrain& t) { t.set_castShadows(false); }, [](E::Terrain& t) { return float(t.get_castShadows()); },
         [](TerrainInstance& i) { return float(i.GetCastShadows()); }, [](TerrainInstance& i) { i.SetCastShadows(true); }, 0},
        {"LightmapIndex=3", [](E::Terrain& t) { t.set_lightmapIndex(3); }, [](E::Terrain& t) { return float(t.get_lightmapIndex()); },
         [](TerrainInstance& i) { return float(i.GetLightmapIndex()); }, [](TerrainInstance& i) { i.SetLightmapIndex(7); }, 3},
        {"DrawTreesAndFoliage=false", [](E::Terrain& t) { t.set_drawTreesAndFoliage(false); },
         [](E::Terrain& t) { return float(t.get_drawTreesAndFoliage()); },
         [](TerrainInstance& i) { return float(i.GetDrawTreesAndFoliage()); }, [](TerrainInstance& i) { i.SetDrawTreesAndFoliage(true); }, 0},
        {"CollectDetailPatches=false", [](E::Terrain& t) { t.set_collectDetailPatches(false); },
         [](E::Terrain& t) { return float(t.get_collectDetailPatches()); },
         [](TerrainInstance& i) { return float(i.GetCollectDetailPatches()); },
         [](TerrainInstance& i) { i.SetCollectDetailPatches(true); }, 0},
    };
    // The rows share one terrain, so earlier settings keep their new values. That does no harm,
    // because each step empties the list first and then expects just the push of its own row.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.push);
        s_Pushes.clear();
        Script([&] { c.set(*terrain); });
        // Comparing the whole list proves two things at once: the value reached the right native
        // setter, and no other setting was pushed along with it.
        EXPECT_EQ(s_Pushes, std::vector<std::string>{c.push});
        EXPECT_EQ(c.native(*instance), c.copy);
        // Agreeing: the read pushes nothing.
        s_Pushes.clear();
        float read = -1;
        Script([&] { read = c.read(*terrain); });
        EXPECT_EQ(read, c.copy);
        EXPECT_TRUE(s_Pushes.empty());
        // This setting alone changed natively: the read puts the copy back through its own setter.
        c.changeNative(*instance);
        // Put back to -1 so that the result of the first read can't satisfy the check on the
        // second.
        read = -1;
        Script([&] { read = c.read(*terrain); });
        EXPECT_EQ(read, c.copy);
        EXPECT_EQ(s_Pushes, std::vector<std::string>{c.push});
        EXPECT_EQ(c.native(*instance), c.copy);
    }

    // The instance keeps its lightmap size; the copy still wins and is pushed on every read.
    s_Pushes.clear();
    // Stands outside the table because its two sides don't come to agree. The copy becomes 512 and
    // is pushed, the instance goes on reporting 1024, and so the next read finds a difference and
    // pushes 512 again.
    Script([&] { terrain->set_lightmapSize(512); });
    EXPECT_EQ(s_Pushes, std::vector<std::string>{"LightmapSize=512"});
    EXPECT_EQ(instance->GetLightmapSize(), 1024);
    s_Pushes.clear();
    int32_t size = 0;
    Script([&] { size = terrain->get_lightmapSize(); });
    EXPECT_EQ(size, 512);
    EXPECT_EQ(s_Pushes, std::vector<std::string>{"LightmapSize=512"});

    // The editor flags are the instance's own: no script copy.
    Script([&] { terrain->set_editorRenderFlags(5); });
    EXPECT_EQ(instance->GetEditorRenderFlags(), 5);
    // The opposite of the settings above: a native change to 6 is what the script reads back,
    // where a synchronised property would have returned its 5.
    instance->SetEditorRenderFlags(6);
    int32_t flags = 0;
    Script([&] { flags = terrain->get_editorRenderFlags(); });
    EXPECT_EQ(flags, 6);

    // The material template, compared as an engine object.
    ::Object* native = CreateObjectOfClass(ClassNameToId("Material"), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(native, nullptr);
    // The script object for the native material. Both are kept at hand, since the getter is
    // checked against the first and the instance against the second.
    Ref<E::Material> material(static_cast<E::Material*>(GetOrCreateScriptObject(native)));
    s_Pushes.clear();
    Script([&] { terrain->set_materialTemplate(material); });
    EXPECT_EQ(s_Pushes, std::vector<std::string>{"MaterialTemplate=object"});
    // The recorded text says no more than "object", so this is the check that the right material
    // arrived.
    EXPECT_EQ(static_cast<::Object*>(instance->GetMaterialTemplate()), native);
    s_Pushes.clear();
    Ref<E::Material> read;
    Script([&] { read = terrain->get_materialTemplate(); });
    EXPECT_EQ(read.Get(), material.Get());
    EXPECT_TRUE(s_Pushes.empty()) << "agreeing: nothing pushed";
    instance->SetMaterialTemplate(PPtr<Material>());
    // Emptied so that the next read has to deliver the material again.
    read = Ref<E::Material>();
    Script([&] { read = terrain->get_materialTemplate(); });
    EXPECT_EQ(read.Get(), material.Get());
    EXPECT_EQ(s_Pushes, std::vector<std::string>{"MaterialTemplate=object"});
    EXPECT_EQ(static_cast<::Object*>(instance->GetMaterialTemplate()), native);
    // Takes the material off the terrain before it is destroyed, for the copy and the instance
    // alike.
    Script([&] { terrain->set_materialTemplate(Ref<E::Material>()); });
    DestroyObjectImmediate(native);
}

// Four terrains in one scene: one gets its index shifted and its neighbours set, two become
// neighbours, and one is destroyed beforehand to see what is passed for it.
TEST_F(TerrainScriptClassTest, LightmapShiftsNeighboursAndDestructionWorkOnTheInstance)
{
    Ref<E::Terrain> terrain = NewTerrain("Middle");
    Script([&] { terrain->ShiftLightmapIndex(3); });
    // The default index is -1, so a shift by 3 gives 2. The script copy and the instance are both
    // checked, since a shift that moved one alone would be undone or hidden by the next read.
    EXPECT_EQ(terrain->m_LightmapIndex, 2);
    EXPECT_EQ(InstanceOf(terrain)->GetLightmapIndex(), 2);
    // Sets the index outright where the call above adds to it: the result is 5, not 2 + 5.
    Script([&] { terrain->SetLightmapIndex(5); });
    EXPECT_EQ(terrain->get_lightmapIndex(), 5);

    Ref<E::Terrain> left = NewTerrain("Left");
    Ref<E::Terrain> right = NewTerrain("Right");
    Ref<E::Terrain> gone = NewTerrain("Gone");
    // Destroys the whole game object while the test still holds the script object. The reference
    // is therefore not null, yet the terrain behind it is gone.
    Script([&] { E::Object::DestroyImmediate(Ref<E::Object>(gone->get_ownerGameObject().Get())); });
    // The arguments go left, top, right, bottom: the destroyed terrain stands at the top and an
    // empty reference at the bottom, and both must arrive as null handles.
    Script([&] { terrain->SetNeighbors(left, gone, right, Ref<E::Terrain>()); });
    ASSERT_EQ(s_Neighbours.size(), 5u);
    EXPECT_EQ(s_Neighbours[0], terrain->m_TerrainInstance);
    EXPECT_EQ(s_Neighbours[1], left->m_TerrainInstance);
    EXPECT_EQ(s_Neighbours[2], nullptr) << "a destroyed neighbour passes 0";
    EXPECT_EQ(s_Neighbours[3], right->m_TerrainInstance);
    EXPECT_EQ(s_Neighbours[4], nullptr);
    EXPECT_EQ(InstanceOf(terrain)->GetLeftNeighbor(), InstanceOf(left));
    EXPECT_EQ(InstanceOf(terrain)->GetRightNeighbor(), InstanceOf(right));

    // Destroying the component disables it, frees the instance and clears the handle.
    ITerrainManager* manager = ITerrainManager::Get();
    ASSERT_NE(manager, nullptr);
    // Looks for the instance by address and doesn't reach into it. The list is asked for again at
    // each call, so it reflects what was registered or removed in between.
    auto registered = [&](TerrainInstance* instance) {
        const auto& list = manager->QueryTerrainList();
        return std::find(list.begin(), list.end(), instance) != list.end();
    };
    EXPECT_TRUE(registered(InstanceOf(right)));
    // Destroys the component and leaves its game object in the scene.
    Script([&] { E::Object::DestroyImmediate(Ref<E::Object>(right.Get())); });
    EXPECT_EQ(right->m_TerrainInstance, nullptr);
    EXPECT_TRUE(registered(InstanceOf(left)));
    // Of the four terrains, "Gone" and "Right" are destroyed, which leaves "Middle" and "Left".
    // Both have no data, so data isn't needed for a terrain to be registered.
    EXPECT_EQ(manager->QueryTerrainList().size(), 2u);
}

// The test's reference keeps the script object in reach after its component is destroyed. Getters,
// setters and plain methods must all notice that and raise, instead of making a new instance for a
// dead component.
TEST_F(TerrainScriptClassTest, ADestroyedTerrainRaisesTheEmptyNullReferenceInEveryMemberThatNeedsTheInstance)
{
    Ref<E::Terrain> terrain = NewTerrain("Destroyed");
    Script([&] { E::Object::DestroyImmediate(Ref<E::Object>(terrain.Get())); });
    const std::pair<const char*, std::function<void()>> members[] = {
        {"treeDistance", [&] { terrain->get_treeDistance(); }},
        {"set_treeDistance", [&] { terrain->set_treeDistance(1); }},
        {"terrainData", [&] { terrain->get_terrainData(); }},
        {"editorRenderFlags", [&] { terrain->get_editorRenderFlags(); }},
        {"SampleHeight", [&] { terrain->SampleHeight(E::Vector3{1, 2, 3}); }},
        {"GetPosition", [&] { terrain->GetPosition(); }},
        {"Flush", [&] { terrain->Flush(); }},
        {"OnEnable", [&] { terrain->OnEnable(); }},
        {"ShiftLightmapIndex", [&] { terrain->ShiftLightmapIndex(1); }},
    };
    for (const auto& [name, call] : members)
    {
        SCOPED_TRACE(name);
        System::Exception* raised = RaisedBy(call);
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
        EXPECT_EQ(MessageOf(raised), "") << "the message is empty";
    }
    // The liveness check comes before the handle: a destroyed component that
    // still holds a live instance's handle raises all the same.
    Ref<E::Terrain> live = NewTerrain("Live");
    // Lends the dead terrain a handle that works. With the handle in order, the exception can come
    // from nothing but the check that the object is alive.
    terrain->set_nativeInstance(live->m_TerrainInstance);
    System::Exception* stale = RaisedBy([&] { terrain->get_treeDistance(); });
    EXPECT_EQ(ClassNameOf(stale), "System.NullReferenceException");
    // Takes the borrowed handle back, so that the instance again belongs to "Live" alone before
    // that terrain is told to free it.
    terrain->set_nativeInstance(nullptr);
    // The native call behind a handle of 0 raises too instead of reaching nothing.
    Script([&] { live->OnDestroy(); });
    // Reaches the internal call by its full signature. Terrain.Flush would go through the script
    // class and its checks; here the null handle arrives at the native side as it is.
    static ScriptCall<void(void*)> s_Flush("OrvelEngine.Terrain::Internal_Flush(System.IntPtr)");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { s_Flush(live->m_TerrainInstance); })), "System.NullReferenceException");
}

// Makes a terrain from data with a single call and looks at it from both sides: its components,
// its static mark, the data's list of users and the active terrain.
TEST_F(TerrainScriptClassTest, CreateTerrainObjectMakesAStaticEnabledTerrainSharingTheData)
{
    Ref<E::TerrainData> data = NewData();
    Ref<E::GameObject> made;
    Script([&] { made = E::Terrain::CreateTerrainObject(data); });
    ASSERT_NE(made.Get(), nullptr);
    GameObject* native = Native<GameObject>(made);
    // Exactly one entry: the static mark is set once, to true.
    EXPECT_EQ(s_StaticMarks, std::vector<bool>{true});
    Ref<E::Terrain> terrain;
    Ref<E::TerrainCollider> collider;
    Script([&] {
        terrain = made->GetComponent<E::Terrain>();
        collider = made->GetComponent<E::TerrainCollider>();
    });
    ASSERT_TRUE(terrain.Get() != nullptr && collider.Get() != nullptr);
    EXPECT_EQ(terrain->m_TerrainData.Get(), data.Get());
    EXPECT_EQ(static_cast<::Object*>(InstanceOf(terrain)->GetTerrainData()), Native(data));
    EXPECT_TRUE(Native<TerrainData>(data)->HasUser(native)) << "enabled: the data lists the game object";
    bool hasUser = false;
    // The same question asked through the script class, which has to give the same answer as the
    // native list above.
    Script([&] { hasUser = data->HasUser(made); });
    EXPECT_TRUE(hasUser);
    Ref<E::Terrain> active;
    Script([&] { active = E::Terrain::get_activeTerrain(); });
    // The terrain just made is the one terrain in this scene, so no other can be the active one.
    EXPECT_EQ(active.Get(), terrain.Get());
    // The game object goes before the data, so the terrain is taken down while the data it uses
    // still exists.
    Script([&] { E::Object::DestroyImmediate(Ref<E::Object>(made.Get())); });
    DestroyObjectImmediate(Native(data));
}

// Sets up three cases for the refresh: a terrain missing from its data's list of users, one that
// is on the list, and one with no data at all. The first must be put on the list, the second must
// stay and the third must be disabled.
TEST_F(TerrainScriptClassTest, RefreshTerrainUsersReenablesLostUsersAndDisablesTerrainsWithoutData)
{
    Ref<E::TerrainData> data = NewData();
    Ref<E::Terrain> lost = NewTerrain("Lost");
    Ref<E::Terrain> kept = NewTerrain("Kept");
    Ref<E::Terrain> bare = NewTerrain("Bare");
    Script([&] {
        lost->set_terrainData(data);
        kept->set_terrainData(data);
        // A terrain joins its data's users when it is enabled, not when the data is set. Switching
        // "Kept" off and on again after the data was set puts it on the list; "Lost" is left
        // without this step.
        kept->OnDisable();
        kept->OnEnable();
    });
    TerrainData& native = *Native<TerrainData>(data);
    GameObject* lostObject = Native<GameObject>(lost->get_ownerGameObject());
    GameObject* keptObject = Native<GameObject>(kept->get_ownerGameObject());
    EXPECT_FALSE(native.HasUser(lostObject)) << "set after its enable: not a user yet";
    EXPECT_TRUE(native.HasUser(keptObject));
    Script([&] { E::Terrain::RefreshTerrainUsers(); });
    EXPECT_TRUE(native.HasUser(lostObject));
    EXPECT_TRUE(native.HasUser(keptObject));
    Ref<Durnex::Array<Ref<E::Terrain>>> active;
    Script([&] { active = E::Terrain::get_activeTerrains(); });
    ASSERT_NE(active.Get(), nullptr);
    std::vector<E::Terrain*> listed;
    // Copies the script array into a plain vector so that std::count can search it by address.
    for (int32_t i = 0; i < Durnex::ArrayLength(active.Get()); ++i)
        listed.push_back(active->Data()[i].Get());
    EXPECT_EQ(std::count(listed.begin(), listed.end(), bare.Get()), 0) << "a terrain without data is disabled";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), lost.Get()), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), kept.Get()), 1);
    Script([&] {
        // Both terrains drop the data before it is destroyed below. They stay in the scene, which
        // the fixture takes down.
        lost->set_terrainData(nullptr);
        kept->set_terrainData(nullptr);
    });
    DestroyObjectImmediate(&native);
}

TEST_F(TerrainScriptClassTest, AnExceptionFromOneTerrainPassesOutOfRefreshTerrainUsers)
{
    // An instance left registered for a game object whose terrain component
    // went: the active list holds null for it, and the walk raises there.
    Ref<E::Terrain> orphan = NewTerrain("Orphan");
    // Calling Construct and Internal_OnEnable by name makes a second instance that the component
    // knows nothing of. Destroying the component frees the instance it holds, and this one stays
    // behind in the manager's list.
    static ScriptCall<void*(System::Object*)> s_Construct("OrvelEngine.Terrain::Construct()");
    static ScriptCall<void(void*)> s_Enable("OrvelEngine.Terrain::Internal_OnEnable(System.IntPtr)");
    void* stranded = nullptr;
    Script([&] {
        // The handle is kept here and not in the component. It is the sole way back to the
        // instance for the clean-up at the end.
        stranded = s_Construct(orphan.Get());
        s_Enable(stranded);
    });
    // Removes the component but not the game object, so the stranded instance still belongs to a
    // living object that no longer has a terrain component.
    Script([&] { E::Object::DestroyImmediate(Ref<E::Object>(orphan.Get())); });
    ASSERT_NE(stranded, nullptr);
    // The walk meets the null entry and the exception comes out to the caller instead of being
    // swallowed along the way.
    System::Exception* raised = RaisedBy([&] { E::Terrain::RefreshTerrainUsers(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    // The stranded instance goes the way the component would have sent it.
    static ScriptCall<void(void*)> s_Disable("OrvelEngine.Terrain::Internal_OnDisable(System.IntPtr)");
    static ScriptCall<void(void*)> s_Cleanup("OrvelEngine.Terrain::Cleanup(System.IntPtr)");
    Script([&] {
        // Disabling comes before Cleanup, as when a component is destroyed: the instance leaves
        // the manager's list while it still exists and is freed afterwards.
        s_Disable(stranded);
        s_Cleanup(stranded);
    });
    // Both instances are gone by now: the component's own went with it, and the stranded one has
    // just been freed.
    EXPECT_TRUE(ITerrainManager::Get()->QueryTerrainList().empty());
    // With no terrain active the walk has nothing to do.
    Script([&] { E::Terrain::RefreshTerrainUsers(); });
}

namespace
{
// Terrain data read from a file through the PersistentManager: a 17 x 17
// heightmap rising along x, 4 units a cell across, 10 units high at full sample.
class TerrainDataScriptTest : public TerrainScriptClassTest
{
protected:
    void SetUp() override
    {
        TerrainScriptClassTest::SetUp();
        // Must come before the load, which asks for "hills.assets" by a relative name.
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        TerrainHeightmapLayout layout;
        layout.scale = Vector3f(4.0F, 10.0F, 4.0F);
        // The largest sample is 16 * 1000 + 16 * 300 = 20800, below the 32767 that an int16_t can
        // hold, so the cast loses nothing.
        for (int z = 0; z < 17; ++z)
            for (int x = 0; x < 17; ++x)
                layout.heights.push_back(int16_t(x * 1000 + z * 300));
        SerializedFileWriter writer;
        // The 1 is the object's path id in the file, and the load below asks for the same number.
        // The body carries a tree besides the heightmap, which the test on removing trees counts
        // on.
        writer.AddObject(1, TerrainData::kClassID, FullTerrainBody(layout));
        ASSERT_TRUE(writer.WriteFile(m_Folder.File("hills.assets")));
        // The cast gives null if nothing was loaded and also if the object is of another class, so
        // the check that follows covers both.
        m_Data = dynamic_cast<TerrainData*>(m_Files->LoadObject(m_Files->InstanceIdFromPathAndPathId("hills.assets", 1)));
        ASSERT_NE(m_Data, nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the terrains using the data go first, then the manager that loaded
        // it, then the directory it was read from. The base TearDown comes last.
        DestroyScene();
        DestroyPersistentManager();
        ClearBaseDirectory();
        TerrainScriptClassTest::TearDown();
    }
    TestSupport::TempDirectory m_Folder{"terrain-script"};
    PersistentManager* m_Files = nullptr;
    // Belongs to what the persistent manager loaded; the tests use it but don't destroy it, unlike
    // data from NewData.
    TerrainData* m_Data = nullptr;
};
} // namespace

TEST_F(TerrainDataScriptTest, SampleHeightPositionAndTreesGoThroughTheCreatedTerrainsInstance)
{
    Ref<E::TerrainData> data(static_cast<E::TerrainData*>(GetOrCreateScriptObject(m_Data)));
    Ref<E::GameObject> made;
    Ref<E::Terrain> terrain;
    Script([&] {
        made = E::Terrain::CreateTerrainObject(data);
        terrain = made->GetComponent<E::Terrain>();
        made->get_transform()->set_position(E::Vector3{100.0F, 20.0F, 100.0F});
    });
    ASSERT_NE(terrain.Get(), nullptr);
    // (110, y, 120) is 10 and 20 units into the terrain: the height is the
    // data's own there, not counting the terrain's 20.
    const float expected = m_Data->GetHeightmap().GetInterpolatedHeight(10.0F / 64.0F, 20.0F / 64.0F);
    // Keeps the comparison below from passing on flat ground, where both sides would be 0. The
    // terrain is 16 cells of 4 units, 64 across, so 10 / 64 and 20 / 64 lie 2.5 and 5 cells in.
    ASSERT_GT(expected, 1.0F);
    float sampled = 0;
    E::Vector3 position{};
    Script([&] {
        // The -50 has no effect on the result: the height depends on x and z, and the y of the
        // place asked about is ignored.
        sampled = terrain->SampleHeight(E::Vector3{110.0F, -50.0F, 120.0F});
        position = terrain->GetPosition();
    });
    EXPECT_FLOAT_EQ(sampled, expected);
    EXPECT_EQ(position.x, 100.0F);
    EXPECT_EQ(position.y, 20.0F);
    EXPECT_EQ(position.z, 100.0F);

    // A tree reaches the data with its place and scales (the engine sets its height on the ground).
    const size_t before = m_Data->GetTreeDatabase().GetInstances().size();
    // The braces set every field to zero, so whatever isn't filled in below has a known value.
    E::TreeInstance tree{};
    tree.position = E::Vector3{0.25F, 0.0F, 0.5F};
    tree.widthScale = 1.5F;
    tree.heightScale = 2.0F;
    tree.color = E::Color32{10, 20, 30, 255};
    tree.prototypeIndex = 0;
    Script([&] { terrain->AddTreeInstance(tree); });
    const auto& trees = m_Data->GetTreeDatabase().GetInstances();
    // The file's data has trees of its own, so the count is compared with the one taken before,
    // and the new tree is expected at the end of the list.
    ASSERT_EQ(trees.size(), before + 1);
    EXPECT_EQ(trees.back().position.x, 0.25F);
    EXPECT_EQ(trees.back().position.z, 0.5F);
    EXPECT_EQ(trees.back().widthScale, 1.5F);
    EXPECT_EQ(trees.back().heightScale, 2.0F);
    Script([&] {
        terrain->Flush();
        terrain->ApplyDelayedHeightmapModification();
        terrain->OnTerrainChanged(E::TerrainChangedFlags::Heightmap);
        terrain->set_editorRenderFlags(3);
    });
    EXPECT_EQ(InstanceOf(terrain)->GetEditorRenderFlags(), 3);
    // Looks at the lowest bit alone, the one the reported heightmap change leaves pending on the
    // instance. Other bits may be set without failing the test.
    EXPECT_EQ(InstanceOf(terrain)->GetPendingChangeFlags() & 1, 1);
    Script([&] { E::Object::DestroyImmediate(Ref<E::Object>(made.Get())); });
}

// RemoveTrees through the script class: the position's x and y are the
// trees' x and z, and only trees of the prototype asked for within the radius go.
TEST_F(TerrainDataScriptTest, RemoveTreesTakesTheTreesOfThePrototypeAroundThePlaceGiven)
{
    Ref<E::TerrainData> data(static_cast<E::TerrainData*>(GetOrCreateScriptObject(m_Data)));
    Ref<E::GameObject> made;
    Ref<E::Terrain> terrain;
    Script([&] {
        made = E::Terrain::CreateTerrainObject(data);
        terrain = made->GetComponent<E::Terrain>();
    });
    ASSERT_NE(terrain.Get(), nullptr);
    // A reference to the database's own list and not a copy: the checks after each add and removal
    // read the current trees through it.
    const std::vector<TreeInstance>& trees = m_Data->GetTreeDatabase().GetInstances();
    // The file holds one tree at x 0.25, z 0.75; add its mirror at x 0.75, z 0.25.
    ASSERT_EQ(trees.size(), 1u);
    ASSERT_EQ(trees[0].position.x, 0.25F);
    ASSERT_EQ(trees[0].position.z, 0.75F);
    E::TreeInstance mirror{};
    // The first tree's place with x and z swapped. If RemoveTrees mixed up the two coordinates, it
    // would hit the other tree and the wrong x would be left over.
    mirror.position = E::Vector3{0.75F, 0.0F, 0.25F};
    mirror.widthScale = mirror.heightScale = 1.0F;
    mirror.prototypeIndex = 0;
    Script([&] { terrain->AddTreeInstance(mirror); });
    ASSERT_EQ(trees.size(), 2u);

    struct Case
    {
        const char* what;
        E::Vector2 position;
        float radius;
        // The index a tree must have to be removed; -1 takes trees of every prototype.
        int32_t prototype;
        std::vector<float> leftX; // x of the trees that stay, in order
    };
    // The rows work on the same trees, so their order matters. The first two remove nothing: one
    // asks for prototype 1 where the trees have 0, the other is 0.35 - 0.25 = 0.1 away with a
    // radius of 0.05. The third takes the mirror and the fourth the tree that is left.
    const Case cases[] = {
        {"another prototype", E::Vector2{0.75F, 0.25F}, 0.05F, 1, {0.25F, 0.75F}},
        {"out of reach", E::Vector2{0.75F, 0.35F}, 0.05F, 0, {0.25F, 0.75F}},
        {"the mirror", E::Vector2{0.75F, 0.25F}, 0.05F, 0, {0.25F}},
        {"any prototype", E::Vector2{0.25F, 0.75F}, 0.05F, -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Script([&] { terrain->RemoveTrees(c.position, c.radius, c.prototype); });
        std::vector<float> leftX;
        for (const TreeInstance& tree : trees)
            leftX.push_back(tree.position.x);
        EXPECT_EQ(leftX, c.leftX);
    }
    Script([&] { E::Object::DestroyImmediate(Ref<E::Object>(made.Get())); });
}

// A shift past either end of the index range stops at that end, whether
// script code or the engine's message asks for it.
TEST_F(TerrainScriptClassTest, LightmapShiftsPastTheIntegerRangeStopAtItsEnds)
{
    Ref<E::Terrain> terrain = NewTerrain("Far");
    struct Shift
    {
        int32_t from;
        int32_t offset;
        int32_t expected;
    };
    // The first four rows would overflow: 5 + INT32_MAX stops at INT32_MAX, and INT32_MIN - 1
    // stays at INT32_MIN. The last two must not be limited: INT32_MAX + INT32_MIN is exactly -1,
    // and 7 - 3 is 4.
    const Shift shifts[] = {{5, INT32_MAX, INT32_MAX}, {-2, INT32_MIN, INT32_MIN}, {INT32_MAX, 1, INT32_MAX},
                            {INT32_MIN, -1, INT32_MIN}, {INT32_MAX, INT32_MIN, -1}, {7, -3, 4}};
    for (const Shift& shift : shifts)
    {
        Script([&] {
            terrain->set_lightmapIndex(shift.from);
            terrain->ShiftLightmapIndex(shift.offset);
        });
        EXPECT_EQ(terrain->get_lightmapIndex(), shift.expected) << shift.from << " + " << shift.offset;
        EXPECT_EQ(InstanceOf(terrain)->GetLightmapIndex(), shift.expected);
    }
    // The same limit by way of the engine's message: 9 + INT32_MAX would overflow, so the index
    // stops at INT32_MAX.
    MessageData data = MessageData::FromInt(INT32_MAX);
    Script([&] { terrain->set_lightmapIndex(9); });
    SendMessageToObject(*Native(terrain), kShiftLightmapIndex, data);
    EXPECT_EQ(terrain->m_LightmapIndex, INT32_MAX);
}

// The scene integration shifts a loaded terrain's lightmap index by the
// message "ShiftLightmapIndex"; the script class answers it.
TEST_F(TerrainScriptClassTest, TheEnginesShiftLightmapIndexMessageShiftsTheScriptsIndex)
{
    Ref<E::Terrain> terrain;
    Script([&] { terrain = Durnex::New<E::GameObject>(S("Shifted"))->AddComponent<E::Terrain>(); });
    ASSERT_NE(terrain.Get(), nullptr);
    MessageData data = MessageData::FromInt(3);
    // Sent to the native component with no script call around it, as the engine does. The default
    // of -1 moves by 3 to 2.
    SendMessageToObject(*Native(terrain), kShiftLightmapIndex, data);
    EXPECT_EQ(terrain->m_LightmapIndex, 2);
    ASSERT_NE(terrain->m_TerrainInstance, nullptr);
    // The instance must follow as well. Its value is read directly here, because the script's
    // getter would first push its copy and so hide a shift that had not reached the instance.
    EXPECT_EQ(static_cast<TerrainInstance*>(terrain->m_TerrainInstance)->GetLightmapIndex(), 2);
}
} // namespace TerrainScriptClassTests
