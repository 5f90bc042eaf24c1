#pragma once
// Classes that hold references and an opaque payload, for the cloning and
// unused-asset tests. Each stands in for a class of a module not built here
// (materials, textures, meshes, renderers, asset bundles) under its real
// class id, so that the id-based rules of those features apply to it.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Called from every holder's AwakeAfterLoad (object, mode).
inline std::function<void(Object&, int)>& HolderAwakeHook()
{
    static std::function<void(Object&, int)> s_Hook;
    return s_Hook;
}

// The fields every holder serializes: references to other objects and an
// opaque payload.
struct HeldReferences
{
    virtual ~HeldReferences() = default;
    void AddReference(const Object* object) { references.push_back(PPtr<Object>(object != nullptr ? object->GetInstanceID() : 0)); }
    std::vector<InstanceID> ReferenceIds() const
    {
        std::vector<InstanceID> ids;
        for (const PPtr<Object>& reference : references)
            ids.push_back(reference.GetInstanceID());
        return ids;
    }
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer)
    {
        transfer.Transfer(references, "m_References");
        transfer.Transfer(payload, "m_Payload");
    }
    std::vector<PPtr<Object>> references;
    std::vector<uint8_t> payload;
};

// The holder part of any object of a holder class; null for others.
inline HeldReferences* HeldReferencesOf(Object* object)
{
    return dynamic_cast<HeldReferences*>(object);
}

// A class over BaseName that serializes the fields of Fields (a base of it
// with a TransferFields template) and reports each AwakeAfterLoad to the hook.
#define CLONE_TEST_HOLDER(ClassName, BaseName, Fields, ClassIdValue)                                            \
    class ClassName : public BaseName, public Fields                                                            \
    {                                                                                                           \
        ORVEL_OBJECT_CLASS(ClassName, BaseName, ClassIdValue)                                                   \
        ORVEL_OBJECT_TRANSFERS()                                                                                \
    public:                                                                                                     \
        ClassName(MemoryLabel label, ObjectCreationMode mode) : BaseName(label, mode) {}                        \
        static void RegisterClass() { RegisterObjectClass<ClassName>(&ProduceObject<ClassName>, false); }       \
        static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); } \
        void AwakeAfterLoad(AwakeMode mode) override                                                                  \
        {                                                                                                       \
            Super::AwakeAfterLoad(mode);                                                                        \
            if (HolderAwakeHook())                                                                              \
                HolderAwakeHook()(*this, mode);                                                                 \
        }                                                                                                       \
        template<class TransferFunction>                                                                        \
        void Transfer(TransferFunction& transfer)                                                               \
        {                                                                                                       \
            Super::Transfer(transfer);                                                                          \
            Fields::TransferFields(transfer);                                                                   \
        }                                                                                                       \
    };

#define CLONE_TEST_REFERENCE_HOLDER(ClassName, BaseName, ClassIdValue) \
    CLONE_TEST_HOLDER(ClassName, BaseName, HeldReferences, ClassIdValue)

CLONE_TEST_REFERENCE_HOLDER(FakeMaterial, NamedObject, 21)
CLONE_TEST_REFERENCE_HOLDER(FakeTexture2D, NamedObject, 28)
CLONE_TEST_REFERENCE_HOLDER(FakeMesh, NamedObject, 43)
CLONE_TEST_REFERENCE_HOLDER(FakeAssetBundle, NamedObject, 142)
CLONE_TEST_REFERENCE_HOLDER(FakeMeshRenderer, Component, 23)
// A component of no particular kind that refers to other objects.
CLONE_TEST_REFERENCE_HOLDER(ReferenceHolder, Component, 201)

inline void RegisterCloneTestClassCallbacks()
{
    FakeMaterial::RegisterClassCallbacks();
    FakeTexture2D::RegisterClassCallbacks();
    FakeMesh::RegisterClassCallbacks();
    FakeAssetBundle::RegisterClassCallbacks();
    FakeMeshRenderer::RegisterClassCallbacks();
    ReferenceHolder::RegisterClassCallbacks();
}
