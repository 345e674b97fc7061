// TpxVisualObject: the base of everything that occupies space in a 2D scene: geometry, layout of
// aligned children, painting with opacity, clipping and cached effect images, and hit testing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/conversions.h"
#include "engine2d/input_types.h"
#include "core/layout.h"
#include "core/pointer_routing.h"
#include "engine2d/object.h"
#include "engine2d/value_types.h"
#include "host/scoped.h"
#include "host/weak.h"

class TPopupMenu;
class TpxBitmap;
class TpxCanvas;
class TpxEffect;
class TReferenceDraw;

PICTAVO_ENUM(TpxAlign, vaNone, vaTopLeft, vaTopRight, vaBottomLeft, vaBottomRight, vaTop, vaLeft, vaRight, vaBottom,
             vaMostLeft, vaMostRight, vaClient, vaContents, vaCenter, vaVertCenter, vaHorzCenter, vaHorizontal,
             vaVertical, vaScale, vaFit)
PICTAVO_ENUM(TpxDragMode, pnDragManual, pnDragAutomatic)

// Sender, canvas and the object's local rectangle; the canvas matrix is the object's absolute matrix.
using TOnPaintEvent = TEvent<TObject*, TpxCanvas*, const TpxRect&>;
// Sender, button, shift state and the point in the sender's local coordinates.
using TpxMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, float, float>;
// Sender, shift state, the point, then the movement since the previous move.
using TpxMouseMoveEvent = TEvent<TObject*, TShiftState, float, float, float, float>;
// Sender, shift state, wheel delta, the scene's mouse position, and whether the turn was used.
using TpxMouseWheelEvent = TAnswerEvent<TRefuseWheel, TObject*, TShiftState, int32_t, const TpxPoint&, bool&>;
// Virtual key code and character, both changeable by the handler; no sender.
using TpxKeyEvent = TAnswerEvent<TRefuseKey, uint16_t&, char16_t&, TShiftState>;
// Points of drag events are scene coordinates.
using TpxDragEnterEvent = TEvent<TObject*, const TpxDragObject&, const TpxPoint&>;
using TpxDragOverEvent = TAnswerEvent<TRefuseDrop, TObject*, const TpxDragObject&, const TpxPoint&, bool&>;
using TpxDragDropEvent = TEvent<TObject*, const TpxDragObject&, const TpxPoint&>;
using TpxDragLeaveEvent = TEvent<TObject*>;

class TpxVisualObject : public TpxObject, private ILayoutHost, private ILayoutItem {
  DECLARE_PUBLISHED(TpxVisualObject, TpxObject)
 public:
  explicit TpxVisualObject(TComponent* AOwner);
  ~TpxVisualObject() override;
  void Loaded() override;
  void RemoveObject(TpxObject* Child) override;
  void DeleteChildren() override;

  // Matrices and coordinates.
  void MatrixChanged();
  virtual void RecalcAbsoluteMatrix();
  virtual TpxMatrix GetAbsoluteMatrix();
  virtual TpxMatrix GetChildrenMatrix() { return IdentityMatrix; }
  // A singular matrix gives the identity.
  TpxMatrix GetInverseAbsoluteMatrix();
  void UpdateAbsoluteMatrices();
  // Scale times the Scale of every visual ancestor; rotation and children matrices are ignored.
  virtual TpxPoint GetAbsoluteScale();
  virtual TpxPoint LocalToAbsolute(const TpxPoint& P);
  virtual TpxPoint AbsoluteToLocal(const TpxPoint& P);
  virtual TpxVector LocalToAbsoluteVector(const TpxVector& V);
  virtual TpxVector AbsoluteToLocalVector(const TpxVector& V);
  const TpxMatrix& LocalMatrix() const { return FLocalMatrix; }

  // Rectangles.
  virtual TpxRect GetLocalRect() { return TpxRect{0, 0, FWidth, FHeight}; }
  virtual TpxRect GetFrameRect() { return TpxRect{0, 0, FWidth, FHeight}; }
  virtual TpxRect GetClipRect() { return TpxRect{0, 0, FWidth, FHeight}; }
  // In the parent's coordinates, ignoring scale and rotation.
  virtual TpxRect GetBoundsRect();
  // Axis-aligned bounds of the object in scene coordinates.
  virtual TpxRect GetAbsoluteRect();
  // R is in the object's own local coordinates.
  virtual void SetBoundsRect(const TpxRect& R);

