#pragma once
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Strings.h"

// A block of text or raw bytes from the build. The contents may hold any
// bytes, NUL included: engine strings carry their length. Script assets and
// shaders derive from it and keep their source text in the same field.
class TextAsset : public NamedObject
{
    ORVEL_OBJECT_CLASS(TextAsset, NamedObject, 49)
    ORVEL_OBJECT_TRANSFERS()
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode);
    ~TextAsset() override = default;

    void AwakeAfterLoad(AwakeMode mode) override;

    // Replaces the contents; true.
    virtual bool SetScriptText(const EngineString& text);
    // Goes through SetScriptText so that subclasses overriding it see both.
    virtual bool SetScriptTextPlain(const EngineString& text);
    // The script class a script asset stands for; empty for plain text.
    virtual const EngineString& ClassNameOfScript();

    const EngineString& GetScriptText() const { return m_Script; }
    const EngineString& GetPathName() const { return m_PathName; }
    void SetPathName(const EngineString& pathName) { m_PathName = pathName; }

    // After m_Name: m_Script, then m_PathName, each a string aligned to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void RegisterClassCallbacks();

protected:
    EngineString m_PathName;
    EngineString m_Script;
};
