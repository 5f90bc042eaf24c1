#pragma once
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace Teolin
{
class ParsedShader;
class PropertySheet;
class ShaderPass;
}

// A shader: the text of one shader description and its runtime form, built
// whenever the text arrives. A shader whose text cannot be used draws with
// the built-in error shader's runtime form.
class Shader : public TextAsset
{
    ORVEL_OBJECT_CLASS(Shader, TextAsset, 48)
    ORVEL_OBJECT_TRANSFERS()
public:
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // After the text asset's fields: "m_Dependencies" and "m_ShaderIsBaked"
    // (always written as baked), aligned to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool ReleaseResourcesBeforeDelete() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void AfterRead() override;
    // The name written in the text, not the object's name.
    const char* GetName() const override { return m_ParsedName.c_str(); }
    bool SetScriptText(const EngineString& text) override;

    // Both false when a log handler destroyed this shader meanwhile.
    bool Parse(const char* text, size_t length);
    bool PostParse();
    void EnsureParsed();
    // False while drawing with the error shader's form.
    bool IsSupported() const;
    const std::string& GetParsedName() const { return m_ParsedName; }
    Teolin::ParsedShader* GetParsedShader() const { return m_Parsed; }
    bool IsWaitingToBeParsed() const { return m_WaitingToBeParsed; }

    // A new sheet holding the declared defaults; the caller owns one reference.
    Teolin::PropertySheet* CreatePropertySheet() const;
    const ChannelAssigns* ApplyPass(int subShaderIndex, int passIndex, int32_t stateKey, const Teolin::PropertySheet* sheet);
    Teolin::ShaderPass* GetShadowCasterPass(int subShaderIndex) const;
    Teolin::ShaderPass* GetShadowCollectorPass(int subShaderIndex) const;
    // The shadow passes subshaders without their own share; null when none.
    Teolin::ShaderPass* GetSharedShadowCasterPass() const { return m_ShadowCasterPass; }
    Teolin::ShaderPass* GetSharedShadowCollectorPass() const { return m_ShadowCollectorPass; }
    int GetActiveSubShaderIndex() const;
    int FindSubShaderWithTag(int32_t tagName, int32_t tagValue) const;
    Shader* GetDependency(const std::string& dependencyName);

    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // Another shader named in a text: baked, only among the dependencies
    // (legacy names translated); otherwise through the script mapper, and
    // then recorded among the dependencies. Parses it when it waits; null
    // when that destroyed it or, with `listOwner`, the list's owner.
    static Shader* FindShaderForLink(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked,
                                     const ObjectLifeCheck* listOwner = nullptr);
    // A shader by name for scripts: through the script mapper, parsed.
    static Shader* Find(const std::string& name);

    // The built-in error shader ("Internal-ErrorShader.shader"), looked up
    // once among the built-in resources through the finder the graphics
    // start-up hands over; null without a finder or when the table lacks it.
    static Shader* GetErrorShader();
    // The same for "Internal-Clear.shader".
    static Shader* GetClearShader();
    // A built-in shader by its resource file name, parsed; null without a
    // finder or when the table lacks it.
    static Shader* FindBuiltinShader(const char* fileName);
    typedef Object* (*BuiltinResourceFinder)(ClassID classId, const char* name);
    static void SetBuiltinResourceFinder(BuiltinResourceFinder finder);
    // The built-in resource of that class and name; null without a finder.
    static Object* FindBuiltinResource(ClassID classId, const char* name);
    // Teardown: frees the error shader's shared form; the next start looks
    // the built-in shaders up again.
    static void ForgetErrorShader();

    // Shaders whose programs failed while drawing go to the error shader's
    // form on the next replacement (once each).
    static void QueueForErrorShader(Shader* shader);
    static void ReplaceFailedShaders();
    static void UnloadAllParsed(std::vector<InstanceID>& outIds);
    static void ReparseAll(const std::vector<InstanceID>& ids);
    static void ReloadAll();

private:
    void UseErrorForm();
    void DestroyOwnParsed();

    Teolin::ParsedShader* m_Parsed = nullptr;
    // Set while m_Parsed is the error shader's shared form (not owned).
    bool m_UsesErrorForm = true;
    Teolin::ShaderPass* m_ShadowCasterPass = nullptr;
    Teolin::ShaderPass* m_ShadowCollectorPass = nullptr;
    std::string m_ParsedName;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_WaitingToBeParsed = false;
};

// Every live material rebuilds its cached passes on its next draw.
void ClearAllMaterialPassCaches();
