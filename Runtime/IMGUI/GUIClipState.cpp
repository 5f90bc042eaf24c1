/*
 * Keeps the nested clip areas of a GUI pass and converts the screen mouse into the innermost
 * area's coordinates. BeginOnGUI stores the absolute mouse and lays down the root, Push and Pop
 * change the stack, and SetMatrix changes the GUI matrix. Each of these, when it succeeds on a
 * stack with an entry, ends in Apply, which works from the stored absolute mouse and not from the
 * event's already converted one. For a repaint, Apply also loads the projection and the
 * clip-texture matrix. A pass has to start with BeginOnGUI, because Push refuses an empty stack.
 */
#include "Runtime/IMGUI/GUIClipState.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIPlayerHooks.h"

namespace
{
constexpr int kGUIClipTextureMatrix = 13;
// In sixteenths, the border is 1 and the inner part 14, so the far inner edge lies at 0.0625 +
// 0.875 = 0.9375.
constexpr float kClipTextureInner = 0.875F;
constexpr float kClipTextureBorder = 0.0625F;
// The root reaches far beyond any screen, so that its local coordinates are
// screen coordinates.
constexpr float kRootOrigin = -10000.0F;
constexpr float kRootSize = 40000.0F;

void LogClipError(const char* message)
{
    LogMessage(message, 0, "", 0, kLogModeError, 0, 0);
}

// The matrix applied to (x, y, 0, 1), divided by w; (0, 0) for a w of no size.
Vector2f Project(const Matrix4x4f& m, const Vector2f& q)
{
    const float x = m.Get(0, 0) * q.x + m.Get(0, 1) * q.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * q.x + m.Get(1, 1) * q.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * q.x + m.Get(3, 1) * q.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7F)
        return Vector2f();
    return Vector2f(x / w, y / w);
}

// Whole pixels of a size: plus a half, cut; none for a negative size, and
// a size beyond what an int holds (or not a number) counts as none too.
int PixelSize(float size)
{
    const float rounded = size + 0.5F;
    // The negated test also catches a not-a-number, which fails every ordered comparison. A size
    // of 0.5 gives 1 pixel and 0.49 gives none.
    if (!(rounded >= 1.0F) || rounded >= 16777216.0F)
        return 0;
    return static_cast<int>(rounded);
}

// The current render texture decides the size, else the player's screen hook. With neither it is 0
// x 0, and LoadRepaintTransform then returns before it touches the device.
void TargetSize(int& width, int& height)
{
    if (const RenderTexture* target = GetCurrentRenderTexture())
    {
        width = target->GetWidth();
        height = target->GetHeight();
        return;
    }
    width = height = 0;
    if (GetGUIPlayerHooks().screenSize != nullptr)
        GetGUIPlayerHooks().screenSize(width, height);
}

// The device transform of a repaint inside the entry.
void LoadRepaintTransform(const GUIClipEntry& entry, const Matrix4x4f& guiMatrix, const Rectf& visibleRect)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // Adding a half and taking the floor rounds to the nearest pixel for negative values too: -3.7
    // gives floor(-3.2) = -4, where a cast would give -3.
    const Vector2f origin(std::floor(entry.physicalRect.x - entry.renderOffset.x + 0.5F),
                          std::floor(entry.physicalRect.y - entry.renderOffset.y + 0.5F));
    const int width = PixelSize(entry.physicalRect.width);
    const int height = PixelSize(entry.physicalRect.height);
    int targetWidth = 0, targetHeight = 0;
    TargetSize(targetWidth, targetHeight);
    if (targetWidth <= 0 || targetHeight <= 0)
        return;
    // The viewport is the whole target, not the area. Cutting to the visible part is left to the
    // clipping shaders, through the matrix set next.
    SetViewportFromRect(*device, Rectf(0.0F, 0.0F, static_cast<float>(targetWidth), static_cast<float>(targetHeight)));
    SetGUIClipTextureMatrix(*device, visibleRect);
    if (width == 0 || height == 0)
    {
        // An area of no size: everything lands on one point, nothing is drawn.
        Matrix4x4f nothing;
        nothing.MakeZero();
        device->SetProjectionMatrix(nothing);
        device->SetViewMatrix(Matrix4x4f::Identity());
        return;
    }
    // The projection's edges span only the area's width while the viewport spans the target, and
    // this scale makes up for it. With an identity matrix and no offsets, an area 400 wide at x
    // 200 on a target 800 wide has scale 0.5: its origin goes to 100, a quarter of 400, which is
    // pixel 200.
    const Vector3f scale(static_cast<float>(width) / static_cast<float>(targetWidth),
                         static_cast<float>(height) / static_cast<float>(targetHeight), 1.0F);
    const Vector2f projected = Project(guiMatrix, origin);
    const Vector3f translation(scale.x * projected.x, scale.y * projected.y, 0.0F);
    Matrix4x4f transform;
    transform.MakePositionRotationScale(translation, Quaternionf::Identity(), scale);
    transform *= guiMatrix;
    // Starting the edges at the negated scroll offset moves the content by that offset. With scale
    // 1, origin 0 and a scroll offset of -30, the left edge is 30, so local x 30 lands on pixel 0.
    const Vector2f scroll = Project(guiMatrix, Vector2f(-entry.scrollOffset.x, -entry.scrollOffset.y));
    const float left = scale.x * scroll.x;
    const float top = scale.y * scroll.y;
    LoadGUIProjection(*device, transform, left, left + static_cast<float>(width), top + static_cast<float>(height), top);
}
} // namespace

