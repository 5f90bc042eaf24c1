// The screen's window through SDL2's "offscreen" video driver, which makes
// real EGL contexts without a display: contexts made on the window, layers
// presented onto it and read back from its framebuffer, its events, and
// where the window mode is chosen at all.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/ScreenWindow.h"

namespace
{
// Sets or clears an environment variable for one scope.
class ScopedEnvironment
{
public:
    // A null value clears the variable for the scope; an empty string would leave it set but
    // empty.
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        // Copied at once, because the text getenv returns may change with the setenv below. With
        // no earlier value m_Old stays without one, which is how the destructor tells unset from
        // empty.
        if (const char* old = std::getenv(name))
            m_Old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Objects for several variables can share a scope, since each one puts back only its own.
    ~ScopedEnvironment()
    {
        if (m_Old)
            setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};

// Opens the screen's window afresh for each test and closes it afterwards. Settings that outlive
// the window, such as text input, are not reset here; the tests that change them turn them off
// again.
class ScreenWindowTest : public ::testing::Test
{
protected:
    static constexpr int kPointWidth = 40;
    static constexpr int kPointHeight = 30;

    void SetUp() override
    {
        // The last argument 0 keeps a value the caller has already set.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // Mesa's llvmpipe then draws without worker threads of its own.
        setenv("LP_NUM_THREADS", "0", 0);
        std::string error;
        ASSERT_TRUE(ScreenWindow::Open(kPointWidth, kPointHeight, "test", &error)) << error;
    }
    void TearDown() override
    {
        // The context is let go before the window it may be current on is closed.
        EAGLContext::SetCurrentContext(nullptr);
        ScreenWindow::Close();
    }

    // As a member it is set before SetUp opens the window and restored only after TearDown has
    // closed it, so SDL sees the driver's name the whole time.
    ScopedEnvironment m_Driver{"SDL_VIDEODRIVER", "offscreen"};
};

// A renderbuffer with storage from `layer` in a framebuffer of its own.
struct LayerTarget
{
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    // The context must already be current: the GL calls here act on the thread's current context,
    // not on the argument. The new renderbuffer and framebuffer are left bound.
    LayerTarget(EAGLContext& context, EAGLLayer& layer)
    {
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        // Storage comes from the layer and goes to the renderbuffer bound just above. It has to
        // exist before the completeness check, as an attachment without storage makes a
        // framebuffer incomplete.
        EXPECT_TRUE(context.RenderbufferStorageFromDrawable(&layer));
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    // Binds its own framebuffer first, since a later LayerTarget or a WindowPixel call may have
    // bound another, and leaves it bound.
    void Clear(float r, float g, float b) const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClearColor(r, g, b, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// The window framebuffer's pixel at (x, y), bottom-up.
std::vector<int> WindowPixel(int x, int y)
{
    // Framebuffer 0 belongs to whichever window the context is current on, so after a present to a
    // second window this reads that one. It stays bound for the caller.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    uint8_t pixel[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Alpha is dropped, so expected values name red, green and blue only.
    return {pixel[0], pixel[1], pixel[2]};
}
} // namespace

TEST_F(ScreenWindowTest, ContextsOfBothApisAreMadeOnTheWindowInOneGroupWithoutSwapPacing)
{
    std::string error;
    std::unique_ptr<EAGLContext> three = EAGLContext::Create(3, nullptr, &error);
    ASSERT_NE(three, nullptr) << error;
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr) << "making a context leaves the current one alone";
    // SDL makes a context current as it creates it, so SDL is asked as well as EAGLContext: both
    // must show that nothing was left current.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    // Passing the first context's group is what lets the two share objects, though their API
    // versions differ.
    std::unique_ptr<EAGLContext> two = EAGLContext::Create(2, three->Sharegroup(), &error);
    ASSERT_NE(two, nullptr) << error;
    EXPECT_TRUE(three->OnWindow());
    EXPECT_TRUE(two->OnWindow());

    ASSERT_TRUE(EAGLContext::SetCurrentContext(three.get()));
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0) << "the display link paces, not the swap";
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Generating a name only reserves it; glIsTexture is true only once the name has been bound.
    // Without this line the check in the other context would fail even with sharing.
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(two.get()));
    EXPECT_EQ(glIsTexture(texture), GL_TRUE) << "the texture is the group's";
    glDeleteTextures(1, &texture);

