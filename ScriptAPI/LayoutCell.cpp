/*
 * Solves the automatic GUI layout: a tree of cells and groups gets its sizes from the leaves up
 * and its positions from the root down. The group methods hand both axes to the shared
 * MeasureGroup and PlaceGroup, which reach the children through virtual calls and so recurse into
 * nested groups. Widths must be measured and placed before heights, because a wrapping cell asks
 * for its height at the width it was placed at. Placement reads the inner sizes and stretch counts
 * that measurement left in the group. Styles and rules are taken beforehand and set the limits the
 * sweeps start from.
 */
#include "ScriptAPI/LayoutCell.h"
#include <cstdio>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/Mathf.h"

namespace OrvelEngine
{
int32_t LayoutCell::s_Indent = 0;
Ref<GUIStyle> GUILayoutUtility::s_SpacerStyle;

// Made on first use and shared from then on, since IsSpacer knows a spacer by this very object.
// The stretch is switched off again on every call, so a change made to the shared style does not
// outlast the next request.
Ref<GUIStyle> GUILayoutUtility::get_spacerStyle()
{
    if (s_SpacerStyle.Get() == nullptr)
        s_SpacerStyle = Durnex::New<GUIStyle>();
    s_SpacerStyle->set_stretchWidth(false);
    return s_SpacerStyle;
}

namespace
{
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
template<class T>
T Max(T a, T b)
{
    return a > b ? a : b;
}
int32_t MinInt(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// One axis of the sizes: the layout solves widths and heights with the same
// steps, the roles of rows and columns exchanged.
struct Axis
{
    bool horizontal;

    // These accessors return references, so an assignment such as a.Min(g) = x writes the field of
    // the cell itself.
    float& Min(LayoutCell& c) const { return horizontal ? c.minimumWidth : c.minimumHeight; }
    float& Max(LayoutCell& c) const { return horizontal ? c.maximumWidth : c.maximumHeight; }
    int32_t& Stretch(LayoutCell& c) const { return horizontal ? c.widthStretch : c.heightStretch; }
    float& InnerMin(LayoutCellGroup& g) const { return horizontal ? g.innerMinWidth : g.innerMinHeight; }
    float& InnerMax(LayoutCellGroup& g) const { return horizontal ? g.innerMaxWidth : g.innerMaxHeight; }
    int32_t& StretchCount(LayoutCellGroup& g) const { return horizontal ? g.stretchCountX : g.stretchCountY; }
    // A width rule changes how the vertical margins are treated, a height
    // rule the horizontal ones.
    bool CrossRule(LayoutCellGroup& g) const { return horizontal ? g.hasHeightRule : g.hasWidthRule; }
    // Whether the group stacks its children along this axis.
    bool Along(LayoutCellGroup& g) const { return horizontal ? !g.stacksVertically : g.stacksVertically; }
    // Lo is the left or top side, Hi the right or bottom one.
    int32_t Lo(const Ref<RectOffset>& o) const { return horizontal ? o->get_left() : o->get_top(); }
    int32_t Hi(const Ref<RectOffset>& o) const { return horizontal ? o->get_right() : o->get_bottom(); }
    int32_t Sum(const Ref<RectOffset>& o) const { return horizontal ? o->get_horizontal() : o->get_vertical(); }
    void SetLo(const Ref<RectOffset>& o, int32_t v) const { horizontal ? o->set_left(v) : o->set_top(v); }
    void SetHi(const Ref<RectOffset>& o, int32_t v) const { horizontal ? o->set_right(v) : o->set_bottom(v); }
    bool StyleStretches(const Ref<GUIStyle>& s) const { return horizontal ? s->get_stretchWidth() : s->get_stretchHeight(); }
    float Fixed(const Ref<GUIStyle>& s) const { return horizontal ? s->get_fixedWidth() : s->get_fixedHeight(); }
    // Place and Measure go through the cells' virtual methods, so a child that is itself a group
    // runs its own sweep and the recursion follows the tree.
    void Place(LayoutCell& c, float position, float size) const
    {
        horizontal ? c.PlaceHorizontally(position, size) : c.PlaceVertically(position, size);
    }
    void Measure(LayoutCell& c) const { horizontal ? c.MeasureWidth() : c.MeasureHeight(); }
};

// Compares identity, not settings: another style with equal values is no spacer. The null test
// matters before the first get_spacerStyle call, when a cell without a style would otherwise match
// the null static.
bool IsSpacer(LayoutCell& cell)
{
    return cell.cellStyle.Get() == GUILayoutUtility::s_SpacerStyle.Get() && cell.cellStyle.Get() != nullptr;
}

// Script GUIs nest their groups a few dozen deep at most. Scripts can reach
// any group's cell list, though, and a group that ends up holding itself
// (directly or through its children) would recurse until the stack runs out
// and take the process with it; past this depth a sweep stops with an error.
constexpr int32_t kMaxGroupNesting = 1000;
// Groups open on the current sweep; the GUI runs on the main thread only.
int32_t s_GroupNesting = 0;

// Holds one level of nesting for the length of a scope. The destructor gives the level back on an
// early return as well as on an exception, so one failed sweep does not use up depth for the next.
struct GroupNesting
{
    GroupNesting()
    {
        // Tested before the increment, because a guard whose constructor throws never runs its
        // destructor. The 1000th nested group still opens; the next one raises the error.
        if (s_GroupNesting >= kMaxGroupNesting)
            Durnex::ThrowInvalidOperationException(
                "Layout groups nest more than %d deep: a group holds itself, directly or through its cells", kMaxGroupNesting);
        ++s_GroupNesting;
    }
    ~GroupNesting() { --s_GroupNesting; }
    GroupNesting(const GroupNesting&) = delete;
    GroupNesting& operator=(const GroupNesting&) = delete;
};

// AddCell refuses null, but a script can write to the list directly, so an empty slot is turned
// into the null-reference error here.
LayoutCell& ChildAt(LayoutCellGroup& group, int32_t index)
{
    LayoutCell* child = group.cells->get_Item(index).Get();
    if (child == nullptr)
        Durnex::ThrowNullReferenceException();
    return *child;
}

// Works out the group's minimum, maximum and stretch on one axis from its children. Across the
// stacking direction the largest child decides; along it the children add up. The inner sums stay
// in the group for PlaceGroup.
void MeasureGroup(LayoutCellGroup& g, const Axis& a)
{
    const GroupNesting nesting;
    const Ref<GUIStyle> style = g.cellStyle;
    const int32_t count = g.cells->get_Count();
    if (count == 0)
    {
        // Without children the padding alone replaces both limits, and the inner sizes and stretch
        // count keep their earlier values.
        a.Min(g) = a.Max(g) = static_cast<float>(a.Sum(style->get_padding()));
        return;
    }
    float& innerMin = a.InnerMin(g);
    float& innerMax = a.InnerMax(g);
    int32_t& stretchCount = a.StretchCount(g);
    innerMin = innerMax = 0;
    stretchCount = 0;
    int32_t loMin = 0, hiMin = 0;
    if (!a.Along(g))
    {
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutCell& child = ChildAt(g, i);
            // Measuring comes before reading the margin: an unstyled child group writes its
            // ownMargin while it is measured, so the margin read earlier would be out of date.
            a.Measure(child);
            const Ref<RectOffset> m = child.get_outerMargin();
            if (!IsSpacer(child))
            {
                // Keeps the smallest margin on either side. The first real child seeds the values,
                // since starting from 0 would hold the minimum at 0 for positive margins.
                loMin = first ? a.Lo(m) : MinInt(loMin, a.Lo(m));
                hiMin = first ? a.Hi(m) : MinInt(hiMin, a.Hi(m));
                first = false;
                innerMin = Max(a.Min(child) + static_cast<float>(a.Sum(m)), innerMin);
                innerMax = Max(a.Max(child) + static_cast<float>(a.Sum(m)), innerMax);
            }
            stretchCount += a.Stretch(child);
        }
        // The margin common to the children is taken out again, as it is added back below as
        // padding or passed on as the group's margin. Children of 50 with margins 4+4 and 60 with
        // 10+10 give max(58, 80) - (4 + 4) = 72.
        innerMin -= static_cast<float>(loMin + hiMin);
        innerMax -= static_cast<float>(loMin + hiMin);
    }
    else
    {
        int32_t lastMargin = 0;
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutCell& child = ChildAt(g, i);
            a.Measure(child);
            const Ref<RectOffset> m = child.get_outerMargin();
            if (!IsSpacer(child))
            {
                // Neighbouring margins collapse to the larger one: 4 after one child and 6 before
                // the next leave 6 between them. The margin before the first child is not counted
                // here but goes into loMin.
                const int32_t margin = first ? 0 : (lastMargin > a.Lo(m) ? lastMargin : a.Lo(m));
                first = false;
                innerMin += a.Min(child) + g.gap + static_cast<float>(margin);
                innerMax += a.Max(child) + g.gap + static_cast<float>(margin);
                lastMargin = a.Hi(m);
            }
            else
            {
                // A spacer adds just its own size and leaves lastMargin alone, so the margins of
                // the real children on its two sides still collapse into one.
                innerMin += a.Min(child);
                innerMax += a.Max(child);
            }
            stretchCount += a.Stretch(child);
        }
        // The loop added a gap for every real child, one more than lies between them. Sizes 50 and
        // 30 with margin 6 and gap 2 make 52 + 38 - 2 = 88.
        innerMin -= g.gap;
        innerMax -= g.gap;
        loMin = a.Lo(ChildAt(g, 0).get_outerMargin());
        hiMin = lastMargin;
    }
    int32_t loPad = 0, hiPad = 0;
    // With a style, or a rule on the other axis, the outer margins stay inside and overlap the
    // padding: padding 10 and margin 4 take 10, not 14. Otherwise they move out into ownMargin for
    // the parent to collapse, and both pads stay 0.
    if (style.Get() != GUIStyle::get_none().Get() || a.CrossRule(g))
    {
        const Ref<RectOffset> p = style->get_padding();
        loPad = Max(a.Lo(p), loMin);
        hiPad = Max(a.Hi(p), hiMin);
    }
    else
    {
        a.SetLo(g.ownMargin, loMin);
        a.SetHi(g.ownMargin, hiMin);
    }
    float& minimum = a.Min(g);
    float& maximum = a.Max(g);
    const float pads = static_cast<float>(loPad + hiPad);
    minimum = Max(minimum, innerMin + pads);
    // A maximum of 0 is still open: the group takes its children's maximum and gathers their
    // stretch. Once that has made it non-zero, measuring again without a reset goes the other way
    // and clears the stretch.
    if (maximum == 0)
    {
        a.Stretch(g) += stretchCount + (a.StyleStretches(style) ? 1 : 0);
        maximum = innerMax + pads;
    }
    else
        a.Stretch(g) = 0;
    // The children's need wins over a maximum rule: at most 100 around content that needs 150 ends
    // as 150..150.
    maximum = Max(maximum, minimum);
    const float fixed = a.Fixed(style);
    // A fixed size in the style comes last and so overrides both the rules and the children.
    if (fixed != 0)
    {
        minimum = maximum = fixed;
        a.Stretch(g) = 0;
    }
}

// A stretching child takes the whole room on the cross axis, even beyond its own limits; the
// others are held between their minimum and maximum.
float ChildSize(const Axis& a, LayoutCell& child, float size)
{
    return a.Stretch(child) != 0 ? size : Clamp(size, a.Min(child), a.Max(child));
}

// Shares out position and size among the children on one axis. MeasureGroup must have run on the
// same axis first, because the limits, the inner sums and an unstyled group's ownMargin come from
// it.
void PlaceGroup(LayoutCellGroup& g, const Axis& a, float position, float size)
{
    const GroupNesting nesting;
    // With originAtZero the children get positions relative to the group instead of its parent's
    // coordinates.
    float origin = g.originAtZero ? 0.0F : position;
    const Ref<GUIStyle> style = g.cellStyle;
    const bool unstyled = style.Get() == GUIStyle::get_none().Get();
    const int32_t count = g.cells->get_Count();
    if (!a.Along(g))
    {
        if (unstyled)
        {
            // The parent has already kept ownMargin free, so it is undone here and each child
            // applies its own. Children with margins 4 and 10 on both sides give ownMargin 4; a
            // group at 50 of size 100 then offers them 50..150 and 56..144.
            const float base = origin - static_cast<float>(a.Lo(g.ownMargin));
            const float full = size + static_cast<float>(a.Sum(g.ownMargin));
            for (int32_t i = 0; i < count; ++i)
            {
                LayoutCell& child = ChildAt(g, i);
                const Ref<RectOffset> m = child.get_outerMargin();
                a.Place(child, base + static_cast<float>(a.Lo(m)), ChildSize(a, child, full - static_cast<float>(a.Sum(m))));
            }
        }
        else
        {
            const Ref<RectOffset> p = style->get_padding();
            for (int32_t i = 0; i < count; ++i)
            {
                LayoutCell& child = ChildAt(g, i);
                const Ref<RectOffset> m = child.get_outerMargin();
                // Margin and padding overlap here too. Size 100 with padding 10 and margin 4 on
                // both sides puts the child at 10 with 80 of room.
                const int32_t lo = Max(a.Lo(m), a.Lo(p));
                const float w = size - static_cast<float>(Max(a.Hi(m), a.Hi(p))) - static_cast<float>(lo);
                a.Place(child, origin + static_cast<float>(lo), ChildSize(a, child, w));
            }
        }
        return;
    }
    if (!unstyled)
    {
        const Ref<RectOffset> p = style->get_padding();
        int32_t loPad = a.Lo(p), hiPad = a.Hi(p);
        // Along the stacking direction only the outermost children touch the padding, so just the
        // first one's leading and the last one's trailing margin compete with it.
        if (count > 0)
        {
            loPad = Max(loPad, a.Lo(ChildAt(g, 0).get_outerMargin()));
            hiPad = Max(hiPad, a.Hi(ChildAt(g, count - 1).get_outerMargin()));
        }
        origin += static_cast<float>(loPad);
        size -= static_cast<float>(loPad + hiPad);
    }
    const float innerMin = a.InnerMin(g);
    const float innerMax = a.InnerMax(g);
    const int32_t stretchCount = a.StretchCount(g);
    // Room left for children and their margins once the gaps are out.
    const float available = size - g.gap * static_cast<float>(count - 1);
    // Between the two sums all children grow by the same fraction: two children of 40..80 make
    // sums of 80 and 160, so 120 gives 0.5 and 60 apiece. Below the lower sum they keep their
    // minimums and run past the end. Equal sums are set apart to avoid dividing by zero.
    const float scale = innerMin != innerMax ? Clamp((available - innerMin) / (innerMax - innerMin), 0.0F, 1.0F) : 0.0F;
    // Room beyond the maximums is split by stretch weight. In the same example 200 leaves 40 over;
    // with weight 1 on both children each gets 20 more and ends at 100.
    const float extra =
        available > innerMax && stretchCount >= 1 ? (available - innerMax) / static_cast<float>(stretchCount) : 0.0F;
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        LayoutCell& child = ChildAt(g, i);
        const float w =
            a.Min(child) + (a.Max(child) - a.Min(child)) * scale + extra * static_cast<float>(a.Stretch(child));
        if (!IsSpacer(child))
        {
            const Ref<RectOffset> m = child.get_outerMargin();
            // The first real child's leading margin is already covered by the padding above or by
            // the group's own margin, so counting it would shift the whole line.
            const int32_t lo = first ? 0 : a.Lo(m);
            first = false;
            origin += static_cast<float>(lastMargin > lo ? lastMargin : lo);
            lastMargin = a.Hi(m);
        }
        // Only the values handed out are rounded; origin runs on unrounded so that errors do not
        // add up. Three children of 33.3 start at 0, 33 and 67.
        a.Place(child, Mathf::RoundHalfEven(origin), Mathf::RoundHalfEven(w));
        origin += w + g.gap;
    }
}

