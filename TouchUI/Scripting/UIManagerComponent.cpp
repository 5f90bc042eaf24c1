#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Input/ScriptApiEngineAccess.h"

namespace
{
// The script calls keep no state: every manager shares one access object.
ScriptApiEngineAccess& EngineAccess()
{
    static ScriptApiEngineAccess s_Access;
    return s_Access;
}
} // namespace

void UIManagerComponent::Awake()
{
    if (m_Manager != nullptr)
        return;
    m_Manager = new UIManager(EngineAccess());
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

void UIManagerComponent::OnDestroy()
{
    delete m_Manager;
    m_Manager = nullptr;
}

// A component collected without OnDestroy (its scene torn down with the
// runtime) still lets go of its manager.
void UIManagerComponent::Finalize()
{
    delete m_Manager;
    m_Manager = nullptr;
}