    // Each thread has its own current context.
    EAGLContext* seenOnOtherThread = three.get();
    // The variable starts non-null, so the null found afterwards must have been written by the
    // thread. The join comes before it is read.
    std::thread([&] { seenOnOtherThread = EAGLContext::CurrentContext(); }).join();
    EXPECT_EQ(seenOnOtherThread, nullptr);
    EXPECT_EQ(EAGLContext::CurrentContext(), two.get());
    ASSERT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST_F(ScreenWindowTest, APresentDrawsTheLayersRenderbufferOntoTheWindowScaledToIt)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(2);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    int width = 0;
    int height = 0;
    ScreenWindow::DrawableSize(&width, &height);
    // The drawable is as large as the window in points, so the pixel positions below can be worked
    // out from the point size.
    ASSERT_EQ(width, kPointWidth);
    ASSERT_EQ(height, kPointHeight);

    // A layer at scale 2 on the window: twice the window's pixels each way.
    EAGLLayer onWindow;
    // 40 x 30 points at scale 2 make a renderbuffer of 80 x 60 pixels, which the present has to
    // shrink to the window's 40 x 30.
    onWindow.boundsWidth = kPointWidth;
    onWindow.boundsHeight = kPointHeight;
    onWindow.contentsScale = 2.0;
    onWindow.window = ScreenWindow::Handle();
    const LayerTarget shown(*context, onWindow);
    // In 8-bit channels these are 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153, the values
    // looked for in the window.
    shown.Clear(0.2F, 0.4F, 0.6F);
    // The engine may leave a scissor on and other framebuffers bound.
    glEnable(GL_SCISSOR_TEST);
    // If the present drew under this scissor only pixel (0, 0) would change, so the checks at the
    // centre and the far corner would fail.
    glScissor(0, 0, 1, 1);
    ASSERT_TRUE(context->PresentRenderbuffer(shown.renderbuffer));
    EXPECT_EQ(context->PresentCount(), 1u);
    EXPECT_EQ(context->WindowPresentCount(), 1u);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // Clear left this framebuffer bound, so it is the binding the present has to restore.
    EXPECT_EQ(static_cast<GLuint>(bound), shown.framebuffer) << "the caller's bindings are given back";
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    // Turned off before the second layer is cleared, as glClear obeys the scissor and would fill
    // one pixel only.
    glDisable(GL_SCISSOR_TEST);
    // The positions are (0, 0), (20, 15) and (39, 29): both ends of a diagonal and the middle, so
    // a picture drawn at the wrong size or place shows up.
    for (const auto& at : {std::pair<int, int>{0, 0}, {width / 2, height / 2}, {width - 1, height - 1}})
        EXPECT_EQ(WindowPixel(at.first, at.second), (std::vector<int>{51, 102, 153})) << at.first << "," << at.second;

    // A layer that is not on the window presents without touching it.
    EAGLLayer offWindow;
    // No window is set on this layer, which is the one thing that keeps it off the screen.
    offWindow.boundsWidth = 8;
    offWindow.boundsHeight = 8;
    const LayerTarget hidden(*context, offWindow);
    hidden.Clear(1.0F, 0.0F, 0.0F);
    ASSERT_TRUE(context->PresentRenderbuffer(hidden.renderbuffer));
    // The first count takes in both presents, the second only the one that reached a window.
    EXPECT_EQ(context->PresentCount(), 2u);
    EXPECT_EQ(context->WindowPresentCount(), 1u);
    // The red layer would read 255, 0, 0 here had it been drawn.
    EXPECT_EQ(WindowPixel(width / 2, height / 2), (std::vector<int>{51, 102, 153}));

