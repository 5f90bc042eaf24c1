#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Text/UTF16String.h"

class ChannelAssigns;
class Font;
class Mesh;
class TextLayoutBuilder;

// One generated text: the key it was made for, its mesh (one sub-mesh per
// material) and the layout-space pen position of every text index.
class TextLayout
{
public:
    struct Key
    {
        float wrapWidth = 0.0F;
        int32_t anchor = 0;
        int32_t alignment = 0;
        float lineSpacing = 1.0F;
        float tabSize = 4.0F;
        bool richText = false;
        InstanceID font = 0;
        int32_t fontSize = 0;
        int32_t fontStyle = 0;
        PackedColorRGBA color;
        bool pixelCorrect = false;
    };

    ~TextLayout();

    // Where the layout's origin goes so that the text sits in the rectangle by
    // the entry's anchor.
    Vector2f GetOffsetInRect(const Rectf& rect) const;
    // The pen position of a text index inside the rectangle; indices outside
    // the text give its first or end position.
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    // Draws every sub-mesh through the device's dynamic buffer with the pass
    // the caller has set up, and counts as a use of the entry.
    void DrawImmediate(const ChannelAssigns& channels);

    const Key& GetKey() const { return m_Key; }
    const Rectf& GetTextRect() const { return m_TextRect; }
    Mesh* GetMesh() const { return m_Mesh; }
    const UTF16String& GetText() const { return m_Text; }
    const DynamicArray<Vector2f>& GetPositions() const { return m_Positions; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }

private:
    friend class TextLayoutCache;

    // False when the font was destroyed while the text was laid out.
    bool Generate();
    void FillMesh(const TextLayoutBuilder& builder, const DynamicArray<struct UIVertex>& vertices);

    Key m_Key;
    Rectf m_TextRect;
    UTF16String m_Text;
    Mesh* m_Mesh = nullptr;
    DynamicArray<Vector2f> m_Positions;
    int32_t m_LastUsedFrame = 0;
    // Which entry of the cache this is, unique for the process's life.
    uint64_t m_Serial = 0;
};

// The process-wide cache of generated text. A request equal to an earlier one
// reuses its entry; entries unused for more than five frames are dropped.
// Main thread only.
class TextLayoutCache
{
public:
    // Anchor 9 matches an entry of any anchor; alignment 3 takes the anchor's
    // column. Without a font the built-in "Arial.ttf" is used; null when
    // there is none either, and when the script log handler that what the
    // layout logged reaches on return cleared the cache (the entry with it).
    static TextLayout* Get(const UTF16String& text, Font* font, int32_t anchor, int32_t alignment, bool richText,
                           bool pixelCorrect, PackedColorRGBA color, int32_t fontSize, float wrapWidth, float tabSize,
                           float lineSpacing, int32_t fontStyle);
    // Destroys the entries unused for more than `frames` frames; the player
    // loop calls it once a frame with 5.
    static void EvictUnused(int32_t frames = kUnusedFrames);
    // Destroys every entry.
    static void Clear();
    static size_t GetEntryCount();

    // Called after every Clear (tests that follow the order of shutdown
    // steps listen here); null removes it.
    typedef void (*ClearListener)();
    static void SetClearListener(ClearListener listener);

    static constexpr int32_t kUnusedFrames = 5;
};
