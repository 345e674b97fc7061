// The main window on the display-free back end: the real form read from its resource, driven through its
// handlers with scripted dialog answers and the manual clock. Start-up, loading, the mesh list, the
// debounce, the previews, saving, and the arithmetic of the view and the panels.
#include "converter/window/main_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/expanders.h"
#include "controls2d/list_box.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "converter/window/converter_module.h"
#include "converter/models/model_errors.h"
#include "converter/models/chunk_tree_3ds.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "engine2d/filter_gdiplus.h"
#include "engine2d/image_shapes.h"
#include "engine2d/shapes.h"
#include "host/application.h"
#include "host/dialogs.h"
#include "host/file_writer.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/menus.h"
#include "host/timer.h"
#include "host/utf.h"
#include "resources/resources.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/converter/models/builder_3ds.h"
#include "tests/converter/models/builder_md3.h"
#include "tests/converter/icons/icon_test_util.h"
#include "tests/scope_guards.h"
#include "tests/scoped_locale.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& P, const std::vector<uint8_t>& Bytes) {
  std::ofstream F(P, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

// A model of two triangles, each a mesh of its own.
std::vector<uint8_t> TwoMesh3DS() {
  using namespace b3ds;
  return Scene({MeshObject("Left", {Triangle()}), MeshObject("Right", {Triangle()})});
}

std::vector<uint8_t> OneSurfaceMD3() {
  bmd3::Model M;
  M.Surfaces = {bmd3::Triangle("barrel")};
  return bmd3::Build(M);
}

std::string Text(TpxTextControl* C) { return Utf16ToUtf8(C->GetText()); }

class MainForm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartModule(ResourcesModule);
    StartModule(ConverterModule);
  }
  static void TearDownTestSuite() { StopModules(); }

  void SetUp() override {
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
    ASSERT_TRUE(Loop && Widgets);
    Loop->ClearShownExceptions();
    DialogScript().Clear();
    F = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
    ShowUntilRendered();
    std::string Template = (fs::temp_directory_path() / "pictavo-form-XXXXXX").string();
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    Dir = Template;
  }
  void TearDown() override {
    EXPECT_TRUE(DialogScript().Empty()) << "every scripted answer is used";
    DialogScript().Clear();
    SetFileWriteFault(nullptr);
    Free(F);
    std::error_code E;
    fs::remove_all(Dir, E);
  }

  // Shows the window and lets it paint, after which its first previews are rendered.
  void ShowUntilRendered() {
    F->Show();
    for (int I = 0; I < 10 && F->RenderCount() == 0; ++I) Loop->ProcessMessages();
    ASSERT_EQ(F->RenderCount(), 1u);
  }
  bool HasDevice() const { return F->RenderCount() > 0 && F->PreviewBitmap()->Bits()[512 * 1024 + 512] != 0; }
  // Lets the debounce run out; true when it rendered.
  bool Debounced() {
    const uint64_t Before = F->RenderCount();
    Loop->Advance(499);
    if (F->RenderCount() != Before) return false;
    Loop->Advance(1);
    return F->RenderCount() == Before + 1;
  }
  TpxListBoxItem* Entry(int I) const { return F->MeshList->GetItem(I); }
  // The parts of a list entry: visibility box, name, colour button.
  template <class T>
  T* Part(int I) const {
    TpxListBoxItem* It = Entry(I);
    for (int C = 0; It && C < It->GetChildrenCount(); ++C)
      if (auto* P = dynamic_cast<T*>(It->GetChild(C))) return P;
    return nullptr;
  }
  TolShape* Mesh(int I) const { return dynamic_cast<TolShape*>(F->MeshOwner->GetChild(I)); }
  std::vector<uint32_t> Preview256() const { return icontest::PixelsOf(*F->image256->Bitmap()); }

  THeadlessEventLoop* Loop = nullptr;
  THeadlessWidgetSet* Widgets = nullptr;
  TfrmMain* F = nullptr;
  fs::path Dir;
};

TEST_F(MainForm, StartsWithTheRoundedCubeListedAndRenderedAndItsPanelsAsStored) {
  ASSERT_EQ(F->MeshList->GetCount(), 1);
  EXPECT_EQ(Utf16ToUtf8(Part<TpxText>(0)->Text()), "Rounded Cube");
  auto* Swatch = dynamic_cast<TpxRectangle*>(Part<TpxSpeedButton>(0)->LinkedObject.Get());
  ASSERT_NE(Swatch, nullptr);
  EXPECT_EQ(Swatch->Fill()->GetColor(), "#FFEE6F8C");
  EXPECT_EQ(Entry(0)->LinkedObject, F->MeshOwner->GetChild(0));
  EXPECT_EQ(F->MeshOwner->GetChild(0)->LinkedObject, Entry(0));
  EXPECT_EQ(F->MeshList->ItemIndex(), -1);
  EXPECT_EQ(F->RenderCount(), 1u) << "rendered once at start, not through the timer";
  EXPECT_FALSE(F->UpdateTimer->Enabled());
  EXPECT_EQ(F->MainMenu1->Items()->Count(), 0);
  EXPECT_EQ(Text(F->labelVersion), "Version 1.15");
  for (TpxImage* I : {F->image16, F->image32, F->image48, F->image64, F->image128, F->image256})
    EXPECT_EQ(I->Bitmap()->Width(), I->Width());
  // The rotation thumbs stand at 2 while their labels read 0 and the model is not turned.
  EXPECT_EQ(F->modelRotateX->Value(), 2);
  EXPECT_EQ(Text(F->modelRotateXlabel), "0");
  EXPECT_EQ(F->MeshOwner->RotateAngle()->X(), 0);
  EXPECT_EQ(Text(F->shadowOpacityLabel), "60%");
  EXPECT_EQ(Text(F->shadowSoftnessLabel), "3");
  EXPECT_EQ(F->popupFormat->ItemIndex(), 0);
}

