// A 3D image filter of the tests' own. It writes and reads a small format: "IMG", one byte for the
// format asked for, width, height, then the pixels; and it remembers what it was asked to save.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "scene3d/bitmap3d.h"

class TTestFilter3D : public TolFilter {
  DECLARE_CLASS(TTestFilter3D, TolFilter)
 public:
  struct TSave {
    std::string Format, Params;
  };
  static inline std::vector<TSave> Saves;
  static inline bool LoadSucceeds = true;

  bool LoadFromFile(const std::string&, TolBitmap* Bitmap, float) override {
    if (LoadSucceeds) Bitmap->SetSize(4, 2);
    return LoadSucceeds;
  }
  bool LoadThumbnailFromFile(const std::string&, bool, TolBitmap*, float, float) override { return false; }
  void SaveToFile(const std::string&, TolBitmap*, const std::string&) override {}
  bool LoadFromStream(TStream& Stream, TolBitmap* Bitmap) override {
    char Magic[4];
    int32_t W = 0, H = 0;
    if (Stream.Read(Magic, 4) != 4 || std::memcmp(Magic, "IMG", 3) != 0) return false;
    if (Stream.Read(&W, 4) != 4 || Stream.Read(&H, 4) != 4 || W <= 0 || H <= 0) return false;
    Bitmap->SetSize(W, H);                                    // a size beyond the bounds raises here
    Stream.ReadBuffer(Bitmap->Pixels(), int64_t(W) * H * 4);  // and truncated pixels here
    return true;
  }
  void SaveToStream(TStream& Stream, TolBitmap* Bitmap, const std::string& Format, const std::string& Params) override {
    Saves.push_back({Format, Params});
    const int32_t W = Bitmap->Width(), H = Bitmap->Height();
    Stream.WriteBuffer("IMG", 3);
    Stream.WriteValue(Format == "png" ? 'P' : 'J');
    Stream.WriteValue(W);
    Stream.WriteValue(H);
    if (Bitmap->Pixels()) Stream.WriteBuffer(Bitmap->Pixels(), int64_t(W) * H * 4);
  }
};

// Installs the test filter for the life of a test.
struct TTestFilterScope {
  TTestFilterScope() {
    DefaultFilterClass3D = &TTestFilter3D::StaticClass();
    TTestFilter3D::Saves.clear();
    TTestFilter3D::LoadSucceeds = true;
  }
  ~TTestFilterScope() { DefaultFilterClass3D = nullptr; }
};
