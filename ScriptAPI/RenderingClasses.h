#pragma once
// Script classes of rendering: cameras, materials, shaders, textures, sprites, meshes, fonts and text, particles, terrain and the GUI layer.
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/GUILayer.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Terrain.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/Texture.h"
