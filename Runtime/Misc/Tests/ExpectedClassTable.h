/*
 * Holds reference data for tests as three function-local tables: the classes with id, base and
 * abstractness, the modules with the classes they bring, and the ids of classes that have code of
 * their own. The tables are joined by hand. Modules give class names, which FindExpected turns
 * into class entries, while the built list gives ids that match the classId of an entry. Nothing
 * here checks that the three agree, so a class added, renamed or renumbered in one has to be
 * followed through the others.
 */
#pragma once
// The player's class table as the engine's data files know it, written out
// here once and independently of the code that registers the classes.
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"

namespace classlist_test
{
// One row of the class table, filled by position from a braced list. classId and baseClassId have
// the same type, so swapping those two fields would still compile and silently turn every row
// around.
struct ExpectedClass
{
    // The table's key, unique among its rows but not an index into it: ids have gaps, with no 7 or
    // 10, so class 8 sits in the eighth row, at index 7.
    ClassID classId;
    // Points at a string literal, which lives as long as the program. Comparing two of these
    // pointers with == would compare addresses, not text.
    const char* name;
    // The id of the direct parent only; further ancestors are found by following rows.
    // PolygonCollider2D goes 60, 69, 53, 8, 2, 18, 0 and then -1, which only Object has and which
    // ends the walk.
    ClassID baseClassId;
    // Not the same as having subclasses: Component (2) and EditorExtension (18) are parents of
    // other rows and still false here.
    bool isAbstract;
};

// The table is built on the first call and every caller gets the same one, also across source
// files, since the function is inline. It is const, so its rows never move and pointers to them
// stay good until the program's statics are destroyed.
inline const std::vector<ExpectedClass>& ExpectedClasses()
{
    // Rows ascend by id, which does not put parents first: GameObject (1) names 18 and
    // AnchoredJoint2D (229) names 230. Code that goes through the rows once cannot count on having
    // met the base already.
    static const std::vector<ExpectedClass> table = {
        {0, "Object", -1, true}, {1, "GameObject", 18, false}, {2, "Component", 18, false},
        {3, "LevelGameManager", 9, true}, {4, "Transform", 2, false}, {5, "TimeManager", 6, false},
        {6, "GlobalGameManager", 9, true}, {8, "Behaviour", 2, true}, {9, "GameManager", 0, true},
        {11, "AudioManager", 6, false}, {12, "ParticleAnimator", 2, false}, {13, "InputManager", 6, false},
        {15, "EllipsoidParticleEmitter", 88, false}, {17, "Pipeline", 2, false}, {18, "EditorExtension", 0, false},
        {19, "Physics2DSettings", 6, false}, {20, "Camera", 8, false}, {21, "Material", 130, false},
        {23, "MeshRenderer", 25, false}, {25, "Renderer", 2, true}, {26, "ParticleRenderer", 25, false},
        {27, "Texture", 130, true}, {28, "Texture2D", 27, false}, {29, "SceneSettings", 3, false},
        {30, "GraphicsSettings", 6, false}, {33, "MeshFilter", 2, false}, {41, "OcclusionPortal", 2, false},
        {43, "Mesh", 130, false}, {45, "Skybox", 8, false}, {47, "QualitySettings", 6, false},
        {48, "Shader", 49, false}, {49, "TextAsset", 130, false}, {50, "Rigidbody2D", 2, false},
        {53, "Collider2D", 8, true}, {54, "Rigidbody", 2, false}, {55, "PhysicsManager", 6, false},
        {56, "Collider", 2, true}, {57, "Joint", 2, true}, {58, "CircleCollider2D", 53, false},
        {59, "HingeJoint", 57, false}, {60, "PolygonCollider2D", 69, false}, {61, "BoxCollider2D", 53, false},
        {62, "PhysicsMaterial2D", 130, false}, {64, "MeshCollider", 56, false}, {65, "BoxCollider", 56, false},
        {68, "EdgeCollider2D", 53, false}, {69, "PolygonColliderBase2D", 53, true}, {72, "ComputeShader", 130, false},
        {74, "AnimationClip", 207, false}, {75, "ConstantForce", 8, false}, {76, "WorldParticleCollider", 2, false},
        {78, "TagManager", 6, false}, {81, "AudioListener", 180, false}, {82, "AudioSource", 180, false},
        {83, "AudioClip", 130, false}, {84, "RenderTexture", 27, false}, {87, "MeshParticleEmitter", 88, false},
        {88, "ParticleEmitter", 2, true}, {89, "Cubemap", 28, false}, {90, "Avatar", 130, false},
        {91, "AnimatorController", 93, false}, {92, "GUILayer", 8, false},
        {93, "RuntimeAnimatorController", 130, true}, {94, "ScriptMapper", 6, false}, {95, "Animator", 8, false},
        {96, "TrailRenderer", 25, false}, {98, "DelayedCallManager", 6, false}, {102, "TextMesh", 2, false},
        {104, "RenderSettings", 3, false}, {108, "Light", 8, false}, {109, "CGProgram", 49, false},
        {111, "Animation", 8, false}, {114, "DurnexBehaviour", 8, false}, {115, "DurnexScript", 49, false},
        {116, "DurnexManager", 6, false}, {117, "Texture3D", 27, false}, {119, "Projector", 8, false},
        {120, "LineRenderer", 25, false}, {121, "Flare", 130, false}, {122, "Halo", 8, false},
        {123, "LensFlare", 8, false}, {124, "FlareLayer", 8, false}, {125, "HaloLayer", 8, false},
        {126, "NavMeshLayers", 6, false}, {127, "HaloManager", 3, false}, {128, "Font", 130, false},
        {129, "PlayerSettings", 6, false}, {130, "NamedObject", 18, true}, {131, "GUITexture", 133, false},
        {132, "GUIText", 133, false}, {133, "GUIElement", 8, true}, {134, "PhysicMaterial", 130, false},
        {135, "SphereCollider", 56, false}, {136, "CapsuleCollider", 56, false},
        {137, "SkinnedMeshRenderer", 25, false}, {138, "FixedJoint", 57, false}, {140, "RaycastCollider", 56, false},
        {141, "BuildSettings", 6, false}, {142, "AssetBundle", 130, false}, {143, "CharacterController", 56, false},
        {144, "CharacterJoint", 57, false}, {145, "SpringJoint", 57, false}, {146, "WheelCollider", 56, false},
        {147, "ResourceManager", 6, false}, {148, "NetworkView", 8, false}, {149, "NetworkManager", 6, false},
        {150, "PreloadData", 130, false}, {153, "ConfigurableJoint", 57, false}, {154, "TerrainCollider", 56, false},
        {155, "MasterServerInterface", 6, false}, {156, "TerrainData", 130, false},
        {157, "LightmapSettings", 3, false}, {158, "WebCamTexture", 27, false}, {160, "InteractiveCloth", 183, false},
        {161, "ClothRenderer", 25, false}, {163, "SkinnedCloth", 183, false}, {164, "AudioReverbFilter", 181, false},
        {165, "AudioHighPassFilter", 181, false}, {166, "AudioChorusFilter", 181, false},
        {167, "AudioReverbZone", 8, false}, {168, "AudioEchoFilter", 181, false},
        {169, "AudioLowPassFilter", 181, false}, {170, "AudioDistortionFilter", 181, false},
        {171, "SparseTexture", 27, false}, {180, "AudioBehaviour", 8, true}, {181, "AudioFilter", 8, true},
        {182, "WindZone", 8, false}, {183, "Cloth", 8, true}, {184, "SubstanceArchive", 130, false},
        {185, "ProceduralMaterial", 21, false}, {186, "ProceduralTexture", 27, false}, {191, "OffMeshLink", 8, false},
        {192, "OcclusionArea", 2, false}, {193, "Tree", 2, false}, {194, "NavMesh", 130, false},
        {195, "NavMeshAgent", 8, false}, {196, "NavMeshSettings", 3, false}, {197, "LightProbes", 130, false},
        {198, "ParticleSystem", 2, false}, {199, "ParticleSystemRenderer", 25, false}, {205, "LODGroup", 2, false},
        {207, "Motion", 130, true}, {208, "NavMeshObstacle", 8, false}, {212, "SpriteRenderer", 25, false},
        {213, "Sprite", 130, false}, {220, "LightProbeGroup", 8, false},
        {221, "AnimatorOverrideController", 93, false}, {222, "CanvasRenderer", 2, false}, {223, "Canvas", 8, false},
        {224, "RectTransform", 4, false}, {225, "CanvasGroup", 8, false}, {229, "AnchoredJoint2D", 230, true},
        {230, "Joint2D", 8, true}, {231, "SpringJoint2D", 229, false}, {232, "DistanceJoint2D", 229, false},
        {233, "HingeJoint2D", 229, false}, {234, "SliderJoint2D", 229, false}, {235, "WheelJoint2D", 229, false},
    };
    return table;
}

// One module and the classes it brings. The last field has a default, so a row may leave it out; a
// field added before it would shift what the rows' braces fill.
struct ExpectedModule
{
    // A label for people, such as "3D physics". It is not a class name and FindExpected does not
    // know it.
    const char* what;
    std::vector<std::string> classNames;
    // Whether the module binds script calls of its own.
    bool hasInternalCalls = false;
};

// In the order the module registry adds them.
inline const std::vector<ExpectedModule>& ExpectedModules()
{
    // The order of the rows is part of the expectation, so a new module goes where the registry
    // adds it, not at the end by habit. Class names are spelled as in the class table, abstract
    // bases such as Collider included. Navigation and canvas leave out the flag and so get false.
    static const std::vector<ExpectedModule> modules = {
        {"navigation", {"NavMeshLayers", "NavMesh", "NavMeshAgent", "NavMeshSettings", "OffMeshLink", "NavMeshObstacle"}},
        {"animation",
         {"Animation", "AnimationClip", "RuntimeAnimatorController", "AnimatorController", "Animator", "Avatar", "Motion",
          "AnimatorOverrideController"},
         true},
        {"3D physics",
         {"Rigidbody", "PhysicsManager", "Collider", "Joint", "HingeJoint", "MeshCollider", "BoxCollider", "ConstantForce",
          "PhysicMaterial", "SphereCollider", "CapsuleCollider", "FixedJoint", "RaycastCollider", "CharacterController",
          "CharacterJoint", "SpringJoint", "WheelCollider", "ConfigurableJoint", "Cloth", "InteractiveCloth",
          "ClothRenderer", "SkinnedCloth", "TerrainCollider"},
         true},
        {"terrain", {"TerrainData", "Tree"}, true},
        {"2D physics",
         {"Physics2DSettings", "Rigidbody2D", "Collider2D", "CircleCollider2D", "PolygonCollider2D",
          "PolygonColliderBase2D", "BoxCollider2D", "EdgeCollider2D", "Joint2D", "AnchoredJoint2D", "SpringJoint2D",
          "DistanceJoint2D", "HingeJoint2D", "SliderJoint2D", "WheelJoint2D", "PhysicsMaterial2D"},
         true},
        {"audio",
         {"AudioManager", "AudioListener", "AudioSource", "AudioClip", "AudioBehaviour", "AudioReverbFilter",
          "AudioHighPassFilter", "AudioChorusFilter", "AudioReverbZone", "AudioEchoFilter", "AudioLowPassFilter",
          "AudioDistortionFilter", "AudioFilter", "WebCamTexture"},
         true},
        {"canvas", {"CanvasRenderer", "CanvasGroup", "RectTransform", "Canvas"}},
    };
    return modules;
}

// The classes whose own code exists; every other registered class must be
// listed as unbuilt.
inline const std::vector<ClassID>& BuiltClassIds()
{
    // Not sorted: the ids ascend up to 235 and then go on with 12, 15 and 26, so a binary search
    // would miss entries. Abstract classes are listed too, such as 0 and 3. Every id of the class
    // table occurs here, which leaves none of its rows over as unbuilt.
    static const std::vector<ClassID> ids = {0, 1, 2, 3, 4, 5, 6, 8, 9, 11, 13, 17, 18, 19, 20, 21, 23, 25, 27, 28, 30, 33, 43, 45,
                                             47, 48, 49, 50, 53, 54, 55, 56, 58, 60, 61, 62, 64, 65, 68, 69, 72, 74, 78, 81, 82,
                                             83, 84, 89, 94, 98, 102, 104, 108, 109, 111, 114, 115, 116, 117, 128, 129, 130, 134,
                                             135, 136, 137, 141, 142, 147, 150, 157, 158, 164, 165, 166, 167, 168, 169, 170, 171,
                                             180, 181, 182, 184, 185, 186, 197, 198, 199, 207, 212, 213, 220, 229, 230, 231,
                                             232, 233, 234, 235, 12, 15, 26, 76, 87, 88, 96, 120, 29, 41, 192, 205, 149, 155,
                                             92, 131, 132, 133, 222, 223, 224, 225, 156, 148, 193, 90, 91, 93, 221,
                                             126, 194, 196, 57, 59, 75, 138, 140, 143, 144, 145, 146, 153, 191, 195, 208,
                                             154, 160, 161, 163, 183, 119, 121, 122, 123, 124, 125, 127, 95};
    return ids;
}

// Looks a class up by its exact, case-sensitive name, for instance "Rigidbody2D" to the row with
// id 50 and base 2. The result points into the shared table, so the caller must not delete it.
inline const ExpectedClass* FindExpected(const std::string& name)
{
    // Taken by reference on purpose: with a copy, the address returned below would be that of a
    // loop variable already gone.
    for (const ExpectedClass& entry : ExpectedClasses())
    {
        // The std::string on the left makes this compare characters rather than pointers.
        if (name == entry.name)
            return &entry;
    }
    // An unknown name is an ordinary result, not a failure, so callers test for null before they
    // read the row.
    return nullptr;
}
} // namespace classlist_test
