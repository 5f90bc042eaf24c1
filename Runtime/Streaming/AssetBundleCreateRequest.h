#pragma once
// The engine's record of an asynchronous bundle creation: the bundle it
// made (once it has one) and whether the bundle's compatibility with the
// running scripts is checked when it is made.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Streaming/AssetBundle.h"

class AssetBundleCreateRequest : public AsyncOperation
{
public:
    bool HasFinished() const override { return m_Finished; }
    float ProgressFraction() const override { return m_Finished ? 1.0f : 0.0f; }

    // The bundle is made: the request finishes and its waiter is called.
    void Complete(AssetBundle* bundle)
    {
        m_AssetBundle = bundle;
        m_Finished = true;
        InvokeCompletionCallback();
    }

    // Loaded when it is not in memory; null before completion.
    AssetBundle* GetAssetBundle() const { return m_AssetBundle.Get(); }
    bool GetCheckCompatibility() const { return m_CheckCompatibility; }
    void DisableCompatibilityChecks() { m_CheckCompatibility = false; }

private:
    PPtr<AssetBundle> m_AssetBundle;
    bool m_CheckCompatibility = true;
    bool m_Finished = false;
};