std::string Format(const char* format, float a, float b)
{
    // snprintf cuts the text at the buffer's end, and %g keeps six significant digits, so 1234567
    // reads 1.23457e+06.
    char text[96];
    std::snprintf(text, sizeof(text), format, static_cast<double>(a), static_cast<double>(b));
    return text;
}

void ApplyCellRule(LayoutCell& cell, const LayoutRule& rule)
{
    using Kind = LayoutRule::Kind;
    // Relies on the order of the enum: kinds past HeightGrow are not for a single cell, the grow
    // kinds hold a boxed int32_t, and those below hold a boxed float.
    const auto kind = static_cast<int32_t>(rule.kind);
    if (kind > static_cast<int32_t>(Kind::HeightGrow))
        return;
    if (kind >= static_cast<int32_t>(Kind::WidthGrow))
    {
        // The weight replaces the one taken from the style. 0 stops the stretching, and 2 takes
        // twice the spare room that 1 does.
        const int32_t weight = Durnex::Unbox<int32_t>(rule.value);
        (rule.kind == Kind::WidthGrow ? cell.widthStretch : cell.heightStretch) = weight;
        return;
    }
    const float v = Durnex::Unbox<float>(rule.value);
    switch (rule.kind)
    {
    case Kind::WidthExact:
        cell.minimumWidth = cell.maximumWidth = v;
        cell.widthStretch = 0;
        break;
    case Kind::HeightExact:
        cell.minimumHeight = cell.maximumHeight = v;
        cell.heightStretch = 0;
        break;
    case Kind::WidthAtLeast:
        // Raises a lower maximum along with it, including one still at 0, which then no longer
        // counts as open. The stretch weight stays as it was.
        cell.minimumWidth = v;
        if (cell.maximumWidth < v)
            cell.maximumWidth = v;
        break;
    case Kind::WidthAtMost:
        // Pulls a larger minimum down with it and stops the stretching, since spare room would
        // carry the cell past its maximum.
        cell.maximumWidth = v;
        if (cell.minimumWidth > v)
            cell.minimumWidth = v;
        cell.widthStretch = 0;
        break;
    case Kind::HeightAtLeast:
        cell.minimumHeight = v;
        if (cell.maximumHeight < v)
            cell.maximumHeight = v;
        break;
    case Kind::HeightAtMost:
        cell.maximumHeight = v;
        if (cell.minimumHeight > v)
            cell.minimumHeight = v;
        cell.heightStretch = 0;
        break;
    default:
        break;
    }
}

