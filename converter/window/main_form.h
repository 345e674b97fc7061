// TfrmMain: the program's window. Its whole client area is one 3D scene; the controls are 2D controls on
// screen layers inside it, the model hangs under MeshOwner and the camera in a rig of two dummies. The
// window is read from its "FORMDATA" resource; the handlers below are bound by name from there.
//
// The icons: right after the window's first paint, and then 500 ms after the last of a burst of changes
// (every change restarts a timer), the model is rendered once, offscreen at 1024 x 1024, reduced to 256
// with the drop shadow and drawn into the six previews. Saving writes the previews as they are, in the
// format that the file's name asks for (the format box follows it) or, for a name that asks for none, in
// the chosen format under the name with its extension added.
#pragma once

#include <cstdint>
#include <string>

#include "engine2d/input_types.h"
#include "host/forms.h"
#include "scene3d/vectors.h"
#include "host/scoped.h"

class TColorDialog;
class TMainMenu;
class TOpenDialog;
class TSaveDialog;
class TTimer;
class TolBitmap;
class TolBitmapList;
class TolCamera;
class TolDummy;
class TolLight;
class TolPosition;
class TolScene;
class TolVisualObject;
class TpxBitmap;
class TpxCheckBox;
class TpxControl;
class TpxImage;
class TpxLabel;
class TpxPopupBox;
class TpxListBox;
class TpxRectangle;
class TpxTrackBar;

// The form's components that the code uses: class and name, once. The layers are reached as 3D objects
// only (place, size, visibility), so their own class stays the form's business.
#define PICTAVO_MAIN_FORM_COMPONENTS(X)                                                                     \
  X(TolScene, olScene1)                                                                                     \
  X(TolVisualObject, Root2)                                                                                 \
  X(TolVisualObject, HintLayout)                                                                            \
  X(TolVisualObject, ScreenPNLayer2)                                                                        \
  X(TolVisualObject, ScreenPNLayer3)                                                                        \
  X(TolVisualObject, layerAbout)                                                                            \
  X(TolVisualObject, layerToolbar)                                                                          \
  X(TolDummy, CameraZ)                                                                                      \
  X(TolDummy, CameraX)                                                                                      \
  X(TolCamera, Camera1)                                                                                     \
  X(TolLight, Light1)                                                                                       \
  X(TolDummy, MeshOwner)                                                                                    \
  X(TOpenDialog, OpenDialog)                                                                                \
  X(TSaveDialog, icnsSave)                                                                                  \
  X(TSaveDialog, icoSave)                                                                                   \
  X(TSaveDialog, pngSave)                                                                                   \
  X(TTimer, UpdateTimer)                                                                                    \
  X(TolBitmapList, olBitmapList1)                                                                           \
  X(TColorDialog, ColorDialog1)                                                                             \
  X(TMainMenu, MainMenu1)                                                                                   \
  X(TpxTrackBar, TrackBar1)                                                                                 \
  X(TpxPopupBox, popupFormat)                                                                               \
  X(TpxImage, image16)                                                                                      \
  X(TpxImage, image32)                                                                                      \
  X(TpxImage, image48)                                                                                      \
  X(TpxImage, image64)                                                                                      \
  X(TpxImage, image128)                                                                                     \
  X(TpxImage, image256)                                                                                     \
  X(TpxListBox, MeshList)                                                                                   \
  X(TpxTrackBar, modelRotateX)                                                                              \
  X(TpxTrackBar, modelRotateY)                                                                              \
  X(TpxTrackBar, modelRotateZ)                                                                              \
  X(TpxLabel, modelRotateXlabel)                                                                            \
  X(TpxLabel, modelRotateYlabel)                                                                            \
  X(TpxLabel, modelRotateZlabel)                                                                            \
  X(TpxCheckBox, checkShadow)                                                                               \
  X(TpxTrackBar, shadowDirTrack)                                                                            \
  X(TpxTrackBar, shadowDistTrack)                                                                           \
  X(TpxTrackBar, shadowOpacityTrack)                                                                        \
  X(TpxTrackBar, shadowSoftnessTrack)                                                                       \
  X(TpxLabel, shadowDirLabel)                                                                               \
  X(TpxLabel, shadowDistLabel)                                                                              \
  X(TpxLabel, shadowOpacityLabel)                                                                           \
  X(TpxLabel, shadowSoftnessLabel)                                                                          \
  X(TpxRectangle, shadowColorRect)                                                                          \
  X(TpxLabel, labelVersion)

// The web targets of the about box.
extern const char* const MakerWebSite;
extern const char* const LibraryWebSite;
extern const char* const ManualWebSite;

