// The main window's view control (orbit, drag and zoom), its rotation, mesh and shadow panels, the about
// box and its links.
#include <cmath>

#include "controls2d/list_box.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "converter/window/main_form.h"
#include "engine2d/shapes.h"
#include "host/application.h"
#include "host/forms.h"
#include "host/sysutils.h"
#include "host/utf.h"
#include "scene3d/canvas3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/positions.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"

const char* const MakerWebSite = "https://pictavo.example/";
const char* const LibraryWebSite = "https://pictavo.example/libraries/";
const char* const ManualWebSite = "https://pictavo.example/manual/";

namespace {

// The camera comes no closer to the model than this.
constexpr float NearestCamera = -2;

// Where the about box rests above the window's top edge, hidden, and where it shows.
float AboutHiddenY(TolVisualObject* About, TolVisualObject* Toolbar) {
  return -(About->Height() / 2) - Toolbar->Height();
}
float AboutShownY(TolVisualObject* About, TolVisualObject* Toolbar) {
  return float(Trunc(About->Height() / 2)) + Toolbar->Height();
}

}  // namespace

void TfrmMain::ShowTrackValue(TpxLabel* Label, float Value, const char* Suffix) {
  Label->SetText(Utf8ToUtf16(IntToStr(Round(Value)) + Suffix));
}

// ---------------------------------------------------------------------------------------------
// The view

void TfrmMain::Root2MouseDown(TObject*, TMouseButton Button, TShiftState, float X, float Y, const TolVector&,
                              const TolVector&) {
  if (Button != mbLeft && Button != mbRight) return;
  FLastMouse = TolPoint{X, Y, 0};
  MeshList->SetItemIndex(-1);
  Root2->SetAutoCapture(true);
  FDragging = true;
}

void TfrmMain::Root2MouseMove(TObject*, TShiftState Shift, float X, float Y, const TolVector&, const TolVector&) {
  if (!Shift.Contains(ssLeft) || !FDragging) return;
  if (!Shift.Contains(ssShift)) {
    // One pixel turns the rig by one degree about the scene's Z axis and its own X axis.
    CameraZ->RotateAngle()->SetZ(CameraZ->RotateAngle()->Z() + (X - FLastMouse.X));
    CameraX->RotateAngle()->SetX(CameraX->RotateAngle()->X() + (Y - FLastMouse.Y));
  } else if (TolCanvas* C = MeshOwner->GetCanvas()) {
    // The model follows the pointer on a plane through its centre: facing the camera, or with Ctrl the
    // horizontal one. X and Y are in Root2's coordinates, the window's pixels.
    const TolVector PlanePoint = MeshOwner->GetAbsolutePosition();
    const TolVector Normal = Shift.Contains(ssCtrl) ? TolVector{0, 0, 1, 0} : Camera1->GetAbsoluteUp();
    TolVector Hit[2];
    bool Found = true;
    const TolPoint Points[2] = {Root2->LocalToAbsolute(FLastMouse), Root2->LocalToAbsolute(TolPoint{X, Y, 0})};
    for (int I = 0; I < 2 && Found; ++I) {
      TolVector Pos, Dir;
      C->Pick(MeshOwner->Projection() == olProjectionScreen, Points[I].X, Points[I].Y, Pos, Dir);
      Found = RayCastPlaneIntersect3D(Pos, Dir, PlanePoint, Normal, Hit[I]);
    }
    // A ray parallel to the plane, or meeting it behind the camera, moves nothing.
    if (Found) {
      if (TolVisualObject* Parent = MeshOwner->Parent() ? MeshOwner->Parent()->AsVisualObject() : nullptr)
        for (TolVector& H : Hit) H = Parent->AbsoluteToLocalVector(H);
      const TolPoint P = MeshOwner->Position()->GetPoint();
      MeshOwner->Position()->SetPoint(
          TolPoint{P.X + (Hit[1].X - Hit[0].X), P.Y + (Hit[1].Y - Hit[0].Y), P.Z + (Hit[1].Z - Hit[0].Z)});
    }
  } else {
    return;
  }
  FLastMouse = TolPoint{X, Y, 0};
  RestartUpdateTimer();
}

void TfrmMain::Root2MouseUp(TObject*, TMouseButton, TShiftState, float, float, const TolVector&, const TolVector&) {
  FDragging = false;
}

