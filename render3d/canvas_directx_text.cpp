// TolDirectXCanvas's text: the glyphs of each font that texts have used, rendered once into an atlas
// (rebuilt whole when a text needs a glyph it lacks), and a line of text drawn as one textured quad per
// character. A character beyond the basic plane (a surrogate pair in the text) is one glyph.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "host/utf.h"
#include "platform/gdiplus/bitmap.h"
#include "platform/gdiplus/text.h"
#include "render3d/canvas_directx.h"
#include "render3d/d3d_helpers.h"
#include "scene3d/bitmap3d.h"

namespace {

constexpr char32_t FirstGlyph = 32;
constexpr int32_t InitialGlyphs = 96;  // codes 32 to 127
constexpr char32_t FirstSupplementary = 0x10000;
constexpr int32_t MaxAtlasHeight = 1024;

constexpr int GlyphStyles[] = {GpFontStyle::Regular, GpFontStyle::Bold, GpFontStyle::Italic, GpFontStyle::BoldItalic};

const TCharCoord* GlyphOf(const TolInternalFont& F, char32_t Ch) {
  const TCharCoord* G = nullptr;
  if (Ch >= FirstSupplementary) {
    const auto It = F.Supplementary.find(Ch);
    if (It != F.Supplementary.end()) G = &It->second;
  } else if (Ch >= FirstGlyph && Ch - FirstGlyph < F.Glyphs.size()) {
    G = &F.Glyphs[Ch - FirstGlyph];
  }
  return G && G->InUse ? G : nullptr;
}

// Marks the glyphs Text needs; true when one was missing.
bool MarkGlyphs(TolInternalFont& F, const std::u16string& Text) {
  bool Missing = false;
  for (size_t I = 0; I < Text.size();) {
    const char32_t Ch = NextCodePoint(Text, I);
    if (Ch < FirstGlyph) continue;
    TCharCoord* G;
    if (Ch >= FirstSupplementary) {
      G = &F.Supplementary[Ch];
    } else {
      if (Ch - FirstGlyph >= F.Glyphs.size()) F.Glyphs.resize(Ch - FirstGlyph + 1);
      G = &F.Glyphs[Ch - FirstGlyph];
    }
    if (!G->InUse) {
      G->InUse = true;
      Missing = true;
    }
  }
  return Missing;
}

// The glyphs in use, in code order.
std::vector<std::pair<char32_t, TCharCoord*>> GlyphsInUse(TolInternalFont& F) {
  std::vector<std::pair<char32_t, TCharCoord*>> R;
  for (size_t K = 0; K < F.Glyphs.size(); ++K)
    if (F.Glyphs[K].InUse) R.emplace_back(char32_t(FirstGlyph + K), &F.Glyphs[K]);
  for (auto& [Code, G] : F.Supplementary)
    if (G.InUse) R.emplace_back(Code, &G);
  return R;
}

// Sizes up to this em have atlases of their own, in whole pixels: a megabyte at most each, and glyphs
// this small would blur when scaled.
constexpr float OwnAtlasEm = 36;

// An atlas and what its glyphs are scaled by to draw a font.
struct TAtlasChoice {
  TGpFont Drawn;
  float Scale = 1;
};

// The ems of the atlases that larger sizes draw from while an animation moves them: from OwnAtlasEm on,
// each the last times the square root of two, rounded up, so that glyphs are scaled down by at most
// that. Sizes from 36 to 144 pixels share four atlases, 30 MB with their textures, where they would
// have 108 of their own, 690 MB.
constexpr float SharedAtlasEms[] = {51, 72, 102, 144, 204, 288, 408, 576, 815, 1152, 1630, 2304, 3259, 4608};

// The em of the shared atlas for Size; MayShare holds sizes below the last.
float SharedAtlasEm(float Size) {
  for (const float Em : SharedAtlasEms)
    if (Size <= Em) return Em;
  return std::end(SharedAtlasEms)[-1];
}

// The font the atlas of Font's own size is drawn with: its family as the text layer resolves it (the
// generic sans serif where it resolves to none), its style, and its size rounded to whole pixels (held
// within 0 and one past the largest em that the glyph source takes, a NaN size at 0: both out of its range).
TGpFont OwnAtlasFont(const TolFont& Font) {
  TGpFontFamily Family(Font.Family());
  if (!Family.IsValid()) Family = TGpFontFamily::GenericSansSerif();
  const int Style = GlyphStyles[std::clamp(int(Font.Style()), 0, 3)];
  const float Size = Font.Size();
  const float Em = Size >= 0 ? std::nearbyint(std::min(Size, float(TGpGlyphSource::MaxGlyphEm) + 1)) : 0;
  return TGpFont(Family, Em, Style, TGpUnit::Pixel);
}

// The atlas shared by the sizes near Size, in Own's family and style, and the scale its glyphs take.
TAtlasChoice SharedAtlasChoice(const TGpFont& Own, float Size) {
  const float Em = SharedAtlasEm(Size);
  return {TGpFont(Own.Family(), Em, Own.Style(), TGpUnit::Pixel), Size / Em};
}

// What an atlas of W x H pixels weighs: its pixels and the texture made of them.
size_t AtlasPixelBytes(int32_t W, int32_t H) { return 8 * size_t(W) * size_t(H); }

TolAtlasFont KeyOf(const TGpFont& Drawn) { return {Drawn.Family().Name(), int32_t(Drawn.Size()), Drawn.Style()}; }

// Whether Font may draw from a shared atlas: a size past OwnAtlasEm that the glyph source takes.
bool MayShare(const TolFont& Font) {
  const float Size = Font.Size();
  return Size > OwnAtlasEm && Size <= float(TGpGlyphSource::MaxGlyphEm);
}

// The glyphs in use of F measured in Font, and the atlas that holds them: 64 x 64, doubled in width,
// then in height, until every cell fits, none when it would pass 2048 x 1024 or Font draws nothing.
class TAtlasPlan {
 public:
  TAtlasPlan(const TGpFont& Font, TolInternalFont& F) : FSource(Font), FUsed(GlyphsInUse(F)) {
    if (!FSource.IsValid()) return;
    FMetrics.resize(FUsed.size());
    for (size_t K = 0; K < FUsed.size(); ++K) FMetrics[K] = FSource.Metrics(FUsed[K].first);
    // A cell is measured by the larger of advance and ink, so that an ink wider than its advance
    // (italics) still lies inside the atlas when the glyphs are placed by their ink (Draw).
    const int32_t CY = FSource.Height() + 2;
    int32_t W = 64, H = 64;
    for (bool Fits = false; !Fits;) {
      Fits = true;
      int32_t X = 0, Y = 0;
      for (size_t K = 0; K < FUsed.size() && Fits; ++K) {
        const int32_t CX = std::max(FMetrics[K].Advance, FMetrics[K].B) + 2;
        if (X + CX + 1 > W) {
          X = 0;
          Y += CY + 2;
        }
        X += CX + 2;
        if (Y + CY + 1 > H) {
          if (W == H)
            W *= 2;
          else
            H *= 2;
          Fits = false;
        }
      }
      if (H > MaxAtlasHeight) return;
    }
    FW = W;
    FH = H;
  }
  bool Fits() const { return FW > 0; }
  int32_t Width() const { return FW; }
  int32_t Height() const { return FH; }
  // The glyphs drawn into Image (Width x Height, cleared), each in a cell one pixel wider than its ink
  // on either side, and placed in F's tables.
  void Draw(TGpBitmap& Image) {
    int32_t X = 1, Y = 1;
    for (size_t K = 0; K < FUsed.size(); ++K) {
      TCharCoord& G = *FUsed[K].second;
      const TGpCharMetrics& M = FMetrics[K];
      const int32_t CX = M.B + 2, CY = FSource.Height();
      if (X + CX + 1 > FW) {
        X = 1;
        Y += CY + 1;
      }
      G.U0 = float(X) / float(FW);
      G.V0 = float(Y) / float(FH);
      G.U1 = float(X + CX) / float(FW);
      G.V1 = float(Y + CY) / float(FH);
      G.A = M.A - 1;
      G.C = M.C - 1;
      FSource.Draw(Image, FUsed[K].first, X - G.A, Y);
      X += CX + 1;
    }
  }

