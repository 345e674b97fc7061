// A 3D canvas for tests: draws nothing and logs every call that reaches the back end. Its projections
// are those every back end uses (CameraProjectionMatrix3D, ScreenProjectionMatrix3D), so that pick rays
// can be checked against them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scene3d/bitmap3d.h"
#include "scene3d/canvas3d.h"

class TRecordingCanvas3D : public TolCanvas {
  DECLARE_CLASS(TRecordingCanvas3D, TolCanvas)
 public:
  TRecordingCanvas3D(TolWindowHandle AHandle, int32_t AWidth, int32_t AHeight, bool ATransparency,
                     TolQuality AQuality)
      : TolCanvas(AHandle, AWidth, AHeight, ATransparency, AQuality) {}
  explicit TRecordingCanvas3D(TolBitmap* ABitmap) : TolCanvas(ABitmap) {}

  std::vector<std::string> Log;
  // Gets a copy of every entry as well: for what happens while the canvas is being freed.
  std::vector<std::string>* OutsideLog = nullptr;
  // Set to one of the buffer messages to make the next AttachBuffer fail with it.
  const char* AttachFailure = nullptr;
  // Whether UpdateBitmap makes a texture for a bitmap with area (a canvas without a device makes none).
  bool MakeTextures = true;
  bool BeginResult = true;
  uintptr_t NextTexture = 1;
  // What MeasureText reports.
  TolPoint TextSize{};
  // The arguments of the last FillPolygon.
  TolVector PolyCenter{}, PolySize{};
  TpxRect PolyRect{};
  std::vector<TpxPoint> PolyPoints;
  // The arguments of the last FillMesh, with the texture and the diffuse colour in effect.
  TolVector MeshCenter{}, MeshSize{};
  TolMeshData* MeshData = nullptr;
  float MeshOpacity = 0;
  TolBitmap* MeshTexture = nullptr;
  TolColor MeshDiffuse = 0;
  // The arguments of the last FillText, with the font size in effect.
  std::u16string TextDrawn;
  float TextX = 0, TextY = 0, TextOpacity = 0, TextFontSize = 0;
  // Every line and box drawn: its points (line ends, or centre and size), opacity, and the diffuse
  // colour and world matrix in effect.
  struct TDraw {
    std::string Kind;
    TolVector A, B;
    float Opacity;
    TolColor Diffuse;
    TolMatrix World;
  };
  std::vector<TDraw> Draws;
  // A draw, or a mesh filled, past this many throws: a paint that would never end fails instead.
  size_t MaxDraws = SIZE_MAX;
  // The meshes filled.
  size_t Meshes = 0;

  void Note(const std::string& Entry) {
    Log.push_back(Entry);
    if (OutsideLog) OutsideLog->push_back(Entry);
  }
  static std::string Name(TolCanvasState S) { return EnumInfoOf(S).NameOf(S); }
  // Clears the log.
  std::vector<std::string> TakeLog() { return std::exchange(Log, {}); }

  void MaterialChanged(TObject*) override { Note("MaterialChanged"); }
  void ApplyState(TolCanvasState S) override { Note("ApplyState " + Name(S)); }
  void SetProjection(TolCanvasState S) override { Note("SetProjection " + Name(S)); }
  TolMatrix GetProjectionMatrix() override { return CameraProjectionMatrix3D(float(Width()), float(Height())); }
  TolMatrix GetScreenProjectionMatrix() override { return ScreenProjectionMatrix3D(float(Width()), float(Height())); }
  void UpdateBitmap(TolBitmap* B) override {
    TolCanvas::UpdateBitmap(B);
    if (!B || B->Width() <= 0 || B->Height() <= 0 || !MakeTextures) return;
    if (!GetCachedBitmapHandle(B)) AddCachedBitmap(B, reinterpret_cast<TolBackendHandle>(NextTexture++));
    B->SetNeedUpdate(false);
  }
  void FreeBitmap(TolBitmap* B) override {
    Note("FreeBitmap " + std::to_string(reinterpret_cast<uintptr_t>(GetCachedBitmapHandle(B))));
    TolCanvas::FreeBitmap(B);
  }
  bool BeginScene() override {
    Note("BeginScene");
    return BeginResult;
  }
  void EndScene() override { Note("EndScene"); }
  void FreeBuffer() override {
    Note("FreeBuffer");
    TolCanvas::FreeBuffer();
  }
  void ResizeBuffer(int32_t AWidth, int32_t AHeight) override {
    Note("ResizeBuffer " + std::to_string(AWidth) + "x" + std::to_string(AHeight));
    TolCanvas::ResizeBuffer(AWidth, AHeight);
  }
  void Clear(TolColor C) override { Note("Clear " + ColorToString(C)); }
  void CopyBits(int32_t, int32_t, uint32_t*) override { Note("CopyBits"); }
  void SetMatrix(const TolMatrix& M) override {
    TolCanvas::SetMatrix(M);
    Note("SetMatrix");
  }
  void DrawLine(const TolVector& A, const TolVector& B, float Opacity) override { Drawn("DrawLine", A, B, Opacity); }
  void PrimitiveHook(const TolVector&, const TolVector&, float) override { Note("PrimitiveHook"); }
  void DrawCube(const TolVector& A, const TolVector& B, float Opacity) override { Drawn("DrawCube", A, B, Opacity); }
  void FillCube(const TolVector& A, const TolVector& B, float Opacity) override { Drawn("FillCube", A, B, Opacity); }
  void FillMesh(const TolVector& Center, const TolVector& Size, TolMeshData* Data, float Opacity) override {
    if (++Meshes > MaxDraws) throw std::length_error("more meshes than any frame needs");
    Note("FillMesh");
    MeshCenter = Center;
    MeshSize = Size;
    MeshData = Data;
    MeshOpacity = Opacity;
    MeshTexture = Material()->Texture;
    MeshDiffuse = Material()->DiffuseColor();
  }
  void FillTriangles(std::span<const TolColorTexVertexNormal>, std::span<const uint16_t>, float) override {
    Note("FillTriangles");
  }
  void FillPolygon(const TolVector& Center, const TolVector& Size, const TpxRect& ARect,
                   std::span<const TpxPoint> Polygon, float) override {
    Note("FillPolygon");
    PolyCenter = Center;
    PolySize = Size;
    PolyRect = ARect;
    PolyPoints.assign(Polygon.begin(), Polygon.end());
  }
  void FillText(const std::u16string& AText, float X, float Y, float Opacity) override {
    Note("FillText");
    TextDrawn = AText;
    TextX = X;
    TextY = Y;
    TextOpacity = Opacity;
    TextFontSize = Font()->Size();
  }
  TolPoint MeasureText(const std::u16string&) override { return TextSize; }

 protected:
  void AttachBuffer() override {
    if (const char* Msg = std::exchange(AttachFailure, nullptr)) BufferError(Msg);
    Note("AttachBuffer");
  }
  void DetachBuffer() override { Note("DetachBuffer"); }
  void Drawn(const char* Kind, const TolVector& A, const TolVector& B, float Opacity) {
    if (Draws.size() >= MaxDraws) throw std::length_error("more draws than any frame needs");
    Note(Kind);
    Draws.push_back({Kind, A, B, Opacity, Material()->DiffuseColor(), WorldMatrix()});
  }
};
