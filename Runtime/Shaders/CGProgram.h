#pragma once
#include "Runtime/Durnex/TextAsset.h"

// A text asset kept for program source text. Serialized exactly as a text
// asset; its two strings live only at run time.
class CGProgram : public TextAsset
{
    ORVEL_OBJECT_CLASS(CGProgram, TextAsset, 109)
    ORVEL_OBJECT_TRANSFERS()
public:
    CGProgram(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The script class name is the program's name text.
    const EngineString& ClassNameOfScript() override { return m_NameText; }
    const EngineString& GetNameText() const { return m_NameText; }
    void SetNameText(const EngineString& text) { m_NameText = text; }
    const EngineString& GetSourceText() const { return m_SourceText; }
    void SetSourceText(const EngineString& text) { m_SourceText = text; }

private:
    EngineString m_SourceText;
    EngineString m_NameText;
};
