#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The engine's script image "OrvelEngine.dll": the script classes of the
// engine, each registered by the function its own file exports. The engine
// start-up declares the image with RegisterEngineScriptImage (installed
// here at each engine start), and the script manager opens it.

// Every engine script class, in dependency order.
void RegisterEngineScriptImage(Durnex::Image* image);
// The math value types and Mathf alone, for images assembled by tests.
void RegisterEngineMathClasses(Durnex::Image* image);
// Object, Component, Behaviour, Transform, GameObject and the classes that
// go with them (after the math classes, which they use).
void RegisterEngineObjectClasses(Durnex::Image* image);
// Time, Random, PlayerPrefs, LayerMask, SystemInfo, Debug, Gizmos, the
// unhandled-exception handler and the networking records (after the object
// classes, which they use).
void RegisterEngineServiceClasses(Durnex::Image* image);
// The 2D physics classes: colliders, the hit record and the queries (after
// the object classes).
void RegisterEnginePhysics2DClasses(Durnex::Image* image);
// AudioClip with its sample delegates, AudioSource with AudioRolloffMode, and
// NameAndFlags (after the object classes).
void RegisterEngineAudioClasses(Durnex::Image* image);
// Texture, Texture2D, RenderTexture, Mesh, BoneWeight, Graphics, Particle,
// the gradient classes, Screen and Resolution (after the object classes;
// the physics and camera classes take textures and meshes).
void RegisterEngineRenderingClasses(Durnex::Image* image);
// The 3D physics classes: colliders, the hit record and the queries (after
// the object classes).
void RegisterEnginePhysicsClasses(Durnex::Image* image);
// Camera, Material, the renderer classes, GUILayer and the mouse-event
// emulation (after the physics and rendering classes).
void RegisterEngineMouseEventClasses(Durnex::Image* image);
// Terrain, TreeInstance and TerrainChangedFlags (after DurnexBehaviour, the
// physics classes and Material).
void RegisterEngineTerrainClasses(Durnex::Image* image);
// Font, the text generator and its value types (after the material classes).
void RegisterEngineTextClasses(Durnex::Image* image);
// The social platform: its records, transfer records and GameCenterPlatform
// (after the texture classes).
void RegisterEngineSocialClasses(Durnex::Image* image);
// The animation classes: Animation with its states and their
// enumerator, the clip, AnimationEvent, Animator with its controller and the
// animator value types (after the object classes and TrackedHandle).
void RegisterEngineAnimationClasses(Durnex::Image* image);
// The script GUI: contents, styles, skins, the controls and their utility
// (after the text and texture classes).
void RegisterEngineGUIClasses(Durnex::Image* image);
