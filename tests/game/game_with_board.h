// A game object fitted out for its logic without a window: a board on a caps manager
// with no device, a terminator manager, an interface without forms, the shop and the
// star and loss effects, in the playing state.
#pragma once

#include "board/CapsManager.h"
#include "board/TerminatorManager.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "hud/LossEffect.h"
#include "hud/StarEffect.h"
#include "screens/Interface.h"
#include "screens/Shop.h"

// Fits `game` out; the caps manager the board runs on is the caller's to keep.
inline CRefPtr<CCapsManager> FitOutForPlay(CGame& game)
{
    CRefPtr<CCapsManager> caps(new CCapsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    game.AdoptForTest(game.NewPlayField(caps));
    game.Board()->SetTerminatorManager(CRefPtr<CTerminatorManager>(new CTerminatorManager(0.0f, &game.Board()->CapList())));
    game.AdoptForTest(CRefPtr<CInterface>(new CInterface(nullptr, CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(),
                                                 CRefPtr<CIndexBuffer>(), CRefPtr<CTextSet>(), {})));
    game.AdoptForTest(CRefPtr<CShop>(new CShop()));
    game.AdoptForTest(CRefPtr<CStarEffect>(new CStarEffect()));
    game.AdoptForTest(CRefPtr<CLossEffect>(new CLossEffect()));
    game.flow.SetState(kStatePlaying);
    return caps;
}
