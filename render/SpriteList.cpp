#include "render/SpriteList.h"

#include "render/QuadCut.h"
#include "render/SharedBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

const int32_t kNoLevel = -1000000000;

bool SameState(const CSpriteShape& a, const CSpriteShape& b)
{
    if (!a.blended && !b.blended)
        return true;
    return a.blended == b.blended && a.depthTest == b.depthTest && a.zWrite == b.zWrite &&
           a.srcBlend == b.srcBlend && a.destBlend == b.destBlend;
}

// The stage set-up both passes draw with: texture times diffuse, no second stage.
void SetStageStates(CDevice& device)
{
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

// The largest rectangle of marked cells of a grid, in cells [x0, x1) x [y0, y1) (the
// row-by-row histogram of marked runs above each cell, and a stack of open heights).
struct CellBox
{
    int x0, y0, x1, y1;
};
CellBox LargestMarkedRect(const std::vector<uint8_t>& marks, int width, int height)
{
    CellBox best{0, 0, 0, 0};
    std::vector<int> runs(size_t(width) + 1, 0);
    std::vector<int> stack;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            runs[size_t(x)] = marks[size_t(y) * size_t(width) + size_t(x)] ? runs[size_t(x)] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= width; ++x)
        {
            while (!stack.empty() && runs[size_t(stack.back())] >= runs[size_t(x)])
            {
                const int h = runs[size_t(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                if (long(h) * (x - left) > long(best.y1 - best.y0) * (best.x1 - best.x0))
                    best = CellBox{left, y + 1 - h, x, y + 1};
            }
            stack.push_back(x);
        }
    }
    return best;
}

// The largest part of a frame (u, v corners of a rectangle) whose samples read only
// opaque texels, `pad` texels around each included; false when there is none.
bool FindOpaquePart(const CTexture& texture, const CUV* frame, int pad, CPiece& part)
{
    const COpaqueTexels* texels = texture.OpaqueTexels();
    if (!texels)
        return false;
    const UINT w = texels->width, h = texels->height;
    const float l = frame[0].u * float(w), t = frame[0].v * float(h), r = frame[2].u * float(w),
                b = frame[2].v * float(h);
    const int x0 = int(std::ceil(std::min(l, r))), x1 = int(std::floor(std::max(l, r)));
    const int y0 = int(std::ceil(std::min(t, b))), y1 = int(std::floor(std::max(t, b)));
    if (x1 - x0 <= 2 * pad || y1 - y0 <= 2 * pad || r == l || b == t)
        return false;
    // Texels that are not opaque counted over the frame and `pad` around it (the picture
    // repeats beyond its edges): a texel's square of 2 pad + 1 then counts in four reads.
    const int sw = x1 - x0 + 2 * pad, sh = y1 - y0 + 2 * pad;
    std::vector<int> counts(size_t(sw + 1) * size_t(sh + 1), 0);
    auto at = [&](int x, int y) -> int& { return counts[size_t(y) * size_t(sw + 1) + size_t(x)]; };
    for (int y = 0; y < sh; ++y)
    {
        const UINT wy = UINT(((y0 - pad + y) % int(h) + int(h)) % int(h));
        int row = 0;
        for (int x = 0; x < sw; ++x)
        {
            const UINT wx = UINT(((x0 - pad + x) % int(w) + int(w)) % int(w));
            row += texels->Opaque(wx, wy) ? 0 : 1;
            at(x + 1, y + 1) = at(x + 1, y) + row;
        }
    }
    auto opaqueAround = [&](int x, int y) {
        // (x, y) in the picture's texels: its square begins at the counts' column x - x0.
        const int cx = x - x0, cy = y - y0, side = 2 * pad + 1;
        return at(cx + side, cy + side) - at(cx, cy + side) - at(cx + side, cy) + at(cx, cy) == 0;
    };
    const int cw = x1 - x0, ch = y1 - y0;
    std::vector<uint8_t> marks(size_t(cw) * size_t(ch));
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            marks[size_t(y) * size_t(cw) + size_t(x)] = opaqueAround(x0 + x, y0 + y);
    const CellBox box = LargestMarkedRect(marks, cw, ch);
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return false;
    const float s0 = (float(x0 + box.x0) - l) / (r - l), s1 = (float(x0 + box.x1) - l) / (r - l);
    const float t0 = (float(y0 + box.y0) - t) / (b - t), t1 = (float(y0 + box.y1) - t) / (b - t);
    part = CPiece{std::min(s0, s1), std::min(t0, t1), std::max(s0, s1), std::max(t0, t1)};
    return true;
}

bool SameCorners(const CUV* a, const CUV* b)
{
    for (int i = 0; i < 4; ++i)
        if (a[i].u != b[i].u || a[i].v != b[i].v)
            return false;
    return true;
}

// The opaque part of a frame (its corners `uv`) of a shape's picture: all of it for a
// picture without alpha; none for a frame that is no upright rectangle of the picture.
CSpriteShape::OpaquePart FindFramePart(const CTexture& texture, const CUV* uv)
{
    CSpriteShape::OpaquePart known{texture.Generation(), {uv[0], uv[1], uv[2], uv[3]}, false,
                                   CPiece{0.0f, 0.0f, 1.0f, 1.0f}};
    const bool rectangle = uv[0].u == uv[3].u && uv[1].u == uv[2].u && uv[0].v == uv[1].v && uv[2].v == uv[3].v;
    if (FormatWithoutAlpha(texture.desc.Format))
        known.found = true;
    else if (rectangle)
        known.found = FindOpaquePart(texture, uv, texture.levels > 1 ? 8 : 1, known.part);
    return known;
}

// The part of its quad a shape's current frame shows opaque, found again only when the
// texture's pixels changed or the frame is none of the last few shown.
bool OpaquePartOf(const CSpriteShape& s, CPiece& part)
{
    const CTexture& texture = *s.texture;
    const int32_t frame = s.currentFrame >= 0 && s.currentFrame < s.FrameCount() ? s.currentFrame : 0;
    if (s.FrameCount() == 0)
        return false;
    const CUV* uv = &s.frames[size_t(frame) * 4];
    std::vector<CSpriteShape::OpaquePart>& known = s.opaqueParts;
    known.erase(std::remove_if(known.begin(), known.end(),
                               [&](const CSpriteShape::OpaquePart& k) { return k.generation != texture.Generation(); }),
                known.end());
    auto seen = std::find_if(known.begin(), known.end(),
                             [&](const CSpriteShape::OpaquePart& k) { return SameCorners(k.frameCorners, uv); });
    if (seen == known.end())
    {
        if (known.size() >= CSpriteShape::kOpaquePartsKept)
            known.erase(known.begin());
        known.push_back(FindFramePart(texture, uv));
        seen = known.end() - 1;
    }
    part = seen->part;
    return seen->found;
}

// The rectangle a shape paints over entirely, when it does: an upright quad drawn whole
// at full colour alpha, blended normally, where its picture is opaque.
bool OpaqueRectOf(const CSpriteShape& s, CScreenRect& rect)
{
    if (!s.texture.IsValid() || !s.texture->texture || !s.pieces.empty() || !s.pieceCells.empty() ||
        s.srcBlend != D3DBLEND_SRCALPHA ||
        s.destBlend != D3DBLEND_INVSRCALPHA || !(s.alpha * s.baseAlpha >= 255.0f))
        return false;
    CVertex q[4];
    uint16_t indices[6];
    s.WriteQuad(q, indices, 0);
    const bool upright = q[0].y == q[1].y && q[2].y == q[3].y && q[0].x == q[3].x && q[1].x == q[2].x;
    CPiece part;
    if (!upright || !OpaquePartOf(s, part))
        return false;
    CVertex in[4];
    CutQuadPiece(q, part, in);
    rect = CScreenRect{std::min(in[0].x, in[1].x), std::max(in[0].y, in[3].y), std::max(in[0].x, in[1].x),
                       std::min(in[0].y, in[3].y)};
    rect.top = std::min(rect.top, s.clipTop);
    return rect.left < rect.right && rect.bottom < rect.top;
}

} // namespace

