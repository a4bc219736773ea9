// Cutting an upright quad around rectangles that later draws paint over entirely: the
// sprite list leaves such parts of a shape out (a menu panel under its buttons).
#pragma once

#include <vector>

#include "render/SpriteShape.h"

// The pieces (fractions of the quad from its top-left corner) of the upright quad
// `quad` (y up) that remain when the rectangles `holes` (y up) are taken out, each hole
// first shrunk by a unit on every side and then to the lines of a grid of
// `kQuadCutGrid` fractions of the quad each way (exact binary fractions: the pieces
// show the picture the whole quad shows). Empty when no hole takes anything out; one empty piece
// when nothing is left.
constexpr int kQuadCutGrid = 256;
std::vector<CPiece> PiecesAround(const CScreenRect& quad, const std::vector<CScreenRect>& holes);