 private:
  TGpGlyphSource FSource;
  std::vector<std::pair<char32_t, TCharCoord*>> FUsed;
  std::vector<TGpCharMetrics> FMetrics;
  int32_t FW = 0, FH = 0;
};

}  // namespace

void TolDirectXCanvas::BeforeDestruction() {
  FFontCache.Clear();
  inherited::BeforeDestruction();
}

size_t TolAtlasBytes::operator()(const TolInternalFont& F) const {
  size_t Bytes = F.Glyphs.capacity() * sizeof(TCharCoord);
  // A tree node: the entry and, as the standard library lays them out, three links and a colour.
  Bytes += F.Supplementary.size() * (sizeof(std::pair<const char32_t, TCharCoord>) + 4 * sizeof(void*));
  if (F.Atlas) Bytes += AtlasPixelBytes(F.Atlas->Width(), F.Atlas->Height());
  return Bytes;
}

const TolInternalFont* TolDirectXCanvas::GetFont(const std::u16string& Text, TolFont* Font, float* Scale) {
  if (!FDevice || !Font) return nullptr;
  const TAtlasChoice Own{OwnAtlasFont(*Font), 1};
  TAtlasChoice Choice = Own;
  const TAtlasAsk Ask{KeyOf(Own.Drawn), Font->Size()};
  const bool Still = FAskedBefore.contains(Ask);
  FMoved = FMoved || !Still;
  FAsked.insert(Ask);
  TolInternalFont* F = nullptr;
  // An animation's size, new at every frame, would build an atlas of its own at every frame, each drawn
  // once. A size that moved alone (the first frame, a size set once) is drawn as it stays.
  if (!Still && FMovedBefore && MayShare(*Font)) {
    Choice = SharedAtlasChoice(Own.Drawn, Font->Size());
    F = AtlasOf(Text, Choice.Drawn);
    FMotionShown = FMotionShown || (F && Choice.Scale != 1);
    // A shared atlas too large to build: the size's own may still be built.
    if (!F) Choice = Own;
  }
  if (!F) F = AtlasOf(Text, Choice.Drawn);
  if (F) F->LastFrame = FFrame;
  if (Scale) *Scale = Choice.Scale;
  return F;
}

