// The 3D widgets: a material-carrying base and a nine-slice textured rectangle, a label, a push
// button, a check box, a radio button with groups, a movable window, a close button and a size grip.
// They take their look from the default widget styles and react to the scene's mouse input; the states
// that styles show are announced as the triggers "IsPressed" and "IsChecked".
#pragma once

#include <string>

#include "host/modules.h"
#include "host/scoped.h"
#include "scene3d/mesh_data.h"
#include "widgets3d/control3d.h"

class TolMaterialControl : public TolControl {
  DECLARE_PUBLISHED(TolMaterialControl, TolControl)
 public:
  // Diffuse #FFE0E0E0, unlit; 100 x 25.
  explicit TolMaterialControl(TComponent* AOwner);

  // After the style: the canvas takes the material, its diffuse faded by the absolute opacity.
  void BeforePaint() override;
  void Render() override {}

  TolMaterial* Material() const { return FMaterial.get(); }
  // Copies.
  void SetMaterial(TolMaterial* Value) { FMaterial->Assign(Value); }

 protected:
  virtual void MaterialChanged(TObject* Sender);

 private:
  TOwned<TolMaterial> FMaterial;
};

// The material's texture on a quad, cut in nine: with MaterialBitmapMargins (texels of the texture
// rectangle, widget units on the quad) the corners keep their size and the edges and the centre
// stretch.
class TolRectangle : public TolMaterialControl {
  DECLARE_PUBLISHED(TolRectangle, TolMaterialControl)
 public:
  explicit TolRectangle(TComponent* AOwner);

  void Render() override;

  TolBitmapRect* MaterialBitmapMargins() const { return FMargins.get(); }
  // Copies.
  void SetMaterialBitmapMargins(TolBitmapRect* Value) { FMargins->Assign(Value); }
  // The mesh of the last Render.
  TolMeshData* Mesh() const { return FMesh.get(); }

 private:
  TOwned<TolBitmapRect> FMargins;
  TOwned<TolMeshData> FMesh;
};

// The quad of a nine-slice rectangle in the unit box: with no margin the unit quad; otherwise nine
// quads, row by row from the top left, whose outer cuts lie Margins (left, top, right, bottom) in from
// the edges, in units of the Width x Height box on the quad and of the TexWidth x TexHeight texture in
// the texture coordinates. Margins that do not fit are scaled down together until their cuts meet; a
// negative margin, or one that is not a number, is none.
void BuildNineSliceMesh3D(TolMeshData& Mesh, const TolBitmapRect& Margins, float Width, float Height, float TexWidth,
                          float TexHeight);

class TolLabel : public TolTextControl {
  DECLARE_PUBLISHED(TolLabel, TolTextControl)
 public:
  using TolTextControl::TolTextControl;
};

class TolButton : public TolTextControl {
  DECLARE_PUBLISHED(TolButton, TolTextControl)
 public:
  explicit TolButton(TComponent* AOwner);

  // OnClick, when the pointer is still over the button.
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
               const TolVector& RayDir) override;
  // The release decides on OnClick, not the visual object's click.
  void Click() override {}

  bool IsPressed() const { return FPress.IsPressed; }
};

class TolCheckBox : public TolTextControl {
  DECLARE_PUBLISHED(TolCheckBox, TolTextControl)
 public:
  explicit TolCheckBox(TComponent* AOwner);

  // Toggles IsChecked when the pointer is still over the box.
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
               const TolVector& RayDir) override;

  bool IsPressed() const { return FPress.IsPressed; }
  bool IsChecked() const { return FIsChecked; }
  // A change triggers "IsChecked" and fires OnChange.
  virtual void SetIsChecked(bool Value);

  TNotifyEvent OnChange;

 protected:
  // The new style shows the current state.
  void ApplyStyleParts() override;
  // Stores the value, triggers "IsChecked", fires OnChange last (it may free the widget).
  void StoreChecked(bool Value);

  bool FIsChecked = false;
};

// A check box that belongs to the group of its siblings with the same GroupName: checking it unchecks
// the others, and a group keeps one button checked.
class TolRadioButton : public TolCheckBox {
  DECLARE_PUBLISHED(TolRadioButton, TolCheckBox)
 public:
  using TolCheckBox::TolCheckBox;

  // Unchecking is refused while no other member of the group is checked.
  void SetIsChecked(bool Value) override;

  // Compared with regard to case.
  const std::string& GroupName() const { return FGroupName; }
  void SetGroupName(const std::string& Value) { FGroupName = Value; }

 private:
  std::string FGroupName;
};

// A panel with a title that the mouse moves when CanMove.
class TolWindow : public TolTextControl {
  DECLARE_PUBLISHED(TolWindow, TolTextControl)
 public:
  // 100 x 100, a bold caption.
  explicit TolWindow(TComponent* AOwner);

  bool CanMove() const { return FCanMove; }
  void SetCanMove(bool Value) { FCanMove = Value; }

 protected:
  void Dragged(float DX, float DY) override;

 private:
  bool FCanMove = true;
};

class TolCloseButton : public TolControl {
  DECLARE_PUBLISHED(TolCloseButton, TolControl)
 public:
  using TolControl::TolControl;

  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                 const TolVector& RayDir) override;
  // OnClick after a press on the button.
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
               const TolVector& RayDir) override;
  // A press released elsewhere is over: a later release here alone does not click.
  void MouseLeave() override;
  void Click() override {}

 private:
  bool FDown = false;
};

// Resizes its parent with the mouse, about the parent's centre, never below no size.
class TolSizeGrip : public TolControl {
  DECLARE_PUBLISHED(TolSizeGrip, TolControl)
 public:
  // 20 x 20.
  explicit TolSizeGrip(TComponent* AOwner);

 protected:
  void DragStarted() override;
  void Dragged(float DX, float DY) override;

 private:
  // What the drag would have taken off the parent's width and height beyond no size: the pointer
  // comes back that far before the parent grows again, so the edge stays under the pointer.
  float FShortWidth = 0, FShortHeight = 0;
};

// The widgets' module: registers the widgets with component streaming and the frame in the 3D class
// registry; its shut-down frees the default widget styles.
extern const TModuleInfo Widgets3DModule;
