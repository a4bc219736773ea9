// CTokenSelectorTestState: how tests light the selection mark without picking a
// token. The mark lets only this builder switch it directly; the board goes
// through Select and Clear. Each call returns the builder, so a test arranges
// several words in one statement.
#pragma once

#include "hud/TokenSelector.h"

#include <cstdint>

class CTokenSelectorTestState
{
public:
    explicit CTokenSelectorTestState(CTokenSelector& mark) : selector(mark) {}

    CTokenSelectorTestState& SetActive(int32_t on)
    {
        selector.SetActive(on);
        return *this;
    }

private:
    CTokenSelector& selector;
};

inline CTokenSelectorTestState TestState(CTokenSelector& selector)
{
    return CTokenSelectorTestState(selector);
}
