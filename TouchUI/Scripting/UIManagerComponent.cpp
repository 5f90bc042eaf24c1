#include "TouchUI/Scripting/UIManagerComponent.h"
#include <map>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/FontCache.h"

namespace
{
// Which component carries each working manager, so the kit can find the
// object of the scene's manager.
std::map<const UIManager*, UIManagerComponent*>& Owners()
{
    static std::map<const UIManager*, UIManagerComponent*> s_Owners;
    return s_Owners;
}
} // namespace

UIManagerComponent* UIManagerOwnerComponent()
{
    UIManager* manager = UIManager::get_instance();
    auto found = manager != nullptr ? Owners().find(manager) : Owners().end();
    return found != Owners().end() ? found->second : nullptr;
}

OrvelEngine::GameObject* UIManagerOwnerObject()
{
    UIManagerComponent* owner = UIManagerOwnerComponent();
    return owner != nullptr ? owner->get_ownerGameObject().Get() : nullptr;
}

void UIManagerComponent::Awake()
{
    if (m_Manager != nullptr)
        return;
    m_Manager = new UIManager();
    Owners()[m_Manager] = this;
    m_Manager->pointerMode = static_cast<PointerMode>(pointerMode);
    m_Manager->dragThreshold = dragThreshold;
    m_Manager->rayDragDistance = rayDragDistance;
    m_Manager->rayLayers = rayLayers;
    m_Manager->logNonUIHits = logNonUIHits;
    m_Manager->Awake();
}

void UIManagerComponent::Start()
{
    if (m_Manager != nullptr)
        m_Manager->Start();
}

void UIManagerComponent::Update()
{
    if (m_Manager != nullptr)
        m_Manager->Update();
}

void UIManagerComponent::OnLevelWasLoaded(int32_t)
{
    if (m_Manager != nullptr)
        m_Manager->OnLevelLoaded();
}

void UIManagerComponent::OnDestroy()
{
    Owners().erase(m_Manager);
    delete m_Manager;
    m_Manager = nullptr;
    // The fonts read for the scene's texts go with the last manager, while
    // the engine that allocated them still runs; texts that live on keep
    // their own fonts.
    if (Owners().empty())
        FontCache::Clear();
}

// A component collected without OnDestroy (its scene torn down with the
// runtime) still lets go of its manager.
void UIManagerComponent::Finalize()
{
    Owners().erase(m_Manager);
    delete m_Manager;
    m_Manager = nullptr;
}
