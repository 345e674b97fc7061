// A scene host for tests: records what the objects ask of it.
#pragma once

#include <vector>

#include "engine2d/canvas.h"
#include "engine2d/object.h"
#include "engine2d/visual_object.h"

class TFakeScene : public TComponent, public IpnScene {
  DECLARE_CLASS(TFakeScene, TComponent)
 public:
  explicit TFakeScene(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  std::vector<TpxObject*> Roots;
  std::vector<TpxRect> UpdateRects;
  std::vector<TComponent*> Removed;
  bool DisableUpdate = false;
  bool DesignTime = false;
  TpxCanvas* Canvas = nullptr;
  TpxVisualObject* Selected = nullptr;
  TpxVisualObject* Captured = nullptr;
  TpxVisualObject* Focused = nullptr;
  std::vector<TpxObject*> AutoDragged;
  std::vector<TpxObject*> DesignDblClicked;
  TpxPoint MousePos{0, 0};
  // Added by ClientToScreen: where the client area lies on the screen.
  TPoint ScreenOrigin{0, 0};
  TpxResources* Style = nullptr;
  int UpdateResourceCalls = 0;
  bool Transparency = false;

  void AddObject(TpxObject* AObject) override {
    Roots.push_back(AObject);
    AObject->SetScene(this);
  }
  void RemoveObject(TpxObject* AObject) override {
    std::erase(Roots, AObject);
    AObject->SetScene(nullptr);
  }
  void BeginUpdate() override { DisableUpdate = true; }
  void EndUpdate() override { DisableUpdate = false; }
  void EndUpdateNoDraw() override { DisableUpdate = false; }
  bool StartWindowDrag() override { return false; }
  bool StartWindowResize() override { return false; }
  void AddUpdateRect(const TpxRect& R) override { UpdateRects.push_back(R); }
  void InsertObject(const std::string&) override {}
  bool GetDisableUpdate() const override { return DisableUpdate; }
  void SetDisableUpdate(bool Value) override { DisableUpdate = Value; }
  bool GetDesignTime() const override { return DesignTime; }
  TpxCanvas* GetCanvas() const override { return Canvas; }
  TpxObject* GetRoot() const override { return Roots.empty() ? nullptr : Roots.front(); }
  TComponent* GetOwner() const override { return Owner(); }
  TComponent* GetComponent() const override { return const_cast<TFakeScene*>(this); }
  TpxResources* GetStyle() const override { return Style; }
  bool GetTransparency() const override { return Transparency; }
  // As a scene does: every control of the tree looks its template up again.
  void UpdateResource() override {
    ++UpdateResourceCalls;
    if (TpxObject* Root = GetRoot()) Root->UpdateStyle();
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) Removed.push_back(AComponent);
  }
  TpxVisualObject* GetSelected() const override { return Selected; }
  TpxVisualObject* GetDesignPlaceObject() const override { return nullptr; }
  int GetUpdateRectsCount() const override { return static_cast<int>(Rects().size()); }
  TpxRect GetUpdateRect(int Index) const override { return Rects()[static_cast<size_t>(Index)]; }
  void SetCaptured(TpxVisualObject* Value) override { Captured = Value; }
  TpxVisualObject* GetCaptured() const override { return Captured; }
  // Moves the focus as a scene window does.
  void SetFocused(TpxVisualObject* Value) override {
    if (Value == Focused) return;
    if (Focused) Focused->KillFocus();
    Focused = Value;
    if (Focused) Focused->EnterFocus();
  }
  TpxVisualObject* GetFocused() const override { return Focused; }
  // As a host does: the links into a subtree that leaves go.
  bool LetGoOf(TpxObject* Subtree) override {
    const bool C = Captured && Subtree->IsInSubtree(Captured), F = Focused && Subtree->IsInSubtree(Focused);
    if (C) Captured = nullptr;
    if (F) SetFocused(nullptr);
    return C || F;
  }
  void DesignDblClick(TpxObject* AObject) override { DesignDblClicked.push_back(AObject); }
  TpxPoint GetMousePos() const override { return MousePos; }
  TPoint ClientToScreen(TPoint P) const override { return TPoint{P.X + ScreenOrigin.X, P.Y + ScreenOrigin.Y}; }
  void BeginAutoDrag(TpxObject* AObject) override { AutoDragged.push_back(AObject); }
  void SetSelected(TpxObject*) override {}

  // Paints Root, a root object of the scene, whole into the canvas, as the scene window's paint does.
  void PaintRoot(TpxVisualObject* Root) {
    UpdateRects = {TpxRect{0, 0, Root->Width(), Root->Height()}};
    PaintTree(Root, false);
  }
  // Paints only the part Part of Root, as the scene window paints the rectangles a change asked for:
  // clipped to them, the objects that reach none left out, and what is asked meanwhile left for a later
  // paint.
  void PaintPart(TpxVisualObject* Root, const TpxRect& Part) {
    struct TPainting {
      std::vector<TpxRect>& Rects;
      ~TPainting() { Rects.clear(); }
    } Painting{PaintingRects};
    PaintingRects = {Part};
    PaintTree(Root, true);
  }

 private:
  std::vector<TpxRect> PaintingRects;
  const std::vector<TpxRect>& Rects() const { return PaintingRects.empty() ? UpdateRects : PaintingRects; }
  void PaintTree(TpxVisualObject* Root, bool Clip) {
    const TDrawPaint Paint(Canvas->DrawBudget());
    const TpxCanvasScene Scene(Canvas);
    if (!Scene.Drawn()) return;
    if (Clip) {
      Canvas->ResetClipRect();
      Canvas->SetMatrix(IdentityMatrix);
      Canvas->SetClipRects(Rects());
    }
    Canvas->SetMatrix(Root->GetAbsoluteMatrix());
    Root->BeforePaint();
    Root->Paint();
    Root->PaintChildren();
  }
};
