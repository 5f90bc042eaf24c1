/*
 * Describes the camera, fader, touch panel and touch layout classes to the script runtime by name.
 * The one public function opens the touch kit's image and then runs the two local groups on the
 * image it was given. Each class gets a builder chain that names its parent, pairs strings with
 * member pointers for fields and methods, and ends in Build. TouchButtonPanel is built before the
 * two panels that name it as parent, and those share PanelMethods for the methods they have in
 * common.
 */
#include "Game/Core/CameraAndTouchScriptClasses.h"
#include "Game/Core/CameraFollow.h"
#include "Game/Core/CameraSizer.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/TouchLayout.h"
#include "Game/Core/TouchMoveButtons.h"
#include "Game/Core/TransitionFader.h"
#include "Game/Core/UiCameraBinder.h"
#include "Game/GameNames.h"
#include "Game/ScriptClassOptions.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/TouchUIScriptImage.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;

using GameScriptClasses::kCallback;

// The compiler checks the member pointers but not the strings beside them: renaming a C++ member
// forces an edit here, yet the registered name stays as it was unless the string is changed too.
void RegisterCamera(Image* image)
{
    // The fields stand in the order of the class declaration, whose own comment calls it the order
    // scenes store them in, so a new field has to go to the same place in both lists.
    // cachedTransform and lastPosition are public in C++ and get kFieldPrivate only in this
    // description. kCallback marks the four methods the engine calls; the others are listed
    // without it.
    ClassBuilder<CameraFollow>(image, "", "CameraFollow")
        .Parent<E::DurnexBehaviour>()
        .Field("deadZoneX", &CameraFollow::deadZoneX)
        .Field("deadZoneY", &CameraFollow::deadZoneY)
        .Field("smoothingX", &CameraFollow::smoothingX)
        .Field("smoothingY", &CameraFollow::smoothingY)
        .Field("target", &CameraFollow::target)
        .Field("cachedTransform", &CameraFollow::cachedTransform, {.flags = kFieldPrivate})
        .Field("viewCamera", &CameraFollow::viewCamera)
        .Field("lastPosition", &CameraFollow::lastPosition, {.flags = kFieldPrivate})
        .Field("pixelsPerUnit", &CameraFollow::pixelsPerUnit)
        .Field("following", &CameraFollow::following)
        .Field("velocity", &CameraFollow::velocity)
        .Method<&CameraFollow::Start>("Start", kCallback)
        .Method<&CameraFollow::OnEnable>("OnEnable", kCallback)
        .Method<&CameraFollow::OnDisable>("OnDisable", kCallback)
        .Method<&CameraFollow::LateUpdate>("LateUpdate", kCallback)
        .Method<&CameraFollow::UpdateFollow>("UpdateFollow")
        .Method<&CameraFollow::StopFollowing>("StopFollowing")
        .Method<&CameraFollow::OnTeleport>("OnTeleport")
        .Method<&CameraFollow::get_Following>("get_Following")
        .Method<&CameraFollow::set_Following>("set_Following")
        .Method<&CameraFollow::get_Velocity>("get_Velocity")
        .Method<&CameraFollow::set_Velocity>("set_Velocity")
        .Build();
    // ScreenWidth and ScreenHeight are static and two of the size helpers are const, yet they go
    // through the same Method call as the rest. The field order again matches the declaration.
    ClassBuilder<CameraSizer>(image, "", "CameraSizer")
        .Parent<E::DurnexBehaviour>()
        .Field("viewCamera", &CameraSizer::viewCamera)
        .Field("pixelsPerUnit", &CameraSizer::pixelsPerUnit)
        .Field("snapTolerance", &CameraSizer::snapTolerance)
        .Method<&CameraSizer::Start>("Start", kCallback)
        .Method<&CameraSizer::ScreenWidth>("ScreenWidth")
        .Method<&CameraSizer::ScreenHeight>("ScreenHeight")
        .Method<&CameraSizer::HalfHeightInUnits>("HalfHeightInUnits")
        .Method<&CameraSizer::WidthInUnits>("WidthInUnits")
        .Method<&CameraSizer::ComputeSize>("ComputeSize")
        .Method<&CameraSizer::FindPixelPerfectSize>("FindPixelPerfectSize")
        .Build();
    ClassBuilder<AspectFitter>(image, "", "AspectFitter")
        .Parent<E::DurnexBehaviour>()
        .Field("viewCamera", &AspectFitter::viewCamera)
        .Method<&AspectFitter::Start>("Start", kCallback)
        .Build();
    // FadeInOut takes its registered name from a GameNames constant, so code that refers to the
    // routine through that constant stays in step with a rename. Both fade methods carry kCallback
    // like the lifecycle methods, while OnTeleport does not.
    ClassBuilder<TransitionFader>(image, "", "TransitionFader")
        .Parent<E::DurnexBehaviour>()
        .Field("overlayPrefab", &TransitionFader::overlayPrefab)
        .Field("overlay", &TransitionFader::overlay)
        .Field("fadeDuration", &TransitionFader::fadeDuration)
        .Field("active", &TransitionFader::active)
        .Method<&TransitionFader::Start>("Start", kCallback)
        .Method<&TransitionFader::OnEnable>("OnEnable", kCallback)
        .Method<&TransitionFader::OnDisable>("OnDisable", kCallback)
        .Method<&TransitionFader::OnTeleport>("OnTeleport")
        .Method<&TransitionFader::FadeInOut>(GameNames::kFadeInOutRoutine, kCallback)
        .Method<&TransitionFader::FadeAlpha>("FadeAlpha", kCallback)
        .Build();
    // Start writes the sibling field, and leaves it as it was when there is no parent or no other
    // child.
    ClassBuilder<SiblingFinder>(image, "", "SiblingFinder")
        .Parent<E::DurnexBehaviour>()
        .Field("sibling", &SiblingFinder::sibling)
        .Method<&SiblingFinder::Start>("Start", kCallback)
        .Build();
}

