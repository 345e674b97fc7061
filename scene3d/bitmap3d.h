// TolBitmap: the 3D library's 32-bit picture with its lazily made canvas; TolFilter, the image codec
// it loads and saves through; the process-wide named-bitmap list and its three kinds of holders.
#pragma once

#include <memory>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/collection.h"
#include "host/lists.h"
#include "host/pixel_store.h"
#include "host/scoped.h"
#include "host/types.h"
#include "scene3d/object3d.h"
#include "scene3d/vectors.h"

class TolCanvas;
class TolBitmapList;

// Width x Height ARGB pixels (alpha in the top byte), rows from the top. A bitmap without area has
// no pixels. Streams only as the binary property "PNG".
class TolBitmap : public TPersistent {
  DECLARE_CLASS(TolBitmap, TPersistent)
 public:
  // A negative side becomes 0; raises EOutOfResources for a size beyond the bitmap bounds.
  explicit TolBitmap(int32_t AWidth = 0, int32_t AHeight = 0);
  // An empty bitmap that then loads the image at the stream's position.
  explicit TolBitmap(TStream& Stream);
  // Every canvas that holds a texture of the bitmap drops it; then the bitmap's own canvas goes.
  ~TolBitmap() override;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  uint32_t* Pixels() const { return FPixels.get(); }

  // Nothing when both are unchanged; otherwise Realloc.
  void SetSize(int32_t AWidth, int32_t AHeight);
  // Drops the canvas and gives new pixels, all transparent black. Raises EOutOfResources, leaving
  // the bitmap as it was, for a size beyond the bitmap bounds.
  void Realloc();

  // False and nil without pixels. A write mapping makes the next Unmap report the change: of the whole
  // bitmap, or only of the pixels inside Part.
  bool Map(uint32_t*& APixels, bool Write);
  void Unmap();
  void Unmap(const TRect& Part);

  // From a TolBitmap or a TpxBitmap: size and pixels, then OnChange.
  void Assign(TPersistent* Source) override;

  // Through a new instance of DefaultFilterClass3D (EInvalidOperation when none is set); OnChange
  // when the filter reports success. Exceptions of the filter reach the caller.
  void LoadFromFile(const std::string& FileName, float RotateAngle = 0);
  // A picture a model draws: the filter's LoadTextureFromFile, then OnChange.
  void LoadTextureFromFile(const std::string& FileName, int32_t MaxSide, int64_t MaxBytes);
  void LoadFromStream(TStream& Stream);
  // PNG when any pixel's alpha is below 255, otherwise JPEG at quality 100.
  void SaveToStream(TStream& Stream);
  // "PNG", written when the bitmap has area. Data that cannot be decoded gives an empty bitmap.
  void DefineProperties(TFiler* Filer) override;

  // Made on first use through DefaultCanvasClass3D and owned; resizing drops it.
  TolCanvas* GetCanvas();
  TolCanvas* Canvas() const { return FCanvas.get(); }

  // The pixels changed, all or inside Part: NeedUpdate, then OnChange. Every write that does not go
  // through Map and Unmap (a canvas reading a frame back into the pixels) reports itself through this.
  void Changed();
  void Changed(const TRect& Part);
  // Set by every pixel change; a canvas clears it once it has refreshed its texture.
  bool NeedUpdate() const { return FNeedUpdate; }
  // Setting it counts as a change of the pixels.
  void SetNeedUpdate(bool Value);
  // Counts the pixel changes. Each canvas keeps the count its texture holds, so that every canvas that
  // textures the bitmap sees every change, whichever refreshes first and clears NeedUpdate.
  uint64_t ChangeCount() const { return FChangeCount; }
  // Whether the changes after the count Since all lay inside known rectangles (the last few changes are
  // remembered); if so, Changed receives their union. False as well when nothing changed since.
  bool ChangedSince(uint64_t Since, TRect& Changed) const;
  bool Modified() const { return FModified; }
  // The canvases that hold a texture made from this bitmap (not owned). A canvas adds itself when
  // it makes the texture and removes itself when it drops it.
  TList* Canvases() const { return FCanvases.get(); }

  TEvent<TObject*> OnChange;

 private:
  void ReadPNG(TStream& Stream);

  int32_t FHeight = 0;
  int32_t FWidth = 0;
  bool FNeedUpdate = false;
  uint64_t FChangeCount = 0;
  // The rectangles of the last changes, by change count (slot Count % size); one of the whole bitmap
  // for a change with no rectangle of its own.
  struct TChangedPart {
    uint64_t Count = 0;
    TRect Rect;
  };
  std::array<TChangedPart, 8> FChangedParts;
  bool FModified = false;
  // They go in the reverse order: the canvas before the pixels and the list, as it may still look at
  // its target as it goes.
  TOwned<TList> FCanvases;
  TPixelStore FPixels;
  TOwned<TolCanvas> FCanvas;
};