class TfrmMain : public TForm {
  DECLARE_PUBLISHED(TfrmMain, TForm)
 public:
  explicit TfrmMain(TComponent* AOwner);

  DECLARE_FORM_PARTS(PICTAVO_MAIN_FORM_COMPONENTS)

  // --- Start-up, loading, rendering, saving.

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void btnLoadClick(TObject* Sender);
  // Loads a .3ds or .md3 file (extension in any case). A load that fails (no such file, another kind of
  // file, a file that cannot be read, a model with no face that has area) changes nothing and raises
  // EModelFileError, whose message names the file and says why.
  void LoadModel(const std::string& FileName);
  // One list entry per child of MeshOwner, nothing selected.
  void BuildMeshList();
  void MeshVisibleChange(TObject* Sender);
  void MeshColorClick(TObject* Sender);
  void MeshMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y,
                   const TolVector& RayPos, const TolVector& RayDir);
  // The debounce: the render runs once, 500 ms after the last change.
  void RestartUpdateTimer();
  void UpdateTimerTimer(TObject* Sender);
  void RenderIcons();
  void btnSaveClick(TObject* Sender);
  // Writes the previews as the icon that Name's extension asks for (".icns", ".ico", ".png"), in any case;
  // nothing for another name.
  void SaveIcon(const std::string& Name);

  // --- The view and the panels.

  void Root2MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y,
                      const TolVector& RayPos, const TolVector& RayDir);
  void Root2MouseMove(TObject* Sender, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                      const TolVector& RayDir);
  void Root2MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y,
                    const TolVector& RayPos, const TolVector& RayDir);
  void Root2MouseWheel(TObject* Sender, TShiftState Shift, int32_t WheelDelta, const TolPoint& MousePoint,
                       bool& Handled);
  void TrackBar1Change(TObject* Sender);
  void modelRotateXChange(TObject* Sender);
  void modelRotateYChange(TObject* Sender);
  void modelRotateZChange(TObject* Sender);
  void MeshListChange(TObject* Sender);
  void checkShadowChange(TObject* Sender);
  void shadowDirTrackChange(TObject* Sender);
  void shadowDistTrackChange(TObject* Sender);
  void shadowOpacityTrackChange(TObject* Sender);
  void shadowSoftnessTrackChange(TObject* Sender);
  void shadowColorClick(TObject* Sender);
  void FormResize(TObject* Sender);
  void btnAboutClick(TObject* Sender);
  void btnAboutCloseClick(TObject* Sender);
  void Label5MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void Label6MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void BitmapButton1Click(TObject* Sender);
  void Exit1Click(TObject* Sender);

  // --- State, for the program and its tests.

  // The last icon frame, 1024 x 1024, in one set of pixels: the 3D bitmap the device reads it back into
  // and a 2D bitmap over the same pixels, which the icons are reduced from. Nil until the first render.
  TolBitmap* RenderBitmap() const { return FRenderBitmap.get(); }
  TpxBitmap* PreviewBitmap() const { return FPreviewBitmap.get(); }
  const std::string& FileName() const { return FFileName; }
  bool Dragging() const { return FDragging; }
  // Counts the renders, so that a test can wait for the previews.
  uint64_t RenderCount() const { return FRenderCount; }

 protected:
  // Finds the components the code uses once the form is read, before OnCreate.
  void Loaded() override;

 private:
  // The entries of BuildMeshList.
  void FillMeshList();
  // The mesh that the list's selected entry stands for; nil when none.
  TolVisualObject* SelectedMesh() const;
  // Asks the colour dialog for a new colour of a swatch; true when it was confirmed.
  bool PickSwatchColor(TpxRectangle* Swatch);
  // Sets a value label to the rounded value of a track, with a suffix.
  void ShowTrackValue(TpxLabel* Label, float Value, const char* Suffix = "");
  // Turns the model about one axis to a track's value and shows it.
  void RotateModel(TpxTrackBar* Track, TpxLabel* Label, void (TolPosition::*SetAngle)(float));

  TOwned<TolBitmap> FRenderBitmap;
  TOwned<TpxBitmap> FPreviewBitmap;  // over FRenderBitmap's pixels, so freed first
  std::string FFileName;
  TolPoint FLastMouse{};
  bool FDragging = false;
  uint64_t FRenderCount = 0;
  bool FTrimAfterRender = false;  // a model was loaded and its first previews are still to come
};

extern TfrmMain* frmMain;

// Exchanges bits 0-7 and 16-23, keeping the rest: ARGB to the colour dialog's 0x00BBGGRR and back.
constexpr uint32_t SwapRedBlue(uint32_t Color) {
  return (Color & 0xFF00FF00u) | ((Color & 0xFFu) << 16) | ((Color >> 16) & 0xFFu);
}
