/*
 * Turns a text recording into a checked list of events and plays it back into the engine's input
 * tables, its touch entry points and the on-screen keyboard. Load reads the file and hands the
 * text to Parse, which refuses all of it at the first bad line, so delivery works from events
 * whose ranges and order already hold. DeliverUpTo moves m_Next through that list and passes
 * keyboard events to DeliverKeyboard and touches to DeliverTouches. Fingers held between calls
 * live in m_Down.
 */
#include "Classes/Orvel/RecordedInput.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include "Classes/Orvel/MotionSensors.h"
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/UI/KeyboardDelegate.h"
#include "Platform/UIKit/OnScreenKeyboard.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Misc/TouchTable.h"

namespace
{
constexpr int32_t kFirstJoystick = 1;
constexpr int32_t kJoystickAxes = 20;
// Past this a file is not a recording but a mistake.
constexpr size_t kMaximumFileBytes = 64u << 20;
// Touch points lie within the largest screen's side of the origin.
constexpr float kLargestTouchCoordinate = static_cast<float>(UIScreen::kLargestPixelSide);
// Touches carry the frame's time on the platform's clock, from here.
constexpr double kTouchClockStart = 100.0;

// Accepts the word only when all of it is a decimal number from minimum to maximum, both included:
// "12" gives 12, while "12x" stops strtoll at the x and fails. *value is written on success alone.
bool ReadInteger(const std::string& word, long long minimum, long long maximum, long long* value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long long parsed = std::strtoll(word.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || parsed < minimum || parsed > maximum)
        return false;
    *value = parsed;
    return true;
}

// Has the whole-word rule of ReadInteger but no range, which callers check themselves. strtof also
// reads "nan" and "inf" to their end, so isfinite has to refuse them.
bool ReadFloat(const std::string& word, float* value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const float parsed = std::strtof(word.c_str(), &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// Cuts blanks at both ends and keeps those inside. Carriage returns count as blanks because
// getline leaves them on lines that end in CR LF. A line of blanks gives an empty string.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The screen's size in pixels as the touch table maps touches onto it.
void ScreenPixels(float* width, float* height)
{
    uint32_t w = 0;
    uint32_t h = 0;
    EngineRenderingResolution(&w, &h);
    if (w == 0 || h == 0)
    {
        const UIScreen* screen = UIScreen::MainScreen();
        w = static_cast<uint32_t>(screen->PixelWidth());
        h = static_cast<uint32_t>(screen->PixelHeight());
    }
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
}
} // namespace

RecordedInput::~RecordedInput() = default;

std::unique_ptr<RecordedInput> RecordedInput::Load(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        *error = "Recorded input: cannot open \"" + path + "\": " + std::strerror(errno);
        return nullptr;
    }
    std::string text;
    char buffer[65536];
    // The last read is usually short: it fails but still leaves bytes in the buffer, which gcount
    // reports. A file of 70000 bytes gives 65536, then 4464 from a failed read, then 0, which ends
    // the loop. Testing read alone would lose the tail.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
    {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        if (text.size() > kMaximumFileBytes)
        {
            *error = "Recorded input: \"" + path + "\" is larger than " + std::to_string(kMaximumFileBytes) + " bytes";
            return nullptr;
        }
    }
    // The loop ends the same way at the end of the file and on a read error; bad() tells the error
    // apart, so part of a recording is not parsed as the whole.
    if (file.bad())
    {
        *error = "Recorded input: cannot read \"" + path + "\"";
        return nullptr;
    }
    return Parse(text, path, error);
}

// Checks each event in full before appending it to m_Events. A refusal returns null and drops the
// events gathered so far; text without events gives a valid, empty recording.
std::unique_ptr<RecordedInput> RecordedInput::Parse(const std::string& text, const std::string& name, std::string* error)
{
    std::unique_ptr<RecordedInput> input(new RecordedInput());
    std::istringstream lines(text);
    std::string line;
    size_t number = 0;
    // The fingers down as the file goes, to refuse moves of fingers not down.
    std::set<int32_t> fingersDown;
    const auto fail = [&](const std::string& reason) {
        *error = "Recorded input \"" + name + "\", line " + std::to_string(number) + ": " + reason;
        return nullptr;
    };
    while (std::getline(lines, line))
    {
        // Counted before blank lines and comments are skipped, so the number in a message matches
        // the line in a text editor.
        ++number;
        // strtoll and strtof stop at a zero byte, so 12 followed by one and more letters would
        // pass their end check as plain 12. This test has to come before the words are read.
        if (line.find('\0') != std::string::npos)
            return fail("the file is not text");
        const std::string content = Trimmed(line);
        // A # opens a comment at the start of the line only; later in the line it belongs to the
        // key name or the typed text.
        if (content.empty() || content[0] == '#')
            continue;
        std::istringstream words(content);
        std::string frameWord, kind;
        words >> frameWord >> kind;
        long long frame = 0;
        if (!ReadInteger(frameWord, 0, INT64_MAX, &frame))
            return fail("\"" + frameWord + "\" is not a frame number (0 or more)");
        Event event;
        event.frame = static_cast<uint64_t>(frame);
        std::vector<std::string> rest;
        for (std::string word; words >> word;)
            rest.push_back(word);
        if (kind == "press" || kind == "release")
        {
            std::string key;
            // Names may hold spaces, so the name is cut from the line and not taken from rest. The
            // frame word has no letters, so find hits the kind itself: in "12 press joystick 1
            // button 0" it is at 3, at becomes 8, and the remainder trims to "joystick 1 button
            // 0".
            const size_t at = content.find(kind) + kind.size();
            key = Trimmed(content.substr(at));
            if (key.empty())
                return fail(kind + " needs a key or button name");
            event.kind = kind == "press" ? Kind::Press : Kind::Release;
            event.code = KeyCodeFromName(key);
            if (event.code == 0)
                return fail("\"" + key + "\" is not a key or button name");
        }
        else if (kind == "axis")
        {
            long long joystick = 0;
            long long axis = 0;
            if (rest.size() != 3)
                return fail("axis needs a joystick, an axis and a value");
            if (!ReadInteger(rest[0], kFirstJoystick, kJoystickRowCount - 1, &joystick))
                return fail("\"" + rest[0] + "\" is not a joystick (1-" + std::to_string(kJoystickRowCount - 1) + ")");
            if (!ReadInteger(rest[1], 0, kJoystickAxes - 1, &axis))
                return fail("\"" + rest[1] + "\" is not an axis (0-" + std::to_string(kJoystickAxes - 1) + ")");
            if (!ReadFloat(rest[2], &event.value) || event.value < -1.0F || event.value > 1.0F)
                return fail("\"" + rest[2] + "\" is not an axis value (-1 to 1)");
            event.kind = Kind::Axis;
            event.code = static_cast<int32_t>(joystick);
            event.axis = static_cast<int32_t>(axis);
        }
        else if (kind == "touch")
        {
            long long finger = 0;
            if (rest.size() != 4)
                return fail("touch needs a finger, down|move|up|cancel, x and y");
            if (!ReadInteger(rest[0], 0, kMaxTouchCount - 1, &finger))
                return fail("\"" + rest[0] + "\" is not a finger (0-" + std::to_string(kMaxTouchCount - 1) + ")");
            const std::string& phase = rest[1];
            if (phase == "down")
                event.kind = Kind::TouchDown;
            else if (phase == "move")
                event.kind = Kind::TouchMove;
            else if (phase == "up")
                event.kind = Kind::TouchUp;
            else if (phase == "cancel")
                event.kind = Kind::TouchCancel;
            else
                return fail("\"" + phase + "\" is not a touch phase (down, move, up or cancel)");
            if (!ReadFloat(rest[2], &event.x) || !ReadFloat(rest[3], &event.y))
                return fail("the touch's point \"" + rest[2] + " " + rest[3] + "\" is not two numbers");
            // No screen is larger than this on a side: a point past it is a
            // mistake, and turned into view points (and moves between such
            // points) it would no longer be a finite number.
            if (std::fabs(event.x) > kLargestTouchCoordinate || std::fabs(event.y) > kLargestTouchCoordinate)
                return fail("the touch's point \"" + rest[2] + " " + rest[3] + "\" is off any screen (-" +
                            std::to_string(UIScreen::kLargestPixelSide) + " to " +
                            std::to_string(UIScreen::kLargestPixelSide) + " pixels)");
            event.code = static_cast<int32_t>(finger);
            // Without this check a move could reach DeliverTouches with no touch to move, and a
            // second down would replace a touch still held. A cancel frees the finger as an up
            // does, so down, cancel, down is accepted.
            const bool down = fingersDown.count(event.code) != 0;
            if (event.kind == Kind::TouchDown && down)
                return fail("finger " + rest[0] + " is already down");
            if (event.kind != Kind::TouchDown && !down)
                return fail("finger " + rest[0] + " is not down");
            if (event.kind == Kind::TouchDown)
                fingersDown.insert(event.code);
            else if (event.kind == Kind::TouchUp || event.kind == Kind::TouchCancel)
                fingersDown.erase(event.code);
        }
        else if (kind == "controller")
        {
            if (rest.size() != 1 || (rest[0] != "attach" && rest[0] != "detach"))
                return fail("controller needs attach or detach");
            event.kind = rest[0] == "attach" ? Kind::ControllerAttach : Kind::ControllerDetach;
        }
        else if (kind == "type")
        {
            // The rest of the line, spaces inside it kept.
            const size_t at = content.find(kind) + kind.size();
            event.text = Trimmed(content.substr(at));
            if (event.text.empty())
                return fail("type needs the text to type");
            event.kind = Kind::Type;
        }
        else if (kind == "keyboard")
        {
            static const struct
            {
                const char* name;
                Kind kind;
            } kButtons[] = {{"done", Kind::KeyboardDone},
                            {"cancel", Kind::KeyboardCancel},
                            {"return", Kind::KeyboardReturn},
                            {"backspace", Kind::KeyboardBackspace}};
            const auto button = std::find_if(std::begin(kButtons), std::end(kButtons),
                                             [&](const auto& known) { return rest.size() == 1 && rest[0] == known.name; });
            if (button == std::end(kButtons))
                return fail("keyboard needs done, cancel, return or backspace");
            event.kind = button->kind;
        }
        else
            return fail("\"" + kind + "\" is not an event (press, release, axis, touch, controller, type or keyboard)");
        // Equal frames are allowed and keep their file order: 12, 12, 15 passes, while 12 after 15
        // is refused. DeliverUpTo stops at the first later event, so an earlier frame behind it
        // would be handed over late.
        if (!input->m_Events.empty() && event.frame < input->m_Events.back().frame)
            return fail("frame " + frameWord + " comes after frame " + std::to_string(input->m_Events.back().frame) +
                        ": the events must be in frame order");
        input->m_Events.push_back(event);
    }
    return input;
}

// Continues where the last call stopped. With events at frames 3, 3 and 7, a call for frame 5
// sends the first two and leaves m_Next at 2; the third waits for a call with 7 or more. Skipped
// frames are caught up in one call.
void RecordedInput::DeliverUpTo(uint64_t frame, UIView* view)
{
    while (m_Next < m_Events.size() && m_Events[m_Next].frame <= frame)
    {
        // m_Next moves on before the event is sent, so one that cannot be delivered is used up and
        // not tried again.
        const Event& event = m_Events[m_Next++];
        switch (event.kind)
        {
        case Kind::Press:
        case Kind::Release:
            EngineSetJoystickButton(event.code, event.kind == Kind::Press ? 1 : 0);
            break;
        case Kind::Axis:
            EngineSetJoystickAxis(event.code, event.axis, event.value);
            break;
        case Kind::ControllerAttach:
            if (!OrvelAttachVirtualController())
                ErrorString("Recorded input: no game controller could be attached at frame " + std::to_string(event.frame));
            break;
        case Kind::ControllerDetach:
            if (!OrvelDetachVirtualController())
                ErrorString("Recorded input: no attached game controller to detach at frame " + std::to_string(event.frame));
            break;
        case Kind::Type:
        case Kind::KeyboardDone:
        case Kind::KeyboardCancel:
        case Kind::KeyboardReturn:
        case Kind::KeyboardBackspace:
            DeliverKeyboard(event);
            break;
        // The four touch kinds arrive here. Without a view they are passed over.
        default:
            if (view != nullptr)
                DeliverTouches({&event}, view);
            break;
        }
    }
}

// Typed text, return and backspace act on the keyboard, done and cancel on its delegate. Both must
// be ready, even for an event that uses just one of them.
void RecordedInput::DeliverKeyboard(const Event& event)
{
    OnScreenKeyboard& keyboard = OnScreenKeyboard::Shared();
    if (!keyboard.IsEditing() || !KeyboardDelegate::Exists())
    {
        // The text may be a password's: only the frame is named.
        ErrorString("Recorded input: no text input has the on-screen keyboard at frame " + std::to_string(event.frame) +
                    "; its keyboard event is left out");
        return;
    }
    switch (event.kind)
    {
    case Kind::Type: keyboard.Type(event.text); break;
    case Kind::KeyboardReturn: keyboard.Return(); break;
    case Kind::KeyboardBackspace: keyboard.Backspace(); break;
    case Kind::KeyboardDone: KeyboardDelegate::Instance().TextInputDone(); break;
    default: KeyboardDelegate::Instance().TextInputCancel(); break;
    }
}

// Keeps one UITouch per finger from its down to its up or cancel and changes it in place, so the
// engine sees the same address throughout.
void RecordedInput::DeliverTouches(const std::vector<const Event*>& touches, UIView* view)
{
    float screenWidth = 0.0F;
    float screenHeight = 0.0F;
    ScreenPixels(&screenWidth, &screenHeight);
    // x is scaled, y is scaled and flipped. On a 1000 by 2000 pixel screen with a view of 500 by
    // 1000 points, pixel 250, 500 becomes 125 across and (1 - 0.25) * 1000 = 750 down. A screen
    // side of 0 gives 0 and avoids the division.
    for (const Event* event : touches)
    {
        // Screen pixels from the bottom left to the view's points from the top.
        const ViewPoint point{screenWidth > 0.0F ? event->x / screenWidth * view->BoundsWidth() : 0.0F,
                              screenHeight > 0.0F ? (1.0F - event->y / screenHeight) * view->BoundsHeight() : 0.0F};
        // Taken from the recorded frame, not the one being delivered, so events sent late keep
        // their recorded spacing; frame 0 gives 100.0.
        const double timestamp = kTouchClockStart + static_cast<double>(event->frame) * kFixedFrameSeconds;
        UITouch* touch = nullptr;
        if (event->kind == Kind::TouchDown)
        {
            auto created = std::make_unique<UITouch>(view, point, kUITouchPhaseBegan, timestamp);
            touch = created.get();
            m_Down[event->code] = std::move(created);
        }
        else
        {
            auto found = m_Down.find(event->code);
            // Reached when the finger's down was passed over for lack of a view.
            if (found == m_Down.end())
                continue;
            touch = found->second.get();
            const UITouchPhase phase = event->kind == Kind::TouchMove ? kUITouchPhaseMoved
                                       : event->kind == Kind::TouchUp ? kUITouchPhaseEnded
                                                                      : kUITouchPhaseCancelled;
            touch->MoveTo(point, phase, timestamp);
        }
        const UITouchSet changed{touch};
        UIEvent all;
        // A finger that is ending is still in m_Down at this point, so the event lists it along
        // with those that stay down.
        for (const auto& entry : m_Down)
            all.allTouches.push_back(entry.second.get());
        switch (event->kind)
        {
        case Kind::TouchDown: EngineTouchesBegan(&changed, &all); break;
        case Kind::TouchMove: EngineTouchesMoved(&changed, &all); break;
        case Kind::TouchUp: EngineTouchesEnded(&changed, &all); break;
        default: EngineTouchesCancelled(&changed, &all); break;
        }
        if (event->kind == Kind::TouchUp || event->kind == Kind::TouchCancel)
        {
            auto found = m_Down.find(event->code);
            // Moved out before the erase, which would otherwise destroy the touch. While m_Ended
            // holds it, its address cannot go to a later touch and be mistaken for this one. The
            // list grows by one per ended touch.
            m_Ended.push_back(std::move(found->second));
            m_Down.erase(found);
        }
    }
}
