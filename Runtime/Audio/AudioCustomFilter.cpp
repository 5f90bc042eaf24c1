#include "Runtime/Audio/AudioCustomFilter.h"
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Social/GameCenterCallbacks.h"

namespace
{
// The mixer reads a unit's filter through the unit's user data with the kit's
// lock released, so a filter can be destroyed on the main thread meanwhile.
// Live filters are counted here with their reads in progress: a read starts
// only on a live filter, and a filter going away waits for its reads to end.
struct FilterReadGate
{
    struct Reads
    {
        int count = 0;
        std::thread::id thread;
    };
    std::mutex lock;
    std::condition_variable ended;
    std::unordered_map<const AudioCustomFilter*, Reads> live;
};

// Never destroyed: filters may outlive static destruction.
FilterReadGate& ReadGate()
{
    static FilterReadGate* gate = new FilterReadGate;
    return *gate;
}
} // namespace

ScriptClass ScriptFloatClass()
{
    ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? manager->GetCommonClasses().single : nullptr;
}

// ---- The filter --------------------------------------------------------------------------------
AudioCustomFilter::AudioCustomFilter(DurnexBehaviour* behaviour) : m_Behaviour(behaviour)
{
    {
        FilterReadGate& gate = ReadGate();
        std::lock_guard<std::mutex> guard(gate.lock);
        gate.live[this];
    }
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    {
        // A read on the mixer thread finishes before the filter goes; a
        // script that destroys its own filter from its read does not wait
        // for itself.
        FilterReadGate& gate = ReadGate();
        std::unique_lock<std::mutex> guard(gate.lock);
        gate.ended.wait(guard, [&] {
            const auto found = gate.live.find(this);
            return found == gate.live.end() || found->second.count == 0 ||
                   found->second.thread == std::this_thread::get_id();
        });
        gate.live.erase(this);
    }
    ReleaseDSP();
}

void AudioCustomFilter::CreateDSP()
{
    if (m_DSP != nullptr)
        return;
    AudioManager* manager = GetAudioManagerIfPresent();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return;
    AudioKitDSPDescription description;
    std::memset(&description, 0, sizeof(description));
    description.read = &AudioCustomFilterRead;
    description.userData = this;
    AudioKitDSP* dsp = nullptr;
    const int result = manager->GetKitSystem()->CreateDSP(&description, &dsp);
    ORVEL_GUARD(result == kAudioKitOk, AudioKitResultText(result));
    m_DSP = dsp;
    m_DSP->SetBypass(true);
    m_Domain = ScriptRuntimeDomain();
}

AudioKitDSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
    {
        if (m_Behaviour == nullptr)
        {
            CreateDSP();
            return m_DSP;
        }
        // The kit's refusal is logged, and a script log handler may destroy
        // the behaviour there, and this filter with it.
        const ObjectLifeCheck life(*m_Behaviour);
        CreateDSP();
        if (!life.IsAlive())
            return nullptr;
    }
    return m_DSP;
}

void AudioCustomFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    if (m_PlayingSource != nullptr)
    {
        AudioSource* source = m_PlayingSource;
        m_PlayingSource = nullptr;
        source->Stop(true);
    }
    const int result = m_DSP->Release();
    if (result != kAudioKitOk)
        ErrorString(AudioKitResultText(result));
    m_DSP = nullptr;
}

