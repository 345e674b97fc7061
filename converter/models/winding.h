// FindWinding: whether a mesh's triangles agree on the side they face, and where they do not, which
// of them face against the surface they belong to.
//
// Neighbouring triangles that agree run along their shared edge in opposite directions; an edge that
// two triangles run in the same direction shows that they disagree. Such a mesh loses whole triangles
// to back-face culling, so the importers draw it from both sides and light each triangle by the side
// its surface faces. Vertices are matched by position (a file may repeat a vertex at a seam), and a
// degenerate triangle takes no part.
//
// Where they disagree, each connected surface is put in order by flipping the fewest triangles it can
// be told apart by: neighbours are made to agree, and the surface as a whole faces outward where it
// encloses a volume, else the way most of its triangles already face. A surface that cannot agree
// with itself (a strip twisted once, an edge shared by three triangles) keeps the first way found.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct TWinding {
  bool Consistent = true;
  // When not Consistent, per triangle: true where it faces the other way from its surface.
  std::vector<bool> Reversed;
};

TWinding FindWinding(std::span<const std::array<float, 3>> Positions,
                     std::span<const std::array<uint32_t, 3>> Triangles);
