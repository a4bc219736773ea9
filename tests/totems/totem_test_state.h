// CTotemTestState: how tests put a totem at an opacity without waiting for its
// fade. The totem lets only this builder set its opacity; the game and the
// manager go through the totem's verbs (Init fades in, FadeOut fades out). Each
// call returns the builder, so a test arranges several words in one statement.
#pragma once

#include "totems/Totem.h"

class CTotemTestState
{
public:
    explicit CTotemTestState(CTotem& shown) : totem(shown) {}

    // The opacity now; with alsoTarget the fade stops there too.
    CTotemTestState& SetAlpha(float alpha, bool alsoTarget)
    {
        totem.SetAlpha(alpha, alsoTarget);
        return *this;
    }

private:
    CTotem& totem;
};

inline CTotemTestState TestState(CTotem& totem)
{
    return CTotemTestState(totem);
}