int AudioCustomFilter::Read(const float* input, float* output, unsigned int length, int channels)
{
    if (m_Behaviour == nullptr || !m_Behaviour->GetEnabled())
        return 0;
    m_InCallback.store(true);
    // The audio thread runs script code attached for the call, as every
    // native thread that calls scripts does; a thread that cannot be
    // attached skips the call.
    ScriptingThreadAttachScope scope(m_Domain != nullptr ? m_Domain : GameCenterScriptDomain());

    const int32_t count = static_cast<int32_t>(length) * channels;
    AudioManager* manager = GetAudioManagerIfPresent();
    ScriptingArrayPtr array = manager != nullptr ? manager->GetScriptBuffers().GetFilterArray(count) : nullptr;
    ScriptingObjectPtr instance = m_Behaviour->GetInstance();
    ScriptMethodRef method = m_Behaviour->GetCachedMethod(kSlotOnAudioFilterRead);
    if (scope.Usable() && array != nullptr && instance != nullptr && method)
    {
        auto* samples = static_cast<float*>(ScriptArrayElementAddress(array, 0, sizeof(float)));
        std::memcpy(samples, input, sizeof(float) * size_t(count));
        ScriptingInvocation invocation(method);
        invocation.target = instance;
        invocation.contextInstanceId = m_Behaviour->GetInstanceID();
        invocation.logException = true;
        invocation.arguments.PushArray(array);
        invocation.arguments.PushInt(channels);
        ScriptingExceptionPtr exception = nullptr;
        invocation.CallWithException(&exception);
        if (exception == nullptr)
            std::memcpy(output, samples, sizeof(float) * size_t(count));
    }

    m_InCallback.store(false);
    return 0;
}

int AudioCustomFilterRead(AudioKitDSP* dsp, float* inBuffer, float* outBuffer, unsigned int length, int inChannels, int)
{
    if (dsp == nullptr)
        return 0;
    FilterReadGate& gate = ReadGate();
    AudioCustomFilter* filter = nullptr;
    {
        // The user data is taken under the gate: a filter destroyed before
        // is no longer live, one destroyed after waits for this read.
        std::lock_guard<std::mutex> guard(gate.lock);
        void* userData = nullptr;
        if (dsp->GetUserData(&userData) != kAudioKitOk || userData == nullptr)
            return 0;
        filter = static_cast<AudioCustomFilter*>(userData);
        auto found = gate.live.find(filter);
        if (found == gate.live.end())
            return 0;
        ++found->second.count;
        found->second.thread = std::this_thread::get_id();
    }
    const int result = filter->Read(inBuffer, outBuffer, length, inChannels);
    {
        std::lock_guard<std::mutex> guard(gate.lock);
        auto found = gate.live.find(filter);
        if (found != gate.live.end() && --found->second.count == 0)
            found->second.thread = std::thread::id();
    }
    gate.ended.notify_all();
    return result;
}

// ---- The shared array ------------------------------------------------------------------------
ScriptAudioBuffers::ScriptAudioBuffers(AudioKitSystem* system)
{
    unsigned int blockLength = 1024;
    int blockCount = 0;
    int outputChannels = kAudioKitOutputChannels;
    int maxInputChannels = kAudioKitMaxInputChannels;
    if (system != nullptr)
    {
        system->GetDSPBufferSize(&blockLength, &blockCount);
        int rate = 0;
        system->GetSoftwareFormat(&rate, &outputChannels, &maxInputChannels);
    }
    m_Length = static_cast<int32_t>(blockLength) * std::max(outputChannels, maxInputChannels);
    m_Array = NewScriptArray(ScriptFloatClass(), m_Length);
    if (m_Array != nullptr)
        m_Handle = NewPinnedObjectHandle(reinterpret_cast<ScriptingObjectPtr>(m_Array));
}

ScriptAudioBuffers::~ScriptAudioBuffers()
{
    if (m_Handle != 0)
        FreeObjectHandle(m_Handle);
    if (m_OtherHandle != 0)
        FreeObjectHandle(m_OtherHandle);
}

ScriptingArrayPtr ScriptAudioBuffers::GetFilterArray(int32_t length)
{
    if (m_Array != nullptr && ScriptArrayLength(m_Array) == length)
        return m_Array;
    if (m_OtherArray != nullptr && ScriptArrayLength(m_OtherArray) == length)
        return m_OtherArray;
    ScriptingArrayPtr array = NewScriptArray(ScriptFloatClass(), length);
    if (array == nullptr)
        return nullptr;
    if (m_OtherHandle != 0)
        FreeObjectHandle(m_OtherHandle);
    m_OtherArray = array;
    m_OtherHandle = NewPinnedObjectHandle(reinterpret_cast<ScriptingObjectPtr>(array));
    return array;
}