GUIClipState::GUIClipState() : m_Stack(kMemDynamicArray)
{
}

void GUIClipState::BeginOnGUI(NativeEvent& event)
{
    m_AbsoluteMousePosition = event.mousePosition;
    // The event's position is the one after the move, so taking off the delta gives the one
    // before. Both points are kept because Apply converts each and subtracts.
    m_AbsoluteLastMousePosition = event.mousePosition - event.mouseDelta;
    // This has to come before Apply, which would otherwise map the mouse through the matrix that
    // the last pass left.
    if (!m_MatrixIsIdentity)
    {
        m_Matrix.MakeIdentity();
        m_InverseMatrix.MakeIdentity();
        m_MatrixIsIdentity = true;
    }
    // The storage stays for the next pass.
    static const GUIClipEntry s_Root = {Rectf(kRootOrigin, kRootOrigin, kRootSize, kRootSize),
                                        Rectf(kRootOrigin, kRootOrigin, kRootSize, kRootSize),
                                        Vector2f(-kRootOrigin, -kRootOrigin), Vector2f(), Vector2f()};
    m_Stack.ResizeUninitialized(1);
    // The root's scroll offset of 10000 cancels its corner at -10000: a mouse at 250 becomes 250 -
    // 10000 + 10000 = 250.
    m_Stack[0] = s_Root;
    Apply(event, m_Stack[0]);
}

