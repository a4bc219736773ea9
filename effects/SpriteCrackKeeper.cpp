/*
 * Breaks a texture rectangle into jittered grid pieces and emits them all as one outward burst.
 * GeneratePieces lays a (columns + 1) x (rows + 1) grid of nodes over the span -0.5..0.5. Border
 * nodes stay fixed and inner nodes are moved at random, then each cell becomes a Piece with its
 * centre, corner offsets and texture coordinates. InitParticle hands out pieces in order from
 * nextPiece, placing each at the origin plus its scaled centre and aiming it outward with jitter
 * and tilt. SetParams and GeneratePieces must run before emission, and neither resets nextPiece or
 * done.
 */
#include "effects/SpriteCrackKeeper.h"

#include "effects/ParticleMath.h"
#include "engine/Random.h"

#include <cmath>

using namespace pmath;

namespace
{

struct Node
{
    float x, y;
};

// A grid coordinate: the border stays put, an inner node moves by up to
// jitter cells either way (one draw).
float NodeCoordinate(int index, int count, float cell, float jitter)
{
    // Border nodes stay on the picture's edge, so the outline stays rectangular.
    if (index == 0)
        return -0.5f;
    if (index == count)
        return 0.5f;
    // With 5 columns the cell is 0.2, so node 2 sits around -0.1 and moves by up to 0.05 at the
    // default jitter of 0.25.
    const float mean = -0.5f + float(index) * cell;
    return Spread(mean, jitter * cell, RandomUnit());
}

} // namespace

CSpriteCrackKeeper::CSpriteCrackKeeper()
{
    SetParams(0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 5, 5, 0.25f);
}

void CSpriteCrackKeeper::SetParams(float w, float h, float l, float t, float r, float b, int32_t c, int32_t rs,
                                   float j)
{
    width = w;
    height = h;
    left = l;
    top = t;
    right = r;
    bottom = b;
    columns = c;
    rows = rs;
    jitter = j;
}

