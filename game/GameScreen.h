// IGameScreen: one screen of the game as the game object drives it. The game names the
// screen that is active for its state and sub-state (CGame::ActiveScreen) and hands
// that screen alone its frames, the left button's presses and the commands of the
// widgets clicked; the screen keeps its steps to itself. The game keeps what lies over
// every screen: the pause menu, the options, the message box and the close box.
#pragma once

// The moments of a click: the button goes down; it comes up, before the widgets under
// it answer; the widgets have answered and none of them closed the game.
enum class ClickStage
{
    Pressed,
    Released,
    Clicked,
};

// The left button over the active screen: the moment, where (in game units) and, for
// a press, the widget of the screen's own that it landed on (0 for none) and whether
// a widget of the game's (the pause button) took it.
struct CScreenClick
{
    ClickStage stage = ClickStage::Pressed;
    float x = 0.0f;
    float y = 0.0f;
    int widget = 0;
    bool taken = false;
};

class IGameScreen
{
public:
    virtual ~IGameScreen() = default;
    // One frame while the screen is active.
    virtual void Update(float dt) = 0;
    // A moment of the left button's click; true when the screen used it.
    virtual bool OnClick(const CScreenClick& click) = 0;
    // A widget clicked (by its id); false when it is none of the screen's.
    virtual bool OnCommand(int id) = 0;
};