void GUIClipState::EndOnGUI(NativeEvent& event)
{
    if (m_Stack.Size() != 1 && event.type != kEventIgnore && event.type != kEventUsed)
    {
        if (m_Stack.Empty())
        {
            LogClipError("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        LogClipError("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // One entry only, however many are left: the next pass starts afresh.
    if (!m_Stack.Empty())
        m_Stack.PopBack();
    // For a wheel event this difference is the scroll amount that the event came with.
    event.mouseDelta = m_AbsoluteMousePosition - m_AbsoluteLastMousePosition;
    event.mousePosition = m_AbsoluteMousePosition;
}

void GUIClipState::Clear(NativeEvent& event)
{
    Clear();
    event.mouseDelta = m_AbsoluteMousePosition - m_AbsoluteLastMousePosition;
    event.mousePosition = m_AbsoluteMousePosition;
}

void GUIClipState::Push(NativeEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
                        bool resetOffset)
{
    if (m_Stack.Empty())
    {
        LogClipError("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = m_Stack.Back();
    const Rectf& outer = parent.physicalRect;
    // The parent's visible corner plus its scroll offset is its local origin on screen. With the
    // corner at 100 and no scroll offset, a rect at x -30 of width 80 runs from 70 to 150.
    const float ax = rect.x + outer.x + parent.scrollOffset.x;
    const float ar = rect.x + rect.width + outer.x + parent.scrollOffset.x;
    const float ay = rect.y + outer.y + parent.scrollOffset.y;
    const float ab = rect.y + rect.height + outer.y + parent.scrollOffset.y;

    Vector2f scroll = scrollOffset;
    float left = ax;
    if (ax < outer.x)
    {
        left = outer.x;
        // Clipping moves the left edge from 70 to 100, and the scroll offset takes up the -30, so
        // the local origin stays at 70 and the first visible local x is 30.
        scroll.x = scrollOffset.x + (ax - outer.x);
    }
    float top = ay;
    if (ay < outer.y)
    {
        top = outer.y;
        scroll.y = scrollOffset.y + (ay - outer.y);
    }
    const float right = std::fmin(ar, outer.x + outer.width);
    const float bottom = std::fmin(ab, outer.y + outer.height);

    GUIClipEntry entry;
    // An area wholly outside its parent gets size 0, not a negative one: in a parent from 100 to
    // 300, a left edge of 400 meets a right edge of 300.
    entry.physicalRect = Rectf(left, top, (right > left ? right : left) - left, (bottom > top ? bottom : top) - top);
    entry.screenRect = rect;
    entry.scrollOffset = scroll;
    entry.globalScrollOffset = scroll + parent.globalScrollOffset;
    // With resetOffset, the subtraction in LoadRepaintTransform cancels the area's position and
    // scroll, so under an identity matrix its local origin is drawn at the target's corner, less
    // renderOffset. Otherwise the offsets add up from parent to child.
    entry.renderOffset = resetOffset ? scroll + Vector2f(left, top) + renderOffset : parent.renderOffset + renderOffset;
    m_Stack.PushBack(entry);
    Apply(event, m_Stack.Back());
}

void GUIClipState::Pop(NativeEvent& event)
{
    if (m_Stack.Size() <= 1)
    {
        LogClipError("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.PopBack();
    Apply(event, m_Stack.Back());
}

void GUIClipState::SetMatrix(NativeEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // The inverse goes into a local first, so a refused matrix leaves the old matrix, inverse and
    // flag in force together.
    if (!matrix.InvertGeneral(inverse))
    {
        LogClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    // The comparison is exact. A matrix that is off by rounding takes the general path through the
    // inverse.
    m_MatrixIsIdentity = std::equal(matrix.m_Data, matrix.m_Data + 16, Matrix4x4f::Identity().m_Data);
    if (!m_Stack.Empty())
        Apply(event, m_Stack.Back());
}

Vector2f GUIClipState::AbsoluteToLocal(const Vector2f& position) const
{
    if (m_Stack.Empty())
        return Vector2f();
    const GUIClipEntry& top = m_Stack.Back();
    // Areas lie in coordinates before the GUI matrix, so the matrix is undone first. Then x 100 in
    // an area with its corner at 100 and a scroll offset of -30 gives 100 + 30 - 100 = 30.
    const Vector2f screen = m_MatrixIsIdentity ? position : Project(m_InverseMatrix, position);
    return screen - top.scrollOffset - Vector2f(top.physicalRect.x, top.physicalRect.y);
}

void GUIClipState::Apply(NativeEvent& event, const GUIClipEntry& entry)
{
    if (!m_Stack.Empty())
    {
        const Vector2f local = AbsoluteToLocal(m_AbsoluteMousePosition);
        event.mousePosition = local;
        const Vector2f screen = m_MatrixIsIdentity ? m_AbsoluteMousePosition : Project(m_InverseMatrix, m_AbsoluteMousePosition);
        // physicalRect is in screen coordinates, so it is tested against the unprojected mouse and
        // not the local one.
        m_MouseInside = entry.physicalRect.Contains(screen) ? -1 : 0;
        // The scroll amount of a wheel event is no position.
        if (event.type != kEventScrollWheel)
            event.mouseDelta = local - AbsoluteToLocal(m_AbsoluteLastMousePosition);
    }
    // In local coordinates the visible part starts at the negated scroll offset.
    m_VisibleRect = Rectf(-entry.scrollOffset.x, -entry.scrollOffset.y, entry.physicalRect.width, entry.physicalRect.height);
    if (event.type == kEventRepaint)
        LoadRepaintTransform(entry, m_Matrix, m_VisibleRect);
}

void LoadGUIProjection(GfxDevice& device, const Matrix4x4f& matrix, float left, float right, float bottom, float top)
{
    Matrix4x4f projection;
    projection.MakeOrthographic(left, right, bottom, top, -1.0F, 100.0F);
    // The given matrix acts on a point first and the orthographic projection after it. The
    // half-texel shift comes last, on the finished product.
    projection *= matrix;
    ApplyHalfTexelOffset(device, true, projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::Identity());
}

Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect)
{
    Matrix4x4f m;
    FillGUIClipTextureMatrix(rect, m);
    return m;
}

void FillGUIClipTextureMatrix(const Rectf& rect, Matrix4x4f& m)
{
    const float infinity = std::numeric_limits<float>::infinity();
    // For x 100 and width 200 the scale is 0.875 / 200 = 0.004375 and the offset 0.0625 - 0.4375 =
    // -0.375, so 100 maps to 0.0625 and 300 to 0.9375.
    const float scaleX = rect.width > 0.0F ? kClipTextureInner / rect.width : infinity;
    const float scaleY = rect.height > 0.0F ? kClipTextureInner / rect.height : infinity;
    // With an infinite scale the offset stays a number beyond every texel
    // (never the not-a-number that 0 times infinity gives), so that the
    // clipping shaders sample the transparent ring wherever they look.
    const float offsetX = std::isfinite(scaleX) ? kClipTextureBorder - rect.x * scaleX : infinity;
    const float offsetY = std::isfinite(scaleY) ? kClipTextureBorder - rect.y * scaleY : infinity;
    // Element by element into the destination: a matrix built aside and
    // copied in whole would read back the halves just stored, which stalls.
    float* out = m.GetPtr();
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0F;
    m.Get(0, 0) = scaleX;
    m.Get(0, 3) = offsetX;
    m.Get(1, 1) = scaleY;
    m.Get(1, 3) = offsetY;
    m.Get(2, 3) = 1.0F;
    m.Get(3, 3) = 1.0F;
}

void SetGUIClipTextureMatrix(GfxDevice& device, const Rectf& rect)
{
    FillGUIClipTextureMatrix(rect, device.GetBuiltinParamValues().GetMatrix(kGUIClipTextureMatrix));
}