void TolDirectXCanvas::SetFontCacheBudget(size_t Bytes) {
  FFontCacheBudget = Bytes;
  TrimAtlases();
}

size_t TolDirectXCanvas::IdleAtlasBytes() const {
  size_t Bytes = 0;
  for (const auto& [Key, F] : FFontCache)
    if (Idle(F)) Bytes += TolAtlasBytes{}(F);
  return Bytes;
}

void TolDirectXCanvas::TrimAtlases() {
  size_t Bytes = IdleAtlasBytes();
  std::vector<TolAtlasFont> Going;
  // From the least recently used on.
  for (auto It = FFontCache.end(); It != FFontCache.begin() && Bytes > FFontCacheBudget;) {
    --It;
    if (!Idle(It->second)) continue;
    Bytes -= TolAtlasBytes{}(It->second);
    Going.push_back(It->first);
  }
  for (const TolAtlasFont& Key : Going) FFontCache.Erase(Key);
}

TOwned<TolBitmap> TolDirectXCanvas::TakeIdleAtlas(const TolAtlasFont& Key, int32_t W, int32_t H, size_t Bytes) {
  if (IdleAtlasBytes() + Bytes <= FFontCacheBudget) return nullptr;
  for (auto It = FFontCache.end(); It != FFontCache.begin();) {
    --It;
    const TolInternalFont& F = It->second;
    if (It->first == Key || !Idle(F) || !F.Atlas || F.Atlas->Width() != W || F.Atlas->Height() != H) continue;
    return std::move(FFontCache.Take(TolAtlasFont(It->first))->Atlas);
  }
  return nullptr;
}