void CSpriteList::OpaqueRects(int layer, std::vector<CScreenRect>& out) const
{
    for (const CRefPtr<CSpriteShape>& shape : visibleList)
    {
        CScreenRect rect;
        if (shape->visible && shape->blended && shape->layer == layer && OpaqueRectOf(*shape, rect))
            out.push_back(rect);
    }
}

CSpriteList::CSpriteList(CRefPtr<CDevice> device_, CRefPtr<CVertexBuffer> vertexBuffer_,
                         CRefPtr<CIndexBuffer> indexBuffer_)
    : enabled(1)
{
    SetResources(device_, vertexBuffer_, indexBuffer_);
}

CSpriteList::~CSpriteList()
{
    hiddenList.clear();
    visibleList.clear();
    indexBuffer.Reset();
    vertexBuffer.Reset();
    device.Reset();
}

void CSpriteList::SetResources(CRefPtr<CDevice> device_, CRefPtr<CVertexBuffer> vertexBuffer_,
                               CRefPtr<CIndexBuffer> indexBuffer_)
{
    device = device_;
    vertexBuffer = vertexBuffer_;
    indexBuffer = indexBuffer_;
}

bool CSpriteList::SameTexture(const CRefPtr<CTexture>& a, const CRefPtr<CTexture>& b)
{
    return a.SameAs(b) || (!a.IsValid() && !b.IsValid());
}

