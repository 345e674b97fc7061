// The icon pipeline's two halves, shared by the window and its checks: the model drawn offscreen as the
// window's icons show it, and the 256-pixel icon image made from that frame, with its drop shadow.
#pragma once

#include <string>

class TolBitmap;
class TolLight;
class TolVisualObject;
class TpxBitmap;

// One frame into Target's canvas: Holder and its subtree at twice their size on a transparent ground,
// seen by Camera and lit by Light only. Holder's scale is 1 again afterwards. False, with Target's
// pixels as they were, when the canvas could not begin a scene.
bool RenderModelFrame(TolBitmap* Target, TolVisualObject* Holder, TolVisualObject* Camera, TolLight* Light);

// The drop shadow under the model, with the shadow effect's meaning of each value.
struct TIconShadow {
  float Direction = 45;  // degrees
  float Distance = 3;    // pixels of the 256 image
  float Opacity = 0.6f;  // 0 .. 1
  float Softness = 0.3f;
  std::string Color = "#FF000000";
};

// Fills Result (256 x 256) with Frame reduced smoothly into it and, when Shadow is given, the shadow
// under it; where the shadow reaches past the left or top edge, model and shadow move right or down by
// as much so that it stays whole.
void MakeIconImage(TpxBitmap* Frame, const TIconShadow* Shadow, TpxBitmap* Result);

// Resizes Preview to Size x Size and draws Image reduced smoothly into it.
void DrawPreview(TpxBitmap* Image, int Size, TpxBitmap* Preview);
