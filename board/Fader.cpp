/*
 * Holds a fading panel of textured, coloured quads and turns it into Direct3D draw calls. Build
 * converts rectangle lists into four corner vertices per quad, float colours, two triangles of
 * indices per quad and runs of quads (batches) that share a texture and a pair of blend factors.
 * Start and Update move the fade value between 0 and 1. SetQuadAlpha can override a quad's alpha
 * after Build. Draw writes the quads into locked vertex and index buffers scaled by the fade value
 * and issues one indexed draw per batch. OpaqueRects reports the screen rectangles a fully
 * faded-in panel hides completely.
 */
#include "board/Fader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/Texture.h"

CFader::CFader()
{
    // The reserves fit 22 quads (88 vertices at four per quad, 132 indices at six per quad) and
    // three batches with their blend pairs, so Build usually does not reallocate.
    textures.reserve(2);
    vertices.reserve(88);
    colours.reserve(88);
    premultiplied.reserve(22);
    indices.reserve(132);
    batches.reserve(3);
    blendFactors.reserve(3);
}

void CFader::Start(int32_t newActive, float newSpeed)
{
    // Fading out keeps active set until Update brings value down to 0. A speed of zero or less
    // switches the panel off at once instead.
    if (newActive == 0)
    {
        if (newSpeed > 0.0f)
            speed = -newSpeed;
        else
        {
            active = 0;
            value = 0.0f;
            speed = 0.0f;
        }
        return;
    }
    // A zero or negative speed jumps straight to full visibility. A positive one fades in from the
    // current value, which Start does not reset.
    active = newActive;
    if (newSpeed > 0.0f)
        speed = newSpeed;
    else
    {
        value = 1.0f;
        speed = 0.0f;
    }
}

void CFader::Update(float dt)
{
    // Each direction clamps at its end and clears speed, so Update does nothing once the fade has
    // finished. Only the fade-out also clears active.
    if (speed > 0.0f)
    {
        value += speed * dt;
        if (value > 1.0f)
        {
            value = 1.0f;
            speed = 0.0f;
        }
    }
    else if (speed < 0.0f)
    {
        value += speed * dt;
        if (value <= 0.0f)
        {
            value = 0.0f;
            speed = 0.0f;
            active = 0;
        }
    }
}