void TfrmMain::Root2MouseWheel(TObject*, TShiftState, int32_t WheelDelta, const TolPoint&, bool&) {
  const float Step = float(double(WheelDelta) / 120 * 0.3);
  const TolPoint P = Camera1->Position()->GetPoint();
  Camera1->Position()->SetPoint(TolPoint{P.X, P.Y + Step, P.Z});
  if (Camera1->Position()->Y() > NearestCamera) Camera1->Position()->SetY(NearestCamera);
  // The track keeps the camera within its range through its change handler.
  TrackBar1->SetValue(Camera1->Position()->Y());
  RestartUpdateTimer();
}

void TfrmMain::TrackBar1Change(TObject*) {
  Camera1->Position()->SetY(TrackBar1->Value());
  RestartUpdateTimer();
}

// ---------------------------------------------------------------------------------------------
// The panels

void TfrmMain::RotateModel(TpxTrackBar* Track, TpxLabel* Label, void (TolPosition::*SetAngle)(float)) {
  (MeshOwner->RotateAngle()->*SetAngle)(Track->Value());
  ShowTrackValue(Label, Track->Value());
  RestartUpdateTimer();
}

void TfrmMain::modelRotateXChange(TObject*) { RotateModel(modelRotateX, modelRotateXlabel, &TolPosition::SetX); }

void TfrmMain::modelRotateYChange(TObject*) { RotateModel(modelRotateY, modelRotateYlabel, &TolPosition::SetY); }

void TfrmMain::modelRotateZChange(TObject*) { RotateModel(modelRotateZ, modelRotateZlabel, &TolPosition::SetZ); }

void TfrmMain::MeshListChange(TObject*) {
  for (TolShape* Shape : MeshOwner->ChildrenOf<TolShape>()) Shape->Material()->SetFillMode(olSolid);
  if (auto* Shape = dynamic_cast<TolShape*>(SelectedMesh())) Shape->Material()->SetFillMode(olWireframe);
}

void TfrmMain::checkShadowChange(TObject*) { RestartUpdateTimer(); }

void TfrmMain::shadowDirTrackChange(TObject*) {
  ShowTrackValue(shadowDirLabel, shadowDirTrack->Value());
  RestartUpdateTimer();
}

void TfrmMain::shadowDistTrackChange(TObject*) {
  ShowTrackValue(shadowDistLabel, shadowDistTrack->Value());
  RestartUpdateTimer();
}

void TfrmMain::shadowOpacityTrackChange(TObject*) {
  ShowTrackValue(shadowOpacityLabel, shadowOpacityTrack->Value(), "%");
  RestartUpdateTimer();
}

void TfrmMain::shadowSoftnessTrackChange(TObject*) {
  // The track's 20 .. 100 shows as 2 .. 10.
  ShowTrackValue(shadowSoftnessLabel, shadowSoftnessTrack->Value() / 10);
  RestartUpdateTimer();
}

void TfrmMain::shadowColorClick(TObject*) {
  PickSwatchColor(shadowColorRect);
  RestartUpdateTimer();
}

void TfrmMain::FormResize(TObject*) {
  HintLayout->Position()->SetY(float(ClientHeight()) - HintLayout->Height());
  HintLayout->Position()->SetX(float(Trunc(ClientWidth() / 2.0)));
}

// ---------------------------------------------------------------------------------------------
// The about box

void TfrmMain::btnAboutClick(TObject*) {
  layerAbout->SetVisible(true);
  layerAbout->Position()->SetX(float(Trunc(ClientWidth() / 2.0)));
  layerAbout->Position()->SetY(AboutHiddenY(layerAbout, layerToolbar));
  layerAbout->Position()->SetZ(5);
  layerAbout->AnimateFloat("Position.Y", AboutShownY(layerAbout, layerToolbar), 0.5f);
  layerAbout->AnimateFloat("Position.Z", 0, 0.5f);
}

void TfrmMain::btnAboutCloseClick(TObject*) {
  const TWeak<TolVisualObject> About = layerAbout;
  layerAbout->AnimateFloat("Position.Z", 5, 0.2f);
  layerAbout->AnimateFloatWait("Position.Y", AboutHiddenY(layerAbout, layerToolbar), 0.5f);
  // The wait runs the message loop: the window, and this form with it, may have gone meanwhile.
  if (About) About->SetVisible(false);
}

void TfrmMain::Label5MouseUp(TObject*, TMouseButton, TShiftState, float, float) { ShellOpen(MakerWebSite); }

void TfrmMain::Label6MouseUp(TObject*, TMouseButton, TShiftState, float, float) { ShellOpen(LibraryWebSite); }

void TfrmMain::BitmapButton1Click(TObject*) { ShellOpen(ManualWebSite); }

void TfrmMain::Exit1Click(TObject*) { Application->Terminate(); }
