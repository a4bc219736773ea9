// CInterface: the tutorial's pointers and message window, placed over the board.
#include "screens/Interface.h"

#include <algorithm>
#include <cmath>

#include "hud/QuestLayout.h"

// Moves a tutorial group so that its first widget is at (x, y) and the others keep
// their places around it.
void CInterface::PlaceGroup(int group, int points, float x, float y)
{
    // Rest points are a flat list of x, y pairs, and widget i keeps its offset from widget 0. For
    // example, rest {10, 20, 30, 50} placed at (100, 200) puts widget 1 at (120, 230).
    CRefPtr<CKMForm> form = Form(FormId::Tutorial);
    const WidgetList& widgets = Group(FormId::Tutorial, group).widgets;
    const std::vector<float>& rest = Block(FormId::Tutorial).points[size_t(points)];
    if (!form || widgets.empty())
        return;
    form->SetChildPosition(widgets[0], x, y, widgets[0]->localPosition.z);
    // Widgets without a rest pair keep their old place.
    for (size_t i = 1; i < widgets.size() && i * 2 + 1 < rest.size(); ++i)
        form->SetChildPosition(widgets[i], x + rest[i * 2] - rest[0], y + rest[i * 2 + 1] - rest[1],
                               widgets[i]->localPosition.z);
}

void CInterface::PlaceClickHere(float x, float y)
{
    // The point the tip bobs over from now on.
    tutorialPointers.arrowBaseX = x;
    tutorialPointers.arrowBaseY = y;
    // The tip is placed at once, at the base point itself.
    PlaceClickHereTip(x, y);
}

// Puts the first widget of group 4 at x - clickHerePoint[0] + w/2, y - clickHerePoint[1] - h/2.
// For example, a point of (10, 5), a size of 40 by 20 and a target of (300, 200) give (310, 185).
// The result is not rounded, unlike PlaceSwapThese.
void CInterface::PlaceClickHereTip(float x, float y)
{
    const WidgetList& widgets = Group(FormId::Tutorial, 4).widgets;
    if (widgets.empty() || !questLayout)
        return;
    const KMSize size = widgets[0]->baseSize;
    PlaceGroup(4, 1, x - questLayout->clickHerePoint[0] + size.w / 2, y - questLayout->clickHerePoint[1] - size.h / 2);
}

// The same placement as the click tip, for group 6 with rest points 2, rounded down to whole
// units.
void CInterface::PlaceSwapThese(float x, float y)
{
    const WidgetList& widgets = Group(FormId::Tutorial, 6).widgets;
    if (widgets.empty() || !questLayout)
        return;
    const KMSize size = widgets[0]->baseSize;
    PlaceGroup(6, 2, std::floor(x - questLayout->swapThesePoint[0] + size.w / 2),
               std::floor(y - questLayout->swapThesePoint[1] - size.h / 2));
}

// A y of 0 or more uses arrow 200, centred half its height below y; a negative y uses arrow 201,
// half above. The window starts at arrowWinPrefX and moves only as far as needed to keep the arrow
// plus margin inside its width. For example, a preferred x of 0, a width of 300, a margin of 10,
// an arrow width of 40 and x = 320 give 350 > 300, so edge becomes 50.
void CInterface::PlaceArrowWindow(float x, float y)
{
    CRefPtr<CKMForm> form = Form(FormId::Tutorial);
    CRefPtr<CKMWindow> up = Widget(FormId::Tutorial, 200), down = Widget(FormId::Tutorial, 201);
    const WidgetList& window = Group(FormId::Tutorial, 1).widgets;
    if (!form || !up || !down || window.empty() || !questLayout)
        return;
    const CQuestLayout& q = *questLayout;
    const bool pointsUp = y >= 0.0f;
    CRefPtr<CKMWindow> arrow = pointsUp ? up : down;
    const float w = arrow->baseSize.w, h = arrow->baseSize.h;
    const float arrowY = std::floor(pointsUp ? y - h / 2 : y + h / 2);
    form->SetChildPosition(arrow, std::floor(x), arrowY, arrow->localPosition.z);
    const float* shift = pointsUp ? q.arrowUpShift : q.arrowDownShift;
    const float margin = shift[0], width = q.arrowWinSize[0];
    float edge = q.arrowWinPrefX;
    if (x - w / 2 - margin < edge)
        edge = x - w / 2 - margin;
    else if (edge + width < x + w / 2 + margin)
        edge = x + w / 2 + margin - width;
    const KMSize first = window[0]->baseSize;
    // For the second arrow, the window is also shifted by arrowWinSize[1].
    const float wy = pointsUp ? arrowY + h / 2 - shift[1] - first.h / 2
                              : arrowY + h / 2 - shift[1] + q.arrowWinSize[1] - first.h / 2;
    // The window's own widgets follow their rest points; the arrows are placed above.
    const std::vector<float>& rest = Block(FormId::Tutorial).points[0];
    form->SetChildPosition(window[0], std::floor(edge + first.w / 2), wy, window[0]->localPosition.z);
    for (size_t i = 1; i < window.size() && i * 2 + 1 < rest.size(); ++i)
        form->SetChildPosition(window[i], std::floor(edge + first.w / 2) + rest[i * 2] - rest[0],
                               wy + rest[i * 2 + 1] - rest[1], window[i]->localPosition.z);
    // Exactly one of the two arrows is left visible.
    arrow->SetVisible(1);
    (pointsUp ? down : up)->SetVisible(0);
}

