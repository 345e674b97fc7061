// The GUI building blocks and the buffer layer's quad, drawn on a recording canvas, and the selection
// frame's drag state machine driven through its layer events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render3d/gui_controls.h"
#include "tests/scene3d/recording_canvas3d.h"

namespace {

class GUIControls3D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartModule(Controls3DModule);
    StartModule(Viewport3DModule);
  }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override { Canvas = Create<TRecordingCanvas3D>(nullptr, 400, 300, false, olLowQuality); }
  void TearDown() override { Free(Canvas); }
  template <class T>
  T* Draw(T* O) {
    O->SetCanvas(Canvas);
    O->BeforePaint();
    O->Render();
    return O;
  }
  TRecordingCanvas3D* Canvas = nullptr;
};

std::vector<float> XY(const TolVector& V) { return {V.X, V.Y}; }

TEST_F(GUIControls3D, AnImageIsDrawnByItsWrapMode) {
  struct TCase {
    TpxImageWrapMode Mode;
    int BW, BH;
    float LW;
    std::vector<float> Center, Size;
  };
  const TCase Cases[] = {
      {pnImageStretch, 1, 1, 256, {0, 0}, {256, 256}},       // one pixel over the whole layer
      {pnImageFit, 64, 32, 256, {0, 0}, {64, 32}},           // never enlarged
      {pnImageFit, 512, 256, 256, {0, 0}, {256, 128}},       // shrunk keeping its aspect
      {pnImageOriginal, 10, 6, 256, {-123, -125}, {10, 6}},  // Round(5 - 128), Round(3 - 128): top-left on the layer's
      {pnImageTile, 16, 16, 340, {0, 0}, {340, 256}},
  };
  for (const TCase& C : Cases) {
    auto* I = Create<TolGUIImage>(nullptr);
    I->SetWidth(C.LW);
    I->SetWrapMode(C.Mode);
    I->Bitmap()->SetSize(C.BW, C.BH);
    Canvas->MeshData = nullptr;
    Draw(I);
    ASSERT_NE(Canvas->MeshData, nullptr) << C.Mode;
    EXPECT_EQ(XY(Canvas->MeshCenter), C.Center) << C.Mode;
    EXPECT_EQ(XY(Canvas->MeshSize), C.Size) << C.Mode;
    EXPECT_EQ(Canvas->MeshTexture, I->Bitmap());
    EXPECT_EQ(Canvas->Material()->Texture, nullptr);  // the texture is not left behind
    EXPECT_EQ(Canvas->Material()->BitmapTileX(), 1);
    Free(I);
  }
  // 340 / 16 = 21.25 tiles are more than the material allows: the tiling in effect while drawing is 10.
  auto* T = Create<TolGUIImage>(nullptr);
  T->SetWidth(340);
  T->SetWrapMode(pnImageTile);
  T->Bitmap()->SetSize(16, 16);
  float TileInDraw = 0;
  Canvas->Material()->OnChange = [&](TObject*) {
    if (Canvas->Material()->Texture) TileInDraw = std::max(TileInDraw, Canvas->Material()->BitmapTileX());
  };
  Draw(T);
  Canvas->Material()->OnChange = nullptr;
  EXPECT_EQ(TileInDraw, 10);
  // An empty bitmap draws nothing; assigning a bitmap leaves the image's own.
  T->Bitmap()->SetSize(0, 0);
  Canvas->MeshData = nullptr;
  Draw(T);
  EXPECT_EQ(Canvas->MeshData, nullptr);
  TolBitmap* Own = T->Bitmap();
  auto* Other = Create<TolBitmap>(4, 4);
  T->SetBitmap(Other);
  EXPECT_EQ(T->Bitmap(), Own);
  EXPECT_EQ(Own->Width(), 0);
  Free(Other);
  Free(T);
}