TolInternalFont* TolDirectXCanvas::AtlasOf(const std::u16string& Text, const TGpFont& Drawn) {
  const TolAtlasFont Key = KeyOf(Drawn);
  TolInternalFont* Found = FFontCache.Find(Key);
  // Built on a copy of the glyphs: a build that fails leaves the cached atlas as it was.
  TolInternalFont Record;
  if (Found) {
    Record.Glyphs = Found->Glyphs;
    Record.Supplementary = Found->Supplementary;
    if (!MarkGlyphs(Record, Text)) return Found;
  } else {
    Record.Glyphs.resize(InitialGlyphs);
    for (TCharCoord& G : Record.Glyphs) G.InUse = true;
    // The text's own characters beyond 127 too, so that its first drawing shows them.
    MarkGlyphs(Record, Text);
  }
  TAtlasPlan Plan(Drawn, Record);
  if (!Plan.Fits()) return nullptr;
  const int32_t W = Plan.Width(), H = Plan.Height();
  const size_t N = size_t(W) * size_t(H);
  Record.Atlas = TakeIdleAtlas(Key, W, H, TolAtlasBytes{}(Record) + AtlasPixelBytes(W, H));
  const bool Reused = bool(Record.Atlas);
  if (!Reused) Record.Atlas.reset(Create<TolBitmap>(W, H));
  uint32_t* Pixels = nullptr;
  if (!Record.Atlas->Map(Pixels, true)) return nullptr;
  if (Reused) std::fill(Pixels, Pixels + N, 0);
  // The glyphs drawn straight into the atlas's own pixels, clear to begin with; then white everywhere,
  // the coverage (any channel of the premultiplied white) as alpha.
  TGpBitmap Image = TGpBitmap::Wrap(Pixels, W, H);
  Plan.Draw(Image);
  for (size_t I = 0; I < N; ++I) Pixels[I] = Pixels[I] ? ((Pixels[I] & 0xFF) << 24) | 0x00FFFFFF : 0x00FFFFFF;
  Record.Atlas->Unmap();
  Record.Serial = ++FAtlasesBuilt;
  // The atlas it replaces goes with its texture.
  return &FFontCache.Put(Key, std::move(Record));
}

TolPoint TolDirectXCanvas::MeasureText(const std::u16string& AText) {
  if (AText.empty()) return TolPoint{};
  float Scale = 1;
  const TolInternalFont* Found = GetFont(AText, Font(), &Scale);
  if (!Found) return TolPoint{};
  const TolInternalFont& F = *Found;
  const float AW = float(F.Atlas->Width()), AH = float(F.Atlas->Height());
  const TCharCoord& Space = F.Glyphs[0];
  float X = 0, Width = 0;
  for (size_t I = 0; I < AText.size();)
    if (const TCharCoord* G = GlyphOf(F, NextCodePoint(AText, I))) {
      X += (float(G->A) + (G->U1 - G->U0) * AW + float(G->C)) * Scale;
      Width = std::max(Width, X);
    }
  return TolPoint{Width, (Space.V1 - Space.V0) * AH * Scale, 0};
}

