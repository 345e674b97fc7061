// The text editors under test: styled from the default style in a scene whose canvas measures every
// character 7 pixels wide (a surrogate pair as one character) and every line 14 high, so each width and
// position below can be worked out by hand; keys and characters come as the scene delivers them.
#pragma once

#include <string>
#include <vector>

#include "controls2d/text_editing.h"
#include "tests/controls2d/style_fixture.h"
#include "tests/key_input.h"
#include "tests/engine2d/recording_canvas.h"

class TFixedCanvas : public TRecordingCanvas {
  DECLARE_CLASS(TFixedCanvas, TRecordingCanvas)
 public:
  static constexpr float CharW = 7, LineH = 14;
  using TRecordingCanvas::TRecordingCanvas;

  struct TDrawn {
    std::u16string Text;
    TpxRect Rect;
  };
  std::vector<TDrawn> Drawn;
  std::vector<TpxRect> Filled;

  void FillText(const TpxRect& R, const TpxRect&, const std::u16string& Text, bool, float, TpxTextAlign,
                TpxTextAlign) override {
    Drawn.push_back({Text, R});
  }
  void FillRect(const TpxRect& R, float, float, TpxCorners, float, TpxCornerType) override { Filled.push_back(R); }
  void MeasureText(TpxRect& R, const TpxRect&, const std::u16string& Text, bool, TpxTextAlign, TpxTextAlign) override {
    int Chars = 0;
    for (size_t I = 0; I < Text.size(); ++I) Chars += !SplitsPair(Text, I);
    R.Right = R.Left + CharW * static_cast<float>(Chars);
    R.Bottom = R.Top + (Text.empty() ? 0 : LineH);
  }
};

class EditTest : public StyledTest {
 protected:
  void SetUp() override {
    StyledTest::SetUp();
    Canvas = Create<TFixedCanvas>(400, 400);
    Scene.Canvas = Canvas;
  }
  void TearDown() override {
    StyledTest::TearDown();
    Free(Canvas);
  }
  TFixedCanvas* Canvas = nullptr;
};

constexpr uint16_t VkBack = 8, VkEnter = 13, VkPageUp = 33, VkPageDown = 34, VkEndKey = 35, VkHomeKey = 36,
                   VkLeftKey = 37, VkUpKey = 38, VkRightKey = 39, VkDownKey = 40, VkInsertKey = 45, VkDeleteKey = 46;