void CFader::Build(const std::vector<float>& rects, const std::vector<float>& uvs,
                   const std::vector<int32_t>& textureIndices, const std::vector<uint32_t>& quadColours,
                   const std::vector<int32_t>& blendModes)
{
    // Build replaces the whole mesh every time, so alphas set earlier by SetQuadAlpha are lost.
    vertices.clear();
    colours.clear();
    premultiplied.clear();
    indices.clear();
    batches.clear();
    blendFactors.clear();
    // Every four floats of rects make one quad, and a trailing partial group is ignored. Shorter
    // side lists fall back per quad to normal blending, texture 0, opaque white and zero uv.
    const size_t quads = rects.size() / 4;
    Batch batch{0, 0};
    Blend blend{0, 0};
    for (size_t i = 0; i < quads; ++i)
    {
        const int32_t mode = i < blendModes.size() ? blendModes[i] : int32_t(kBlendNormal);
        Blend factors{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
        int32_t premultiply = 0;
        // Multiply and screen take the colour already multiplied by alpha (premultiplied). Draw
        // computes that product per quad.
        if (mode == kBlendAdd)
            factors = Blend{D3DBLEND_SRCALPHA, D3DBLEND_ONE};
        else if (mode == kBlendMultiply)
        {
            factors = Blend{D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR};
            premultiply = 1;
        }
        else if (mode == kBlendScreen)
        {
            factors = Blend{D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR};
            premultiply = 1;
        }
        premultiplied.push_back(premultiply);

        const int32_t texture = i < textureIndices.size() ? textureIndices[i] : 0;
        // A new batch starts whenever the texture or either blend factor differs from the running
        // batch. The first quad always opens one, and the empty starting batch is never stored.
        // For example, textures 0, 0, 1 with normal blending give the batches {0, 2} and {1, 1}.
        if (i == 0 || texture != batch.textureIndex || factors.source != blend.source ||
            factors.destination != blend.destination)
        {
            if (batch.quadCount > 0)
            {
                batches.push_back(batch);
                blendFactors.push_back(blend);
            }
            batch = Batch{texture, 0};
            blend = factors;
        }

        // The input y grows downward, so the ys are negated: a rect at y 10 with height 5 spans
        // vertex y -10 down to -15. The corners run clockwise from the top left.
        const float x = rects[i * 4], y = rects[i * 4 + 1], w = rects[i * 4 + 2], h = rects[i * 4 + 3];
        const uint32_t argb = i < quadColours.size() ? quadColours[i] : 0xFFFFFFFFu;
        const float xs[4] = {x, x + w, x + w, x};
        const float ys[4] = {-y, -y, -y - h, -y - h};
        for (int k = 0; k < 4; ++k)
        {
            const size_t uv = i * 8 + size_t(k) * 2;
            const float u = uv < uvs.size() ? uvs[uv] : 0.0f;
            const float v = uv + 1 < uvs.size() ? uvs[uv + 1] : 0.0f;
            // The vertex keeps only the RGB bytes. The alpha byte survives only in the float
            // colour, where Draw scales it by the fade.
            vertices.push_back(Vertex{xs[k], ys[k], argb & 0x00FFFFFFu, u, v});
            colours.push_back(Colour{float((argb >> 16) & 0xFF), float((argb >> 8) & 0xFF), float(argb & 0xFF),
                                     float(argb >> 24)});
        }
        const int32_t base = int32_t(i) * 4;
        // Each quad makes two triangles that share the diagonal from corner 0 to corner 2. Quad 2
        // gets base 8 and the indices 8, 9, 10, 8, 10, 11.
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        ++batch.quadCount;
    }
    // This stores the last open batch. With no quads the batch lists stay empty.
    if (batch.quadCount > 0)
    {
        batches.push_back(batch);
        blendFactors.push_back(blend);
    }
}

void CFader::SetQuadAlpha(size_t quad, float alpha)
{
    // The bound on colours.size() makes an index past the mesh do nothing. The alpha stays in
    // effect until the next Build.
    for (size_t k = quad * 4; k < quad * 4 + 4 && k < colours.size(); ++k)
        colours[k].alpha = alpha;
}

// Whether every texel of a picture is opaque: its format has no alpha, or its alpha is
// full everywhere (read once for the picture's pixels, render/Texture.h).
bool CFader::PictureOpaque(size_t textureIndex) const
{
    // An index outside textures, or an entry with no valid texture, counts as not opaque.
    if (textureIndex >= textures.size() || !textures[textureIndex].IsValid())
        return false;
    const CTexture& picture = *textures[textureIndex];
    if (FormatWithoutAlpha(picture.desc.Format))
        return true;
    const COpaqueTexels* texels = picture.OpaqueTexels();
    return texels && texels->allOpaque;
}

void CFader::OpaqueRects(std::vector<CScreenRect>& out) const
{
    // Only a panel that is active and fully faded in can hide what lies beneath it.
    if (!active || value < 1.0f)
        return;
    // The quad counter runs across all batches. This matches vertex order because Build appends
    // batches in quad order.
    size_t quad = 0;
    for (size_t b = 0; b < batches.size(); ++b)
    {
        const Blend& blend = blendFactors[b];
        // Only normal alpha blending or plain replacement (one, zero) paints over the background
        // completely. Add, multiply and screen always let it show through.
        const bool over = (blend.source == D3DBLEND_SRCALPHA && blend.destination == D3DBLEND_INVSRCALPHA) ||
                          (blend.source == D3DBLEND_ONE && blend.destination == D3DBLEND_ZERO);
        const int32_t t = batches[b].textureIndex;
        const bool opaquePicture = over && t >= 0 && PictureOpaque(size_t(t));
        for (int32_t k = 0; k < batches[b].quadCount; ++k, ++quad)
        {
            if (!opaquePicture || quad * 4 + 3 >= vertices.size() || quad * 4 + 3 >= colours.size())
                continue;
            bool whole = true;
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (size_t c = quad * 4; c < quad * 4 + 4; ++c)
            {
                // Every corner needs alpha 255, so a quad dimmed with SetQuadAlpha is left out.
                whole = whole && colours[c].alpha >= 255.0f;
                const float x = scale[0] * vertices[c].x + position[0], y = vertices[c].y * scale[1] + position[1];
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
            // A tilted or degenerate quad is left out, because its bounding box would also cover
            // pixels it does not paint. y1 is passed as the top edge because vertex y grows
            // upward.
            if (whole && AxisAligned(quad) && x1 > x0 && y1 > y0)
                out.push_back(CScreenRect{x0, y1, x1, y0});
        }
    }
}

// Whether a quad's corners make an upright rectangle (each corner shares its x with one
// neighbour and its y with the other).
bool CFader::AxisAligned(size_t quad) const
{
    const Vertex* c = &vertices[quad * 4];
    // The across form matches the corner order Build produces. The down form matches the same
    // rectangle with its corners listed in the other direction.
    const bool across = c[0].y == c[1].y && c[2].y == c[3].y && c[1].x == c[2].x && c[3].x == c[0].x;
    const bool down = c[0].x == c[1].x && c[2].x == c[3].x && c[1].y == c[2].y && c[3].y == c[0].y;
    return across || down;
}

int CFader::Draw(CRefPtr<CDevice> device, CRefPtr<CVertexBuffer> vertexBuffer, CRefPtr<CIndexBuffer> indexBuffer)
{
    // Draw returns 0 without drawing when a device or buffer is missing or the mesh is empty.
    if (!device || !vertexBuffer || !indexBuffer || vertices.empty())
        return 0;
    CDevice& dev = *device;
    SetTextureTimesDiffuse(dev);
    dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // With an alpha reference of 1 the alpha test drops fully transparent texels. Z writes stay
    // off so the translucent panel does not hide later geometry.
    dev.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    dev.SetRenderState(D3DRS_ALPHAREF, 1);
    dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev.SetRenderState(D3DRS_ZWRITEENABLE, 0);

    void* data = nullptr;
    if (FAILED(vertexBuffer->Lock(DWORD(vertices.size()), &data, false)))
        return 0;
    CVertex* out = static_cast<CVertex*>(data);
    const size_t quads = vertices.size() / 4;
    for (size_t q = 0; q < quads; ++q)
    {
        const Colour& c = colours[q * 4];
        // The fade scales the quad's alpha. With alpha 255 and value 0.5, a is 127.5 and the
        // written alpha is 127. Only corner 0's colour is read, so a whole quad shares one colour.
        const float a = c.alpha * value;
        const uint32_t alpha = uint32_t(std::floor(a)) & 0xFF;
        uint32_t colour;
        if (premultiplied[q])
        {
            // For premultiplied blends the RGB bytes are scaled by the same faded alpha: red 200
            // at a = 127.5 becomes floor(100) = 100.
            const uint32_t r = uint32_t(std::floor(c.red * a / 255.0f)) & 0xFF;
            const uint32_t g = uint32_t(std::floor(c.green * a / 255.0f)) & 0xFF;
            const uint32_t b = uint32_t(std::floor(c.blue * a / 255.0f)) & 0xFF;
            colour = alpha << 24 | r << 16 | g << 8 | b;
        }
        else
            colour = alpha << 24 | (vertices[q * 4].rgb & 0x00FFFFFFu);
        for (size_t k = q * 4; k < q * 4 + 4; ++k)
        {
            const Vertex& v = vertices[k];
            CVertex& o = out[k];
            // Positions are scaled and then offset. All corners share the panel's depth
            // position[2].
            o.x = scale[0] * v.x + position[0];
            o.y = v.y * scale[1] + position[1];
            o.z = position[2];
            o.colour = colour;
            o.u = v.u;
            o.v = v.v;
            o.u2 = 0.0f;
            o.v2 = 0.0f;
        }
    }
    vertexBuffer->Unlock();
    // lockStart is read after the lock, and every index is shifted by it so the indices point at
    // where this lock placed the vertices.
    const uint32_t firstVertex = vertexBuffer->lockStart;

    if (FAILED(indexBuffer->Lock(DWORD(indices.size()), &data, false)))
        return 0;
    uint16_t* idx = static_cast<uint16_t*>(data);
    // Indices are written as 16-bit values.
    for (size_t i = 0; i < indices.size(); ++i)
        idx[i] = uint16_t(uint32_t(indices[i]) + firstVertex);
    indexBuffer->Unlock();
    const uint32_t firstIndex = indexBuffer->lockStart;

    dev.SetStreamSource(vertexBuffer);
    dev.SetIndices(indexBuffer, 0);
    uint32_t drawn = 0;
    for (size_t b = 0; b < batches.size(); ++b)
    {
        // The texture is set only when it differs from the previous batch. Blend factors are set
        // for every batch.
        if (b == 0 || batches[b].textureIndex != batches[b - 1].textureIndex)
        {
            const int32_t t = batches[b].textureIndex;
            dev.SetTexture(0, t >= 0 && size_t(t) < textures.size() ? textures[size_t(t)] : CRefPtr<CTexture>());
        }
        dev.SetRenderState(D3DRS_SRCBLEND, blendFactors[b].source);
        dev.SetRenderState(D3DRS_DESTBLEND, blendFactors[b].destination);
        const uint32_t count = uint32_t(batches[b].quadCount);
        // Batches cover consecutive quads, so each one starts 4 vertices and 6 indices per quad
        // already drawn past the locked starts, and draws two triangles per quad.
        dev.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, firstVertex + 4 * drawn, count * 4, firstIndex + 6 * drawn,
                                 count * 2);
        drawn += count;
    }
    // This restores Z writes and normal alpha blending for later drawing.
    dev.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return 1;
}
