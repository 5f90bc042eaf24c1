#pragma once
// Writes a player's data folder for tests and demo data: the global managers
// file with the first scene, one file per further scene, the shared assets of
// each scene and the built-in resource file. Every object is made from its
// registered class and written by its own transfer; references between the
// objects of one file are stored as references into that file.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Core/Math.h"

class Component;
class Object;

// A game object of a scene: its transform and other components (class
// names), its parent (an earlier entry of the scene, -1 for a root). The
// transform is of `transformClass`, a class derived from "Transform" (a UI
// object's "RectTransform"); any other name is logged and gives a plain one.
struct DataFolderGameObject
{
    std::string name;
    int parent = -1;
    Vector3f localPosition = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<std::string> components;
    bool active = true;
    std::string transformClass = "Transform";
};

// A named asset of a shared-assets or global managers file.
struct DataFolderAsset
{
    std::string className;
    std::string name;
};

struct DataFolderScene
{
    // The path BuildSettings stores, e.g. "Assets/Intro.scene".
    std::string path;
    std::vector<DataFolderGameObject> gameObjects;
    // Classes of the level managers written into the scene's file.
    std::vector<std::string> levelManagers;
    // Written after the scene's PreloadData in its shared-assets file.
    std::vector<DataFolderAsset> sharedAssets;
    // Called for each component made for the scene once it belongs to its
    // game object: it may set the component's fields and hand assets the
    // component references to `addToFile`, which writes them into the
    // scene's file (and deletes them after).
    std::function<void(Component& component, const std::function<void(Object&)>& addToFile)> prepareComponent;
    // Called for each level manager once made at its defaults, before it is
    // written: it may set the manager's fields (fog of the render settings).
    std::function<void(Object& manager)> prepareLevelManager;
};

// An asset loadable by path, stored in the global managers file.
struct DataFolderResource
{
    std::string path;
    DataFolderAsset asset;
};

struct DataFolderDescription
{
    std::vector<DataFolderScene> scenes;
    std::vector<DataFolderResource> resources;
    // Called for each global manager once made at its defaults (BuildSettings
    // already holding the scenes' paths), before it is written: it may set
    // the manager's fields.
    std::function<void(Object& manager)> prepareGlobalManager;
};

// The name of scene `index`'s shared-assets file.
std::string SharedAssetsFileName(int index);
// The built-in resource file's name inside a data folder.
constexpr const char* kDataFolderBuiltinResourcesName = "orvel default resources";

// Writes every file of the description into `folder` (which must exist).
// Global managers whose classes are registered are written at their
// defaults, except BuildSettings (the scenes' paths) and ResourceManager
// (the resource paths). False, with a logged error, when a file cannot be
// written.
bool WriteDataFolder(const std::string& folder, const DataFolderDescription& description);

// Two scenes with a few game objects and one resource path.
DataFolderDescription MakeDemoDataFolder();