// The window's first paint needs neither the first previews nor their 1024 x 1024 render: it comes
// first, and the previews are rendered right after it, not through the debounce.
TEST_F(MainForm, TheWindowPaintsBeforeItsFirstPreviewsWhichFollowAtOnce) {
  Free(F);
  F = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
  EXPECT_EQ(F->RenderCount(), 0u);
  EXPECT_EQ(F->RenderBitmap(), nullptr) << "the render's bitmap is made with the first render";
  F->Show();
  auto* View = dynamic_cast<THeadlessWindow*>(F->olScene1->Handle());
  ASSERT_NE(View, nullptr);
  Loop->ProcessMessages();  // the paints asked for when the windows were made
  EXPECT_GT(View->PaintCount, 0);
  EXPECT_EQ(F->RenderCount(), 0u);
  const int Painted = View->PaintCount;
  Loop->ProcessMessages();
  EXPECT_EQ(F->RenderCount(), 1u);
  EXPECT_FALSE(F->UpdateTimer->Enabled());
  ASSERT_NE(F->RenderBitmap(), nullptr);
  Loop->ProcessMessages();
  EXPECT_GT(View->PaintCount, Painted) << "the previews are shown";
  Loop->Advance(1000);
  EXPECT_EQ(F->RenderCount(), 1u) << "once";
}

// The smallest window shows the view, every preview and the hint bar whole: the wider side panel (279)
// on both sides of the hint bar (345) centred in the window; below the tool bar (62) the previews down to
// the 256 one's box, at 274 in its panel and 290 high.
TEST_F(MainForm, TheSmallestWindowIsTheOneInWhichTheViewThePreviewsAndTheHintBarAreWhole) {
  EXPECT_EQ(F->Constraints()->MinWidth(), 2 * 279 + 345);
  EXPECT_EQ(F->Constraints()->MinHeight(), 62 + 274 + 290);
}

TEST_F(MainForm, EveryChangeRestartsTheDebounceWhichRendersOnceHalfASecondAfterTheLast) {
  const uint64_t Start = F->RenderCount();
  F->modelRotateZ->SetValue(40);
  Loop->Advance(300);
  F->shadowDistTrack->SetValue(5);
  Loop->Advance(300);
  EXPECT_EQ(F->RenderCount(), Start) << "the second change restarted the wait";
  Loop->Advance(200);
  EXPECT_EQ(F->RenderCount(), Start + 1);
  Loop->Advance(2000);
  EXPECT_EQ(F->RenderCount(), Start + 1) << "the timer disables itself";
  EXPECT_FALSE(F->UpdateTimer->Enabled());
}

TEST_F(MainForm, LoadingByExtensionInAnyCase) {
  WriteFile(Dir / "two.3DS", TwoMesh3DS());
  WriteFile(Dir / "barrel.MD3", OneSurfaceMD3());

  F->LoadModel((Dir / "two.3DS").string());
  ASSERT_EQ(F->MeshList->GetCount(), 2);
  EXPECT_EQ(Utf16ToUtf8(Part<TpxText>(1)->Text()), "Right");
  EXPECT_TRUE(Mesh(0)->HitTest()) << "a listed mesh can be picked in the view";
  EXPECT_TRUE(Debounced());

  // A model that loads drops the drag offset of the one before.
  F->MeshOwner->Position()->SetPoint(TolPoint{0.5f, -1, 2});
  F->LoadModel((Dir / "barrel.MD3").string());
  ASSERT_EQ(F->MeshList->GetCount(), 1);
  EXPECT_EQ(F->FileName(), (Dir / "barrel.MD3").string());
  EXPECT_EQ(F->MeshOwner->Position()->GetPoint(), (TolPoint{0, 0, 0}));
  EXPECT_TRUE(F->UpdateTimer->Enabled());
}

