// Objects of either tree that note where they arrive: made by a load from a file or a paste, they say
// what the load or the paste did, also when what they went into is gone.
#pragma once

#include <string>

#include "engine2d/shapes.h"
#include "host/weak.h"
#include "scene3d/shapes3d.h"

struct TArrivals {
  int Made = 0;
  TWeak<TpxObject> Last2D;
  TWeak<TolObject> Last3D;
};
// Reset between cases: a link kept to what arrived would also hide its leak.
inline TArrivals GArrivals;

class TArriving2D : public TpxRectangle {
  DECLARE_CLASS(TArriving2D, TpxRectangle)
 public:
  explicit TArriving2D(TComponent* AOwner) : TpxRectangle(AOwner) {
    ++GArrivals.Made;
    GArrivals.Last2D = static_cast<TpxObject*>(this);
  }
};

class TArriving3D : public TolCube {
  DECLARE_CLASS(TArriving3D, TolCube)
 public:
  explicit TArriving3D(TComponent* AOwner) : TolCube(AOwner) {
    ++GArrivals.Made;
    GArrivals.Last3D = static_cast<TolObject*>(this);
  }
};

// "nothing arrived", or "arrived in" the name of the parent of the last one made.
inline std::string Arrivals() {
  if (GArrivals.Made == 0) return "nothing arrived";
  std::string Into;
  if (TpxObject* O = GArrivals.Last2D; O && O->Parent()) Into = O->Parent()->Name();
  if (TolObject* O = GArrivals.Last3D; O && O->Parent()) Into = O->Parent()->Name();
  return Into.empty() ? "arrived in no tree" : "arrived in " + Into;
}
