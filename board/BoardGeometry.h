// The board's place and size as the board last laid itself out: read by the
// totems and the bonuses, which draw to the board's edges and cut their blasts
// at its column and row counts. The totems manager holds the one record and
// writes it at every layout reset of the play field; each totem gets a handle
// to it as the manager makes it, each bonus as the bonus manager makes it (the
// play field hands the record to the bonus manager).
#pragma once

#include "engine/RefPtr.h"

#include <cstdint>

struct TotemBoardGeometry
{
    float x = -194.5f, y = 340.5f, z = 50.0f;
    float width = 664.0f, height = 664.0f;
    int32_t columns = 8, rows = 8;
    float cellWidth = 83.0f, cellHeight = 83.0f;
};

// A reader's handle to the record: it sees every later layout of the board.
typedef CRefPtr<const TotemBoardGeometry> BoardGeometryHandle;

// The record behind a handle; a totem or bonus made without one (built alone, as
// tests and tools do) reads the board as it stands before its first layout.
inline const TotemBoardGeometry& GeometryOf(const BoardGeometryHandle& handle)
{
    static const TotemBoardGeometry beforeFirstLayout;
    return handle ? *handle : beforeFirstLayout;
}
