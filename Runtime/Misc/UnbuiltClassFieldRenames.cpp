#include "Runtime/Misc/UnbuiltClassFieldRenames.h"
#include "Runtime/Serialize/FieldRenameTable.h"

namespace
{
struct FieldRename
{
    const char* className;
    const char* oldName;
    const char* newName;
};

// Grouped by the module that owns each class.
constexpr FieldRename kUnbuiltClassFieldRenames[] = {
    // Runtime/Camera
    {"Camera", "is ortho graphic", "orthographic"},
    {"Projector", "m_IsOrthoGraphic", "m_Orthographic"},
    {"Projector", "m_OrthoGraphicSize", "m_OrthographicSize"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    // Runtime/Graphics/Mesh
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    // Runtime/Misc
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    // Runtime/IMGUI
    {"GUISkin", "customStyles", "m_CustomStyles"},
    // Runtime/Physics2D
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    // Runtime/Dynamics
    {"PhysicMaterial", "bouncyness", "bounciness"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
};
} // namespace

void RegisterUnbuiltClassFieldRenames()
{
    for (const FieldRename& rename : kUnbuiltClassFieldRenames)
        RegisterRenamedField(rename.className, rename.oldName, rename.newName);
}
