// The scenes' own geometry draws a picture through a mask: stage 0 gives the
// picture's colour and alpha, stage 1 multiplies both by the mask.
#pragma once

#include "render/Device.h"

// Stage 1 multiplies the colour and alpha so far by its texture's.
inline void SetTimesSecondTexture(CDevice& d)
{
    d.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

// The render states of the scenes' pass through the mask: no culling, alpha-tested at
// 1, no depth written, blended by source alpha onto `destBlend` (inverse source alpha
// for dust "over" the picture, one to add light). The treasury's sun rays and the dust
// added after them are drawn with these, and the device merges the dust into the rays'
// pass only while its states are the rays' exactly (render/DeviceMerging.h): every draw
// of the pass takes them from here.
inline void SetMaskedPassStates(CDevice& d, DWORD destBlend)
{
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.SetRenderState(D3DRS_ALPHAREF, 1);
    d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRS_DESTBLEND, destBlend);
}

inline void SetMaskedStages(CDevice& d)
{
    d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    SetTimesSecondTexture(d);
}
