// The board's cell background over the level's scene. The quest layout lets the scene
// show faintly through the cells; over the treasury the background is drawn whole:
// the vault's ring of gem sockets, its gems and its chest, seen through the cells,
// lie still and off the grid and read as locks or stray pieces on the board. Between
// levels, with the board put away, the vault shows as it is.
#pragma once

#include <cstdint>

class CFader;
class CQuestLayout;

// The alpha of the layout's cell-background elements (those drawn with the frame's
// picture 1) for the scene: the layout's own colour's, or whole over the treasury.
void FitBoardBackToScene(CFader& fader, const CQuestLayout& layout, int32_t scene);
