/*
 * Holds the fixed list that ties each built-in resource's path id to its file name and class name,
 * and hands it out as a read-only span. BuiltinResources::RegisterDefaultResources walks that span
 * and passes each row to AddResource, which turns the class name into a class id and asks the
 * PersistentManager for an instance id. Lookups don't depend on the order of the rows here,
 * because the table is sorted after they are added.
 */
#include "Runtime/Streaming/BuiltinResourceRows.h"

namespace
{
// A path id must be the object's id in the resource file, since its instance id is made from it; a
// wrong number ties the name to another object or to none. The ids have gaps (10200 is followed by
// 10202), so a row's position says nothing about its id. Names are compared byte by byte, so
// prefix, case and spelling all count: "box.png" does not find "GameSkin/box.png". A new row needs
// an unused pair of name and class, and a string literal as its name, because the table keeps the
// pointer.
const BuiltinResourceRow kRows[] = {
    // Internal shaders.
    {17, "Internal-ErrorShader.shader", "Shader"},
    {60, "Shadow-ScreenBlur.shader", "Shader"},
    {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {67, "Shadow-ScreenBlurRotated.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10101, "Font.shader", "Shader"},
    {10753, "Sprites-Default.shader", "Shader"},
    // Textures; "Arial.ttf" is the default font's.
    {10001, "Soft.psd", "Texture2D"},
    {10103, "Arial.ttf", "Texture2D"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    // The GUI skin's textures (the names are kept as shipped, misspelling included).
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    // Materials: the default font's and the default sprite material.
    {10100, "Arial.ttf", "Material"},
    {10754, "Sprites-Default.mat", "Material"},
    // The default font.
    {10102, "Arial.ttf", "Font"},
    // Primitive meshes.
    {10200, "Sphere.fbx", "Mesh"},
    {10202, "Cube.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    // The immediate-mode GUI skin.
    {11000, "GameSkin/GameSkin.guiskin", "DurnexBehaviour"},
    // Scripts.
    {11998, "DeveloperConsole", "DurnexScript"},
    {11999, "UserAuthorizationDialog", "DurnexScript"},
    {12000, "Terrain", "DurnexScript"},
    {12001, "GUISkin", "DurnexScript"},
};
} // namespace

std::span<const BuiltinResourceRow> GetBuiltinResourceRows()
{
    // The array has static storage, so the span stays valid after the call. Its length comes from
    // the array type, so adding a row needs no count changed.
    return kRows;
}