    // Storage given back: the renderbuffer no longer shows on the window.
    glBindRenderbuffer(GL_RENDERBUFFER, shown.renderbuffer);
    // A null drawable takes the storage away from the bound renderbuffer, hence the bind above.
    context->RenderbufferStorageFromDrawable(nullptr);
    // The result is not looked at; what matters is that the window count stays at 1.
    context->PresentRenderbuffer(shown.renderbuffer);
    EXPECT_EQ(context->WindowPresentCount(), 1u);
}

TEST_F(ScreenWindowTest, QuitAndTheWindowsFocusReachTheHandler)
{
    // Moves what the driver has pending into SDL's queue, so that the next line can empty it. An
    // event left over from opening would upset the exact count below.
    SDL_PumpEvents();
    ScreenWindow::PumpEvents(nullptr); // whatever opening the window queued
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(ScreenWindow::Handle()));
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    // A copy of the focus-lost event that differs only in its window id, so the id alone must be
    // what keeps it from the handler.
    SDL_Event elsewhere = focus;
    elsewhere.window.windowID = focus.window.windowID + 100; // another window's: not ours
    ASSERT_EQ(SDL_PushEvent(&elsewhere), 1);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);

    std::vector<ScreenWindowEvent::Kind> seen;
    const int taken = ScreenWindow::PumpEvents([&](const ScreenWindowEvent& event) { seen.push_back(event.kind); });
    // The return value counts events taken off the queue, not those handed on: four were pushed,
    // three reach the handler, and the other window's is taken and dropped.
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(seen, (std::vector<ScreenWindowEvent::Kind>{ScreenWindowEvent::FocusLost, ScreenWindowEvent::FocusGained,
                                                           ScreenWindowEvent::Quit}));
    // Shows that the call before left nothing queued.
    EXPECT_EQ(ScreenWindow::PumpEvents(nullptr), 0);
}

TEST_F(ScreenWindowTest, SDLsDisplaysAndTheirComingAndGoingReachTheScreen)
{
    // The offscreen driver has one display; the list is SDL's.
    const std::vector<VideoDisplay> displays = ScreenWindow::VideoDisplays();
    ASSERT_EQ(static_cast<int>(displays.size()), SDL_GetNumVideoDisplays());
    ASSERT_EQ(displays.size(), 1u);
    SDL_Rect bounds{};
    // The expected size is read from SDL itself, so the test does not depend on the driver's
    // default resolution.
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    EXPECT_EQ(displays[0].width, bounds.w);
    EXPECT_EQ(displays[0].height, bounds.h);
    EXPECT_GT(displays[0].width, 0);

    // Empties the queue first, so that only the display events pushed below are seen.
    SDL_PumpEvents();
    ScreenWindow::PumpEvents(nullptr);
    SDL_Event display{};
    display.type = SDL_DISPLAYEVENT;
    // The handler must be given this index as it is, even though SDL lists a single display with
    // index 0.
    display.display.display = 1;
    display.display.event = SDL_DISPLAYEVENT_CONNECTED;
    ASSERT_EQ(SDL_PushEvent(&display), 1);
    display.display.event = SDL_DISPLAYEVENT_ORIENTATION; // no display comes or goes
    ASSERT_EQ(SDL_PushEvent(&display), 1);
    display.display.event = SDL_DISPLAYEVENT_DISCONNECTED;
    ASSERT_EQ(SDL_PushEvent(&display), 1);
    std::vector<std::pair<ScreenWindowEvent::Kind, int>> seen;
    // Kind and index are kept together, so a right event with a wrong display also fails.
    ScreenWindow::PumpEvents([&](const ScreenWindowEvent& event) { seen.push_back({event.kind, event.display}); });
    EXPECT_EQ(seen, (std::vector<std::pair<ScreenWindowEvent::Kind, int>>{{ScreenWindowEvent::DisplayConnected, 1},
                                                                         {ScreenWindowEvent::DisplayDisconnected, 1}}));
}

