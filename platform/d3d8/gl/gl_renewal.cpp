// The driver's state combinations counted, and the context renewed once many are idle.
#include "platform/d3d8/gl/gl_renewal.h"

#include <cstddef>

#include "platform/d3d8/gl/gl_hash.h"
#include "platform/d3d8/gl/gl_texture.h"

namespace d3d8impl {
namespace {

// Zero is excluded by the first test; otherwise a single set bit leaves n & (n - 1) at 0, e.g. 256
// & 255 = 0 but 96 & 95 = 64.
bool PowerOfTwo(UINT n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// Folds in the stage's six operation and argument entries, then its texture's sampling; a stage
// with no GLTexture adds one 0 in place of the sampling.
void AddStage(Fnv1a& h, const StateTables& s, DWORD stage)
{
    const DWORD* st = s.stage[stage];
    for (DWORD k : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1,
                    D3DTSS_ALPHAARG2})
        h.Add(st[k]);
    const auto* t = dynamic_cast<const GLTexture*>(s.textures[stage]);
    if (!t)
        return h.Add(0);
    const GLTexture::Params& p = t->params;
    // Both wrap modes are packed into one 64-bit value, S high and T low, so one Add covers the
    // pair.
    h.Add(static_cast<uint64_t>(p.wrapS) << 32 | static_cast<uint32_t>(p.wrapT));
    h.Add(static_cast<uint64_t>(p.minFilter) << 32 | static_cast<uint32_t>(p.magFilter));
    const MemTexture::Level& top = t->GetLevel(0);
    // Three flags as bits: 1 for a single level (maxLevel 0), 2 for a power-of-two width, 4 for a
    // power-of-two height; a one-level 256x96 texture gives 1 | 2 = 3.
    h.Add((p.maxLevel == 0 ? 1u : 0u) | (PowerOfTwo(top.width) ? 2u : 0u) | (PowerOfTwo(top.height) ? 4u : 0u));
}

} // namespace

uint64_t DriverStateOf(const StateTables& s, const StateCache::Applied& applied, DriverRoute route, unsigned layers)
{
    Fnv1a h;
    const DWORD* rs = s.render;
    h.Add(static_cast<uint64_t>(route) << 8 | layers);
    h.Add((applied.depthTest ? 1u : 0u) | (applied.depthWrite ? 2u : 0u) | (applied.alphaTest ? 4u : 0u) |
          (applied.blend ? 8u : 0u));
    // The compare function of a test that is off is hashed as 0, so changing it while the test is
    // off gives the same number.
    h.Add(applied.depthTest ? rs[D3DRS_ZFUNC] : 0);
    h.Add(applied.alphaTest ? rs[D3DRS_ALPHAFUNC] : 0);
    h.Add(applied.blend ? static_cast<uint64_t>(rs[D3DRS_SRCBLEND]) << 32 | rs[D3DRS_DESTBLEND] : 0);
    h.Add(rs[D3DRS_COLORWRITEENABLE] & 0xf);
    // Only stages up to the first disabled colour operation are hashed, at most two; stage 1 is
    // never reached when stage 0 is off.
    for (DWORD stage = 0; stage < 2 && s.stage[stage][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++stage)
        AddStage(h, s, stage);
    return h.value;
}

// With m_presents 1000, a combination last used at 699 is idle (301 > 300) and one used at 700 is
// not.
bool DriverStateUse::WorthRenewing() const
{
    if (m_lastUse.size() < kIdleToRenew)
        return false;
    size_t idle = 0;
    for (const auto& entry : m_lastUse)
        idle += m_presents - entry.second > kIdlePresents ? 1 : 0;
    return idle >= kIdleToRenew;
}

bool RenewContext(SDL_Window* window, SDL_GLContext& context)
{
    // Sharing is asked for only around this one creation and switched off again for any later
    // context.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext fresh = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!fresh)
    {
        // The old context is made current again before failure is reported.
        SDL_GL_MakeCurrent(window, context);
        return false;
    }
    // The fresh context becomes current before the old one is deleted.
    SDL_GL_MakeCurrent(window, fresh);
    SDL_GL_DeleteContext(context);
    context = fresh;
    return true;
}

} // namespace d3d8impl
