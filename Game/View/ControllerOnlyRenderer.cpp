/*
 * Ties a renderer's enabled state to the controller connection event. Start finds the renderer and
 * hides it, and from then on the handler copies each reported state to it.
 */
#include "Game/View/ControllerOnlyRenderer.h"
#include "Game/Core/InputMapper.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void ControllerOnlyRenderer::Start()
{
    m_Renderer = GetComponentInSelfOrChildren<E::Renderer>();
    m_Renderer->set_enabled(false);
}

void ControllerOnlyRenderer::OnEnable()
{
    // Stored because OnDisable must hand back this same delegate.
    m_ConnectionHandler =
        Durnex::Delegate<void(bool)>::Create<&ControllerOnlyRenderer::OnConnectionChanged>(Ref<ControllerOnlyRenderer>(this));
    ControllerWatcher::add_ConnectionChanged(m_ConnectionHandler);
}

void ControllerOnlyRenderer::OnDisable()
{
    ControllerWatcher::remove_ConnectionChanged(m_ConnectionHandler);
}

void ControllerOnlyRenderer::OnConnectionChanged(bool connected)
{
    m_Renderer->set_enabled(connected);
}
