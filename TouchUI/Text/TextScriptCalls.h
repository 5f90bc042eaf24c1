#pragma once
// The script-call steps a text takes about its own object and the scene's
// UI manager that need more than one call: its object's name, the mesh
// filter and renderer beside it (added when missing), and the defaults the
// UI manager offers texts (its fallback font and material, its first UI
// camera).
#include <string>

namespace OrvelEngine
{
class Camera;
class DurnexBehaviour;
class Material;
class MeshFilter;
class Renderer;
class TextAsset;
} // namespace OrvelEngine

namespace TextScriptCalls
{
std::string ObjectName(OrvelEngine::DurnexBehaviour& component);
// The mesh filter and renderer of the component's object, added when missing.
OrvelEngine::MeshFilter* MeshFilterOf(OrvelEngine::DurnexBehaviour& component);
OrvelEngine::Renderer* MeshRendererOf(OrvelEngine::DurnexBehaviour& component);

// The settings of the component that carries the scene's UI manager; null
// without one.
OrvelEngine::TextAsset* DefaultFontAsset();
OrvelEngine::Material* DefaultFontMaterial();
// The camera of the manager's first UI camera record; null without one.
OrvelEngine::Camera* FirstUICamera();
} // namespace TextScriptCalls