void CSpriteList::Add(CRefPtr<CSpriteShape> shape)
{
    if (!shape.IsValid())
        return;
    if (shape->visible)
        InsertSorted(shape);
    else
        hiddenList.push_front(shape);
}

void CSpriteList::InsertSorted(CRefPtr<CSpriteShape> shape)
{
    if (!shape.IsValid())
        return;
    const CSpriteShape& s = *shape;
    bool passedOwnTexture = false;
    for (auto it = visibleList.begin(); it != visibleList.end(); ++it)
    {
        const CSpriteShape& e = **it;
        if (!e.visible)
            continue;
        if (e.zOrder < s.zOrder)
        {
            visibleList.insert(it, shape);
            return;
        }
        if (e.zOrder != s.zOrder)
            continue;
        if (SameTexture(e.texture, s.texture))
        {
            if (SameState(e, s))
            {
                visibleList.insert(it, shape);
                return;
            }
            passedOwnTexture = true;
        }
        else if (passedOwnTexture)
        {
            // The end of this texture's group.
            visibleList.insert(it, shape);
            return;
        }
    }
    visibleList.push_back(shape);
}

void CSpriteList::Refile(const CRefPtr<CSpriteShape>* removing)
{
    for (auto it = visibleList.begin(); it != visibleList.end();)
    {
        if (removing && it->SameAs(*removing))
            it = visibleList.erase(it);
        else if (!(*it)->visible)
        {
            hiddenList.push_front(*it);
            it = visibleList.erase(it);
        }
        else
            ++it;
    }
    for (auto it = hiddenList.begin(); it != hiddenList.end();)
    {
        if (removing && it->SameAs(*removing))
            it = hiddenList.erase(it);
        else if ((*it)->visible)
        {
            InsertSorted(*it);
            it = hiddenList.erase(it);
        }
        else
            ++it;
    }
}

void CSpriteList::Remove(CRefPtr<CSpriteShape> shape)
{
    Refile(&shape);
}

void CSpriteList::SetVisible(CRefPtr<CSpriteShape> shape, int visible)
{
    if (shape.IsValid())
        shape->visible = visible;
    Refile(nullptr);
}

void CSpriteList::SyncLists()
{
    Refile(nullptr);
}

void CSpriteList::Resort()
{
    SyncLists();
    ShapeList old;
    old.swap(visibleList);
    for (const CRefPtr<CSpriteShape>& shape : old)
        InsertSorted(shape);
}

void CSpriteList::UpdateAll(float dt, int force)
{
    for (ShapeList* list : {&visibleList, &hiddenList})
    {
        for (auto it = list->begin(); it != list->end();)
        {
            CSpriteShape& shape = **it;
            if (shape.visible || force)
                shape.Update(dt);
            if (shape.mortal && shape.life <= 0.0f)
                it = list->erase(it);
            else
                ++it;
        }
    }
}

template <class SetStates>
bool CSpriteList::DrawRun(const SetStates& setStates)
{
    // Each shape's quad (or the parts of it its picture shows in), cut at the shape's
    // clip height; a run longer than the shared buffers hold is drawn in pieces.
    m_quads.clear();
    for (const CSpriteShape* shape : m_run)
    {
        CVertex quad[4];
        uint16_t indices[6];
        shape->WriteQuad(quad, indices, 0);
        auto cut = std::find_if(m_cuts.begin(), m_cuts.end(), [&](const auto& c) { return c.first == shape; });
        const std::vector<CPiece>& pieces = cut != m_cuts.end() ? cut->second : shape->pieces;
        const size_t first = m_quads.size();
        if (pieces.empty())
            shape->AppendPieces(quad, m_quads);
        for (const CPiece& piece : pieces)
        {
            CVertex part[4];
            CutQuadPiece(quad, piece, part);
            AppendClippedQuad(part, shape->clipTop, m_quads);
        }
        if (shape->blended)
            DropCoveredQuads(first);
    }
    return DrawQuadList(*device, *vertexBuffer, *indexBuffer, m_quads, setStates);
}