TEST_F(GUIControls3D, ABufferLayerTintsItsQuadAndPutsScreenPixelsOnWindowPixels) {
  auto* B = Create<TolBufferLayer>(nullptr);
  B->SetModulationColor("#80FFFFFF");
  B->SetOpacity(0.5f);
  Draw(B);
  EXPECT_EQ(Canvas->MeshTexture, B->GetBuffer());
  EXPECT_EQ(Canvas->MeshDiffuse >> 24, 0x40u);  // 0x80 at half opacity
  EXPECT_EQ(XY(Canvas->MeshSize), (std::vector<float>{4, 1}));
  EXPECT_EQ(B->GetBuffer()->Width(), 240);
  // Screen projection: an odd buffer is drawn half a pixel off the centre.
  B->SetProjection(olProjectionScreen);
  B->SetWidth(101);
  B->SetHeight(40);
  Draw(B);
  EXPECT_EQ(XY(Canvas->MeshCenter), (std::vector<float>{0.5f, 0}));
  EXPECT_EQ(XY(Canvas->MeshSize), (std::vector<float>{101, 40}));
  EXPECT_EQ(B->GetBuffer()->Width(), 101);
  Free(B);
}

TEST_F(GUIControls3D, ATextLayerHostsOneLockedUnstoredText) {
  auto* T = Create<TolGUIText>(nullptr);
  EXPECT_EQ(T->Projection(), olProjectionScreen);
  EXPECT_EQ(T->Width(), 256);
  EXPECT_FALSE(T->HitTest());
  EXPECT_FALSE(T->DesignInteractive());
  EXPECT_EQ(T->GetRoot(), T->TextObject());
  EXPECT_TRUE(T->TextObject()->Locked());
  EXPECT_FALSE(T->TextObject()->Stored());
  T->SetText(u"Hello");
  EXPECT_EQ(T->TextObject()->Text(), u"Hello");
  EXPECT_EQ(T->TextObject()->Width(), 256);  // the root covers the layer
  Free(T);
}

TEST_F(GUIControls3D, TheSelectionMovesAndResizesWithinItsMinimum) {
  auto* S = Create<TolGUISelection>(nullptr);
  EXPECT_EQ(S->Width(), 100);
  EXPECT_EQ(S->GripSize(), 3);
  std::vector<std::string> Downs;
  S->OnLayerMouseDown = [&](TObject*, TMouseButton B, TShiftState, int32_t X, int32_t Y) {
    Downs.push_back(std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
  };
  auto Pos = [S] { return std::vector<float>{S->Position()->X(), S->Position()->Y(), S->Width(), S->Height()}; };
  // A right press fires the event but starts nothing.
  S->LayerMouseDown(mbRight, {}, 50, 50);
  S->LayerMouseMove({}, 60, 60);
  EXPECT_EQ(Pos(), (std::vector<float>{0, 0, 100, 100}));
  EXPECT_EQ(Downs, (std::vector<std::string>{"1 50,50"}));
  // Inside the frame on no grip: the frame follows the mouse.
  S->LayerMouseDown(mbLeft, {}, 50, 50);
  S->LayerMouseMove({}, 55, 47);
  EXPECT_EQ(Pos(), (std::vector<float>{5, -3, 100, 100}));
  S->LayerMouseUp(mbLeft, {}, 55, 47);
  EXPECT_FALSE(S->FramePressed());
  // The bottom-right grip dragged inward: the width stops at the last size allowed, the height follows.
  S->LayerMouseDown(mbLeft, {}, 100, 100);
  EXPECT_TRUE(S->GripPressed(3));
  S->LayerMouseMove({}, 20, 90);  // 20 wide would be fine, 90 high too
  EXPECT_EQ(Pos(), (std::vector<float>{-35, -8, 20, 90}));
  S->LayerMouseMove({}, 10, 80);  // 10 wide is below 15: only the height changes
  EXPECT_EQ(Pos(), (std::vector<float>{-35, -13, 20, 80}));
  S->LayerMouseUp(mbLeft, {}, 10, 80);
  EXPECT_FALSE(S->GripPressed(3));
  // A larger minimum grows a smaller side.
  S->SetWidth(40);
  S->SetMinSize(50);
  EXPECT_EQ(S->Width(), 50);
  EXPECT_EQ(S->Height(), 80);
  // Hovering a grip marks it; leaving the layer clears it.
  S->LayerMouseMove({}, 1, 1);
  EXPECT_TRUE(S->GripHover(0));
  S->MouseLeave();
  EXPECT_FALSE(S->GripHover(0));
  Free(S);
}

}  // namespace