// A load that fails changes nothing: the model the user turned, moved, recoloured, partly hid and
// selected stays, with its list entries, its name and its previews; the message names the file and
// says what is wrong.
TEST_F(MainForm, ALoadThatFailsKeepsTheModelAndSaysWhy) {
  WriteFile(Dir / "two.3ds", TwoMesh3DS());
  F->LoadModel((Dir / "two.3ds").string());
  ASSERT_EQ(F->MeshList->GetCount(), 2);
  F->modelRotateZ->SetValue(40);
  F->MeshOwner->Position()->SetPoint(TolPoint{0.5f, -1, 2});
  Part<TpxCheckBox>(1)->SetIsChecked(false);
  DialogScript().Color(0x00336699);
  F->MeshColorClick(Part<TpxSpeedButton>(0));
  F->MeshList->SetItemIndex(0);
  EXPECT_TRUE(Debounced());

  std::vector<uint8_t> Cut = TwoMesh3DS();
  const size_t Whole = Cut.size();
  Cut.resize(40);
  // Cut where the second mesh starts, after the main and editor chunks' headers and the first mesh: what
  // is there reads as a model of one mesh.
  std::vector<uint8_t> Half = TwoMesh3DS();
  const size_t HalfSize = 12 + b3ds::MeshObject("Left", {b3ds::Triangle()}).size();
  Half.resize(HalfSize);
  const std::string Notes = "These are notes.\n";
  const std::vector<uint8_t> NotesBytes(Notes.begin(), Notes.end());
  WriteFile(Dir / "cut.3ds", Cut);
  WriteFile(Dir / "half.3ds", Half);
  ASSERT_EQ(::mkfifo((Dir / "pipe.3ds").c_str(), 0600), 0);
  WriteFile(Dir / "notes.3ds", NotesBytes);
  WriteFile(Dir / "notes.txt", NotesBytes);
  WriteFile(Dir / "empty.md3", {});
  // A model the user may not read; the folder lets an ordinary user find it.
  const fs::path NoRead = Dir / "noread.3ds";
  WriteFile(NoRead, TwoMesh3DS());
  fs::permissions(NoRead, fs::perms::none);
  fs::permissions(Dir, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  // Nothing to draw: a mesh of two vertices (a mesh needs three), a mesh whose vertices make no face,
  // an MD3 model without surfaces and one whose surface has vertices but no triangle.
  using namespace b3ds;
  WriteFile(Dir / "line.3ds", Scene({MeshObject("Line", {Vertices({{0, 0, 0}, {1, 0, 0}})})}));
  WriteFile(Dir / "points.3ds", Scene({MeshObject("Points", {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})})}));
  WriteFile(Dir / "bare.md3", bmd3::Build(bmd3::Model{}));
  bmd3::Model Faceless;
  Faceless.Surfaces = {bmd3::Triangle("flat")};
  Faceless.Surfaces[0].Faces.clear();
  WriteFile(Dir / "faceless.md3", bmd3::Build(Faceless));
  // Faces without area: an MD3 frame never written, 0xCDCD in every coordinate, and a 3DS triangle on a
  // line.
  bmd3::Model Unwritten;
  Unwritten.Surfaces = {bmd3::Box(false)};
  for (bmd3::Vertex& V : Unwritten.Surfaces[0].Vertices) V = {-12851, -12851, -12851};
  WriteFile(Dir / "unwritten.md3", bmd3::Build(Unwritten));
  WriteFile(Dir / "online.3ds", Scene({MeshObject("Line", {Triangle({0, 0, 0}, {1, 2, 3}, {2, 4, 6})})}));
  // Too thin to show: a triangle 6E38 wide and 1 high, which fitted to the view is 1.7E-39 high. An MD3
  // cannot be so: its coordinates are 16-bit 64ths of a unit, its sides at most 65,535 to 1.
  WriteFile(Dir / "sliver.3ds", Scene({MeshObject("Sliver", {Triangle({-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 1, 0})})}));
  const std::pair<fs::path, std::string> Cases[] = {
      {Dir / "missing.3ds", "missing.3ds: no such file"},
      {Dir / "models", "models is a folder"},
      {Dir / "pipe.3ds", "pipe.3ds is not a regular file"},
      {Dir / "notes.txt", "notes.txt is not a .3ds or .md3 model"},
      {Dir / "missing.txt", "missing.txt: no such file"},
      {Dir / "cut.3ds", "cut.3ds ends early: 40 of " + std::to_string(Whole) + " bytes were there"},
      {Dir / "half.3ds",
       "half.3ds ends early: " + std::to_string(HalfSize) + " of " + std::to_string(Whole) + " bytes were there"},
      {Dir / "notes.3ds", "notes.3ds is not a 3DS file"},
      {Dir / "empty.md3", "empty.md3 is not an MD3 file"},
      {NoRead, "noread.3ds cannot be opened: Permission denied"},
      {Dir / "line.3ds", "line.3ds has no mesh to draw"},
      {Dir / "points.3ds", "points.3ds has no mesh to draw"},
      {Dir / "bare.md3", "bare.md3 has no mesh to draw"},
      {Dir / "faceless.md3", "faceless.md3 has no mesh to draw"},
      {Dir / "unwritten.md3", "unwritten.md3 has no mesh to draw"},
      {Dir / "online.3ds", "online.3ds has no mesh to draw"},
      {Dir / "sliver.3ds", "sliver.3ds cannot be drawn: shrunk to fit the view, it is too thin to show"},
  };
  fs::create_directory(Dir / "models");
  const TolObject* Meshes[2] = {F->MeshOwner->GetChild(0), F->MeshOwner->GetChild(1)};
  const TpxListBoxItem* Entries[2] = {Entry(0), Entry(1)};
  const std::vector<uint32_t> Previews = Preview256();
  const uint64_t Renders = F->RenderCount();
  std::string Skipped;
  for (const auto& [Path, Message] : Cases) {
    SCOPED_TRACE(Path.filename().string());
    // Root reads every file whatever its mode: that model is loaded as an ordinary user.
    std::optional<TScopedOrdinaryFileUser> AsUser;
    if (Path == NoRead) {
      AsUser.emplace();
      if (!fs::is_regular_file(Path) || std::ifstream(Path)) {
        Skipped = "noread.3ds's row did not run: this thread reads it whatever its mode (root that cannot open "
                  "files as an ordinary user)";
        continue;
      }
    }
    try {
      F->LoadModel(Path.string());
      ADD_FAILURE() << "no error";
    } catch (const EModelFileError& E) {
      EXPECT_EQ(E.Message(), Message);
    }
    ASSERT_EQ(F->MeshOwner->GetChildrenCount(), 2);
    ASSERT_EQ(F->MeshList->GetCount(), 2);
    for (int I = 0; I < 2; ++I) {
      EXPECT_EQ(F->MeshOwner->GetChild(I), Meshes[I]);
      EXPECT_EQ(Entry(I), Entries[I]);
    }
    EXPECT_EQ(F->FileName(), (Dir / "two.3ds").string());
    EXPECT_EQ(F->MeshOwner->RotateAngle()->Z(), 40);
    EXPECT_EQ(F->MeshOwner->Position()->GetPoint(), (TolPoint{0.5f, -1, 2}));
    EXPECT_EQ(Mesh(0)->Material()->GetDiffuse(), "#FF996633");
    EXPECT_TRUE(Mesh(0)->Visible());
    EXPECT_FALSE(Mesh(1)->Visible());
    EXPECT_TRUE(Part<TpxCheckBox>(0)->IsChecked());
    EXPECT_FALSE(Part<TpxCheckBox>(1)->IsChecked());
    EXPECT_EQ(F->MeshList->ItemIndex(), 0);
    EXPECT_EQ(Mesh(0)->Material()->FillMode(), olWireframe);
    EXPECT_FALSE(F->UpdateTimer->Enabled());
    EXPECT_EQ(F->RenderCount(), Renders);
    EXPECT_TRUE(Preview256() == Previews);
  }
  // The program goes on: a good model loads afterwards.
  WriteFile(Dir / "barrel.md3", OneSurfaceMD3());
  F->LoadModel((Dir / "barrel.md3").string());
  EXPECT_EQ(F->MeshList->GetCount(), 1);
  if (!Skipped.empty()) GTEST_SKIP() << "the other rows ran; " << Skipped;
}