// The image codec of the 3D library. A new instance of DefaultFilterClass3D serves each call.
class TolFilter : public TPersistent {
  DECLARE_CLASS(TolFilter, TPersistent)
 public:
  virtual std::string GetFileTypes() { return std::string(); }
  // X the width, Y the height, Z 0.
  virtual TolPoint GetImageSize(const std::string& FileName) {
    (void)FileName;
    return TolPoint{};
  }
  // The loads size the bitmap and fill its pixels; they return whether they succeeded.
  virtual bool LoadFromFile(const std::string& FileName, TolBitmap* Bitmap, float RotateAngle) = 0;
  virtual bool LoadThumbnailFromFile(const std::string& FileName, bool UseEmbedded, TolBitmap* Bitmap,
                                     float FitWidth, float FitHeight) = 0;
  // A picture a model draws on its meshes, as the 2D filter's LoadTextureFromFile: halved as it is decoded
  // until neither side passes MaxSide, refused from its header when it would take more than MaxBytes
  // (0: any); raises for a picture it does not load (EGpImageFault with the reason, EFOpenError). The
  // base loads the picture whole through LoadFromFile.
  virtual void LoadTextureFromFile(const std::string& FileName, TolBitmap* Bitmap, int32_t MaxSide,
                                   int64_t MaxBytes);
  virtual void SaveToFile(const std::string& FileName, TolBitmap* Bitmap, const std::string& Params) = 0;
  // Recognises the format from the data.
  virtual bool LoadFromStream(TStream& Stream, TolBitmap* Bitmap) = 0;
  // Format "png" or "jpg"; Params: blank-separated name=value pairs ("quality=100").
  virtual void SaveToStream(TStream& Stream, TolBitmap* Bitmap, const std::string& Format,
                            const std::string& Params) = 0;
};

// A TolFilter class; set by the start-up of the renderer, nil until then.
extern const TClassInfo* DefaultFilterClass3D;
// A new instance of DefaultFilterClass3D for one call; EInvalidOperation when none is set or the class
// set is no TolFilter.
TOwned<TolFilter> CreateDefaultFilter3D();

// ---------------------------------------------------------------------------------------------
// The named-bitmap list: one entry (name, holder) per holder, in order of creation. Names may repeat
// and may be empty; lookups are case-insensitive and find the earliest entry.

// What a holder offers to a lookup by name.
class IolNamedBitmap {
 public:
  virtual ~IolNamedBitmap() = default;
  virtual TolBitmap* NamedBitmap() const = 0;
};

// Nil until the first holder registers; freed by the module's shut-down.
extern TStringList* NamedBitmapList;
// Appends an entry with an empty name (creating the list when needed).
void AddNamedBitmap(TObject* Holder);
// Removes the holder's entry; nothing when it has none.
void RemoveNamedBitmap(TObject* Holder);
// Renames the holder's entry in place; nothing when it has none.
void RenameNamedBitmap(TObject* Holder, const std::string& Name);
void FreeNamedBitmapList();
// The holder's bitmap; nil for an empty or unknown name.
TolBitmap* FindNamedBitmap(std::string_view Name);
// The component a named bitmap belongs to: a bitmap list for one of its items, the scene for an
// object of a scene tree. Nil for an empty or unknown name.
TComponent* FindBitmapOwner(std::string_view Name);

// A scene object that holds a named bitmap: found by its component name until a non-empty
// ResourceName is set, then by that; a component name set afterwards wins again.
class TolBitmapObject : public TolObject, public IolNamedBitmap {
  DECLARE_PUBLISHED(TolBitmapObject, TolObject)
 public:
  explicit TolBitmapObject(TComponent* AOwner);
  ~TolBitmapObject() override;

  TolBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(TolBitmap* Value) { FBitmap->Assign(Value); }
  TolBitmap* NamedBitmap() const override { return FBitmap.get(); }

  void SetName(const std::string& NewName) override;
  // Clearing it makes the object found by its component name again.
  void SetResourceName(const std::string& Value) override;

 private:
  TOwned<TolBitmap> FBitmap;
};

// An item of a bitmap list, listed under its Name.
class TolBitmapStream : public TCollectionItem, public IolNamedBitmap {
  DECLARE_PUBLISHED(TolBitmapStream, TCollectionItem)
 public:
  TolBitmapStream();
  ~TolBitmapStream() override;

  TolBitmap* Bitmap() const { return FBitmap.get(); }
  // Nil is ignored.
  void SetBitmap(TolBitmap* Value);
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  TolBitmap* NamedBitmap() const override { return FBitmap.get(); }

 protected:
  std::string GetDisplayName() const override { return "(Bitmap)"; }

 private:
  TOwned<TolBitmap> FBitmap;
  std::string FName;
};

class TolBitmapCollection : public TCollection {
  DECLARE_CLASS(TolBitmapCollection, TCollection)
 public:
  explicit TolBitmapCollection(TolBitmapList* AOwner);
  TolBitmapList* Owner() const { return FOwner; }
  TPersistent* GetOwner() const override;

 private:
  TolBitmapList* FOwner;
};

// A component that holds bitmaps by name, for materials to texture with.
class TolBitmapList : public TComponent {
  DECLARE_PUBLISHED(TolBitmapList, TComponent)
 public:
  explicit TolBitmapList(TComponent* AOwner);
  TolBitmapCollection* Bitmaps() const { return FBitmaps.get(); }

 private:
  TOwned<TolBitmapCollection> FBitmaps;
};
