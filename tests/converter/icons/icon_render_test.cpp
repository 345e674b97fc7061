// The 256-pixel icon image made from a rendered frame: reduced smoothly, and with the drop shadow the
// model moves right and down by as much as the shadow reaches past the left and top edges.
#include "converter/icons/icon_render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "converter/window/converter_module.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "host/scoped.h"
#include "host/sysutils.h"

namespace {

class IconImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(ConverterModule); }
  static void TearDownTestSuite() { StopModules(); }
};

constexpr uint32_t Red = 0xFFFF0000u;

// A frame that is opaque red all over: in the icon the model covers exactly its own square.
TOwned<TpxBitmap> RedFrame() {
  TOwned<TpxBitmap> B(Create<TpxBitmap>(1024, 1024));
  B->Clear(Red);
  return B;
}

TEST_F(IconImage, WithoutAShadowTheFrameIsReducedInPlace) {
  TOwned<TpxBitmap> Frame(Create<TpxBitmap>(1024, 1024));
  Frame->Clear(0);
  // A 4 x 4 opaque block at (512, 256) becomes the pixel (128, 64).
  for (int Y = 256; Y < 260; ++Y)
    for (int X = 512; X < 516; ++X) Frame->Bits()[Y * 1024 + X] = Red;
  TOwned<TpxBitmap> Icon(Create<TpxBitmap>(1, 1));
  MakeIconImage(Frame.get(), nullptr, Icon.get());
  ASSERT_EQ(Icon->Width(), 256);
  EXPECT_EQ(Icon->Bits()[64 * 256 + 128] >> 24, 255u);
  EXPECT_EQ(Icon->Bits()[0], 0u);
  EXPECT_EQ(Icon->Bits()[66 * 256 + 130], 0u);
}

// The model's offset O: the shadow's rectangle is the icon grown by Trunc(20 x Softness) on each side
// and moved by Distance along Direction; where it starts left of (or above) the icon, O is how far.
TEST_F(IconImage, TheModelMovesByAsMuchAsTheShadowReachesPastTheLeftAndTopEdges) {
  struct TCase {
    float Direction, Distance, Softness;
    int OX, OY;  // expected
  };
  const TCase Cases[] = {
      {45, 3, 0.3f, 4, 4},     // grown 6, moved 2.12 each way: starts at -3.88
      {45, 20, 0.2f, 0, 0},    // grown 4, moved 14.14: starts at 10.14, cut right and bottom
      {180, 3, 0.3f, 9, 6},    // moved -3 sideways: starts at (-9, -6)
      {-90, 10, 0.0f, 0, 10},  // straight up by 10, not grown
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Direction);
    TIconShadow S;
    S.Direction = C.Direction;
    S.Distance = C.Distance;
    S.Softness = C.Softness;
    S.Opacity = 0.6f;
    TOwned<TpxBitmap> Frame = RedFrame();
    TOwned<TpxBitmap> Icon(Create<TpxBitmap>(256, 256));
    MakeIconImage(Frame.get(), &S, Icon.get());
    const uint32_t* P = Icon->Bits();
    EXPECT_EQ(P[C.OY * 256 + C.OX], Red) << "the model's corner";
    if (C.OX > 0) {
      EXPECT_NE(P[C.OY * 256 + C.OX - 1], Red);
    }
    if (C.OY > 0) {
      EXPECT_NE(P[(C.OY - 1) * 256 + C.OX], Red);
    }
  }
}

TEST_F(IconImage, TheShadowLiesUnderTheModelInItsColourAndOpacity) {
  TOwned<TpxBitmap> Frame(Create<TpxBitmap>(1024, 1024));
  Frame->Clear(0);
  for (int Y = 400; Y < 600; ++Y)
    for (int X = 400; X < 600; ++X) Frame->Bits()[Y * 1024 + X] = Red;
  TIconShadow S;
  S.Direction = 0;
  S.Distance = 20;
  S.Softness = 0;
  S.Opacity = 0.5f;
  S.Color = "#FF0000FF";
  TOwned<TpxBitmap> Icon(Create<TpxBitmap>(256, 256));
  MakeIconImage(Frame.get(), &S, Icon.get());
  // The model spans 100 .. 150; the shadow, 20 to the right, shows from 150 to 170 at half opacity.
  const uint32_t Shadow = Icon->Bits()[125 * 256 + 160];
  EXPECT_NEAR(double(Shadow >> 24), 128, 2);
  EXPECT_NEAR(double(Shadow & 0xFF), 128, 2) << "blue, premultiplied";
  EXPECT_EQ(Icon->Bits()[125 * 256 + 125], Red);
  EXPECT_EQ(Icon->Bits()[125 * 256 + 175], 0u);
}

}  // namespace