// A model whose textures cannot all be had loads without them, and one message after the load says
// which and why.
TEST_F(MainForm, AModelLoadsWithoutTheTexturesItCannotHaveAndOneMessageSaysWhich) {
  using namespace b3ds;
  const Bytes Rock = Material("Rock", {Chunk(Chunk3DS::TextureMap, {Chunk(Chunk3DS::MapFileName, {Str("rock.png")})})});
  const Bytes Wall = Material("Wall", {Chunk(Chunk3DS::TextureMap, {Chunk(Chunk3DS::MapFileName, {Str("wall.tga")})})});
  WriteFile(Dir / "boxes.3ds", Scene({Rock, Wall, BoxObject("A", {0, 0, 0}, false, false, "Rock"),
                                      BoxObject("B", {3, 0, 0}, false, false, "Wall"),
                                      BoxObject("C", {6, 0, 0}, false, false, "Rock")}));
  WriteFile(Dir / "wall.tga", std::vector<uint8_t>(40, 0));
  F->LoadModel((Dir / "boxes.3ds").string());
  EXPECT_EQ(F->MeshList->GetCount(), 3);
  ASSERT_EQ(Loop->ShownExceptions().size(), 1u);
  EXPECT_EQ(Loop->ShownExceptions()[0],
            "boxes.3ds is shown without 2 textures:\nrock.png is missing\nwall.tga is not a picture in a format "
            "that can be read (BMP, JPEG, PNG, TIFF, GIF, ICO)");
  EXPECT_TRUE(F->UpdateTimer->Enabled());
  // A model whose textures are all there says nothing.
  WriteFile(Dir / "two.3ds", TwoMesh3DS());
  F->LoadModel((Dir / "two.3ds").string());
  EXPECT_EQ(Loop->ShownExceptions().size(), 1u);
}

// A texture that cannot be opened is said with why, in the words of the message after the load: the
// system's reason for one the user may not read, a folder as what it is, a missing one as missing.
TEST_F(MainForm, ATextureThatCannotBeOpenedIsSaidWithWhy) {
  using namespace b3ds;
  const std::pair<const char*, const char*> Rows[] = {
      {"noread.png", "noread.png cannot be opened: Permission denied"},
      {"maps.png", "maps.png is a folder"},
      {"rock.png", "rock.png is missing"},
  };
  Bytes Parts;
  for (size_t I = 0; I < std::size(Rows); ++I) {
    const std::string Paint = "Paint" + std::to_string(I);
    const Bytes Map = Chunk(Chunk3DS::TextureMap, {Chunk(Chunk3DS::MapFileName, {Str(Rows[I].first)})});
    Parts = Cat({Parts, Material(Paint, {Map}),
                 BoxObject("Box" + std::to_string(I), {float(I) * 3, 0, 0}, false, false, Paint)});
  }
  WriteFile(Dir / "boxes.3ds", Chunk(Chunk3DS::Main, {Chunk(Chunk3DS::EditorData, {Parts})}));
  // A texture the user may not read; the folder lets an ordinary user find it and the model.
  const fs::path NoRead = Dir / "noread.png";
  WriteFile(NoRead, std::vector<uint8_t>(40, 0));
  fs::permissions(NoRead, fs::perms::none);
  fs::permissions(Dir, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  fs::create_directory(Dir / "maps.png");
  // Root reads every file whatever its mode: the model is loaded as an ordinary user.
  TScopedOrdinaryFileUser AsUser;
  const bool NoReadRuns = fs::is_regular_file(NoRead) && !std::ifstream(NoRead);
  F->LoadModel((Dir / "boxes.3ds").string());
  EXPECT_EQ(F->MeshList->GetCount(), int(std::size(Rows)));
  ASSERT_EQ(Loop->ShownExceptions().size(), 1u);
  std::vector<std::string> Lines;
  std::istringstream Shown(Loop->ShownExceptions()[0]);
  for (std::string Line; std::getline(Shown, Line);) Lines.push_back(Line);
  ASSERT_EQ(Lines.size(), 1 + std::size(Rows));
  EXPECT_EQ(Lines[0], "boxes.3ds is shown without 3 textures:");
  for (size_t I = NoReadRuns ? 0 : 1; I < std::size(Rows); ++I) EXPECT_EQ(Lines[1 + I], Rows[I].second);
  if (!NoReadRuns)
    GTEST_SKIP() << "the other rows ran; noread.png's row did not run: this thread reads it whatever its mode (root "
                    "that cannot open files as an ordinary user)";
}

TEST_F(MainForm, AnEntrysBoxHidesItsMeshAndItsButtonRecoloursIt) {
  TolShape* Cube = Mesh(0);
  auto* Box = Part<TpxCheckBox>(0);
  ASSERT_TRUE(Box && Box->IsChecked());
  Box->SetIsChecked(false);
  EXPECT_FALSE(Cube->Visible());
  EXPECT_TRUE(F->UpdateTimer->Enabled());

  // The dialog shows the swatch's colour as 0x00BBGGRR; a cancelled dialog changes nothing, but still
  // restarts the timer.
  auto* Button = Part<TpxSpeedButton>(0);
  auto* Swatch = dynamic_cast<TpxRectangle*>(Button->LinkedObject.Get());
  DialogScript().Cancel();
  F->UpdateTimer->SetEnabled(false);
  F->MeshColorClick(Button);
  EXPECT_EQ(F->ColorDialog1->Color(), 0x008C6FEEu);
  EXPECT_EQ(Cube->Material()->GetDiffuse(), "#FFEE6F8C");
  EXPECT_TRUE(F->UpdateTimer->Enabled());
  // Its answer comes back opaque, to the swatch and the mesh.
  DialogScript().Color(0x00336699);
  F->MeshColorClick(Button);
  EXPECT_EQ(Swatch->Fill()->GetColor(), "#FF996633");
  EXPECT_EQ(Cube->Material()->GetDiffuse(), "#FF996633");
}

TEST_F(MainForm, AMeshPickedInTheViewIsSelectedAndShownAsWireframeButTheIconsShowItSolid) {
  if (!HasDevice()) GTEST_SKIP() << "no 3D device here";
  const std::vector<uint32_t> Solid = Preview256();
  TolShape* Cube = Mesh(0);
  F->MeshMouseUp(Cube, mbRight, {}, 0, 0, {}, {});
  EXPECT_EQ(F->MeshList->ItemIndex(), 0);
  EXPECT_EQ(Cube->Material()->FillMode(), olWireframe);
  EXPECT_FALSE(F->UpdateTimer->Enabled()) << "selecting does not render again";
  F->RenderIcons();
  EXPECT_EQ(Cube->Material()->FillMode(), olWireframe);
  EXPECT_TRUE(Preview256() == Solid);
  // A press in the empty view clears the selection.
  F->Root2MouseDown(F->Root2, mbLeft, {}, 10, 10, {}, {});
  EXPECT_EQ(F->MeshList->ItemIndex(), -1);
  EXPECT_EQ(Cube->Material()->FillMode(), olSolid);
}

TEST_F(MainForm, WithoutTheShadowThe256PreviewIsTheRenderScaledDown) {
  if (!HasDevice()) GTEST_SKIP() << "no 3D device here";
  F->checkShadow->SetIsChecked(false);
  EXPECT_TRUE(Debounced());
  TOwned<TpxBitmap> Expected(Create<TpxBitmap>(256, 256));
  Expected->Clear(0);
  Expected->GetCanvas()->DrawBitmap(F->PreviewBitmap(), TpxRect{0, 0, 1024, 1024}, TpxRect{0, 0, 256, 256}, 1, false);
  EXPECT_TRUE(Preview256() == icontest::PixelsOf(*Expected));
}

TEST_F(MainForm, SavingWritesThePreviewsInTheChosenFormatUnderTheProposedName) {
  struct TCase {
    int Format;
    TSaveDialog* TfrmMain::*Dialog;
    const char* Proposed;
    const char* Signature;
  };
  const TCase Cases[] = {{0, &TfrmMain::icnsSave, "myicon.icns", "icns"},
                         {1, &TfrmMain::icoSave, "myicon.ico", "\0\0\1\0"},
                         {2, &TfrmMain::pngSave, "myicon.png", "\x89PNG"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Proposed);
    F->popupFormat->SetItemIndex(C.Format);
    // The dialog proposes its name every time, whatever was saved before.
    DialogScript().Cancel();
    F->btnSaveClick(nullptr);
    EXPECT_EQ((F->*C.Dialog)->FileName(), C.Proposed);
    const std::string Out = (Dir / (std::string("saved.") + (C.Proposed + 7))).string();
    // Saving writes the previews as they are: a change within the debounce is not in the file yet.
    const uint64_t Renders = F->RenderCount();
    F->modelRotateZ->SetValue(F->modelRotateZ->Value() + 30);
    DialogScript().File(Out);
    F->btnSaveClick(nullptr);
    EXPECT_EQ(F->RenderCount(), Renders);
    const std::vector<uint8_t> Bytes = icontest::ReadAll(Out);
    ASSERT_GE(Bytes.size(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes.data()), 4), std::string(C.Signature, 4));
  }
}