TEST_F(ScreenWindowTest, ASecondaryScreensWindowOpensWindowedAndTakesTheScreensContexts)
{
    std::string error;
    // An index SDL has no display for opens on the first display.
    void* window = ScreenWindow::OpenOnDisplay(3, 20, 10, "second", &error);
    ASSERT_NE(window, nullptr) << error;
    // The screen's own window is open too but is not part of this count.
    EXPECT_EQ(ScreenWindow::DisplayWindowCount(), 1);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), &width, &height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 10);
    // SDL's desktop fullscreen flag contains this bit as well, so the test rules out both kinds of
    // fullscreen.
    EXPECT_EQ(SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_FULLSCREEN, 0u);
    // A width of 0 is refused with null, and the error text has to name the size asked for.
    EXPECT_EQ(ScreenWindow::OpenOnDisplay(0, 0, 10, "none", &error), nullptr);
    EXPECT_NE(error.find("0 x 10"), std::string::npos) << error;

    // A context of the screen's window presents a layer shown on the other.
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    EAGLLayer onSecond;
    onSecond.boundsWidth = 20;
    onSecond.boundsHeight = 10;
    // The layer names the second window, while the context was made on the screen's window; the
    // present has to switch windows.
    onSecond.window = window;
    const LayerTarget shown(*context, onSecond);
    shown.Clear(0.2F, 0.4F, 0.6F);
    ASSERT_TRUE(context->PresentRenderbuffer(shown.renderbuffer));
    // A present to a secondary window counts as a window present too.
    EXPECT_EQ(context->WindowPresentCount(), 1u);
    // (10, 5) is the middle of the 20 x 10 window. The read depends on the present leaving the
    // context current on that window, which the next check confirms.
    EXPECT_EQ(WindowPixel(10, 5), (std::vector<int>{51, 102, 153})) << "the second window's framebuffer";
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), window);

    // The window is closed while the context is still current on it, so closing also has to move
    // the context elsewhere.
    ScreenWindow::CloseOnDisplay(window);
    EXPECT_EQ(ScreenWindow::DisplayWindowCount(), 0);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), ScreenWindow::Handle()) << "the context went back to the screen's window";
}

namespace
{
// The user's typing as SDL queues it for the window.
SDL_Event TypedText(Uint32 windowId, const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    // SDL's text field has a fixed size; SDL_strlcpy cuts longer text to fit and still ends it
    // with a NUL.
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    return event;
}

// Scancode, modifiers and pressed state stay zero, so the handler can go only by the event's type,
// window, key and repeat flag.
SDL_Event Key(Uint32 type, Uint32 windowId, SDL_Keycode key, bool repeat = false)
{
    SDL_Event event{};
    event.type = type;
    event.key.windowID = windowId;
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}
} // namespace

