// A totems manager loaded from a tuning text, with the sprite list, particles and
// sprite batch its totems draw into, and a totem of one colour standing at the
// board's centre as the manager leaves it on arrival: what the tests of a totem's
// powers and of what it carries build on.
#pragma once

#include "tests/platform/files_testdir.h"
#include "tests/totems/totem_test_state.h"
#include "totems/TotemsManager.h"

#include <gtest/gtest.h>

#include <string>

class CentreTotemFixture : public ::testing::Test
{
protected:
    // Writes the tuning text as "Totems.cfg" and loads it into the manager.
    void LoadTuning(const std::string& text)
    {
        dir.Write("Totems.cfg", text);
        m.LoadSettings((dir / "Totems.cfg").c_str());
        m.SetRenderObjects(CRefPtr<CDevice>(), list, particles, batch, nullptr);
    }

    // A totem of the colour at the centre, shown, idle and ready to be armed.
    template <class T>
    T& AtCentre(int32_t colour, int32_t level)
    {
        m.CreateTotem(totem, colour, TotemMode::Centre, level, false);
        totem->SetPosition(-300.0f, -200.0f, -45.0f);
        totem->SetSize(128.0f, 128.0f);
        totem->m_state = TotemState::Idle;
        TestState(*totem).SetAlpha(1.0f, true);
        return dynamic_cast<T&>(*totem);
    }

    TestDir dir;
    CRefPtr<CSpriteList> list{new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CRefPtr<CParticleSystemsManager> particles{
        new CParticleSystemsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CRefPtr<CSpriteBatch> batch{new CSpriteBatch(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CTotemsManager m;
    CRefPtr<CTotem> totem;
};