TEST_F(MainForm, TheNameDecidesTheFormatAndANameThatNamesNoneGetsTheChosenOnesExtension) {
  struct TCase {
    int Chosen;
    const char* Typed;
    const char* Written;  // the dialog adds its extension to a bare name, the form to any other
    int Format;           // what the format box shows after
  };
  const TCase Cases[] = {{0, "typed.png", "typed.png", 2},      {0, "TYPED.ICO", "TYPED.ICO", 1},
                         {2, "typed.Icns", "typed.Icns", 0},    {1, "bare", "bare.ico", 1},
                         {2, "photo.jpg", "photo.jpg.png", 2},  {0, "two.png.old", "two.png.old.icns", 0}};
  const char* const Signatures[] = {"icns", "\0\0\1\0", "\x89PNG"};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Typed);
    F->popupFormat->SetItemIndex(C.Chosen);
    DialogScript().File((Dir / C.Typed).string());
    F->btnSaveClick(nullptr);
    const std::vector<uint8_t> Bytes = icontest::ReadAll((Dir / C.Written).string());
    ASSERT_GE(Bytes.size(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes.data()), 4), std::string(Signatures[C.Format], 4));
    EXPECT_EQ(F->popupFormat->ItemIndex(), C.Format);
  }
  EXPECT_FALSE(fs::exists(Dir / "photo.jpg"));
  // The overwrite prompt asks about the name that is written: declined, nothing changes.
  WriteFile(Dir / "keep.jpg.icns", {'o', 'l', 'd'});
  F->popupFormat->SetItemIndex(0);
  DialogScript().File((Dir / "keep.jpg").string());
  DialogScript().Button(mrNo);
  DialogScript().Cancel();
  F->btnSaveClick(nullptr);
  EXPECT_EQ(icontest::ReadAll((Dir / "keep.jpg.icns").string()), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(fs::exists(Dir / "keep.jpg"));
}

