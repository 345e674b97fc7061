// Image list boxes, the drop target and the plot grid.
#include "controls2d/image_lists.h"

#include <vector>

#include "engine2d/shapes.h"
#include "tests/controls2d/style_fixture.h"
#include "tests/engine2d/recording_canvas.h"

namespace {

class ImageListTest : public StyledTest {};

// Keeps each line with the pen it was drawn with.
class TLineCanvas : public TRecordingCanvas {
  DECLARE_CLASS(TLineCanvas, TRecordingCanvas)

 public:
  TLineCanvas() : TRecordingCanvas(10, 10) {}
  struct TLine {
    TpxPoint P1, P2;
    float Thickness;
    TpxColor Color;
  };
  std::vector<TLine> Lines;
  void DrawLine(const TpxPoint& P1, const TpxPoint& P2, float) override {
    Lines.push_back({P1, P2, StrokeThickness(), Stroke()->GetSolidColor()});
  }
};

TEST_F(ImageListTest, ItemsShowTheFileNameOfTheirTagWhenTheListSaysSo) {
  auto* L = Make<TpxImageListBox>(200, 300);
  EXPECT_EQ(L->Resource(), "listboxstyle");
  EXPECT_FLOAT_EQ(L->ItemHeight(), 100);  // the integer part of the width at construction
  L->SetShowFileName(true);
  auto* A = Create<TpxImageListBoxItem>(nullptr);
  A->TagString = "/home/user/models/cube.3ds";
  A->SetParent(L);
  ApplyStyles(A);
  ASSERT_NE(Part(A, "textborder"), nullptr);
  EXPECT_TRUE(Part(A, "textborder")->Visible());
  EXPECT_EQ(As<TpxText>(A->FindResource("text"))->Text(), u"cube.3ds");

  L->SetShowFileName(false);
  auto* B = Create<TpxImageListBoxItem>(nullptr);
  B->TagString = "plain";
  B->SetParent(L);
  ApplyStyles(B);
  EXPECT_FALSE(Part(B, "textborder")->Visible());
  EXPECT_EQ(As<TpxText>(B->FindResource("text"))->Text(), u"plain");
  EXPECT_TRUE(Part(A, "textborder")->Visible());  // an existing item keeps its caption

  L->SetItemHeight(64);
  EXPECT_FLOAT_EQ(A->Height(), 64);
  EXPECT_FLOAT_EQ(B->Position()->Y(), 64);
  A->SetTag(7);
  L->Clear();
  EXPECT_EQ(L->GetCount(), 0);
}

TEST_F(ImageListTest, HorizontalAndHudVariants) {
  auto* H = Make<TpxHorzImageListBox>(300, 100);
  EXPECT_EQ(H->Resource(), "ListBoxStyle");
  EXPECT_FLOAT_EQ(H->ItemWidth(), 110);  // the integer part of the height at construction + 10
  for (int I = 0; I < 2; ++I) Create<TpxImageListBoxItem>(nullptr)->SetParent(H);
  H->SetItemWidth(80);
  EXPECT_FLOAT_EQ(H->GetItem(1)->Width(), 80);
  EXPECT_FLOAT_EQ(H->GetItem(1)->Position()->X(), 80);
  EXPECT_EQ(Make<TpxHudImageListBox>()->Resource(), "HudListBoxStyle");
  auto* Hud = Make<TpxHudHorzImageListBox>();
  EXPECT_EQ(Hud->Resource(), "HudListBoxStyle");
  EXPECT_NE(Hud->StyleObject(), nullptr);
}

TEST_F(ImageListTest, DropTargetAcceptsEveryDragAndPassesTheDataOn) {
  auto* D = Make<TpxDropTarget>();
  EXPECT_FLOAT_EQ(D->Width(), 120);
  EXPECT_TRUE(D->DragDisableHighlight());
  TpxDragObject Data;
  Data.Files = {u"/tmp/a.3ds", u"/tmp/b.md3"};
  bool Accept = false;
  D->DragOver(Data, TpxPoint{5, 5}, Accept);
  EXPECT_TRUE(Accept);
  std::vector<std::u16string> Seen, SeenByDragDrop;
  TObject* Sender = nullptr;
  D->OnDragDrop = [&](TObject*, const TpxDragObject& G, const TpxPoint&) { SeenByDragDrop = G.Files; };
  D->OnDroped = [&](TObject* S, const TpxDragObject& G, const TpxPoint& P) {
    Sender = S;
    Seen = G.Files;
    EXPECT_FLOAT_EQ(P.X, 7);
  };
  D->DragDrop(Data, TpxPoint{7, 8});
  EXPECT_EQ(Sender, D);
  EXPECT_EQ(Seen, Data.Files);
  EXPECT_EQ(SeenByDragDrop, Data.Files);
}

TEST_F(ImageListTest, PlotGridDrawsSymmetricLinesFadedBetweenTheMarks) {
  auto* G = Make<TpxPlotGrid>(100, 100);
  G->SetFrequency(0);
  EXPECT_FLOAT_EQ(G->Frequency(), 0.001f);
  G->SetFrequency(5);
  auto* Canvas = Create<TLineCanvas>();
  Scene.Canvas = Canvas;
  G->Paint();
  Scene.Canvas = nullptr;
  // Per direction: the centre line at 50 + 1 (2 wide, shifted by half its width), then 9 steps of 5
  // each side, drawn at +0.5. Distances of 5..45 are never a multiple of 5 x 25, so all are faded.
  std::vector<float> X;
  int Faded = 0;
  for (const auto& L : Canvas->Lines) {
    if (L.P1.X != L.P2.X) continue;
    X.push_back(L.P1.X);
    EXPECT_FLOAT_EQ(L.Thickness, X.size() == 1 ? 2 : 1);
    if ((L.Color >> 24) == 0x66) ++Faded;  // 0xFF x 0.4, truncated
  }
  EXPECT_EQ(Canvas->Lines.size(), 38u);
  Free(Canvas);
  ASSERT_EQ(X.size(), 19u);
  EXPECT_FLOAT_EQ(X[0], 51);
  EXPECT_FLOAT_EQ(X[1], 55.5f);
  EXPECT_FLOAT_EQ(X[2], 45.5f);
  EXPECT_FLOAT_EQ(X[17], 95.5f);
  EXPECT_EQ(Faded, 18);
}

}  // namespace
