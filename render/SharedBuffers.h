// Drawing quads through the shared streaming vertex and index buffers: how many quads
// one run can hold, locking both buffers for a run, a quad's two triangles, cutting a
// quad at a height and drawing a list of quads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/VertexBuffer.h"

// The most quads (4 vertices and 6 indices each) one run through the buffers holds.
inline size_t QuadCapacity(const CVertexBuffer& vertexBuffer, const CIndexBuffer& indexBuffer)
{
    return std::min<size_t>(vertexBuffer.capacity / 4, indexBuffer.capacity / 6);
}

// Locks a run of `vertexCount` vertices and `indexCount` indices (appended, or from
// the start when they do not fit). On failure neither buffer stays locked.
inline HRESULT LockRun(CVertexBuffer& vertexBuffer, CIndexBuffer& indexBuffer, DWORD vertexCount, DWORD indexCount,
                       CVertex** vertices, uint16_t** indices)
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    HRESULT hr = vertexBuffer.Lock(vertexCount, &vertexData, false);
    if (FAILED(hr))
        return hr;
    hr = indexBuffer.Lock(indexCount, &indexData, false);
    if (FAILED(hr))
    {
        vertexBuffer.Unlock();
        return hr;
    }
    *vertices = static_cast<CVertex*>(vertexData);
    *indices = static_cast<uint16_t*>(indexData);
    return D3D_OK;
}

// The two triangles (0 1 2, 0 2 3) of the quad whose four vertices start at `base`.
inline void SetQuadIndices(uint16_t* indices, uint32_t base)
{
    indices[0] = static_cast<uint16_t>(base);
    indices[1] = static_cast<uint16_t>(base + 1);
    indices[2] = static_cast<uint16_t>(base + 2);
    indices[3] = static_cast<uint16_t>(base);
    indices[4] = static_cast<uint16_t>(base + 2);
    indices[5] = static_cast<uint16_t>(base + 3);
}

// Cuts a quad (corners in drawing order, drawn as the triangles 0-1-2 and 0-2-3) at
// the height `top`, y up: what lies above goes, every vertex value following
// linearly along the edges the cut crosses. Writes the part left as quads to `out`,
// none, one, or two when the cut leaves five corners (the second one a triangle with
// its last corner repeated), and returns their count.
int ClipQuadAbove(const CVertex in[4], float top, CVertex out[8]);

// Whether either triangle the quad is drawn as (0-1-2, 0-2-3) has any area in space.
bool QuadHasArea(const CVertex quad[4]);

// Appends the quad to `quads`, cut at `top`; a quad of no area is left out.
void AppendClippedQuad(const CVertex quad[4], float top, std::vector<CVertex>& quads);

// Draws quads (four vertices each) through the shared buffers, in runs they hold;
// `beforeDraw` runs after each run is written and before it is drawn. False when
// the buffers hold no quad or cannot be locked.
template <class BeforeDraw>
bool DrawQuadList(CDevice& device, CVertexBuffer& vertexBuffer, CIndexBuffer& indexBuffer,
                  const std::vector<CVertex>& quads, const BeforeDraw& beforeDraw)
{
    const size_t maxQuads = QuadCapacity(vertexBuffer, indexBuffer);
    if (maxQuads == 0)
        return false;
    const size_t total = quads.size() / 4;
    for (size_t first = 0; first < total; first += maxQuads)
    {
        const size_t count = std::min(maxQuads, total - first);
        CVertex* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (FAILED(LockRun(vertexBuffer, indexBuffer, DWORD(count * 4), DWORD(count * 6), &vertices, &indices)))
            return false;
        const uint32_t base = vertexBuffer.lockStart;
        std::copy(quads.begin() + ptrdiff_t(first * 4), quads.begin() + ptrdiff_t((first + count) * 4), vertices);
        for (size_t i = 0; i < count; ++i)
            SetQuadIndices(indices + i * 6, base + uint32_t(i * 4));
        indexBuffer.Unlock();
        vertexBuffer.Unlock();
        beforeDraw();
        device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, vertexBuffer.lockStart, UINT(count * 4), indexBuffer.lockStart,
                                    UINT(count * 2));
    }
    return true;
}
