#pragma once
// Fixed texts of the kit: names it looks things up by and the texts it logs.

namespace KitLiterals
{
// Engine input button that presses the ray pointer by default.
inline constexpr const char kDefaultRayButtonName[] = "Fire1";
// Engine input axis of the scroll wheel.
inline constexpr const char kScrollWheelAxis[] = "Mouse ScrollWheel";
// Device model whose screen takes eleven fingers instead of five.
inline constexpr const char kElevenTouchDeviceModel[] = "iPad1,1";
// Interface name the UI manager finds controls by on a hit collider.
inline constexpr const char kControlInterfaceName[] = "IUIObject";

inline constexpr const char kSecondUIManager[] =
    "A UI manager is already registered for this scene: this one takes no part as the instance.";
inline constexpr const char kNoUIManagerInScene[] = "No UI manager found in the scene.";
inline constexpr const char kNoMainCameraForRay[] = "The UI manager found no camera for its ray pointer.";
inline constexpr const char kPointerModeOutOfRange[] = "The UI manager's pointer mode is out of range: no pointer is polled.";
inline constexpr const char kCameraListResizedOutsideTheManager[] =
    "The UI manager's camera list changed size without AddCamera or RemoveCamera: its pointer table is built again "
    "and every pointer starts over.";
inline constexpr const char kNonUIHitBefore[] = "The pointer hit \"";
inline constexpr const char kNonUIHitAfter[] = "\", which carries no UI control.";

// Material property holding a sprite's texture.
inline constexpr const char kSpriteTextureProperty[] = "_MainTex";
// Ending of a cloned object's name: its mesh filter's mesh is the original's
// and is left alone when the clone builds its own.
inline constexpr const char kClonedObjectSuffix[] = "(Clone)";
inline constexpr const char kManagedSpriteWithoutManagerBefore[] = "The sprite \"";
inline constexpr const char kManagedSpriteWithoutManagerAfter[] = "\" is set to be batched but has no sprite manager: it has no quad.";
// Object that carries the frame animation pump.
inline constexpr const char kFrameAnimationPumpObject[] = "FrameAnimationPump";

// Bitmap font descriptions: the line keywords, the keys read, the kit's own
// scale key on the info line, and the texts logged about a description.
inline constexpr const char kFontInfoLine[] = "info";
inline constexpr const char kFontCommonLine[] = "common";
inline constexpr const char kFontCharsLine[] = "chars";
inline constexpr const char kFontCharLine[] = "char";
inline constexpr const char kFontKerningsLine[] = "kernings";
inline constexpr const char kFontKerningLine[] = "kerning";
inline constexpr const char kFontKeyFace[] = "face";
inline constexpr const char kFontKeySize[] = "size";
inline constexpr const char kFontKeyScale[] = "kitScale";
inline constexpr const char kFontKeyLineHeight[] = "lineHeight";
inline constexpr const char kFontKeyBase[] = "base";
inline constexpr const char kFontKeyScaleW[] = "scaleW";
inline constexpr const char kFontKeyScaleH[] = "scaleH";
inline constexpr const char kFontKeyPages[] = "pages";
inline constexpr const char kFontKeyId[] = "id";
inline constexpr const char kFontKeyX[] = "x";
inline constexpr const char kFontKeyY[] = "y";
inline constexpr const char kFontKeyWidth[] = "width";
inline constexpr const char kFontKeyHeight[] = "height";
inline constexpr const char kFontKeyXOffset[] = "xoffset";
inline constexpr const char kFontKeyYOffset[] = "yoffset";
inline constexpr const char kFontKeyXAdvance[] = "xadvance";
inline constexpr const char kFontKeyFirst[] = "first";
inline constexpr const char kFontKeySecond[] = "second";
inline constexpr const char kFontKeyAmount[] = "amount";
inline constexpr const char kFontMissingKeyBefore[] = "The key \"";
inline constexpr const char kFontMissingKeyMiddle[] = "\" is missing or has no value in the font description \"";
inline constexpr const char kFontMissingKeyAfter[] = "\": the font is not loaded.";
inline constexpr const char kFontBadNumberBefore[] = "The key \"";
inline constexpr const char kFontBadNumberMiddle[] = "\" has no number for its value in the font description \"";
inline constexpr const char kFontBadNumberAfter[] = "\": the font is not loaded.";
inline constexpr const char kFontMultiPageBefore[] = "The bitmap font \"";
inline constexpr const char kFontMultiPageAfter[] = "\" has more than one page: every glyph is read as lying on the first.";
inline constexpr const char kFontCharsCountBefore[] = "The chars line of the font description \"";
inline constexpr const char kFontCharsCountAfter[] = "\" has no character count from 0 to 65536: the font is not loaded.";
inline constexpr const char kFontZeroSizeBefore[] = "The info line of the font description \"";
inline constexpr const char kFontZeroSizeAfter[] = "\" gives a size of 0: the font is not loaded.";
inline constexpr const char kFontTextureSizeBefore[] = "The common line of the font description \"";
inline constexpr const char kFontTextureSizeAfter[] = "\" has no positive texture size (scaleW, scaleH): the font is not loaded.";
inline constexpr const char kFontKerningsCountBefore[] = "The kernings line of the font description \"";
inline constexpr const char kFontKerningsCountAfter[] = "\" has no pair count: the font is not loaded.";

// Screen placement: the component type on the same object whose render
// camera a placement takes at wake-up, the message sent to the object after
// each placement, and the texts logged.
inline constexpr const char kCameraUserTypeName[] = "SpriteRoot";
inline constexpr const char kPlacementAppliedMessage[] = "OnScreenPlacementApplied";
inline constexpr const char kPlacementNoCameraBefore[] = "The screen placement of \"";
inline constexpr const char kPlacementNoCameraAfter[] = "\" has no camera: the object stays where it is.";
inline constexpr const char kPlacementCycleBefore[] = "The screen placement of \"";
inline constexpr const char kPlacementCycleMiddle[] = "\" cannot be relative to \"";
inline constexpr const char kPlacementCycleAfter[] = "\", whose placement depends on it in turn: the reference is cleared.";
// Drag and drop: the message a dragged control's object and its drop
// target receive for every drag-and-drop event.
inline constexpr const char kDragDropMessage[] = "OnKitoDragDrop";

// Panels: the four transition roles every panel has (0 enter forward, 1
// enter back, 2 exit forward, 3 exit back; the game brings a panel in with
// the first and dismisses it with the last), the interactive panel's five
// state transitions (4-8), and the container interface's name.
inline constexpr const char kPanelBringIn[] = "Bring In Forward";
inline constexpr const char kPanelBringInBack[] = "Bring In Back";
inline constexpr const char kPanelDismissForward[] = "Dismiss Forward";
inline constexpr const char kPanelDismiss[] = "Dismiss Back";
inline constexpr const char kPanelHoverToNormal[] = "Hover To Normal";
inline constexpr const char kPanelDragToNormal[] = "Drag To Normal";
inline constexpr const char kPanelNormalToHover[] = "Normal To Hover";
inline constexpr const char kPanelDragToHover[] = "Drag To Hover";
inline constexpr const char kPanelToDrag[] = "To Drag";
inline constexpr const char kContainerInterfaceName[] = "IControlContainer";

// Sprite controls: the name of the text object a control makes, the two
// warnings of a text set where no font can be had, and the marker a state
// label holds to keep the current text.
inline constexpr const char kControlTextObjectName[] = "Control Text";
inline constexpr const char kControlTextWithoutUIManager[] =
    "A control's text was set, but the scene has no UI manager to lend it a font: the text is not shown.";
inline constexpr const char kControlTextWithoutFallbackFont[] =
    "A control's text was set, but the UI manager has no fallback font: the text is not shown.";
inline constexpr const char kKeepTextMarker[] = "[keep text]";
// The button: its four state names (normal, over, active, disabled), the
// names of its transitions by the state a change comes from, the names of
// the animations looked up on its layers per state, and the error about a
// missing layer.
inline constexpr const char* const kButtonStateNames[4] = {"Normal", "Over", "Active", "Disabled"};
inline constexpr const char* const kButtonTransitionNames[4] = {"From Normal", "From Over", "From Active", "From Disabled"};
inline constexpr const char* const kButtonLayerStateNames[4] = {"Layer Normal", "Layer Over", "Layer Active", "Layer Disabled"};
inline constexpr const char kButtonNullLayerBefore[] = "The button \"";
inline constexpr const char kButtonNullLayerAfter[] = "\" has an empty entry in its layers: the entry is skipped.";
// The panel manager: the name its start-up routine is started by, and the
// warning (followed by the index) about an index no panel has.
inline constexpr const char kPanelManagerStartupRoutine[] = "RunPanelManagerStartup";
inline constexpr const char kPanelManagerNoIndex[] = "The panel manager has no panel with the index ";
// The radio button: its state animations (selected, unselected; disabled
// is the button's), the names of its transitions coming from the selected
// and the unselected state (from disabled is the button's), and the
// animations looked up on its layers for selected, unselected, disabled,
// hovered and pressed.
inline constexpr const char kRadioSelectedState[] = "True";
inline constexpr const char kRadioUnselectedState[] = "False";
inline constexpr const char kRadioFromSelected[] = "From Selected";
inline constexpr const char kRadioFromUnselected[] = "From Unselected";
inline constexpr const char* const kRadioLayerStateNames[5] = {"true", "false", "Layer Disabled", "Layer Hovered", "Layer Pressed"};
// The methods the load-scene and web-link buttons invoke by name after
// their delay.
inline constexpr const char kLoadSceneMethod[] = "StartLoad";
inline constexpr const char kOpenLinkMethod[] = "OpenLink";
// Value controls. The progress bar's two states (its bar and the remainder
// sprite), the slider's six (the bar, the remainder and the knob's four),
// the animations looked up on the bar and remainder layers, the endings of
// the created knob's and remainder sprite's object names, and the errors
// about an empty layer entry and a batched bar without a sprite manager.
inline constexpr const char* const kProgressBarStateNames[2] = {"Filled", "Remainder"};
inline constexpr const char* const kSliderStateNames[6] = {"Filled", "Remainder", "Knob Normal", "Knob Over", "Knob Active", "Knob Disabled"};
inline constexpr const char* const kBarLayerStateNames[2] = {"Layer Filled", "Layer Remainder"};
inline constexpr const char kKnobObjectSuffix[] = " Knob";
inline constexpr const char kRemainderObjectSuffix[] = " Remainder";
inline constexpr const char kBarNullLayerBefore[] = "The bar \"";
inline constexpr const char kBarNullLayerAfter[] = "\" has an empty entry in its layers: the entry is skipped.";
inline constexpr const char kBarWithoutManagerBefore[] = "The bar \"";
inline constexpr const char kBarWithoutManagerAfter[] = "\" is batched but has no sprite manager: its own sprites are drawn on their own.";
// The toggle button: the name of its first state and of the transition of
// each state, the prefix of states added in the editor, the captions of the
// editor rows and the error about a missing layer.
inline constexpr const char kToggleFirstStateName[] = "Toggle State 0";
inline constexpr const char kToggleTransitionName[] = "Enter State";
inline constexpr const char kToggleAddedStatePrefix[] = "Toggle State ";
inline constexpr const char kToggleAddStateCaption[] = "+";
inline constexpr const char kToggleRemoveStateCaption[] = "-";
inline constexpr const char kToggleAddStateStyle[] = "minibuttonleft";
inline constexpr const char kToggleRemoveStateStyle[] = "minibuttonright";
inline constexpr const char kToggleAddStateAltStyle[] = "minibutton";
inline constexpr const char kToggleRemoveStateAltStyle[] = "minibutton";
inline constexpr const char kToggleAddStateAltCaption[] = "Add State";
inline constexpr const char kToggleRemoveStateAltCaption[] = "Remove State";
inline constexpr const char kToggleStateNameCaption[] = "State Name:";
inline constexpr const char kToggleNullLayerBefore[] = "The toggle button \"";
inline constexpr const char kToggleNullLayerAfter[] = "\" has an empty entry in its layers: the entry is skipped.";
// The text field: its box and caret state names, the caret's blink
// transition, the text set once at start to make the text object, the
// ending of the caret object's name and the error about a batched field
// without a sprite manager.
inline constexpr const char* const kTextFieldStateNames[2] = {"Field", "Caret"};
inline constexpr const char kCaretBlinkTransition[] = "Caret Blink";
inline constexpr const char kTextFieldStartText[] = "Start";
inline constexpr const char kCaretObjectSuffix[] = " Caret";
inline constexpr const char kCaretWithoutManagerBefore[] = "The text field \"";
inline constexpr const char kCaretWithoutManagerAfter[] = "\" is batched but has no sprite manager: its caret is drawn on its own.";
// The virtual screen: the error about a surface without its mesh collider.
inline constexpr const char kVirtualScreenNoColliderBefore[] = "The virtual screen \"";
inline constexpr const char kVirtualScreenNoColliderAfter[] = "\" has no mesh collider: no pointer reaches the controls it shows.";
} // namespace KitLiterals
