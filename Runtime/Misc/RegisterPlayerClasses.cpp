#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloLayer.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbeGroup.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexStartupHooks.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/Pipeline.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SparseTexture.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/UnbuiltClassFieldRenames.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/LineRenderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/PreloadData.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIElement.h"
#include "Runtime/Text/GUILayer.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/BaseObject/ModuleRegistry.h"

void RegisterPlayerClasses()
{
    GameObject::RegisterClassCallbacks();
    Component::RegisterClassCallbacks();
    LevelGameManager::RegisterClassCallbacks();
    Transform::RegisterClassCallbacks();
    TimeManager::RegisterClassCallbacks();
    GlobalGameManager::RegisterClassCallbacks();
    Behaviour::RegisterClassCallbacks();
    GameManager::RegisterClassCallbacks();
    ParticleAnimator::RegisterClassCallbacks();
    InputManager::RegisterClassCallbacks();
    EllipsoidParticleEmitter::RegisterClassCallbacks();
    Pipeline::RegisterClassCallbacks();
    EditorExtension::RegisterClassCallbacks();
    Camera::RegisterClassCallbacks();
    Material::RegisterClassCallbacks();
    MeshRenderer::RegisterClassCallbacks();
    Renderer::RegisterClassCallbacks();
    ParticleRenderer::RegisterClassCallbacks();
    Texture::RegisterClassCallbacks();
    Texture2D::RegisterClassCallbacks();
    SceneSettings::RegisterClassCallbacks();
    GraphicsSettings::RegisterClassCallbacks();
    MeshFilter::RegisterClassCallbacks();
    OcclusionPortal::RegisterClassCallbacks();
    Mesh::RegisterClassCallbacks();
    Skybox::RegisterClassCallbacks();
    QualitySettings::RegisterClassCallbacks();
    Shader::RegisterClassCallbacks();
    TextAsset::RegisterClassCallbacks();
    ComputeShader::RegisterClassCallbacks();
    WorldParticleCollider::RegisterClassCallbacks();
    TagManager::RegisterClassCallbacks();
    RenderTexture::RegisterClassCallbacks();
    MeshParticleEmitter::RegisterClassCallbacks();
    ParticleEmitter::RegisterClassCallbacks();
    Cubemap::RegisterClassCallbacks();
    GUILayer::RegisterClassCallbacks();
    ScriptMapper::RegisterClassCallbacks();
    TrailRenderer::RegisterClassCallbacks();
    DelayedCallManager::RegisterClassCallbacks();
    TextMesh::RegisterClassCallbacks();
    RenderSettings::RegisterClassCallbacks();
    Light::RegisterClassCallbacks();
    CGProgram::RegisterClassCallbacks();
    DurnexBehaviour::RegisterClassCallbacks();
    DurnexScript::RegisterClassCallbacks();
    DurnexManager::RegisterClassCallbacks();
    RegisterDurnexStartupHooks();
    Texture3D::RegisterClassCallbacks();
    Projector::RegisterClassCallbacks();
    LineRenderer::RegisterClassCallbacks();
    Flare::RegisterClassCallbacks();
    Halo::RegisterClassCallbacks();
    LensFlare::RegisterClassCallbacks();
    FlareLayer::RegisterClassCallbacks();
    HaloLayer::RegisterClassCallbacks();
    HaloManager::RegisterClassCallbacks();
    Font::RegisterClassCallbacks();
    PlayerSettings::RegisterClassCallbacks();
    NamedObject::RegisterClassCallbacks();
    GUITexture::RegisterClassCallbacks();
    GUIText::RegisterClassCallbacks();
    GUIElement::RegisterClassCallbacks();
    SkinnedMeshRenderer::RegisterClassCallbacks();
    BuildSettings::RegisterClassCallbacks();
    AssetBundle::RegisterClassCallbacks();
    ResourceManager::RegisterClassCallbacks();
    NetworkView::RegisterClassCallbacks();
    NetworkManager::RegisterClassCallbacks();
    PreloadData::RegisterClassCallbacks();
    MasterServerInterface::RegisterClassCallbacks();
    LightmapSettings::RegisterClassCallbacks();
    SparseTexture::RegisterClassCallbacks();
    WindZone::RegisterClassCallbacks();
    SubstanceArchive::RegisterClassCallbacks();
    ProceduralMaterial::RegisterClassCallbacks();
    ProceduralTexture::RegisterClassCallbacks();
    OcclusionArea::RegisterClassCallbacks();
    LightProbes::RegisterClassCallbacks();
    ParticleSystem::RegisterClassCallbacks();
    ParticleSystemRenderer::RegisterClassCallbacks();
    LODGroup::RegisterClassCallbacks();
    SpriteRenderer::RegisterClassCallbacks();
    Sprite::RegisterClassCallbacks();
    LightProbeGroup::RegisterClassCallbacks();

    RegisterUnbuiltClassFieldRenames();

    ModuleRegistry::RunClassRegistrations();
}