TEST_F(ScreenWindowTest, TextAndEditingKeysReachTheHandlerOnlyWhileTextInputIsOn)
{
    SDL_PumpEvents();
    ScreenWindow::PumpEvents(nullptr);
    const Uint32 window = SDL_GetWindowID(static_cast<SDL_Window*>(ScreenWindow::Handle()));
    EXPECT_FALSE(ScreenWindow::TextInputOn());
    // SDL2 can start text input by itself when video starts, so its own state is checked besides
    // the wish held by ScreenWindow.
    EXPECT_FALSE(SDL_IsTextInputActive()) << "an open window takes no text until the keyboard asks";

    struct Seen
    {
        ScreenWindowEvent::Kind kind;
        std::string text;
        // Lets EXPECT_EQ compare whole vectors, so order and number count as well as content.
        bool operator==(const Seen& other) const { return kind == other.kind && text == other.text; }
    };
    // Pushes twelve events, of which six should come through with text input on: the text,
    // backspace twice, return, keypad enter and escape. The rest are for another window, a key
    // release, a plain letter, or repeats of return and escape.
    const auto pushTyping = [window] {
        const SDL_Event events[] = {
            TypedText(window, "h\xC3\xA9"),
            TypedText(window + 100, "x"), // another window's
            Key(SDL_KEYDOWN, window, SDLK_BACKSPACE),
            Key(SDL_KEYDOWN, window, SDLK_BACKSPACE, true),
            Key(SDL_KEYUP, window, SDLK_BACKSPACE),
            Key(SDL_KEYDOWN, window, SDLK_a), // no editing key
            Key(SDL_KEYDOWN, window, SDLK_RETURN),
            Key(SDL_KEYDOWN, window, SDLK_RETURN, true),
            Key(SDL_KEYDOWN, window, SDLK_KP_ENTER),
            Key(SDL_KEYDOWN, window + 100, SDLK_RETURN),
            Key(SDL_KEYDOWN, window, SDLK_ESCAPE),
            Key(SDL_KEYDOWN, window, SDLK_ESCAPE, true),
        };
        // Copied one by one because SDL_PushEvent takes a non-const pointer; SDL keeps its own
        // copy in the queue.
        for (SDL_Event event : events)
            SDL_PushEvent(&event);
    };
    const auto pump = [] {
        std::vector<Seen> seen;
        ScreenWindow::PumpEvents([&](const ScreenWindowEvent& event) { seen.push_back({event.kind, event.text}); });
        return seen;
    };

    // Off: the keys are the window's and no text comes through.
    pushTyping();
    // This pump also takes the events off the queue. Were they kept, they would turn up once text
    // input is switched on below.
    EXPECT_TRUE(pump().empty());

    ScreenWindow::SetTextInput(true);
    EXPECT_TRUE(ScreenWindow::TextInputOn());
    EXPECT_TRUE(SDL_IsTextInputActive());
    pushTyping();
    // The second backspace is the held key's repeat, while the second return is the keypad's enter
    // key, which is reported as the same kind.
    const std::vector<Seen> expected = {
        {ScreenWindowEvent::TextTyped, "h\xC3\xA9"},  {ScreenWindowEvent::BackspacePressed, ""},
        {ScreenWindowEvent::BackspacePressed, ""}, {ScreenWindowEvent::ReturnPressed, ""},
        {ScreenWindowEvent::ReturnPressed, ""},    {ScreenWindowEvent::EscapePressed, ""},
    };
    EXPECT_EQ(pump(), expected) << "held keys: only backspace repeats";

    ScreenWindow::SetTextInput(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
    // The same events again, to show that switching off stops them after they have once come
    // through.
    pushTyping();
    EXPECT_TRUE(pump().empty());

    // The wish outlives the window: the next one opens taking text.
    ScreenWindow::SetTextInput(true);
    // Closed with the wish still on. The window opened below is the one TearDown closes.
    ScreenWindow::Close();
    EXPECT_FALSE(SDL_IsTextInputActive()) << "a closed window takes no text";
    std::string error;
    ASSERT_TRUE(ScreenWindow::Open(kPointWidth, kPointHeight, "test", &error)) << error;
    EXPECT_TRUE(SDL_IsTextInputActive());
    // The wish would carry over into the next window opened in this process, where other tests
    // expect it to be off.
    ScreenWindow::SetTextInput(false);
}

TEST_F(ScreenWindowTest, KeysGoingDownAndUpReachTheHandlerWhileKeyEventsAreOnAndNothingIsTyped)
{
    SDL_PumpEvents();
    ScreenWindow::PumpEvents(nullptr);
    const Uint32 window = SDL_GetWindowID(static_cast<SDL_Window*>(ScreenWindow::Handle()));
    // Six events, of which four should be reported: space down, left down, space up and left shift
    // down.
    const auto pushKeys = [window] {
        const SDL_Event events[] = {
            Key(SDL_KEYDOWN, window, SDLK_SPACE),
            Key(SDL_KEYDOWN, window, SDLK_SPACE, true), // held: no repeat
            Key(SDL_KEYDOWN, window, SDLK_LEFT),
            Key(SDL_KEYDOWN, window + 100, SDLK_a), // another window's
            Key(SDL_KEYUP, window, SDLK_SPACE),
            Key(SDL_KEYDOWN, window, SDLK_LSHIFT),
        };
        for (SDL_Event event : events)
            SDL_PushEvent(&event);
    };
    const auto pump = [] {
        std::vector<std::string> seen;
        ScreenWindow::PumpEvents([&](const ScreenWindowEvent& event) {
            // Other kinds are passed over, so the lists compared below hold key events only, each
            // as a direction and the key's name.
            if (event.kind == ScreenWindowEvent::KeyPressed || event.kind == ScreenWindowEvent::KeyReleased)
                seen.push_back((event.kind == ScreenWindowEvent::KeyPressed ? "down " : "up ") + event.key);
        });
        return seen;
    };
    pushKeys();
    // Pumping also empties the queue, so the keys pushed while events were off cannot appear in
    // the next list.
    EXPECT_TRUE(pump().empty()) << "off until asked for";

    ScreenWindow::SetKeyEvents(true);
    pushKeys();
    // The order is that of the queue, with the release of space after left goes down; a modifier
    // counts as a key of its own.
    EXPECT_EQ(pump(), (std::vector<std::string>{"down space", "down left", "up space", "down left shift"}));
    // Key events stay switched on here, so the empty result shows that text input takes precedence
    // over them.
    ScreenWindow::SetTextInput(true);
    pushKeys();
    EXPECT_TRUE(pump().empty()) << "keys typed into text are no buttons";
    // Both settings outlast the window, so they are put back for the tests that follow.
    ScreenWindow::SetTextInput(false);
    ScreenWindow::SetKeyEvents(false);
}

// A plain test without the fixture, whose SetUp would already have named a driver and opened a
// window before the first case.
TEST(ScreenWindowChoice, TheWindowIsOpenedOnlyWhereADisplayExists)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // Null for the driver or the display means the variable is unset during the case; the last
    // field says whether a window must open.
    const struct
    {
        const char* driver;
        const char* display;
        bool window;
    } cases[] = {
        // Nothing names a display: headless, SDL is not even asked.
        {nullptr, nullptr, false},
        // Asked for by name, the display-less driver is a screen.
        {"offscreen", nullptr, true},
        // A display that is not there: SDL would fall back to its
        // display-less driver by itself, which is no screen.
        {nullptr, ":97531", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.driver != nullptr ? c.driver : "-") + " / " + (c.display != nullptr ? c.display : "-"));
        // These three last until the end of the loop body, past the Close there, so one case's
        // variables do not leak into the next.
        const ScopedEnvironment driver("SDL_VIDEODRIVER", c.driver);
        const ScopedEnvironment display("DISPLAY", c.display);
        // Cleared in every case; otherwise a Wayland session on the machine running the test could
        // supply a display where none is expected.
        const ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
        // The reason for having no window is printed to standard output. googletest allows one
        // capture at a time, so this one is ended before the next case begins.
        testing::internal::CaptureStdout();
        EXPECT_EQ(ScreenWindow::OpenWhereDisplayExists(20, 10, "test"), c.window);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ScreenWindow::IsOpen(), c.window);
        EXPECT_EQ(ScreenWindow::Handle() != nullptr, c.window);
        // Only the last case names a display, and there the failure must be explained in the
        // output.
        if (c.display != nullptr)
        {
            EXPECT_NE(printed.find("No window: "), std::string::npos) << printed;
        }
        if (c.window)
        {
            std::unique_ptr<EAGLContext> context = EAGLContext::Create(3);
            ASSERT_NE(context, nullptr);
            EXPECT_TRUE(context->OnWindow());
        }
        else
        {
            // With no window open a context can still be made; it is just not on a window.
            std::unique_ptr<EAGLContext> context = EAGLContext::Create(3);
            ASSERT_NE(context, nullptr) << "headless contexts";
            EXPECT_FALSE(context->OnWindow());
        }
        // Reached in both outcomes, so it is also called when no window was opened.
        ScreenWindow::Close();
    }
}