  // Size, place and rotation.
  float Width() const { return FWidth; }
  float Height() const { return FHeight; }
  virtual void SetWidth(float Value);
  virtual void SetHeight(float Value);
  void SetBounds(float X, float Y, float W, float H);
  // No repaint, no layout, no matrix change.
  void SetSizeWithoutRealign(float W, float H);
  float RotateAngle() const { return FRotateAngle; }
  void SetRotateAngle(float Value);
  TpxPosition* Position() const { return FPosition.get(); }
  void SetPosition(TpxPosition* Value) { FPosition->Assign(Value); }
  TpxPosition* Scale() const { return FScale.get(); }
  void SetScale(TpxPosition* Value) { FScale->Assign(Value); }
  TpxPosition* RotateCenter() const { return FRotateCenter.get(); }
  void SetRotateCenter(TpxPosition* Value) { FRotateCenter->Assign(Value); }

  // Layout.
  TpxAlign Align() const { return FAlign; }
  void SetAlign(TpxAlign Value);
  TpxBounds* Margins() const { return FMargins.get(); }
  void SetMargins(TpxBounds* Value) { FMargins->Assign(Value); }
  TpxBounds* Padding() const { return FPadding.get(); }
  void SetPadding(TpxBounds* Value) { FPadding->Assign(Value); }
  virtual void Realign();
  // Whether any child is aligned: without one, the object's own layout places nothing.
  bool HasAlignedChildren() const { return FAlignedChildren.Any(); }
  // A child was sent to the back, which changes the layout; a control that lays its items out later
  // asks for its layout there.
  virtual void ChildSentToBack() { Realign(); }
  bool DisableAlign() const { return FDisableAlign; }
  void SetDisableAlign(bool Value) { FDisableAlign = Value; }

  // Visibility, opacity and the enabled state.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool IsParentedVisible() const;
  float Opacity() const { return FOpacity; }
  void SetOpacity(float Value);
  // An opacity lent for a moment in which the object is drawn elsewhere (a visual brush draws it at the
  // brush's): no change of the scene, so nothing is repainted and no picture of it is made anew.
  void SetOpacityQuietly(float Value);
  virtual float GetAbsoluteOpacity();
  virtual void RecalcOpacity();
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  virtual bool GetAbsoluteEnabled();
  void RecalcAbsoluteEnabled();