const LayoutRule& RuleAt(const Ref<LayoutRuleArray>& rules, int32_t index)
{
    LayoutRule* rule = (*rules)[index].Get();
    if (rule == nullptr)
        Durnex::ThrowNullReferenceException();
    return *rule;
}
} // namespace

void LayoutCell::ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style)
{
    minimumWidth = minWidth;
    maximumWidth = maxWidth;
    minimumHeight = minHeight;
    maximumHeight = maxHeight;
    set_cellStyle(style.Get() != nullptr ? style : GUIStyle::get_none());
}

void LayoutCell::ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
                      Ref<LayoutRuleArray> rules)
{
    minimumWidth = minWidth;
    maximumWidth = maxWidth;
    minimumHeight = minHeight;
    maximumHeight = maxHeight;
    // The style goes first because it resets both stretch weights; taken after the rules it would
    // undo an exact width's stretch of 0.
    set_cellStyle(style);
    TakeRules(rules);
}

Ref<RectOffset> LayoutCell::get_outerMargin()
{
    return cellStyle->get_margin();
}

void LayoutCell::PlaceHorizontally(float x, float width)
{
    placedRect.x = x;
    placedRect.width = width;
}

void LayoutCell::PlaceVertically(float y, float height)
{
    placedRect.y = y;
    placedRect.height = height;
}