// The callbacks and edit-mode handlers both panels declare.
template<class Panel>
ClassBuilder<Panel>& PanelMethods(ClassBuilder<Panel>& builder)
{
    // The builder's type depends on Panel, so the template keyword is needed for the compiler to
    // read the angle brackets as template arguments. &Panel::Start is looked up in the concrete
    // panel, so a panel that lacks one of these six members does not compile.
    builder.template Method<&Panel::Start>("Start", kCallback)
        .template Method<&Panel::OnEnable>("OnEnable", kCallback)
        .template Method<&Panel::OnDisable>("OnDisable", kCallback)
        .template Method<&Panel::OnDestroy>("OnDestroy", kCallback)
        .template Method<&Panel::EnterEditMode>("EnterEditMode")
        .template Method<&Panel::LeaveEditMode>("LeaveEditMode");
    // Build is left to the caller, which can chain methods of its own onto the returned builder
    // first.
    return builder;
}

void RegisterTouchControls(Image* image)
{
    // What is listed here is not listed again for the two derived panels: their chains add their
    // own buttons and the PanelMethods set. Awake is registered at this level alone.
    ClassBuilder<TouchButtonPanel>(image, "", "TouchButtonPanel")
        .Parent<E::DurnexBehaviour>()
        .Field("hits", &TouchButtonPanel::hits)
        .Field("touched", &TouchButtonPanel::touched)
        .Field("buttonLayerMask", &TouchButtonPanel::buttonLayerMask)
        .Field("pressedColor", &TouchButtonPanel::pressedColor)
        .Field("idleColor", &TouchButtonPanel::idleColor)
        .Field("handleActiveColor", &TouchButtonPanel::handleActiveColor)
        .Field("handleIdleColor", &TouchButtonPanel::handleIdleColor)
        .Field("dragStartPointer", &TouchButtonPanel::dragStartPointer)
        .Field("dragStartPosition", &TouchButtonPanel::dragStartPosition)
        .Method<&TouchButtonPanel::Awake>("Awake", kCallback)
        .Method<&TouchButtonPanel::FindNearest>("FindNearest")
        .Build();
    // A named builder is needed because PanelMethods takes a non-const reference, which a
    // temporary cannot bind to.
    ClassBuilder<TouchActionButtons> action(image, "", "TouchActionButtons");
    // Each of the three buttons has six fields: button, handle, a target for each of these and a
    // sprite for each, 3 * 6 = 18 in all. A further button needs its own six. The first twelve are
    // grouped by role, the sprites by button.
    action.Parent<TouchButtonPanel>()
        .Field("jumpButton", &TouchActionButtons::jumpButton)
        .Field("attackButton", &TouchActionButtons::attackButton)
        .Field("rangedButton", &TouchActionButtons::rangedButton)
        .Field("jumpHandle", &TouchActionButtons::jumpHandle)
        .Field("attackHandle", &TouchActionButtons::attackHandle)
        .Field("rangedHandle", &TouchActionButtons::rangedHandle)
        .Field("jumpTarget", &TouchActionButtons::jumpTarget)
        .Field("attackTarget", &TouchActionButtons::attackTarget)
        .Field("rangedTarget", &TouchActionButtons::rangedTarget)
        .Field("jumpHandleTarget", &TouchActionButtons::jumpHandleTarget)
        .Field("attackHandleTarget", &TouchActionButtons::attackHandleTarget)
        .Field("rangedHandleTarget", &TouchActionButtons::rangedHandleTarget)
        .Field("jumpSprite", &TouchActionButtons::jumpSprite)
        .Field("jumpHandleSprite", &TouchActionButtons::jumpHandleSprite)
        .Field("attackSprite", &TouchActionButtons::attackSprite)
        .Field("attackHandleSprite", &TouchActionButtons::attackHandleSprite)
        .Field("rangedSprite", &TouchActionButtons::rangedSprite)
        .Field("rangedHandleSprite", &TouchActionButtons::rangedHandleSprite);
    // PanelMethods returns the same builder, so the two Show methods join the chain before Build.
    // The jump button has no such method.
    PanelMethods(action)
        .Method<&TouchActionButtons::ShowAttackButton>("ShowAttackButton")
        .Method<&TouchActionButtons::ShowRangedButton>("ShowRangedButton")
        .Build();
    // The same six fields per button, here for left and right: 2 * 6 = 12.
    ClassBuilder<TouchMoveButtons> move(image, "", "TouchMoveButtons");
    move.Parent<TouchButtonPanel>()
        .Field("leftButton", &TouchMoveButtons::leftButton)
        .Field("rightButton", &TouchMoveButtons::rightButton)
        .Field("leftHandle", &TouchMoveButtons::leftHandle)
        .Field("rightHandle", &TouchMoveButtons::rightHandle)
        .Field("leftTarget", &TouchMoveButtons::leftTarget)
        .Field("rightTarget", &TouchMoveButtons::rightTarget)
        .Field("leftHandleTarget", &TouchMoveButtons::leftHandleTarget)
        .Field("rightHandleTarget", &TouchMoveButtons::rightHandleTarget)
        .Field("leftSprite", &TouchMoveButtons::leftSprite)
        .Field("leftHandleSprite", &TouchMoveButtons::leftHandleSprite)
        .Field("rightSprite", &TouchMoveButtons::rightSprite)
        .Field("rightHandleSprite", &TouchMoveButtons::rightHandleSprite);
    PanelMethods(move).Build();
    ClassBuilder<UiCameraBinder>(image, "", "UiCameraBinder")
        .Parent<E::DurnexBehaviour>()
        .Field("uiManager", &UiCameraBinder::uiManager)
        .Method<&UiCameraBinder::Awake>("Awake", kCallback)
        .Method<&UiCameraBinder::Start>("Start", kCallback)
        .Build();
    // The five buttons (left, right, jump, attack, ranged) each have a prefab field, a button
    // field and a Base, an Offset and a Position method. A sixth button would need an entry in
    // each of these five families. The two panel prefabs and largeScreenCm stand outside that
    // pattern.
    ClassBuilder<TouchLayout>(image, "", "TouchLayout")
        .Parent<E::DurnexBehaviour>()
        .Field("leftPanelPrefab", &TouchLayout::leftPanelPrefab)
        .Field("rightPanelPrefab", &TouchLayout::rightPanelPrefab)
        .Field("leftButtonPrefab", &TouchLayout::leftButtonPrefab)
        .Field("rightButtonPrefab", &TouchLayout::rightButtonPrefab)
        .Field("jumpButtonPrefab", &TouchLayout::jumpButtonPrefab)
        .Field("attackButtonPrefab", &TouchLayout::attackButtonPrefab)
        .Field("rangedButtonPrefab", &TouchLayout::rangedButtonPrefab)
        .Field("largeScreenCm", &TouchLayout::largeScreenCm)
        .Field("leftButton", &TouchLayout::leftButton)
        .Field("rightButton", &TouchLayout::rightButton)
        .Field("jumpButton", &TouchLayout::jumpButton)
        .Field("attackButton", &TouchLayout::attackButton)
        .Field("rangedButton", &TouchLayout::rangedButton)
        .Method<&TouchLayout::Start>("Start", kCallback)
        .Method<&TouchLayout::OnEnable>("OnEnable", kCallback)
        .Method<&TouchLayout::OnDisable>("OnDisable", kCallback)
        .Method<&TouchLayout::BuildLeft>("BuildLeft")
        .Method<&TouchLayout::BuildRight>("BuildRight")
        .Method<&TouchLayout::SavePositions>("SavePositions")
        .Method<&TouchLayout::ResetPositions>("ResetPositions")
        .Method<&TouchLayout::OnControllerChanged>("OnControllerChanged")
        .Method<&TouchLayout::LeftBase>("LeftBase")
        .Method<&TouchLayout::RightBase>("RightBase")
        .Method<&TouchLayout::JumpBase>("JumpBase")
        .Method<&TouchLayout::AttackBase>("AttackBase")
        .Method<&TouchLayout::RangedBase>("RangedBase")
        .Method<&TouchLayout::LeftOffset>("LeftOffset")
        .Method<&TouchLayout::RightOffset>("RightOffset")
        .Method<&TouchLayout::JumpOffset>("JumpOffset")
        .Method<&TouchLayout::AttackOffset>("AttackOffset")
        .Method<&TouchLayout::RangedOffset>("RangedOffset")
        .Method<&TouchLayout::LeftPosition>("LeftPosition")
        .Method<&TouchLayout::RightPosition>("RightPosition")
        .Method<&TouchLayout::JumpPosition>("JumpPosition")
        .Method<&TouchLayout::AttackPosition>("AttackPosition")
        .Method<&TouchLayout::RangedPosition>("RangedPosition")
        .Build();
}
} // namespace

void RegisterCameraAndTouchScriptClasses(Image* image)
{
    // Nothing is kept from this call; it is made for its effect, and so has to stay ahead of the
    // registrations that rely on it.
    Durnex::OpenImage(kTouchUIImageName);
    RegisterCamera(image);
    RegisterTouchControls(image);
}