void TolDirectXCanvas::FillText(const std::u16string& AText, float X, float Y, float Opacity) {
  if (AText.empty()) return;
  const bool Screen = InScreenProjection();
  if (Screen) {
    // The origin on a whole pixel after the world translation, so that glyphs are not resampled.
    const TolMatrix& M = WorldMatrix();
    X = std::nearbyint(X + M.m30) - M.m30;
    Y = std::nearbyint(Y + M.m31) - M.m31;
  }
  float Scale = 1;
  const TolInternalFont* Found = GetFont(AText, Font(), &Scale);
  if (!Found || !CanDraw()) return;
  const TolInternalFont& F = *Found;
  const float AW = float(F.Atlas->Width()), AH = float(F.Atlas->Height());
  const TolColor K = CurrentColor(Opacity);
  std::vector<TolColorTexVertexNormal> V;
  std::vector<uint16_t> I;
  V.reserve(AText.size() * 4);
  for (size_t At = 0; At < AText.size();) {
    const char32_t Ch = NextCodePoint(AText, At);
    const TCharCoord* G = GlyphOf(F, Ch);
    if (!G) continue;
    const float W = (G->U1 - G->U0) * AW * Scale, H = (G->V1 - G->V0) * AH * Scale;
    // A space moves on by its advance, as MeasureText counts it.
    X += float(G->A) * Scale;
    if (Ch != U' ') {
      TolVector P[4];
      if (Screen) {
        P[0] = {X + 0.5f, Y + 0.5f, 0, 1};
        P[1] = {X + W + 0.5f, Y + 0.5f, 0, 1};
        P[2] = {X + W + 0.5f, Y + H + 0.5f, 0, 1};
        P[3] = {X + 0.5f, Y + H + 0.5f, 0, 1};
      } else {
        P[0] = {0.02f * X, 0, 0.02f * (Y + H), 1};
        P[1] = {0.02f * (X + W), 0, 0.02f * (Y + H), 1};
        P[2] = {0.02f * (X + W), 0, 0.02f * Y, 1};
        P[3] = {0.02f * X, 0, 0.02f * Y, 1};
      }
      const float UV[4][2] = {{G->U0, G->V0}, {G->U1, G->V0}, {G->U1, G->V1}, {G->U0, G->V1}};
      for (int J = 0; J < 4; ++J) V.push_back(MakeColorTexVertexNormal(P[J].X, P[J].Y, P[J].Z, 0, 0, 0, K, UV[J][0], UV[J][1]));
    }
    X += float(G->C) * Scale + W;
  }
  if (V.empty()) return;
  UpdateBitmap(F.Atlas.get());
  TD3DTexture* T = TextureOf(GetCachedBitmapHandle(F.Atlas.get()));
  if (T) {
    SetState(olStateTexModulate);
    FDevice->SetTexture(0, T);
    FDevice->SetTextureStageState(0, TD3DTextureStageState::TextureTransformFlags, TD3DTextureTransformFlags::Disable);
  }
  // As many quads per draw as the rings hold; a usual line is one draw.
  constexpr size_t QuadsPerDraw = std::min(VertexBufferSize / (4 * VertexStride), IndexBufferSize / (6 * 2));
  const size_t Quads = V.size() / 4;
  for (size_t First = 0; First < Quads; First += QuadsPerDraw) {
    const size_t Count = std::min(QuadsPerDraw, Quads - First);
    I.clear();
    for (size_t Q = 0; Q < Count; ++Q) {
      const uint16_t B = uint16_t(4 * Q);
      I.insert(I.end(), {B, uint16_t(B + 1), uint16_t(B + 3), uint16_t(B + 3), uint16_t(B + 1), uint16_t(B + 2)});
    }
    int32_t VertexBase = 0, IndexBase = 0;
    if (!WriteBatch(V.data() + 4 * First, uint32_t(4 * Count), I.data(), uint32_t(I.size()), VertexBase, IndexBase))
      continue;
    // Without a texture nothing is drawn; the rings have moved on all the same.
    CountDraw();
    if (T)
      FDevice->DrawIndexedPrimitive(TD3DPrimitiveType::TriangleList, VertexBase / int32_t(VertexStride), 0,
                                    uint32_t(4 * Count), uint32_t(IndexBase / 2), uint32_t(2 * Count));
  }
}
