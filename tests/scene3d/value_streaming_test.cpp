/*
 * Tests how 3D value objects, held by a component as published sub-properties, are written to and
 * read back from component text. The test shape owns a position, a scale, bounds, mesh data, a
 * material and a font, and publishes each one with a getter and a setter that copies through
 * Assign. It counts change notifications from position and data. Writing goes through
 * ComponentText and is compared as exact text. Reading goes through LoadText, which converts the
 * text to binary before the reader runs. The checks cover round trips, values equal to their
 * defaults, notification counts and malformed input.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/streaming.h"
#include "scene3d/mesh_data.h"
#include "scene3d/positions.h"
#include "tests/component_text.h"

namespace {

// Owns one of each value object as published sub-properties, as 3D objects do.
class TTestShape3D : public TComponent {
  DECLARE_PUBLISHED(TTestShape3D, TComponent)
 public:
  // Each value object is created once with its starting value and lives as long as the shape. Only
  // position and data report changes, so the tests can count how often reading a property
  // notifies.
  explicit TTestShape3D(TComponent* AOwner) : TComponent(AOwner) {
    FPosition = Create<TolPosition>(MakePoint3D(0, 0, 0));
    FScale = Create<TolPosition>(MakePoint3D(1, 1, 1));
    FMargins = Create<TolBounds>(MakeRect3D(0, 0, 0, 0));
    FData = Create<TolMeshData>();
    FMaterial = Create<TolMaterial>();
    FFont = Create<TolFont>();
    FPosition->OnChange = [this](TObject*) { ++PositionChanges; };
    FData->OnChange = [this](TObject*) { ++DataChanges; };
  }
  // Frees the six owned objects in the reverse order of their creation.
  ~TTestShape3D() override {
    Free(FFont);
    Free(FMaterial);
    Free(FData);
    Free(FMargins);
    Free(FScale);
    Free(FPosition);
  }
  TolPosition* Position() const { return FPosition; }
  // Setters copy into the object the shape already owns instead of taking the pointer, so the
  // shape alone keeps owning and freeing all six.
  void SetPosition(TolPosition* V) { FPosition->Assign(V); }
  TolPosition* Scale() const { return FScale; }
  void SetScale(TolPosition* V) { FScale->Assign(V); }
  TolBounds* Margins() const { return FMargins; }
  void SetMargins(TolBounds* V) { FMargins->Assign(V); }
  TolMeshData* Data() const { return FData; }
  void SetData(TolMeshData* V) { FData->Assign(V); }
  TolMaterial* Material() const { return FMaterial; }
  void SetMaterial(TolMaterial* V) { FMaterial->Assign(V); }
  TolFont* Font() const { return FFont; }
  void SetFont(TolFont* V) { FFont->Assign(V); }

  int PositionChanges = 0;
  int DataChanges = 0;

 private:
  TolPosition* FPosition;
  TolPosition* FScale;
  TolBounds* FMargins;
  TolMeshData* FData;
  TolMaterial* FMaterial;
  TolFont* FFont;
};
// Each sub-object is published under a name, and its own properties then appear in the text as
// Name.Property, for example Scale.Point.
void TTestShape3D::Publish(TPublisher<TTestShape3D>& c) {
  c.Object("Position", &TTestShape3D::Position, &TTestShape3D::SetPosition);
  c.Object("Scale", &TTestShape3D::Scale, &TTestShape3D::SetScale);
  c.Object("Margins", &TTestShape3D::Margins, &TTestShape3D::SetMargins);
  c.Object("Data", &TTestShape3D::Data, &TTestShape3D::SetData);
  c.Object("Material", &TTestShape3D::Material, &TTestShape3D::SetMaterial);
  c.Object("Font", &TTestShape3D::Font, &TTestShape3D::SetFont);
}

// The reader takes only the binary form, so the text first goes through ObjectTextToBinary into a
// memory stream. That stream is rewound to 0 before reading, because writing leaves its position
// at the end.
void LoadText(TComponent* Root, const std::string& Text) {
  TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
  TMemoryStream Binary;
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
  TReader Reader(Binary);
  Reader.ReadRootComponent(Root);
}

// What every new shape writes: the properties without defaults of their own.
const std::string DefaultLines =
    "  Material.Diffuse = '#FF707070'\n"
    "  Material.Ambient = '#FF303030'\n"
    "  Material.BitmapMode = olTexModulate\n"
    "  Material.BitmapTileX = 1\n"
    "  Material.BitmapTileY = 1\n"
    "  Material.FillMode = olSolid\n"
    "  Font.Style = olFontRegular\n";

TEST(ValueStreaming3D, ValuesEqualToTheirDefaultsAreNotWritten) {
  auto* S = Create<TTestShape3D>(nullptr);
  EXPECT_EQ(ComponentText(S), "object TTestShape3D\n" + DefaultLines + "end\n");
  // Scale's written point keeps its untouched components, so setting X to 2 gives '(2,1,1)'.
  S->Scale()->SetX(2);
  S->Margins()->SetZNear(5);  // never streamed
  EXPECT_EQ(ComponentText(S),
            "object TTestShape3D\n"
            "  Scale.Point = '(2,1,1)'\n" +
                DefaultLines + "end\n");
  Free(S);
}

// Sets one non-default value of each kind, checks the exact text, then reads it into a second
// shape. The mesh is written as a hex block, and of the material's bitmap rectangle only the
// changed right edge appears.
TEST(ValueStreaming3D, PointRectMeshAndMaterialReadBackThroughComponentText) {
  auto* S = Create<TTestShape3D>(nullptr);
  S->Position()->SetPoint(MakePoint3D(0, 1.5f, -2));
  S->Margins()->SetRect(MakeRect3D(1, 2, 3, 0.25f));
  S->Margins()->SetZFar(9);
  S->Data()->Vertices = {MakeTexVertexNormal(0, 1, 2, 0, 0, 1, 0.5f, 1)};
  S->Data()->Indices = {0, 0, 0};
  S->Material()->SetBitmap("Wood");
  S->Material()->SetShadeMode(olFlat);
  S->Material()->BitmapRect()->SetRight(0.5f);
  S->Font()->SetFamily("Arial");
  const std::string Text = ComponentText(S);
  EXPECT_EQ(Text,
            "object TTestShape3D\n"
            "  Position.Point = '(0,1.5,-2)'\n"
            "  Margins.Rect = '(1,2,3,0.25)'\n"
            "  Data.Mesh = {\n"
            "    01000000000000000000803F0000004000000000000000000000803F0000003F\n"
            "    0000803F03000000000000000000}\n"
            "  Material.Diffuse = '#FF707070'\n"
            "  Material.Ambient = '#FF303030'\n"
            "  Material.Bitmap = 'Wood'\n"
            "  Material.BitmapMode = olTexModulate\n"
            "  Material.BitmapTileX = 1\n"
            "  Material.BitmapTileY = 1\n"
            "  Material.BitmapRect.right = 0.5\n"
            "  Material.FillMode = olSolid\n"
            "  Material.ShadeMode = olFlat\n"
            "  Font.Family = 'Arial'\n"
            "  Font.Style = olFontRegular\n"
            "end\n");

  auto* Back = Create<TTestShape3D>(nullptr);
  LoadText(Back, Text);
  EXPECT_EQ(Back->Position()->GetPoint(), MakePoint3D(0, 1.5f, -2));
  // Reading the Position.Point line notifies exactly once.
  EXPECT_EQ(Back->PositionChanges, 1);
  EXPECT_EQ(Back->Margins()->GetRect(), MakeRect3D(1, 2, 3, 0.25f));
  // ZFar was 9 on S but is not in the text, so Back keeps its starting zero.
  EXPECT_EQ(Back->Margins()->ZFar(), 0);
  EXPECT_EQ(Back->Data()->Vertices, S->Data()->Vertices);
  EXPECT_EQ(Back->Data()->Indices, S->Data()->Indices);
  EXPECT_EQ(Back->DataChanges, 0);  // the owner rebuilds after loading
  EXPECT_EQ(Back->Material()->Bitmap(), "Wood");
  EXPECT_EQ(Back->Material()->ShadeMode(), olFlat);
  EXPECT_EQ(Back->Material()->BitmapRect()->Right(), 0.5f);
  EXPECT_EQ(Back->Font()->Family(), "Arial");
  // Writing the loaded shape again gives the same text, so the round trip loses nothing.
  EXPECT_EQ(ComponentText(Back), Text);
  Free(Back);
  Free(S);
}

TEST(ValueStreaming3D, MalformedPointAndRectReadAsZerosAndStillNotify) {
  auto* S = Create<TTestShape3D>(nullptr);
  S->Position()->SetPoint(MakePoint3D(4, 5, 6));
  S->Margins()->SetRect(MakeRect3D(1, 1, 1, 1));
  // SetPoint above already counted one change; resetting here lets the check below count only the
  // read.
  S->PositionChanges = 0;
  LoadText(S,
           "object TTestShape3D\n"
           "  Position.Point = '(1,two,3)'\n"
           "  Scale.Point = ' ( 3 , 4 , 5 ) '\n"
           "  Margins.Rect = '(1,2,3)'\n"
           "end\n");
  // A non-number inside the point makes the whole point (0,0,0), not (1,0,3), and the read still
  // notifies once. Blanks around the brackets and numbers are accepted, and a rect with three
  // numbers becomes all zeros instead of keeping (1,1,1,1).
  EXPECT_EQ(S->Position()->GetPoint(), MakePoint3D(0, 0, 0));
  EXPECT_EQ(S->PositionChanges, 1);
  EXPECT_EQ(S->Scale()->GetPoint(), MakePoint3D(3, 4, 5));
  EXPECT_EQ(S->Margins()->GetRect(), MakeRect3D(0, 0, 0, 0));
  Free(S);
}

TEST(ValueStreaming3D, BadMeshDataIsAReadError) {
  auto* S = Create<TTestShape3D>(nullptr);
  // A vertex count of 0x7FFFFFFF over four bytes of data.
  EXPECT_THROW(LoadText(S,
                        "object TTestShape3D\n"
                        "  Data.Mesh = {FFFFFF7F00000000}\n"
                        "end\n"),
               EReadError);
  // After the error the mesh is still empty, so a failed read leaves no partly filled vertex list.
  EXPECT_TRUE(S->Data()->Vertices.empty());
  Free(S);
}

}  // namespace
