#pragma once
// The engine started with only the classes a network manager needs (game
// objects and transforms to hear its messages, the managers and views), for programs
// that run managers outside a test fixture: the fuzz target, the benchmark
// and the client program. Call once per process.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

// `beforeHandlerTables` runs after the class initialisations, before the
// message handler tables are built: where a program registers its handlers.
inline void StartNetworkEngine(void (*beforeHandlerTables)() = nullptr)
{
    RuntimeInitialize();
    EditorExtension::RegisterClassCallbacks();
    GameObject::RegisterClassCallbacks();
    Component::RegisterClassCallbacks();
    Transform::RegisterClassCallbacks();
    GameManager::RegisterClassCallbacks();
    GlobalGameManager::RegisterClassCallbacks();
    NetworkManager::RegisterClassCallbacks();
    MasterServerInterface::RegisterClassCallbacks();
    NetworkView::RegisterClassCallbacks();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    if (beforeHandlerTables != nullptr)
        beforeHandlerTables();
    BuildMessageHandlerTables();
}

inline NetworkManager* MakeNetworkManager()
{
    return static_cast<NetworkManager*>(CreateObjectOfClass(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// An active game object with a Transform and a NetworkView observing it, in
// `mode`, with the scene identifier `sceneID`; the view links into the
// manager in slot 13.
inline NetworkView* MakeNetworkViewObject(uint32_t sceneID, int32_t mode)
{
    GameObject* object = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->AddComponentInternal(static_cast<Component*>(CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    object->Activate();
    NetworkView* view = static_cast<NetworkView*>(CreateObjectOfClass(NetworkView::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->AddComponentInternal(view);
    view->ResetToDefaults();
    view->SetStateSynchronization(mode);
    view->SetViewID(NetworkViewID::MakeSceneID(sceneID));
    return view;
}
