// The concrete effects: drop shadow, blur, outer and inner glow, bevel and reflection.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine2d/effect.h"
#include "host/sysutils.h"

// The parent's silhouette in ShadowColor, blurred and moved by Distance towards Direction (degrees);
// removed where the parent itself will be drawn over it.
class TpxShadowEffect : public TpxEffect {
  DECLARE_PUBLISHED(TpxShadowEffect, TpxEffect)
 public:
  using TpxEffect::TpxEffect;

  float Distance() const { return FDistance; }
  void SetDistance(float Value);
  float Direction() const { return FDirection; }
  void SetDirection(float Value);
  // 0 .. 3.
  float Softness() const { return FSoftness; }
  void SetSoftness(float Value);
  // 0 .. 1.
  float Opacity() const { return FOpacity; }
  void SetOpacity(float Value);
  std::string ShadowColor() const;
  void SetShadowColor(const std::string& Value);

  TpxRect GetRect(const TpxRect& ARect) override;
  TpxPoint GetOffset() override;
  void ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) override;
  TPoint Reach(float Scale) override;

 private:
  // The shadow's offset in pixels of an image at Scale, as rounded before it is clamped to the image.
  std::pair<int32_t, int32_t> ScaledShift(float Scale) const;
  float FDistance = 3;
  float FDirection = 45;
  float FSoftness = 0.3f;
  float FOpacity = 0.6f;
  TpxColor FShadowColor = 0xFF000000u;
};

// Replaces the parent's look by a blurred image of it.
class TpxBlurEffect : public TpxEffect {
  DECLARE_PUBLISHED(TpxBlurEffect, TpxEffect)
 public:
  explicit TpxBlurEffect(TComponent* AOwner);

  // 0 .. 9.
  float Softness() const { return FSoftness; }
  void SetSoftness(float Value);

  TpxRect GetRect(const TpxRect& ARect) override;
  TpxPoint GetOffset() override;
  void ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) override;
  TPoint Reach(float Scale) override;

 private:
  int32_t Radius() const { return Trunc(15 * FSoftness); }
  float FSoftness = 0.3f;
};

// A blurred halo in GlowColor around the parent's outline.
class TpxGlowEffect : public TpxEffect {
  DECLARE_PUBLISHED(TpxGlowEffect, TpxEffect)
 public:
  using TpxEffect::TpxEffect;

  // 0 .. 9.
  float Softness() const { return FSoftness; }
  void SetSoftness(float Value);
  // 0 .. 1.
  float Opacity() const { return FOpacity; }
  void SetOpacity(float Value);
  std::string GlowColor() const;
  void SetGlowColor(const std::string& Value);

  TpxRect GetRect(const TpxRect& ARect) override;
  TpxPoint GetOffset() override;
  void ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) override;
  TPoint Reach(float Scale) override;

 protected:
  // The halo of the covered area of Bitmap, removed where that area is.
  void Glow(TpxBitmap* Bitmap);

  float FSoftness = 0.4f;
  float FOpacity = 0.9f;
  TpxColor FGlowColor = 0xFFFFD700u;
};

// The glow that bleeds from the outline into the parent, drawn over it.
class TpxInnerGlowEffect : public TpxGlowEffect {
  DECLARE_CLASS(TpxInnerGlowEffect, TpxGlowEffect)
 public:
  explicit TpxInnerGlowEffect(TComponent* AOwner);

  void ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) override;
};

// Lights the parent's edges from Direction (degrees) as if they were raised by Size; replaces the
// parent's look.
class TpxBevelEffect : public TpxEffect {
  DECLARE_PUBLISHED(TpxBevelEffect, TpxEffect)
 public:
  explicit TpxBevelEffect(TComponent* AOwner);

  float Direction() const { return FDirection; }
  void SetDirection(float Value);
  int32_t Size() const { return FSize; }
  void SetSize(int32_t Value);

  TpxRect GetRect(const TpxRect& ARect) override;
  TpxPoint GetOffset() override;
  void ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) override;
  TPoint Reach(float Scale) override;

 private:
  float FDirection = 45;
  int32_t FSize = 10;
};

// A mirror image below the parent that fades out over Length of its height.
class TpxReflectionEffect : public TpxEffect {
  DECLARE_PUBLISHED(TpxReflectionEffect, TpxEffect)
 public:
  using TpxEffect::TpxEffect;

  // 0 .. 1: the opacity next to the parent's bottom edge.
  float Opacity() const { return FOpacity; }
  void SetOpacity(float Value);
  // The gap between the parent and its reflection.
  int32_t Offset() const { return FOffset; }
  void SetOffset(int32_t Value);
  // 0.1 .. 1.
  float Length() const { return FLength; }
  void SetLength(float Value);

  TpxRect GetRect(const TpxRect& ARect) override;
  TpxPoint GetOffset() override;
  void ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) override;
  TPoint Reach(float Scale) override;

 private:
  float FOpacity = 0.5f;
  int32_t FOffset = 0;
  float FLength = 0.5f;
};