void LayoutCell::TakeStyle(Ref<GUIStyle> style)
{
    if (style.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    // A fixed size in the style rules out stretching on that axis, whatever its stretch flag says.
    widthStretch = style->get_fixedWidth() == 0 && style->get_stretchWidth() ? 1 : 0;
    heightStretch = style->get_fixedHeight() == 0 && style->get_stretchHeight() ? 1 : 0;
    cellStyle = style;
}

void LayoutCell::set_cellStyle(Ref<GUIStyle> style)
{
    cellStyle = style;
    TakeStyle(style);
}

void LayoutCell::TakeRules(Ref<LayoutRuleArray> rules)
{
    if (rules.Get() == nullptr)
        return;
    // Rules apply in array order and a later one wins: at least 200 then at most 150 ends as
    // 150..150, while the reverse order ends as 200..200.
    for (int32_t i = 0; i < rules->Length(); ++i)
        ApplyCellRule(*this, RuleAt(rules, i));
    // A maximum of 0 is left alone, because raising it to the minimum would close a size that is
    // meant to stay open.
    if (maximumWidth != 0 && maximumWidth < minimumWidth)
        maximumWidth = minimumWidth;
    if (maximumHeight != 0 && maximumHeight < minimumHeight)
        maximumHeight = minimumHeight;
}

std::string LayoutCell::Describe()
{
    // A negative indent counts as none; cast to size_t it would ask for an enormous string.
    std::string text(static_cast<size_t>(Max(s_Indent, 0)), ' ');
    const std::string styleName =
        cellStyle.Get() != nullptr ? Durnex::StringToUtf8(cellStyle->get_name()) : std::string("(no style)");
    text += styleName + " " + Durnex::ClassName(Durnex::ObjectClass(this));
    text += Format(" (x %g..%g", placedRect.x, placedRect.x + placedRect.width);
    text += Format(", y %g..%g)", placedRect.y, placedRect.y + placedRect.height);
    text += Format(" width %g..%g", minimumWidth, maximumWidth) + (widthStretch != 0 ? " (stretches)" : "");
    text += Format(" height %g..%g", minimumHeight, maximumHeight) + (heightStretch != 0 ? " (stretches)" : "");
    return text;
}

void LayoutCellGroup::ctor()
{
    // Both objects must exist before ResetAsNew: it clears the list, and the base constructor it
    // calls reaches the group's TakeStyle, which writes into ownMargin.
    cells = Durnex::New<System::Collections::Generic::List<Ref<LayoutCell>>>();
    ownMargin = Durnex::New<RectOffset>();
    ResetAsNew();
}

void LayoutCellGroup::ResetAsNew()
{
    cells->Clear();
    placedRect = Rect{};
    stacksVertically = true;
    originAtZero = false;
    gap = 0;
    isWindowTop = false;
    windowNumber = -1;
    nextCell = 0;
    // Starting values only: measuring a group that has children overwrites these counts and the
    // inner sizes below.
    stretchCountX = stretchCountY = 100;
    hasHeightRule = hasWidthRule = false;
    innerMinWidth = innerMaxWidth = innerMinHeight = innerMaxHeight = 100;
    // The margin the empty style gives, as the constructor's style does.
    LayoutCell::ctor(0, 0, 0, 0, GUIStyle::get_none());
}

void LayoutCellGroup::TakeStyle(Ref<GUIStyle> style)
{
    LayoutCell::TakeStyle(style);
    const Ref<RectOffset> margin = style->get_margin();
    // Copies the four numbers instead of keeping the style's object, because MeasureGroup writes
    // into ownMargin and would otherwise change the margin of every cell using that style.
    ownMargin->set_left(margin->get_left());
    ownMargin->set_right(margin->get_right());
    ownMargin->set_top(margin->get_top());
    ownMargin->set_bottom(margin->get_bottom());
}

void LayoutCellGroup::TakeRules(Ref<LayoutRuleArray> rules)
{
    if (rules.Get() == nullptr)
        return;
    // The base applies the size limits; the loop below only notes what concerns a group. Both
    // flags are read on the opposite axis, through CrossRule.
    LayoutCell::TakeRules(rules);
    using Kind = LayoutRule::Kind;
    for (int32_t i = 0; i < rules->Length(); ++i)
    {
        const LayoutRule& rule = RuleAt(rules, i);
        switch (rule.kind)
        {
        case Kind::WidthExact:
        case Kind::WidthAtLeast:
        case Kind::WidthAtMost:
            hasWidthRule = true;
            break;
        case Kind::HeightExact:
        case Kind::HeightAtLeast:
        case Kind::HeightAtMost:
            hasHeightRule = true;
            break;
        case Kind::Gap:
            gap = static_cast<float>(Durnex::Unbox<int32_t>(rule.value));
            break;
        default:
            break;
        }
    }
}

void LayoutCellGroup::MeasureWidth()
{
    MeasureGroup(*this, Axis{true});
}

void LayoutCellGroup::MeasureHeight()
{
    MeasureGroup(*this, Axis{false});
}

void LayoutCellGroup::PlaceHorizontally(float x, float width)
{
    // The base call records the group's own rectangle; PlaceGroup then writes only to the
    // children.
    LayoutCell::PlaceHorizontally(x, width);
    PlaceGroup(*this, Axis{true}, x, width);
}

void LayoutCellGroup::PlaceVertically(float y, float height)
{
    LayoutCell::PlaceVertically(y, height);
    if (cells->get_Count() == 0)
        return;
    PlaceGroup(*this, Axis{false}, y, height);
}

void LayoutCellGroup::AddCell(Ref<LayoutCell> cell)
{
    if (cell.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    cells->Add(cell);
}

Ref<LayoutCell> LayoutCellGroup::NextCell()
{
    const int32_t count = cells->get_Count();
    // The cursor moves only on success, so a failed request leaves it at the end until RewindCells
    // or ResetAsNew.
    if (nextCell >= count)
    {
        // There may be no current event; the message then shows type -1.
        const Ref<Event> current = Event::get_current();
        const int32_t type = current.Get() != nullptr ? static_cast<int32_t>(current->get_rawType()) : -1;
        Durnex::ThrowArgumentException(
            "The layout asked for cell %d of a group holding %d cells at event type %d: the controls of this "
            "event differ from those of the layout event",
            nextCell, count, type);
    }
    return cells->get_Item(nextCell++);
}

std::string LayoutCellGroup::Describe()
{
    std::string text = LayoutCell::Describe();
    char inner[64];
    std::snprintf(inner, sizeof(inner), " inner height from %g {\n", static_cast<double>(innerMinHeight));
    text += inner;
    {
        // Uses the same depth limit as the sweeps, so printing a group that holds itself also ends
        // in an error and not in endless recursion.
        const GroupNesting nesting;
        // The children's indentation goes back however their text ends.
        struct Indented
        {
            Indented() { s_Indent += 4; }
            ~Indented() { s_Indent -= 4; }
        } indented;
        for (int32_t i = 0; i < cells->get_Count(); ++i)
        {
            LayoutCell* child = cells->get_Item(i).Get();
            text += (child != nullptr ? child->Describe() : std::string(static_cast<size_t>(s_Indent), ' ') + "null");
            text += "\n";
        }
    }
    text += std::string(static_cast<size_t>(Max(s_Indent, 0)), ' ') + "}";
    return text;
}

void LayoutWrapCell::ctor(Ref<GUIStyle> style, Ref<GUIContent> source, Ref<LayoutRuleArray> rules)
{
    // The zeros leave all limits open, so whatever the rules do not set is later measured from the
    // content.
    LayoutCell::ctor(0, 0, 0, 0, style);
    content = Durnex::New<GUIContent>();
    if (source.Get() != nullptr)
    {
        // Text, image and tooltip go into a content object of the cell's own, so setting them anew
        // on the source before the sweeps does not alter this cell.
        content->set_text(source->get_text());
        content->set_image(source->get_image());
        content->set_tooltip(source->get_tooltip());
    }
    LayoutCell::TakeRules(rules);
    // MeasureHeight overwrites the height limits with measured ones, so what the rules gave is
    // remembered apart; 0 means no rule set that side.
    forcedMinimumHeight = minimumHeight;
    forcedMaximumHeight = maximumHeight;
}

void LayoutWrapCell::MeasureWidth()
{
    // Only the sides still open are filled. With an exact width the content is not measured at
    // all.
    if (minimumWidth != 0 && maximumWidth != 0)
        return;
    float minWidth = 0, maxWidth = 0;
    cellStyle->CalcMinMaxWidth(content, minWidth, maxWidth);
    if (minimumWidth == 0)
        minimumWidth = minWidth;
    if (maximumWidth == 0)
        maximumWidth = maxWidth;
}

void LayoutWrapCell::MeasureHeight()
{
    if (forcedMinimumHeight != 0 && forcedMaximumHeight != 0)
        return;
    // Needs the width from PlaceHorizontally. An at-most rule of 60 keeps 60 as the maximum and
    // takes the minimum from the content, whereas an at-least rule of 40 sets both sides and
    // returns above.
    const float h = cellStyle->CalcHeight(content, placedRect.width);
    minimumHeight = forcedMinimumHeight == 0 ? h : forcedMinimumHeight;
    maximumHeight = forcedMaximumHeight == 0 ? h : forcedMaximumHeight;
}

void LayoutState::ctor()
{
    topGroup = Durnex::New<LayoutCellGroup>();
    openGroups = Durnex::New<ObjectStack>();
    // The bottom of the stack and topGroup are the same object at first; freeGroups stays off the
    // stack.
    openGroups->Push(topGroup);
    freeGroups = Durnex::New<LayoutCellGroup>();
}

void RegisterLayoutCellClasses(Durnex::Image* image)
{
    using namespace Durnex;
    const MemberOptions virtualSlot{.flags = kMethodPublic | kMethodVirtual};
    using Plain = void (LayoutCell::*)(float, float, float, float, Ref<GUIStyle>);
    using WithRules = void (LayoutCell::*)(float, float, float, float, Ref<GUIStyle>, Ref<LayoutRuleArray>);
    // The two constructors share one name, so the casts to Plain and WithRules pick the overload.
    ClassBuilder<LayoutCell>(image, "OrvelEngine", "LayoutCell")
        .Field("minimumWidth", &LayoutCell::minimumWidth)
        .Field("maximumWidth", &LayoutCell::maximumWidth)
        .Field("minimumHeight", &LayoutCell::minimumHeight)
        .Field("maximumHeight", &LayoutCell::maximumHeight)
        .Field("placedRect", &LayoutCell::placedRect)
        .Field("widthStretch", &LayoutCell::widthStretch)
        .Field("heightStretch", &LayoutCell::heightStretch)
        .Field("cellStyle", &LayoutCell::cellStyle)
        .StaticField("s_Indent", &LayoutCell::s_Indent, {.flags = kFieldPrivate})
        .Method<&LayoutCell::ToString>("ToString", virtualSlot)
        .Method<&LayoutCell::get_outerMargin>("get_outerMargin", virtualSlot)
        .Method<&LayoutCell::MeasureWidth>("MeasureWidth", virtualSlot)
        .Method<&LayoutCell::MeasureHeight>("MeasureHeight", virtualSlot)
        .Method<&LayoutCell::PlaceHorizontally>("PlaceHorizontally", virtualSlot)
        .Method<&LayoutCell::PlaceVertically>("PlaceVertically", virtualSlot)
        .Method<&LayoutCell::TakeStyle>("TakeStyle", virtualSlot)
        .Method<&LayoutCell::TakeRules>("TakeRules", virtualSlot)
        .Method<&LayoutCell::get_cellStyle>("get_cellStyle")
        .Method<&LayoutCell::set_cellStyle>("set_cellStyle")
        .Constructor<static_cast<Plain>(&LayoutCell::ctor)>()
        .Constructor<static_cast<WithRules>(&LayoutCell::ctor)>()
        .Build();
    // The group needs no ToString of its own: the inherited one calls the virtual Describe, which
    // lists the children.
    ClassBuilder<LayoutCellGroup>(image, "OrvelEngine", "LayoutCellGroup")
        .Parent<LayoutCell>()
        .Field("cells", &LayoutCellGroup::cells)
        .Field("stacksVertically", &LayoutCellGroup::stacksVertically)
        .Field("originAtZero", &LayoutCellGroup::originAtZero)
        .Field("gap", &LayoutCellGroup::gap)
        .Field("isWindowTop", &LayoutCellGroup::isWindowTop)
        .Field("windowNumber", &LayoutCellGroup::windowNumber)
        .Field("nextCell", &LayoutCellGroup::nextCell)
        .Field("stretchCountX", &LayoutCellGroup::stretchCountX)
        .Field("stretchCountY", &LayoutCellGroup::stretchCountY)
        .Field("hasHeightRule", &LayoutCellGroup::hasHeightRule)
        .Field("hasWidthRule", &LayoutCellGroup::hasWidthRule)
        .Field("innerMinWidth", &LayoutCellGroup::innerMinWidth)
        .Field("innerMaxWidth", &LayoutCellGroup::innerMaxWidth)
        .Field("innerMinHeight", &LayoutCellGroup::innerMinHeight)
        .Field("innerMaxHeight", &LayoutCellGroup::innerMaxHeight)
        .Field("ownMargin", &LayoutCellGroup::ownMargin)
        .Method<&LayoutCellGroup::get_outerMargin>("get_outerMargin", virtualSlot)
        .Method<&LayoutCellGroup::MeasureWidth>("MeasureWidth", virtualSlot)
        .Method<&LayoutCellGroup::MeasureHeight>("MeasureHeight", virtualSlot)
        .Method<&LayoutCellGroup::PlaceHorizontally>("PlaceHorizontally", virtualSlot)
        .Method<&LayoutCellGroup::PlaceVertically>("PlaceVertically", virtualSlot)
        .Method<&LayoutCellGroup::TakeStyle>("TakeStyle", virtualSlot)
        .Method<&LayoutCellGroup::TakeRules>("TakeRules", virtualSlot)
        .Method<&LayoutCellGroup::AddCell>("AddCell")
        .Method<&LayoutCellGroup::NextCell>("NextCell")
        .Method<&LayoutCellGroup::RewindCells>("RewindCells")
        .Constructor<&LayoutCellGroup::ctor>()
        .Build();
    ClassBuilder<LayoutWrapCell>(image, "OrvelEngine", "LayoutWrapCell")
        .Parent<LayoutCell>()
        .Field("content", &LayoutWrapCell::content)
        .Field("forcedMinimumHeight", &LayoutWrapCell::forcedMinimumHeight)
        .Field("forcedMaximumHeight", &LayoutWrapCell::forcedMaximumHeight)
        .Method<&LayoutWrapCell::MeasureWidth>("MeasureWidth", virtualSlot)
        .Method<&LayoutWrapCell::MeasureHeight>("MeasureHeight", virtualSlot)
        .Constructor<&LayoutWrapCell::ctor>()
        .Build();
    ClassBuilder<LayoutState>(image, "OrvelEngine", "LayoutState")
        .Field("topGroup", &LayoutState::topGroup)
        .Field("openGroups", &LayoutState::openGroups)
        .Field("freeGroups", &LayoutState::freeGroups)
        .Constructor<&LayoutState::ctor>()
        .Build();
    // Called after LayoutCellGroup, the base of the scroll group, has been built.
    RegisterLayoutScrollGroupClass(image);
}
} // namespace OrvelEngine