void CSpriteCrackKeeper::GeneratePieces()
{
    // The list is cleared first, so an empty grid leaves no pieces from an earlier call.
    pieces.clear();
    // A grid without cells has no pieces (and nothing divides by zero).
    if (columns <= 0 || rows <= 0)
        return;
    cellWidth = 1.0f / float(columns);
    cellHeight = 1.0f / float(rows);
    const int stride = columns + 1;
    // Nodes are stored row by row, columns + 1 per row: a 5 x 5 grid of cells takes 36 nodes.
    std::vector<Node> grid(size_t(stride) * size_t(rows + 1));
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
        {
            Node& n = grid[size_t(r * stride + c)];
            n.x = NodeCoordinate(c, columns, cellWidth, jitter);
            n.y = NodeCoordinate(r, rows, cellHeight, jitter);
        }
    pieces.resize(size_t(columns) * size_t(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            Piece& p = pieces[size_t(r * columns + c)];
            // gx and gy are the cell's undisturbed centre in grid space, where y grows downwards
            // as in the texture: cell 0 of 5 is at -0.4.
            const float gx = -0.5f + (float(c) + 0.5f) * cellWidth;
            const float gy = -0.5f + (float(r) + 0.5f) * cellHeight;
            p.centreX = gx;
            // The stored centre flips y, because the picture runs y up.
            p.centreY = -gy;
            // Neighbouring cells take the same nodes, so their edges meet exactly.
            const Node* corners[4] = {&grid[size_t(r * stride + c)], &grid[size_t(r * stride + c + 1)],
                                      &grid[size_t((r + 1) * stride + c + 1)], &grid[size_t((r + 1) * stride + c)]};
            for (int k = 0; k < 4; ++k)
            {
                // Offsets from the centre are in cell units, so an unjittered corner lands on
                // ±0.5: node -0.5 against gx -0.4 with 5 columns gives -0.5.
                p.corner[k][0] = (corners[k]->x - gx) * float(columns);
                p.corner[k][1] = -(corners[k]->y - gy) * float(rows);
                // The span -0.5..0.5 maps onto left..right and top..bottom of the texture
                // rectangle.
                p.uv[k][0] = (corners[k]->x + 0.5f) * (right - left) + left;
                p.uv[k][1] = (corners[k]->y + 0.5f) * (bottom - top) + top;
            }
        }
}

int32_t CSpriteCrackKeeper::GetEmitCount(float)
{
    // The whole picture is asked for in one frame.
    return done ? 0 : columns * rows;
}

int32_t CSpriteCrackKeeper::InitParticle(int32_t, CCollectedParticle2& particle, float originX, float originY,
                                         float originZ)
{
    // A system smaller than the picture asks again after the last piece: the
    // slot is left as it is.
    if (nextPiece < 0 || size_t(nextPiece) >= pieces.size())
    {
        done = 1;
        return 0;
    }
    const Piece& piece = pieces[size_t(nextPiece)];
    const float spin = Spread(spinBase, spinSpread, RandomUnit());
    const Vec3 origin = V(originX, originY, originZ);
    // Centres are scaled by the picture size, and every piece starts in the origin's z plane.
    const Vec3 position = V(piece.centreX * width + originX, piece.centreY * height + originY, originZ);
    particle.SpawnTextured(colour, position.x, position.y, position.z, 0, 1.0f, cellWidth * width,
                           cellHeight * height, 0.0f);
    particle.angularSpeed = spin;

    Vec3 d = Sub(position, origin);
    // A piece centred on the origin, such as the middle cell of an odd grid, has no outward
    // direction. Any draw above zero then gives the same diagonal, about 0.577 on each axis, and a
    // draw of zero gives +x.
    if (Length(d) == 0.0f)
    {
        const float u = RandomUnit();
        d = NormalOr(V(u, u, u), V(1.0f, 0.0f, 0.0f));
    }
    else
        d = Mul(d, 1.0f / Length(d));
    // Only x and y are jittered; d.z is not used after this point.
    d.x += Spread(0.0f, directionJitter, RandomUnit());
    d.y += Spread(0.0f, directionJitter, RandomUnit());
    const float planar = std::sqrt(d.x * d.x + d.y * d.y);
    if (planar > 0.0f)
    {
        d.x /= planar;
        d.y /= planar;
    }
    else
    {
        // Jitter that cancels the planar direction sends the piece straight up.
        d.x = 0.0f;
        d.y = 1.0f;
    }
    const float a = Spread(0.0f, tilt, RandomUnit());
    // The x part is turned out of the picture plane by angle a about the y axis. The result stays
    // unit length because d.x² + d.y² = 1.
    const Vec3 direction = V(std::cos(a) * d.x, d.y, std::sin(a) * d.x);
    const float speed = Spread(speedBase, speedSpread, RandomUnit());
    particle.velocity = Mul(direction, speed);
    for (int k = 0; k < 4; ++k)
    {
        particle.uv[k] = {piece.uv[k][0], piece.uv[k][1]};
        particle.corners[k] = V(piece.corner[k][0], piece.corner[k][1], 0.0f);
    }
    ++nextPiece;
    // done is set with the last piece, so GetEmitCount asks for no more.
    if (size_t(nextPiece) >= pieces.size())
        done = 1;
    return 1;
}

int32_t CSpriteCrackKeeper::UpdateParticle(int32_t, CCollectedParticle2& particle, float dt, float, float, float)
{
    // Uses the same motion as a falling sprite: gravity, then the move, then the spin, living
    // while at or above floor.
    particle.velocity.y -= gravity * dt;
    particle.position = Add(particle.position, Mul(particle.velocity, dt));
    particle.angle = WrapAngle(particle.angle + particle.angularSpeed * dt);
    return floor <= particle.position.y ? 1 : 0;
}