void CSpriteList::DropCoveredQuads(size_t first)
{
    if (m_coveredLater.empty())
        return;
    // A unit in from each side: what paints over the rectangle is filtered at its edges.
    auto inside = [](const CScreenRect& r, const CVertex& v) {
        return v.x >= r.left + 1.0f && v.x <= r.right - 1.0f && v.y <= r.top - 1.0f && v.y >= r.bottom + 1.0f;
    };
    size_t kept = first;
    for (size_t q = first; q + 3 < m_quads.size(); q += 4)
    {
        const bool covered = std::any_of(m_coveredLater.begin(), m_coveredLater.end(), [&](const CScreenRect& r) {
            return inside(r, m_quads[q]) && inside(r, m_quads[q + 1]) && inside(r, m_quads[q + 2]) &&
                   inside(r, m_quads[q + 3]);
        });
        if (covered)
            continue;
        std::copy(m_quads.begin() + std::ptrdiff_t(q), m_quads.begin() + std::ptrdiff_t(q + 4),
                  m_quads.begin() + std::ptrdiff_t(kept));
        kept += 4;
    }
    m_quads.resize(kept);
}

void CSpriteList::DrawOpaque()
{
    if (visibleList.empty() || !device.IsValid() || !vertexBuffer.IsValid() ||
        !indexBuffer.IsValid())
        return;
    CDevice& dev = *device;
    const DWORD savedZWrite = CurrentRenderState(dev, D3DRS_ZWRITEENABLE);
    dev.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    dev.SetRenderState(D3DRS_ALPHAREF, 0x80);
    dev.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    SetStageStates(dev);

    for (auto it = visibleList.begin(); it != visibleList.end();)
    {
        const CSpriteShape& first = **it;
        if (!first.visible || first.blended)
        {
            ++it;
            continue;
        }
        // The run takes every following opaque shape with this texture and z-write,
        // passing over hidden and blended ones, up to the first opaque one that differs.
        m_run.clear();
        m_run.push_back(it->Get());
        auto last = it;
        for (auto next = std::next(it); next != visibleList.end(); ++next)
        {
            const CSpriteShape& e = **next;
            if (!e.visible || e.blended)
                continue;
            if (!SameTexture(e.texture, first.texture) || e.zWrite != first.zWrite)
                break;
            m_run.push_back(next->Get());
            last = next;
        }
        const bool drawn = DrawRun([&] {
            dev.SetTexture(0, first.texture);
            dev.SetRenderState(D3DRS_ZWRITEENABLE, DWORD(first.zWrite));
        });
        if (!drawn)
            break;
        it = std::next(last);
    }
    m_run.clear();
    dev.SetRenderState(D3DRS_ZWRITEENABLE, savedZWrite);
}

void CSpriteList::DrawBlended(int layer)
{
    if (!device.IsValid() || !vertexBuffer.IsValid() || !indexBuffer.IsValid())
        return;
    auto considered = [layer](const CSpriteShape& s) {
        return s.visible && s.blended && s.layer == layer;
    };
    int32_t level = kNoLevel;
    for (const CRefPtr<CSpriteShape>& shape : visibleList)
        if (considered(*shape) && shape->zOrder > level)
            level = shape->zOrder;
    if (level == kNoLevel)
        return;

    CDevice& dev = *device;
    const DWORD savedZWrite = CurrentRenderState(dev, D3DRS_ZWRITEENABLE);
    const DWORD savedZFunc = CurrentRenderState(dev, D3DRS_ZFUNC);
    dev.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    dev.SetRenderState(D3DRS_ALPHAREF, 0);
    dev.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    SetStageStates(dev);
    FindCuts(layer);

    // One walk per z-order level, from the highest down; each walk notes the
    // next lower level it passed.
    bool failed = false;
    while (level != kNoLevel && !failed)
    {
        int32_t nextLevel = kNoLevel;
        auto noteLevel = [&](int32_t z) {
            if (z < level && z > nextLevel)
                nextLevel = z;
        };
        for (auto it = visibleList.begin(); it != visibleList.end();)
        {
            const CSpriteShape& first = **it;
            if (!considered(first))
            {
                ++it;
                continue;
            }
            if (first.zOrder != level)
            {
                noteLevel(first.zOrder);
                ++it;
                continue;
            }
            m_run.clear();
            m_run.push_back(it->Get());
            auto last = it;
            for (auto next = std::next(it); next != visibleList.end(); ++next)
            {
                const CSpriteShape& e = **next;
                if (!considered(e))
                    continue;
                if (e.zOrder != level)
                {
                    noteLevel(e.zOrder);
                    continue;
                }
                if (!SameTexture(e.texture, first.texture) || e.depthTest != first.depthTest ||
                    e.zWrite != first.zWrite || e.srcBlend != first.srcBlend ||
                    e.destBlend != first.destBlend)
                    break;
                m_run.push_back(next->Get());
                last = next;
            }
            const bool drawn = DrawRun([&] {
                dev.SetRenderState(D3DRS_ZWRITEENABLE, DWORD(first.zWrite));
                dev.SetRenderState(D3DRS_ZFUNC, first.depthTest ? savedZFunc : DWORD(D3DCMP_ALWAYS));
                dev.SetRenderState(D3DRS_SRCBLEND, first.srcBlend);
                dev.SetRenderState(D3DRS_DESTBLEND, first.destBlend);
                dev.SetTexture(0, first.texture);
            });
            if (!drawn)
            {
                failed = true;
                break;
            }
            it = std::next(last);
        }
        level = nextLevel;
    }
    m_run.clear();
    m_cuts.clear();
    dev.SetRenderState(D3DRS_ZWRITEENABLE, savedZWrite);
    dev.SetRenderState(D3DRS_ZFUNC, savedZFunc);
}

