#pragma once
// Script classes for the script-asset tests: an image "ScriptAssets.dll"
// beside the common engine and game images, with namespaced classes of each
// script kind.
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"

namespace ScriptAssetTest
{
inline void RegisterScriptAssetsImage(Durnex::Image* image)
{
    using namespace Durnex;
    using CommonClassesTest::EngineObjectLayout;
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");
    Class* scriptableObject = FindClass(engine, "OrvelEngine", "ScriptableObject");
    ClassBuilder<EngineObjectLayout>(image, "Game.Actors", "Enemy").Parent(behaviour).Build();
    ClassBuilder<EngineObjectLayout>(image, "Game.Actors", "Boss").Parent(behaviour).Build();
    ClassBuilder<EngineObjectLayout>(image, "Game.Data", "LevelTable").Parent(scriptableObject).Build();
    ClassBuilder<EngineObjectLayout>(image, "Game.Actors", "ActorBase").Parent(behaviour).Abstract().Build();
    ClassBuilder<CommonClassesTest::PlainScriptClass>(image, "Game", "MathHelpers").Build();
}

// Images declared under other file names than "<assembly>.dll".
inline void RegisterBareNamedImage(Durnex::Image* image)
{
    Durnex::OpenImage("OrvelEngine.dll");
    Durnex::Class* behaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    Durnex::ClassBuilder<CommonClassesTest::EngineObjectLayout>(image, "Tools", "BareTool").Parent(behaviour).Build();
}

inline void RegisterUpperCaseImage(Durnex::Image* image)
{
    Durnex::OpenImage("OrvelEngine.dll");
    Durnex::Class* behaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    Durnex::ClassBuilder<CommonClassesTest::EngineObjectLayout>(image, "Tools", "UpperTool").Parent(behaviour).Build();
}

// Starts the runtime with the common images and this one declared.
inline bool StartWithScriptAssetImages()
{
    RuntimeInitialize();
    CommonClassesTest::ResetRecords();
    return DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &CommonClassesTest::RegisterEngineImage},
                                               {"GameScripts.dll", &CommonClassesTest::RegisterGameImage},
                                               {"ScriptAssets.dll", &RegisterScriptAssetsImage},
                                               {"BareTools", &RegisterBareNamedImage},
                                               {"UpperTools.DLL", &RegisterUpperCaseImage}});
}

inline DurnexManager* InstallManagerOverScriptAssetImages()
{
    return DurnexTest::InstallDurnexManager({"OrvelEngine.dll", "GameScripts.dll", "ScriptAssets.dll", "BareTools", "UpperTools.DLL"});
}

inline ScriptClass FindTestClass(const char* imageName, const char* nameSpace, const char* name)
{
    return Durnex::FindClass(Durnex::FindOpenImage(imageName), nameSpace, name);
}
} // namespace ScriptAssetTest