void CInterface::HideAllGroups()
{
    for (const CWidgetGroup& g : Block(FormId::Tutorial).groups)
        for (const CRefPtr<CKMWindow>& w : g.widgets)
            w->SetVisible(0);
    // The note returns to its rest point after every group is hidden.
    MoveTipNote(tutorialPointers.tipNoteRestX, tutorialPointers.tipNoteRestY);
}

void CInterface::ShowGroup(int group)
{
    for (const CRefPtr<CKMWindow>& w : Group(FormId::Tutorial, group).widgets)
        w->SetVisible(1);
}


namespace {

// A box centred on the widget's local position; growY extends both top and bottom.
CInterface::TipRect RectOfWidget(const CKMWindow& w, float growY = 0.0f)
{
    const float x = w.localPosition.x, y = w.localPosition.y;
    const float hw = w.baseSize.w / 2, hh = w.baseSize.h / 2 + growY;
    return {x - hw, y - hh, x + hw, y + hh};
}

// The gap the note keeps from what it must leave in sight.
const float kTipNoteGap = 8.0f;

}  // namespace

std::vector<CInterface::TipRect> CInterface::TipPointerRects() const
{
    std::vector<TipRect> rects;
    for (int arrow : {200, 201})
        if (CRefPtr<CKMWindow> w = Widget(FormId::Tutorial, arrow))
            if (w->visible)
                rects.push_back(RectOfWidget(*w));
    // The click tip's boxes grow by the size of clickHereA, so the whole range it bobs over is
    // kept clear.
    const float bob = questLayout ? std::fabs(questLayout->clickHereA) : 0.0f;
    for (int group : {4, 6})
        for (const CRefPtr<CKMWindow>& w : Group(FormId::Tutorial, group).widgets)
            if (w && w->visible)
                rects.push_back(RectOfWidget(*w, group == 4 ? bob : 0.0f));
    return rects;
}

CInterface::TipRect CInterface::TipNoteRect() const
{
    const WidgetList& note = Group(FormId::Tutorial, 0).widgets;
    // An empty or null note gives a default TipRect.
    return note.empty() || !note[0] ? TipRect() : RectOfWidget(*note[0]);
}

// Avoid boxes are merged into one box. The note goes above it with kTipNoteGap if it fits under
// bounds.top, else below it; if below does not fit either, the note is not moved. For example, a
// top of 100, a gap of 8 and h = 40 give a centre of 128, which needs 148 ≤ bounds.top. The x is
// clamped so the note stays within bounds.
void CInterface::PlaceTipNote(float x, const std::vector<TipRect>& avoid, const TipRect& bounds)
{
    const WidgetList& note = Group(FormId::Tutorial, 0).widgets;
    if (note.empty() || !note[0] || avoid.empty())
        return;
    TipRect all = avoid[0];
    for (const TipRect& r : avoid)
        all = {std::min(all.left, r.left), std::min(all.bottom, r.bottom), std::max(all.right, r.right), std::max(all.top, r.top)};
    const float w = note[0]->baseSize.w, h = note[0]->baseSize.h;
    // Above the move where the note fits there, else below it.
    float centreY = all.top + kTipNoteGap + h / 2;
    if (centreY + h / 2 > bounds.top)
        centreY = all.bottom - kTipNoteGap - h / 2;
    if (centreY - h / 2 < bounds.bottom)
        return;
    MoveTipNote(std::floor(std::clamp(x, bounds.left + w / 2, bounds.right - w / 2)), std::floor(centreY));
}

// Every widget of group 0 moves by the first widget's delta, so the note keeps its own layout.
void CInterface::MoveTipNote(float x, float y)
{
    CRefPtr<CKMForm> form = Form(FormId::Tutorial);
    const WidgetList& note = Group(FormId::Tutorial, 0).widgets;
    if (!form || note.empty() || !note[0])
        return;
    const float dx = x - note[0]->localPosition.x, dy = y - note[0]->localPosition.y;
    for (const CRefPtr<CKMWindow>& widget : note)
        if (widget)
            form->SetChildPosition(widget, widget->localPosition.x + dx, widget->localPosition.y + dy, widget->localPosition.z);
}