  // Flags.
  bool ClipChildren() const { return FClipChildren; }
  void SetClipChildren(bool Value);
  bool ClipParent() const { return FClipParent; }
  void SetClipParent(bool Value) { FClipParent = Value; }
  bool CanClipped() const { return FCanClipped; }
  void SetCanClipped(bool Value) { FCanClipped = Value; }
  bool HitTest() const { return FHitTest; }
  void SetHitTest(bool Value) { FHitTest = Value; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }
  void SetLockedRecursive(bool Value);
  bool DesignHide() const { return FDesignHide; }
  void SetDesignHide(bool Value);
  void SetDesignHideRecursive(bool Value);
  bool CanFocused() const { return FCanFocused; }
  void SetCanFocused(bool Value) { FCanFocused = Value; }
  bool OwnDesignGrips() const { return FOwnDesignGrips; }
  int16_t Cursor() const { return FCursor; }
  void SetCursor(int16_t Value) { FCursor = Value; }
  TpxDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TpxDragMode Value) { FDragMode = Value; }
  bool DragDisableHighlight() const { return FDragDisableHighlight; }
  void SetDragDisableHighlight(bool Value) { FDragDisableHighlight = Value; }
  const std::u16string& Hint() const { return FHint; }
  void SetHint(const std::u16string& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  // Shown by ContextMenu; nil once the menu is freed.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);

  // State flags, set by the input side.
  bool IsMouseOver() const { return FIsMouseOver; }
  bool IsFocused() const { return FIsFocused; }
  bool IsDragOver() const { return FIsDragOver; }

  // Painting.
  TpxCanvas* GetCanvas() const;
  virtual void BeforePaint() {}
  virtual void Paint() {}
  virtual void AfterPaint() {}
  virtual void PaintChildren();
  virtual void ApplyStyle();
  // Whether the controls below take their looks at their first paint only, also when their resource is
  // set: a holder of many rows answers true, so that only the rows shown clone their looks.
  virtual bool LooksWaitForPaint() const { return false; }
  // Draws the images of the enabled effects. An image is made where it is drawn first, and drawn again
  // while it is what a making would give there: made at the object's absolute scale and size, whole, and
  // since made nothing it shows changed (LookChanged: the object or one inside it). One kept so is drawn
  // from paint to paint, but an effect that replaces the object's painting makes its image once in every
  // paint, as it shows whatever the object draws now. So an image inside images (nested effects, or an
  // effect's object drawn through visual brushes at its own scale) is made once, not once for each.
  void PaintEffects();
  // Paints the object and its children into Canvas, fitted into R, as a child of NewParent: R lies in the
  // coordinates that Within maps into NewParent's (into the canvas's, without one).
  void PaintTo(TpxCanvas* Canvas, const TpxRect& R, TpxObject* NewParent, const TpxMatrix& Within = IdentityMatrix);
  TpxVisualObject* FindClipParentChild() const;
  bool InPaintTo() const { return FInPaintTo; }
  void SetInPaintTo(bool Value);
  void SetTempCanvas(TpxCanvas* Canvas);
  // The cached image of one child effect; nil until that effect was rendered.
  TpxBitmap* EffectImage(const TpxEffect* Effect) const;
  // Whether the next paint makes the effect images anew: a change of the object or of one inside it
  // marked them (LookChanged), or one was made so that another paint may draw it otherwise (of a part, cut
  // by the paint's budget, with text that stood in). A change of size or absolute scale needs no mark:
  // painted at another than they were made at, the images are made anew, whatever changed it.
  bool EffectImageStale() const;

  // Repaint requests and the cached update rectangle.
  virtual TpxRect GetUpdateRect();
  // Inner, an object inside this one, asks for a repaint (RepaintObject), whether its own place shows
  // it or not: an object whose inner objects are drawn somewhere else as well repaints that place too.
  virtual void InnerRepainted(TpxVisualObject* Inner) { (void)Inner; }
  void RecalcUpdateRect();
  TpxRect GetChildrenRect();
  virtual TpxRect GetEffectsRect();

  // Hit test (scene coordinates).
  virtual bool PointInObject(float X, float Y);
  bool CheckHitTest();
  TpxVisualObject* ObjectByPoint(float X, float Y);
  // The topmost object under Point whose DragOver accepts Data.
  TpxVisualObject* FindDropTarget(const TpxPoint& Point, const TpxDragObject& Data);

  // Mouse (local coordinates).
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);
  virtual void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y);
  // Whether the release being told ends a press that the host lost (core/pointer_routing.h): it gives no
  // click.
  bool PressLost() const { return FPressEnd.Lost(); }
  TPressEnd& PressEnd() { return FPressEnd; }
  virtual void MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseEnter();
  virtual void MouseLeave();
  // P is in screen coordinates: shows PopupMenu there, for this object.
  virtual void ContextMenu(const TpxPoint& P);

  // Keyboard.
  virtual void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);

  // Focus.
  void SetFocus();
  virtual void EnterFocus();
  virtual void KillFocus();

  // Drag and drop (scene coordinates).
  virtual void DragEnter(const TpxDragObject& Data, const TpxPoint& Point);
  virtual void DragOver(const TpxDragObject& Data, const TpxPoint& Point, bool& Accept);
  virtual void DragDrop(const TpxDragObject& Data, const TpxPoint& Point);
  virtual void DragLeave();

  // Design-time editing.
  virtual void DesignSelect() {}
  virtual void DesignClick() {}
  virtual void DesignInsert() {}

  TpxDragEnterEvent OnDragEnter;
  TpxDragLeaveEvent OnDragLeave;
  TpxDragOverEvent OnDragOver;
  TpxDragDropEvent OnDragDrop;
  TpxKeyEvent OnKeyDown;
  TpxKeyEvent OnKeyUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TpxMouseEvent OnMouseDown;
  TpxMouseMoveEvent OnMouseMove;
  TpxMouseEvent OnMouseUp;
  TpxMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TOnPaintEvent OnPaint;

 protected:
  void ChildAdded(TpxObject* Child) override;
  // The object's look or place changed: the images of its effects, and of the effects of every object that
  // holds it, show it as it was, and are made anew where they are drawn next.
  void LookChanged();
  friend void RepaintObject(TpxVisualObject* O);
  void MarginsChanged();
  void PaddingChanged();

  bool FAutoCapture = false;
  bool FIsMouseOver = false;
  bool FIsFocused = false;
  bool FIsDragOver = false;
  bool FClickArmed = false;
  bool FDoubleClicked = false;
  TPressEnd FPressEnd;
  bool FOwnDesignGrips = false;
  bool FEffectImageStale = true;
  bool FDisableAlign = false;

 private:
  friend class TpxEffect;
  friend class TpxControl;  // hides its style object while a background paints
  // The layout pass's view of the object, as a parent and as a child.
  bool LayoutDisabled() const override { return IsDestroying(); }
  bool LayoutLoading() const override { return IsLoading(); }
  bool& LayoutGuard() override { return FDisableAlign; }
  float LayoutSize(int Axis) const override { return Axis == 0 ? FWidth : FHeight; }
  float LastLayoutSize(int Axis) const override { return Axis == 0 ? FLastWidth : FLastHeight; }
  void RememberLayoutSize() override;
  int LayoutChildCount() const override { return GetChildrenCount(); }
  ILayoutItem* LayoutChild(int Index) const override;
  bool LayoutAnyAligned() const override { return HasAlignedChildren(); }
  TLayoutBox LayoutBox() const override;
  void FitLayoutChild(ILayoutItem& Child) override;
  void LayoutDone() override;
  TLayoutAlign LayoutAlign() const override;
  bool LayoutCollected() const override { return FVisible; }
  bool LayoutVisible() const override { return FVisible; }
  float LayoutPosition(int Axis) const override;
  float LayoutPadding(int Axis, bool High) const override;
  void StoreLayoutPosition(const TLayoutVec& Position) override { StorePoint(FPosition.get(), Position[0], Position[1]); }
  void StoreLayoutSize(const TLayoutVec& Size) override;
  void ShiftLayoutPosition(const TLayoutVec& Delta, const std::array<bool, 2>& Move) override;
  void LayoutMatrixChanged() override { MatrixChanged(); }
  void LayoutRealign() override { Realign(); }
  // Stores a position or scale without its change callback.
  static void StorePoint(TpxPosition* P, float X, float Y);
  void MirrorNegativeSize(bool Horizontal);
  void MarkUpdateRectStale();
  // One image per effect, so that several enabled effects each draw their own result, with what it was
  // made at and for, so that it is drawn again only where a making would give it as it is.
  struct TEffectImage {
    TpxEffect* Effect = nullptr;
    TOwned<TpxBitmap> Image;
    // The object's absolute scale and size it was made at. Whole: the whole image, not the part a canvas
    // showed. Around: a draw inside it was refused for what was drawn around it, so that drawn elsewhere
    // it might show more. Lasting: what a making at a later paint gives too: not cut by its paint's
    // budget, with no text that stood in, nor an image inside that was not lasting.
    TpxPoint Scale{0, 0};
    TpxPoint Size{0, 0};
    bool Whole = false;
    bool Around = false;
    bool Lasting = false;
    // The draws its making made inside it and what they cost, which a paint that keeps it counts again once.
    int Draws = 0;
    int Cost = 0;
    // The object's making that made it (FMakings), the paint it was made in, and the last paint that
    // counted its draws.
    uint64_t Made = 0;
    uint64_t MadeIn = 0;
    uint64_t CountedIn = 0;
    // The image whose making counted its draws in CountedIn, as that making's draws: a paint that counts
    // that image's draws has counted these.
    TWeak<TpxVisualObject> Host;
    const TpxEffect* HostEffect = nullptr;
    uint64_t HostMade = 0;
    // Whether a later paint may draw it as it is: whole, lasting, and with nothing refused around it.
    bool Serves() const { return Image && Whole && Lasting && !Around; }
    // Counts it in the paint Paint, as the draws of the image whose making is under way, if any.
    void CountIn(uint64_t Paint);
    // Drawn in the paint Paint, into the image whose making is under way, if any, which then lasts only
    // while this one serves; counted there unless it was in this paint.
    void DrawnIn(uint64_t Paint);
  };
  // Where an effect's image lies and how large it is made.
  struct TEffectPlace;
  const TEffectImage* FindEffectImage(const TpxEffect* Effect) const;
  TEffectImage* FindEffectImage(const TpxEffect* Effect);
  TEffectImage& EffectImageSlot(TpxEffect* Effect);
  void DrawEffectImage(TpxCanvas* Canvas, TpxBitmap* Image, const TpxRect& R);
  // Whether Kept, an image of this object at the absolute scale S, is what a making would give in the paint
  // Paint; Replaced: the object has an effect that replaces its painting, made once in every paint.
  bool EffectImageHolds(const TEffectImage& Kept, TpxPoint S, uint64_t Paint, bool Stale, bool Replaced) const;
  // Whether the paint Paint counted Kept's draws already: itself, or an image whose making counted them.
  static bool EffectImageCounted(TEffectImage& Kept, uint64_t Paint);
  // Makes the image of the effect E at Place inside the draw Draw and draws it.
  void MakeEffectImage(TpxCanvas* Canvas, TpxEffect* E, const TEffectPlace& Place, const TReferenceDraw& Draw);
  // PaintTo's work, the object placed at Position at Scale.
  void PaintAt(TpxCanvas* Canvas, TpxPoint Position, TpxPoint Scale, TpxObject* NewParent, const TpxMatrix& Within);
  struct TPaintState;
  // Sets the in-paint state and the canvas of the object and every visual descendant, each as it was into
  // Found first.
  void LendPaintState(TpxCanvas* Canvas, std::vector<TPaintState>& Found);
  void StateChanged(const char* PropertyName);

  bool FHitTest = true;
  bool FClipChildren = false;
  TOwned<TpxBounds> FMargins;
  TpxAlign FAlign = vaNone;
  TOwned<TpxBounds> FPadding;
  TpxCanvas* FTempCanvas = nullptr;
  float FRotateAngle = 0;
  TOwned<TpxPosition> FPosition;
  TOwned<TpxPosition> FScale;
  TOwned<TpxPosition> FRotateCenter;
  bool FCanFocused = false;
  bool FClipParent = false;
  bool FDesignHide = false;
  bool FCanClipped = true;
  int16_t FCursor = 0;
  TpxDragMode FDragMode = pnDragManual;
  bool FDragDisableHighlight = false;
  std::u16string FHint;
  bool FShowHint = false;
  TWeak<TPopupMenu> FPopupMenu;
  bool FAbsEnabledStale = true;
  bool FEnabled = true;
  bool FAbsEnabled = true;
  float FHeight = 50;
  float FLastHeight = 50;
  float FWidth = 50;
  float FLastWidth = 50;
  bool FVisible = true;
  TpxMatrix FLocalMatrix = IdentityMatrix;
  TpxMatrix FAbsMatrix = IdentityMatrix;
  bool FAbsMatrixStale = true;
  std::vector<TEffectImage> FEffectImages;
  uint64_t FMakings = 0;  // the effect images it made so far
  bool FLocked = false;
  float FOpacity = 1;
  float FAbsOpacity = 1;
  bool FAbsOpacityStale = true;
  bool FInPaintTo = false;
  TpxRect FUpdateRect;
  bool FUpdateRectStale = true;
};

// Asks the object's scene to repaint the object's area, and tells every ancestor (InnerRepainted).
void RepaintObject(TpxVisualObject* O);
