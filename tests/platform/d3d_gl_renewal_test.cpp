// The driver's shaders for state combinations gone idle: counted in presents, and let go
// with the whole context, after which every picture draws as before.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/gl/gl_renewal.h"
#include "tests/platform/d3d_gl_fixture.h"

namespace {

using d3d8impl::DriverStateUse;

// How many combinations the frames before use, which of them are drawn again later and
// the presents after them: the context is worth renewing only once enough have gone
// unused long enough.
TEST(DriverStateUseTest, WorthRenewingOnlyOnceEnoughCombinationsWentIdle)
{
    struct Case
    {
        size_t combinations;
        size_t keptInUse;
        uint64_t presents;
        bool worth;
    } cases[] = {
        {DriverStateUse::kIdleToRenew, 0, DriverStateUse::kIdlePresents, false},
        {DriverStateUse::kIdleToRenew, 0, DriverStateUse::kIdlePresents + 1, true},
        {DriverStateUse::kIdleToRenew - 1, 0, 5 * DriverStateUse::kIdlePresents, false},
        {DriverStateUse::kIdleToRenew + 1, 2, 5 * DriverStateUse::kIdlePresents, false},
        {DriverStateUse::kIdleToRenew + 2, 2, DriverStateUse::kIdlePresents + 1, true},
    };
    for (const Case& c : cases)
    {
        DriverStateUse use;
        for (uint64_t state = 0; state < c.combinations; ++state)
            use.Note(state);
        for (uint64_t present = 1; present <= c.presents; ++present)
        {
            for (uint64_t state = 0; state < c.keptInUse; ++state)
                use.Note(state);
            use.AtPresent();
        }
        EXPECT_EQ(c.worth, use.WorthRenewing()) << c.combinations << " combinations, " << c.keptInUse
                                                << " in use, " << c.presents << " presents";
    }
}

// A frame of a picture, a half-clear quad blended over it and a second stage modulating
// a quad: textures, blending and stages, all of which the fresh context must take up.
class RenewalTest : public GLDeviceTest
{
protected:
    void DrawScene(IDirect3DTexture8* picture, std::vector<uint32_t>& pixels)
    {
        ClearAll(0xFF000000);
        device->SetTexture(0, picture);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF, 0.1f, 0.2f, 0.9f, 0.7f));
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(D3D_OK, Quad(10, 10, 70, 50, 0, 0x80FF8040));
        device->SetTexture(1, picture);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        EXPECT_EQ(D3D_OK, Quad(60, 60, 120, 110, 0, 0xC0FFFFFF, 0.0f, 0.0f, 2.0f, 1.5f));
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTexture(1, nullptr);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        EXPECT_TRUE(platform::ReadBackBuffer(device, 0, 0, kSize, kSize, pixels));
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    uint64_t Renewals()
    {
        platform::DeviceStatistics st;
        EXPECT_TRUE(platform::GetDeviceStatistics(device, st));
        return st.contextRenewals;
    }

    // Combinations drawn once each, then a long run of a single one, ending with frames of
    // play longer than a load's.
    void IdleCombinationsAndLongFrames()
    {
        device->SetTexture(0, nullptr);
        for (DWORD mask = 1; mask <= DriverStateUse::kIdleToRenew + 1; ++mask)
        {
            device->SetRenderState(D3DRS_COLORWRITEENABLE, mask);
            EXPECT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFF808080));
        }
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
        for (uint64_t i = 0; i <= DriverStateUse::kIdlePresents + 1; ++i)
        {
            EXPECT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFF808080));
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        for (int frame = 0; frame < 2; ++frame)
        {
            EXPECT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFF808080));
            SDL_Delay(150);
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
    }
};

// Switched on, renewal comes only where a screen loads: frames of play, however long (a
// busy machine makes frames of 100 ms and more), never renew, and a load told in the
// middle of a scene renews at its present. Off (as the game runs), nothing renews.
TEST_F(RenewalTest, ManyIdleCombinationsRenewTheContextOnlyAtALoadAndItDrawsTheSamePixels)
{
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on ? "renewal on" : "renewal off");
        platform::SetContextRenewal(on);
        const uint64_t renewals = on ? 1u : 0u;
        const uint64_t first = Renewals();
        IDirect3DTexture8* picture = ScatteredStillPicture(2654435761u, 7);
        std::vector<uint32_t> before, after;
        // The third frame is put back from kept copies, as the pictures after the renewal are.
        for (int frame = 0; frame < 3; ++frame)
            DrawScene(picture, before);
        IdleCombinationsAndLongFrames();
        EXPECT_EQ(first, Renewals()) << "renewed in play";
        device->BeginScene();
        EXPECT_TRUE(platform::ScreenLoading(device));
        EXPECT_EQ(first, Renewals()) << "renewed in the middle of a scene";
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(first + renewals, Renewals());
        // Drawn, then kept, then put back from what the fresh context kept.
        for (int frame = 0; frame < 4; ++frame)
        {
            DrawScene(picture, after);
            EXPECT_EQ(before, after) << "frame " << frame << " after the load";
        }
        // The next load finds nothing idle: the context stays.
        EXPECT_TRUE(platform::ScreenLoading(device));
        EXPECT_EQ(first + renewals, Renewals());
        picture->Release();
    }
    platform::SetContextRenewal(false);
}

} // namespace
