/*
 * Stores and animates the named inputs of a procedural material and defines how an input is
 * serialized. SetInputValue finds an input by name, fits the value to its enum, clamp or integer
 * rules, and writes it under the input lock. Setting $outputsize or $randomseed on a fixed-linked
 * material also drops the linked data and relinks once that lock is released. AnimationStep takes
 * another path: it queues a time value with the substance system, leaves the stored input alone
 * and asks for a regeneration.
 */
#include <cmath>
#include <cstring>
#include "Runtime/Core/Threads.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Tells how many floats of SubstanceValue::scalar an input uses. Unknown types give 0, which turns
// the component loops and the scalar store in SetInputValue into no-ops.
int SubstanceComponentCount(int32_t internalType)
{
    switch (internalType)
    {
    case 0: case 4: return 1;
    case 1: case 8: return 2;
    case 2: case 9: return 3;
    case 3: case 10: return 4;
    default: return 0;
    }
}

bool IsSubstanceIntegerType(int32_t internalType)
{
    return internalType == 4 || internalType == 8 || internalType == 9 || internalType == 10;
}

template<class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}
ORVEL_INSTANTIATE_TRANSFER(SubstanceValue);

template<class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}
ORVEL_INSTANTIATE_TRANSFER(SubstanceEnumItem);

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    // A freshly read input is marked for pushing whatever bits the data held, and its data-changed
    // bit starts clear. Writing leaves the live flags alone.
    if constexpr (TransferFunction::kIsReading)
        flags = (flags & ~(kInputDataChanged | kInputPushPending)) | kInputPushPending;
}
ORVEL_INSTANTIATE_TRANSFER(SubstanceInput);

namespace
{
// The linker re-links one material at once when a fixed-linked input changes.
void RelinkAlone(ProceduralMaterial* material)
{
    std::vector<ProceduralMaterial*> alone{material};
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system != nullptr)
    {
        MutexLock link(system->GetLinkLock());
        PackSubstances(alone);
    }
    else
        PackSubstances(alone);
}
} // namespace

Mutex& ProceduralMaterial::InputLock()
{
    // One lock serves the inputs of all materials. It is never deleted, so code that runs during
    // static destruction can still take it.
    static Mutex* lock = new Mutex();
    return *lock;
}

// Returns a pointer into m_Inputs, so the callers here hold InputLock for as long as they use it.
// With duplicate names the first match wins.
SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    for (SubstanceInput& input : m_Inputs)
        if (input.name.size() == name.size() && std::memcmp(input.name.data(), name.data(), name.size()) == 0)
            return &input;
    return nullptr;
}

void ProceduralMaterial::SetInputValue(const std::string& name, SubstanceValue value)
{
    // The relink takes the link lock and then the input lock, as the worker
    // does: taking the link lock while holding the input lock could deadlock.
    bool relink = false;
    {
        MutexLock lock(InputLock());
        SubstanceInput* input = FindInput(name);
        if (input == nullptr)
            return;
        const int n = SubstanceComponentCount(input->internalType);
        const bool integer = IsSubstanceIntegerType(input->internalType);
        // An enum input accepts only the values it lists; others fall back to the first item. With
        // items 0, 2 and 5, a value of 3 becomes 0.
        if (input->type == 7 && !input->enumValues.empty())
        {
            const int32_t wanted = SaturatingTruncate(value.scalar[0]);
            bool found = false;
            for (const SubstanceEnumItem& item : input->enumValues)
                found = found || item.value == wanted;
            if (!found)
                value.scalar[0] = static_cast<float>(input->enumValues.front().value);
        }
        else if ((input->flags & kInputClamp) != 0 && integer)
        {
            const int32_t low = SaturatingTruncate(input->minimum), high = SaturatingTruncate(input->maximum);
            for (int c = 0; c < n; ++c)
            {
                // Adding 0.5 before truncating turns 2.6 into 3 and 2.4 into 2. The lower bound is
                // applied last, so it wins if minimum exceeds maximum.
                int32_t v = SaturatingTruncate(value.scalar[c] + 0.5f);
                v = v > high ? high : v;
                v = v < low ? low : v;
                value.scalar[c] = static_cast<float>(v);
            }
        }
        else if ((input->flags & kInputClamp) != 0)
        {
            for (int c = 0; c < n; ++c)
            {
                if (value.scalar[c] < input->minimum)
                    value.scalar[c] = input->minimum;
                else if (value.scalar[c] > input->maximum)
                    value.scalar[c] = input->maximum;
            }
        }
        else if (integer)
        {
            for (int c = 0; c < n; ++c)
                value.scalar[c] = static_cast<float>(SaturatingTruncate(value.scalar[c] + 0.5f));
        }

        bool changed = false;
        // This tests type, not internalType, where 8 means two integers. A texture counts as
        // changed without being compared.
        if (input->type == 8)
        {
            input->value.texture = value.texture;
            changed = true;
        }
        else if (n != 0 && std::memcmp(input->value.scalar, value.scalar, sizeof(float) * n) != 0)
        {
            // Only the n components in use are compared and copied. The comparison is by bits, so
            // 0.0 and -0.0 count as different.
            std::memcpy(input->value.scalar, value.scalar, sizeof(float) * n);
            changed = true;
        }
        if (changed)
        {
            input->flags |= kInputChanged;
            if (m_LoadingBehavior == 4 || m_LoadingBehavior == 5)
                m_Flags |= kProceduralInputsChanged;
        }
        if ((m_Flags & kProceduralFixedLinked) != 0 && (input->name == "$outputsize" || input->name == "$randomseed"))
        {
            m_Flags &= ~kProceduralFixedLinked;
            ReleaseLinkedData();
            relink = true;
        }
    }
    if (relink)
        RelinkAlone(this);
}

void ProceduralMaterial::QueueFloatInput(const std::string& name, float x)
{
    // The lock is held across both the lookup and the queueing. The value goes out without the
    // clamping of SetInputValue, and is dropped if there is no system.
    MutexLock lock(InputLock());
    if (FindInput(name) == nullptr)
        return;
    SubstanceValue value;
    value.scalar[0] = x;
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->QueueInput(this, name, value);
}

void ProceduralMaterial::AnimationStep(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in milliseconds: with a rate of 500 and a last step at 2.0 s, nothing happens
    // until time passes 2.5 s. A time that ran backwards steps at once; otherwise the animation
    // would stall until the old time was reached again.
    if (time < m_LastAnimationTime ||
        time > m_LastAnimationTime + static_cast<float>(m_AnimationUpdateRate) / 1000.0f)
    {
        m_LastAnimationTime = time;
        QueueFloatInput("$time", time);
        RequestRegeneration();
    }
}