TEST_F(MainForm, AFailedSaveLeavesTheExistingFileAndRaises) {
  const fs::path Existing = Dir / "keep.ico";
  WriteFile(Existing, {'o', 'l', 'd'});
  {
    const TScopedGlobal Failing(DefaultFilterClass, &icontest::TFailingFilter::StaticClass());
    F->popupFormat->SetItemIndex(1);
    DialogScript().File(Existing.string());
    DialogScript().Button(mrYes);  // replace it
    EXPECT_THROW(F->btnSaveClick(nullptr), EWriteError);
  }
  EXPECT_EQ(icontest::ReadAll(Existing.string()), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // A folder that does not exist: nothing is created.
  F->popupFormat->SetItemIndex(2);
  DialogScript().File((Dir / "no" / "such.png").string());
  EXPECT_THROW(F->btnSaveClick(nullptr), EFCreateError);
  EXPECT_FALSE(fs::exists(Dir / "no"));
}

// The disk fills, or the data does not reach it, while an icon replaces a file: in every format the old
// file stays whole, nothing is left beside it, and the error names the file and the system's reason.
TEST_F(MainForm, AnIconSaveThatTheDiskFailsKeepsTheOldFileAndSaysWhichAndWhy) {
  struct TFault {
    TFileWriteStep Step;
    int Error;
  };
  static TFault Fault;
  SetFileWriteFault([](TFileWriteStep Step) { return Step == Fault.Step ? Fault.Error : 0; });
  const TFault Faults[] = {{TFileWriteStep::Write, ENOSPC}, {TFileWriteStep::Sync, EIO}};
  const char* const Names[] = {"keep.icns", "keep.ico", "keep.png"};  // the format box's order
  for (const TFault& C : Faults) {
    Fault = C;
    for (int Format = 0; Format < 3; ++Format) {
      const fs::path Existing = Dir / Names[Format];
      SCOPED_TRACE(std::string(Names[Format]) + ": " + std::strerror(C.Error));
      WriteFile(Existing, {'o', 'l', 'd'});
      F->popupFormat->SetItemIndex(Format);
      DialogScript().File(Existing.string());
      DialogScript().Button(mrYes);  // replace it
      try {
        F->btnSaveClick(nullptr);
        ADD_FAILURE() << "saved";
      } catch (const EWriteError& E) {
        EXPECT_EQ(E.Message(), "Cannot write " + Existing.string() + ": " + std::strerror(C.Error));
      }
      EXPECT_EQ(icontest::ReadAll(Existing.string()), (std::vector<uint8_t>{'o', 'l', 'd'}));
      EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
      fs::remove(Existing);
    }
  }
}

// Under the user's locale, whatever its character set, and with names that are not UTF-8 (a folder from
// an older system's archive, a model so named), what the window says is UTF-8 (each expected text is) and
// names the file in its display form: a save the system refuses, with its reason in the locale's language;
// the question before replacing a file in such a folder and the refusal there; a model of such a name that
// is not one.
TEST_F(MainForm, WhatTheWindowSaysIsUtf8AndNamesTheFileUnderEveryLocale) {
  const struct {
    const char* Locale;
    std::string Denied;  // EACCES in the C library's words for the locale
    std::string E9;      // the byte \xE9 of a name as shown: read in the locale's character set, or U+FFFD
  } Locales[] = {
      {"C", "Permission denied", "\uFFFD"},
      {"de_DE.UTF-8", "Keine Berechtigung", "\uFFFD"},
      {"fr_FR", "Permission non accord\u00E9e", "\u00E9"},  // ISO-8859-1: the C library says "accord\xE9e"
      {"tr_TR.UTF-8", "Eri\u015Fim engellendi", "\uFFFD"},
  };
  const fs::path Cafe = Dir / "caf\xE9";
  fs::create_directory(Cafe);
  WriteFile(Cafe / "icon.png", {'o', 'l', 'd'});
  const std::string Notes = "These are notes.\n";
  WriteFile(Dir / "vid\xE9.3ds", std::vector<uint8_t>(Notes.begin(), Notes.end()));
  // The folder and the file itself refuse: no way to write it is left.
  SetFileWriteFault([](TFileWriteStep Step) {
    return Step == TFileWriteStep::Create || Step == TFileWriteStep::Open ? EACCES : 0;
  });
  const auto Said = [](const std::function<void()>& Act) {
    try {
      Act();
    } catch (const Exception& E) {
      return E.Message();
    }
    return std::string("nothing");
  };
  for (const auto& L : Locales) {
    SCOPED_TRACE(L.Locale);
    const TScopedLocale Users(L.Locale);
    REQUIRE_LOCALE(Users);
    DialogScript().Clear();
    F->popupFormat->SetItemIndex(2);
    DialogScript().File((Dir / "icon.png").string());
    const std::string Refused = Said([&] { F->btnSaveClick(nullptr); });
    DialogScript().File((Cafe / "icon.png").string());
    DialogScript().Button(mrYes);
    const std::string RefusedThere = Said([&] { F->btnSaveClick(nullptr); });
    ASSERT_EQ(DialogScript().Messages.size(), 1u);
    const std::string Question = DialogScript().Messages[0];
    const std::string NotAModel = Said([&] { F->LoadModel((Dir / "vid\xE9.3ds").string()); });

    const std::string CafeShown = Dir.string() + "/caf" + L.E9;
    EXPECT_EQ(Refused, "Cannot write " + (Dir / "icon.png").string() + ": " + L.Denied);
    EXPECT_EQ(Question, CafeShown + "/icon.png already exists.\nDo you want to replace it?");
    EXPECT_EQ(RefusedThere, "Cannot write " + CafeShown + "/icon.png: " + L.Denied);
    EXPECT_EQ(NotAModel, "vid" + L.E9 + ".3ds is not a 3DS file");
  }
  EXPECT_EQ(icontest::ReadAll((Cafe / "icon.png").string()), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(MainForm, TheWheelZoomsTheCameraNoCloserThanTwoAndTheTrackKeepsItWithinItsRange) {
  bool Handled = false;
  for (int I = 0; I < 40; ++I) F->Root2MouseWheel(F->Root2, {}, 120, {}, Handled);
  EXPECT_EQ(F->Camera1->Position()->Y(), -2);
  EXPECT_EQ(F->TrackBar1->Value(), -2) << "the track follows the wheel";
  for (int I = 0; I < 80; ++I) F->Root2MouseWheel(F->Root2, {}, -120, {}, Handled);
  EXPECT_EQ(F->Camera1->Position()->Y(), -20);
  // One notch is 0.3 units.
  F->Root2MouseWheel(F->Root2, {}, 120, {}, Handled);
  EXPECT_FLOAT_EQ(F->Camera1->Position()->Y(), -19.7f);
  // The track brings the camera closer than the wheel may.
  F->TrackBar1->SetValue(-1);
  EXPECT_EQ(F->Camera1->Position()->Y(), -1);
  EXPECT_TRUE(F->UpdateTimer->Enabled());
}

TEST_F(MainForm, LeftDragsOrbitTheCameraOneDegreeAPixelOtherButtonsDoNot) {
  TolVisualObject* R = F->Root2;
  const float Z0 = F->CameraZ->RotateAngle()->Z(), X0 = F->CameraX->RotateAngle()->X();
  F->Root2MouseDown(R, mbMiddle, {}, 100, 100, {}, {});
  EXPECT_FALSE(F->Dragging());
  F->Root2MouseDown(R, mbRight, {}, 100, 100, {}, {});
  F->Root2MouseMove(R, TShiftState{ssRight}, 140, 120, {}, {});
  EXPECT_EQ(F->CameraZ->RotateAngle()->Z(), Z0) << "a right drag neither orbits nor moves";
  F->Root2MouseUp(R, mbRight, {}, 140, 120, {}, {});
  EXPECT_FALSE(F->Dragging());

  F->Root2MouseDown(R, mbLeft, {}, 100, 100, {}, {});
  EXPECT_TRUE(F->Dragging());
  F->Root2MouseMove(R, TShiftState{ssLeft}, 110, 105, {}, {});
  F->Root2MouseMove(R, TShiftState{ssLeft}, 125, 103, {}, {});
  EXPECT_FLOAT_EQ(F->CameraZ->RotateAngle()->Z(), Z0 + 25);
  EXPECT_FLOAT_EQ(F->CameraX->RotateAngle()->X(), X0 + 3);
  EXPECT_TRUE(F->UpdateTimer->Enabled());
  F->Root2MouseUp(R, mbLeft, {}, 125, 103, {}, {});
  // A move without the drag does nothing.
  F->Root2MouseMove(R, TShiftState{ssLeft}, 300, 300, {}, {});
  EXPECT_FLOAT_EQ(F->CameraZ->RotateAngle()->Z(), Z0 + 25);

  // 360 pixels sideways turn the camera once round.
  const TolMatrix Before = F->Camera1->GetAbsoluteMatrix();
  F->Root2MouseDown(R, mbLeft, {}, 0, 100, {}, {});
  for (int X = 10; X <= 360; X += 10) F->Root2MouseMove(R, TShiftState{ssLeft}, float(X), 100, {}, {});
  const TolMatrix After = F->Camera1->GetAbsoluteMatrix();
  for (int Row = 0; Row < 4; ++Row) {
    EXPECT_NEAR(After.Row(Row).X, Before.Row(Row).X, 1e-3);
    EXPECT_NEAR(After.Row(Row).Y, Before.Row(Row).Y, 1e-3);
    EXPECT_NEAR(After.Row(Row).Z, Before.Row(Row).Z, 1e-3);
  }
}

TEST_F(MainForm, ShiftDragsMoveTheModelOnThePlaneFacingTheCameraOrWithCtrlOnTheGround) {
  F->Show();
  if (!F->MeshOwner->GetCanvas()) GTEST_SKIP() << "no 3D device here";
  F->olScene1->Render();  // the view's camera reaches the canvas with a frame
  TolVisualObject* R = F->Root2;
  const TolVector Up = F->Camera1->GetAbsoluteUp();
  F->Root2MouseDown(R, mbLeft, {}, 541, 347, {}, {});
  F->Root2MouseMove(R, TShiftState{ssLeft, ssShift}, 591, 347, {}, {});
  const TolPoint P = F->MeshOwner->Position()->GetPoint();
  EXPECT_GT(std::hypot(P.X, P.Y, P.Z), 0.1f);
  EXPECT_NEAR(P.X * Up.X + P.Y * Up.Y + P.Z * Up.Z, 0, 1e-4) << "on the plane facing the camera";
  F->Root2MouseUp(R, mbLeft, {}, 591, 347, {}, {});

  F->MeshOwner->Position()->SetPoint(TolPoint{0, 0, 0});
  F->Root2MouseDown(R, mbLeft, {}, 541, 347, {}, {});
  F->Root2MouseMove(R, TShiftState{ssLeft, ssShift, ssCtrl}, 560, 300, {}, {});
  const TolPoint G = F->MeshOwner->Position()->GetPoint();
  EXPECT_GT(std::hypot(G.X, G.Y), 0.1f);
  EXPECT_EQ(G.Z, 0) << "on the ground through the model's centre";
  F->Root2MouseUp(R, mbLeft, {}, 560, 300, {}, {});

  // A turned model follows the pointer alike: the pointer is taken in the window's pixels, not through
  // the model's own turn (which would lose the vertical motion here).
  F->MeshOwner->Position()->SetPoint(TolPoint{0, 0, 0});
  F->modelRotateX->SetValue(90);
  F->Root2MouseDown(R, mbLeft, {}, 541, 347, {}, {});
  F->Root2MouseMove(R, TShiftState{ssLeft, ssShift}, 541, 297, {}, {});
  EXPECT_GT(F->MeshOwner->Position()->Z(), 0.3f) << "50 pixels up lift the model by about 0.6";
}

TEST_F(MainForm, TheInterfaceLayersCoverTheModelHoweverCloseItComes) {
  F->Show();
  if (!F->olScene1->GetCanvas() || !HasDevice()) GTEST_SKIP() << "no 3D device here";
  // The camera looks straight along +Y from 2 units before the model, which stands half in the view and
  // half behind the right-hand panel: its near faces are closer to the camera than the layers' plane.
  F->CameraZ->RotateAngle()->SetZ(0);
  F->CameraX->RotateAngle()->SetX(0);
  F->MeshOwner->Position()->SetPoint(TolPoint{0.8f, -8, 0});
  const int W = F->olScene1->Width(), H = F->olScene1->Height();
  // The view's next frame within columns [X0, X1) below the tool bar.
  auto Frame = [&](int X0, int X1) {
    F->olScene1->Render();
    std::vector<uint32_t> R;
    const uint32_t* Bits = nullptr;
    int32_t Stride = 0;
    if (!F->olScene1->GetCanvas()->LockFrame(Bits, Stride)) return R;
    for (int Y = 70; Y < H - 8; ++Y) R.insert(R.end(), Bits + Y * Stride + X0, Bits + Y * Stride + X1);
    F->olScene1->GetCanvas()->UnlockFrame();
    return R;
  };
  const int PanelLeft = W - 279;
  const std::vector<uint32_t> View = Frame(PanelLeft - 150, PanelLeft), Panel = Frame(PanelLeft + 4, W - 4);
  F->MeshOwner->SetVisible(false);
  ASSERT_FALSE(Panel.empty());
  EXPECT_FALSE(Frame(PanelLeft - 150, PanelLeft) == View) << "the model shows in the view";
  EXPECT_TRUE(Frame(PanelLeft + 4, W - 4) == Panel) << "but not through the panel";
}

TEST_F(MainForm, PanelTracksSetTheModelAndTheirLabels) {
  F->modelRotateX->SetValue(31);  // the track snaps to 2 degrees
  EXPECT_EQ(F->MeshOwner->RotateAngle()->X(), 32);
  EXPECT_EQ(Text(F->modelRotateXlabel), "32");
  F->modelRotateY->SetValue(-90);
  EXPECT_EQ(F->MeshOwner->RotateAngle()->Y(), -90);
  EXPECT_EQ(Text(F->modelRotateYlabel), "-90");
  F->modelRotateZ->SetValue(180);
  EXPECT_EQ(Text(F->modelRotateZlabel), "180");

  // What each shadow track shows, the blur in tenths.
  struct TCase {
    TpxTrackBar* TfrmMain::*Track;
    TpxLabel* TfrmMain::*Label;
    float Value;
    const char* Shown;
  };
  const TCase Cases[] = {{&TfrmMain::shadowDirTrack, &TfrmMain::shadowDirLabel, -135, "-135"},
                         {&TfrmMain::shadowDistTrack, &TfrmMain::shadowDistLabel, 20, "20"},
                         {&TfrmMain::shadowOpacityTrack, &TfrmMain::shadowOpacityLabel, 100, "100%"},
                         {&TfrmMain::shadowSoftnessTrack, &TfrmMain::shadowSoftnessLabel, 100, "10"},
                         {&TfrmMain::shadowSoftnessTrack, &TfrmMain::shadowSoftnessLabel, 50, "5"}};
  for (const TCase& C : Cases) {
    (F->*C.Track)->SetValue(C.Value);
    EXPECT_EQ(Text(F->*C.Label), C.Shown);
  }
  // The shadow colour swatch takes the dialog's colour.
  DialogScript().Color(0x000000FF);
  F->shadowColorClick(nullptr);
  EXPECT_EQ(F->shadowColorRect->Fill()->GetColor(), "#FFFF0000");
}

TEST_F(MainForm, AnIdleWindowSleepsOnceItsAnimationsHaveRun) {
  // The about box slides on the 3D clock, a fading label on the 2D one; a change restarts the debounce.
  Loop->SetAutoAdvance(true);
  F->btnAboutClick(nullptr);
  Loop->Advance(600);
  F->btnAboutCloseClick(nullptr);
  F->labelVersion->AnimateFloat("Opacity", 0.5f, 0.3f);
  F->modelRotateZ->SetValue(F->modelRotateZ->Value() + 30);
  Loop->Advance(1000);
  // Ten idle seconds: every animation timer sleeps (it fired every 16 and 25 ms before).
  const uint64_t Fires = Loop->TimerFires();
  Loop->Advance(10000);
  EXPECT_LE(Loop->TimerFires() - Fires, 5u);
}

TEST_F(MainForm, TheAboutBoxSlidesInAndOutAndItsLinksOpenInTheBrowser) {
  F->SetBounds(0, 0, 1082, 695);
  F->FormResize(F);
  EXPECT_EQ(F->HintLayout->Position()->Y(), 695 - 45);
  EXPECT_EQ(F->HintLayout->Position()->X(), 541);

  Loop->SetAutoAdvance(true);
  F->btnAboutClick(nullptr);
  EXPECT_TRUE(F->layerAbout->Visible());
  EXPECT_EQ(F->layerAbout->Position()->Y(), -157.5f);
  Loop->Advance(600);
  EXPECT_EQ(F->layerAbout->Position()->Y(), 157);
  EXPECT_EQ(F->layerAbout->Position()->Z(), 0);
  F->btnAboutCloseClick(nullptr);
  EXPECT_FALSE(F->layerAbout->Visible());
  EXPECT_EQ(F->layerAbout->Position()->Y(), -157.5f);

  Widgets->Opened.clear();
  F->Label5MouseUp(nullptr, mbRight, {}, 0, 0);
  F->Label6MouseUp(nullptr, mbLeft, {}, 0, 0);
  F->BitmapButton1Click(nullptr);
  EXPECT_EQ(Widgets->Opened, (std::vector<std::string>{MakerWebSite, LibraryWebSite, ManualWebSite}));
}

}  // namespace