namespace {

// A shape drawn later in the blended pass that paints its opaque rectangle over.
struct Cover
{
    CScreenRect rect;
    float nearest, farthest; // its quad's depths
    int32_t depthTest, zWrite;
};

// Whether the cover's pixels are those it paints whether `s`'s were drawn under it or
// not: with less-or-equal depth testing, a cover that is tested lies no farther than
// `s`, tested itself (so where `s` was hidden the cover meets the same depth), and
// when `s` writes depth the cover writes its own over it.
bool PaintsOver(const Cover& c, const CSpriteShape& s, float nearest, DWORD zFunc)
{
    if (s.zWrite && !c.zWrite)
        return false;
    return !c.depthTest || (s.depthTest && zFunc == D3DCMP_LESSEQUAL && c.farthest <= nearest);
}

// An upright quad whose frame maps the picture as a rectangle: its pieces show what the
// whole quad shows.
bool CuttableQuad(const CSpriteShape& s, const CVertex (&q)[4])
{
    if (!s.pieces.empty() || !s.pieceCells.empty() || s.FrameCount() == 0)
        return false;
    const int32_t frame = s.currentFrame >= 0 && s.currentFrame < s.FrameCount() ? s.currentFrame : 0;
    const CUV* uv = &s.frames[size_t(frame) * 4];
    return q[0].y == q[1].y && q[2].y == q[3].y && q[0].x == q[3].x && q[1].x == q[2].x && q[0].x < q[1].x &&
           q[3].y < q[0].y && uv[0].u == uv[3].u && uv[1].u == uv[2].u && uv[0].v == uv[1].v && uv[2].v == uv[3].v;
}

} // namespace

void CSpriteList::FindCuts(int layer)
{
    m_cuts.clear();
    std::vector<const CSpriteShape*> order; // as the pass draws: z-order from the highest, then the list's order
    for (const CRefPtr<CSpriteShape>& shape : visibleList)
        if (shape->visible && shape->blended && shape->layer == layer)
            order.push_back(shape.Get());
    std::stable_sort(order.begin(), order.end(),
                     [](const CSpriteShape* a, const CSpriteShape* b) { return a->zOrder > b->zOrder; });
    const DWORD zFunc = CurrentRenderState(*device, D3DRS_ZFUNC);
    std::vector<Cover> covers;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        const CSpriteShape& s = **it;
        CVertex q[4];
        uint16_t indices[6];
        s.WriteQuad(q, indices, 0);
        const float nearest = std::min({q[0].z, q[1].z, q[2].z, q[3].z});
        if (!covers.empty() && CuttableQuad(s, q))
        {
            std::vector<CScreenRect> holes;
            for (const Cover& c : covers)
                if (PaintsOver(c, s, nearest, zFunc))
                    holes.push_back(c.rect);
            std::vector<CPiece> pieces = PiecesAround(CScreenRect{q[0].x, q[0].y, q[1].x, q[3].y}, holes);
            if (!pieces.empty())
                m_cuts.emplace_back(&s, std::move(pieces));
        }
        CScreenRect rect;
        if (OpaqueRectOf(s, rect))
            covers.push_back(Cover{rect, nearest, std::max({q[0].z, q[1].z, q[2].z, q[3].z}), s.depthTest, s.zWrite});
    }
}
