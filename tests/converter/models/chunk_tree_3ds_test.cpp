/*
 * Checks how the 3DS reader turns a loaded chunk tree into mesh and material records. Each file is
 * built in memory with the b3ds helpers and read back through TLoaded. Mesh cases go through the
 * file's ObjectList and GetMeshByIndex3DS, and material cases through MaterialList and
 * GetMaterialByIndex3DS. They check field values, defaults, which of several competing chunks
 * wins, and the exact error constant raised for a wrong database, object, index or chunk, compared
 * by message text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "converter/models/file_3ds.h"
#include "tests/converter/models/builder_3ds.h"

using namespace b3ds;
using namespace Chunk3DS;

namespace {

// Returns Message() of an E thrown by F, or "" when F returns normally; an exception of any other
// type passes through to the test.
template <class E>
std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const E& X) {
    return X.Message();
  }
  return "";
}

// Wraps Children in a material named "M" inside a scene and moves the first listed material out,
// so the record outlives the TLoaded that is destroyed on return; throws runtime_error when the
// list yields no material.
TMaterial3DS OneMaterial(std::initializer_list<Bytes> Children) {
  TLoaded L(Scene({Material("M", Children)}));
  TMaterial3DS* M = L.File.MaterialList().GetMaterial(0);
  if (!M) throw std::runtime_error("no material");
  return std::move(*M);
}

TEST(Meshes3DS, MeshRecordTakesEveryPart) {
  // Map type -2 is written as its 16-bit pattern, then six floats 2..7, twelve matrix floats
  // 0..11, and finally 8, 9, 10; the checks below read tile V 3, centre Z 6, scale 7,
  // MapMatrix[11] 11 and cylinder height 10.
  Bytes MapInfoData = Cat({U16(uint16_t(-2)), F32(2), F32(3), F32(4), F32(5), F32(6), F32(7)});
  for (int I = 0; I < 12; ++I) MapInfoData = Cat({MapInfoData, F32(float(I))});
  MapInfoData = Cat({MapInfoData, F32(8), F32(9), F32(10)});
  Bytes Matrix;
  // Twelve floats 100..111, so LocalMatrix[11] must come back as 111.
  for (int I = 0; I < 12; ++I) Matrix = Cat({Matrix, F32(float(I + 100))});
  // The second face's C index is 9, past the three vertices; "Red" lists one face (face 0) and
  // "Blue" lists none, giving an empty group.
  Bytes Faces = Chunk(FaceList, {FaceData({{0, 1, 2, 7}, {2, 1, 9, 0}}),
                                 Chunk(FaceMaterial, {Str("Red"), U16(1), U16(0)}),
                                 Chunk(FaceMaterial, {Str("Blue"), U16(0)}),
                                 Chunk(SmoothingGroups, {U32(3), U32(6)}),
                                 Chunk(BoxMap, {Str("a"), Str("b"), Str("c"), Str("d"), Str("e"), Str("f")})});
  // VertexFlags holds a count of 2 and then 5, 6; TexCoords holds a count of 1 and one U,V pair;
  // ProcData is three raw bytes kept as they are.
  Bytes Mesh1 = Chunk(Mesh, {Vertices({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
                             Chunk(VertexFlags, {U16(2), U16(5), U16(6)}),
                             Chunk(TexCoords, {U16(1), F32(0.25f), F32(0.75f)}),
                             Chunk(LocalMatrix, {Matrix}), Chunk(MeshColor, {U8(4)}),
                             Chunk(MapInfo, {MapInfoData}), Chunk(ProcName, {Str("proc")}),
                             Chunk(ProcData, {Bytes{1, 2, 3}}), Faces});
  // The three empty flag chunks set Hidden, Frozen and Procedural; every other object flag stays
  // false.
  TLoaded L(Scene({Object("Box", {Mesh1, Chunk(ObjHidden), Chunk(ObjFrozen), Chunk(ObjProcedural)})}));
  ASSERT_EQ(L.File.ObjectList().GetMeshCount(), 1);
  const TMesh3DS& M = *L.File.ObjectList().GetMesh(0);
  EXPECT_EQ(M.Name, "Box");
  EXPECT_TRUE(M.Hidden && M.Frozen && M.Procedural);
  EXPECT_FALSE(M.LofterVisible || M.Matte || M.NoCastShadow || M.Fast || M.NoReceiveShadow);
  ASSERT_EQ(M.VertexCount(), 3u);
  EXPECT_EQ(M.Vertices[2].Z, 9);
  EXPECT_EQ(M.VertexFlags, (std::vector<uint16_t>{5, 6}));
  ASSERT_EQ(M.TexCoordCount(), 1u);
  EXPECT_EQ(M.TexCoords[0].V, 0.75f);
  EXPECT_EQ(M.LocalMatrix[11], 111);
  EXPECT_EQ(M.MeshColor, 4);
  EXPECT_TRUE(M.HasMapInfo);
  EXPECT_EQ(M.MapType, -2);
  EXPECT_EQ(M.MapTileV, 3);
  EXPECT_EQ(M.MapCenter.Z, 6);
  EXPECT_EQ(M.MapScale, 7);
  EXPECT_EQ(M.MapMatrix[11], 11);
  EXPECT_EQ(M.MapCylinderHeight, 10);
  EXPECT_EQ(M.ProcName, "proc");
  EXPECT_EQ(M.ProcData, (std::vector<uint8_t>{1, 2, 3}));
  // Face indices are kept as stored, even one past the vertices.
  ASSERT_EQ(M.FaceCount(), 2u);
  EXPECT_EQ(M.Faces[0].Flags, 7);
  EXPECT_EQ(M.Faces[1].C, 9);
  ASSERT_EQ(M.MaterialGroupCount(), 2u);
  EXPECT_EQ(M.MaterialGroups[0].Name, "Red");
  EXPECT_EQ(M.MaterialGroups[0].Faces, (std::vector<uint16_t>{0}));
  EXPECT_EQ(M.MaterialGroups[1].Name, "Blue");
  EXPECT_EQ(M.MaterialGroups[1].FaceCount(), 0u);
  EXPECT_EQ(M.SmoothingGroups, (std::vector<uint32_t>{3, 6}));
  EXPECT_TRUE(M.HasBoxMap);
  EXPECT_EQ(M.BoxMaps[5], "f");
  // Arrays were taken over: the payloads are gone.
  EXPECT_EQ(FindChunk3DS(L.Root(), VertexList)->Payload, nullptr);
  EXPECT_EQ(FindChunk3DS(L.Root(), FaceList)->Payload, nullptr);
}

// Without a MapInfo chunk the mesh reports HasMapInfo false yet still carries these tile, scale,
// matrix and size values.
TEST(Meshes3DS, MeshWithoutMapInfoGetsTheDefaults) {
  TLoaded L(Scene({MeshObject("Tri", {Triangle()})}));
  const TMesh3DS& M = *L.File.ObjectList().GetMesh(0);
  EXPECT_FALSE(M.HasMapInfo);
  EXPECT_EQ(M.MapTileU, 1);
  EXPECT_EQ(M.MapTileV, 1);
  EXPECT_EQ(M.MapScale, 1);
  EXPECT_EQ(M.MapMatrix, (TMatrix3DS{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(M.MapPlanarWidth, 1);
  EXPECT_EQ(M.MapPlanarHeight, 1);
  EXPECT_EQ(M.MapCylinderHeight, 1);
  EXPECT_TRUE(M.SmoothingGroups.empty());
  EXPECT_FALSE(M.HasBoxMap);
}

// Camera and light objects are named objects but not meshes, so GetMesh indexes only Box and Ball,
// and index 2 lies past the end.
TEST(Meshes3DS, OnlyNamedObjectsHoldingAMeshAreMeshes) {
  TLoaded L(Scene({Object("Cam", {Chunk(Camera, {Bytes(32)})}),
                   Object("Lamp", {Chunk(Light, {Bytes(12)})}), MeshObject("Box", {Triangle()}),
                   MeshObject("Ball", {Triangle()})}));
  TObjectList& Objects = L.File.ObjectList();
  ASSERT_EQ(Objects.GetMeshCount(), 2);
  EXPECT_EQ(Objects.GetMesh(0)->Name, "Box");
  EXPECT_EQ(Objects.GetMesh(1)->Name, "Ball");
  EXPECT_EQ(L.File.Database().NamedObjects->Count(), 4);
  EXPECT_THROW(Objects.GetMesh(2), EListError);
}

TEST(Meshes3DS, MeshFailuresAndEmptyResults) {
  // A mesh chunk deeper than a direct child counts, but cannot be read.
  TLoaded Nested(Scene({Object("Cam", {Chunk(Camera, {Bytes(32), Chunk(Mesh)})})}));
  // The nested chunk is counted, but fetching that mesh raises wrong-object rather than returning
  // it.
  EXPECT_EQ(Nested.File.ObjectList().GetMeshCount(), 1);
  EXPECT_EQ(MessageOf<E3DSError>([&] { Nested.File.ObjectList().GetMesh(0); }), error3ds_wrong_object);

  // A material library holds no meshes.
  TLoaded Library(Chunk(MaterialLibrary, {Chunk(EditorData, {MeshObject("Box", {Triangle()})})}));
  EXPECT_EQ(MessageOf<E3DSError>([&] { Library.File.ObjectList().GetMesh(0); }), error3ds_wrong_database);

  // Without the editor data chunk there are no meshes.
  TLoaded NoEditor(Chunk(Main, {MeshObject("Box", {Triangle()})}));
  // With no meshes, GetMesh(0) returns nullptr instead of raising EListError as the out-of-range
  // index above does.
  EXPECT_EQ(NoEditor.File.ObjectList().GetMeshCount(), 0);
  EXPECT_EQ(NoEditor.File.ObjectList().GetMesh(0), nullptr);

  // A TFile3DS that has loaded nothing has a database the index lookup rejects as invalid.
  TFile3DS Empty;
  EXPECT_EQ(MessageOf<E3DSError>([&] { GetMeshByIndex3DS(Empty, Empty.Database(), 0); }),
            error3ds_invalid_database);
  TLoaded One(Scene({MeshObject("Box", {Triangle()})}));
  // Index 5 with a single mesh gives an empty record with no vertices, not an error.
  EXPECT_EQ(GetMeshByIndex3DS(One.File, One.File.Database(), 5).VertexCount(), 0u);
}

// "rEd" and "RED" both return material 0, even though material 1 is named exactly "RED": the
// lookup ignores case and returns the first match in list order.
TEST(Materials3DS, FindMaterialIgnoresAsciiCaseAndPrefersTheLowerIndex) {
  TLoaded L(Scene({Material("Red", {Chunk(MatTwoSided)}), Material("RED"), Material("Blue")}));
  TMaterialList& Mats = L.File.MaterialList();
  ASSERT_EQ(Mats.GetCount(), 3);
  TMaterial3DS* Red = Mats.FindMaterial("rEd");
  ASSERT_NE(Red, nullptr);
  EXPECT_EQ(Red, Mats.GetMaterial(0));
  EXPECT_TRUE(Red->TwoSided);
  EXPECT_EQ(Mats.FindMaterial("blue"), Mats.GetMaterial(2));
  EXPECT_EQ(Mats.FindMaterial("RED"), Red);
  EXPECT_EQ(Mats.FindMaterial("green"), nullptr);
}

TEST(Materials3DS, ColourChunkPrecedence) {
  const Bytes Float = Chunk(ColorFloat, {F32(0.5f), F32(0.25f), F32(0.125f)});
  const Bytes Gamma = Chunk(Color24, {U8(255), U8(0), U8(51)});
  const Bytes Linear = Chunk(LinearColor24, {U8(0), U8(255), U8(102)});
  struct Case {
    const char* What;
    Bytes Children;
    TColor3DS Want;
  };
  // Bytes are divided by 255: 255 gives 1 and 51 gives 0.2, and the linear 102 gives 0.4.
  const TColor3DS FromGamma{1, 0, 0.2f}, FromFloat{0.5f, 0.25f, 0.125f}, FromLinear{0, 1, 0.4f};
  // Float colour replaces byte colour in either order, linear bytes override both, and no colour
  // chunk leaves black.
  const Case Cases[] = {
      {"bytes only", Gamma, FromGamma},
      {"floats replace bytes", Cat({Gamma, Float}), FromFloat},
      {"floats first, bytes after", Cat({Float, Gamma}), FromFloat},
      {"linear bytes win over both", Cat({Linear, Float, Gamma}), FromLinear},
      {"none", {}, {0, 0, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TMaterial3DS M = OneMaterial({Chunk(MatDiffuse, {C.Children})});
    EXPECT_FLOAT_EQ(M.DiffuseColor.R, C.Want.R);
    EXPECT_FLOAT_EQ(M.DiffuseColor.G, C.Want.G);
    EXPECT_FLOAT_EQ(M.DiffuseColor.B, C.Want.B);
  }
}

TEST(Materials3DS, PercentagesAndTransparencySign) {
  struct Case {
    const char* What;
    Bytes Children;
    float Transparency;
  };
  const Bytes Pct = Percent(MatTransparency, 40);
  const Bytes Neg = Chunk(MatTransparencyNegate);
  // An integer 40 gives 0.4. With a float 0.3 followed by an integer 10, the result is 0.1.
  // Negation flips the sign only when it comes after the value it applies to.
  const Case Cases[] = {
      {"integer percentage", Pct, 0.4f},
      {"float percentage", Chunk(MatTransparency, {Chunk(PercentFloat, {F32(0.3f)})}), 0.3f},
      {"integer wins over float",
       Chunk(MatTransparency, {Chunk(PercentFloat, {F32(0.3f)}), Chunk(PercentInt, {U16(10)})}), 0.1f},
      {"no value", Chunk(MatTransparency), 0},
      {"negation before the value has no effect", Cat({Neg, Pct}), 0.4f},
      {"negation after the value", Cat({Pct, Neg}), -0.4f},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_FLOAT_EQ(OneMaterial({C.Children}).Transparency, C.Transparency);
  }
}

TEST(Materials3DS, DefaultsFlagsAndShading) {
  // An empty material still gets non-zero defaults, such as wire size 1, shading 3, auto-reflect
  // size 100 and unit scales and tints.
  TMaterial3DS D = OneMaterial({});
  EXPECT_EQ(D.Name, "M");
  EXPECT_EQ(D.WireSize, 1);
  EXPECT_EQ(D.Shading, 3);
  EXPECT_EQ(D.ReflectionMap.AutoReflectSize, 100);
  EXPECT_EQ(D.ReflectionMap.AutoReflectFrameStep, 1);
  EXPECT_EQ(D.BumpMap.Mask.UScale, 1);
  EXPECT_EQ(D.TextureMap.Map.Tint2.B, 1);
  EXPECT_EQ(D.TextureMap.Map.GreenTint.G, 1);
  EXPECT_EQ(D.TextureMap.Map.Tint1.R, 0);

  // The flag chunks, including 0x8005 and the unused shininess id, do not fail the material; a
  // shininess of 25 percent reads as 0.25.
  TMaterial3DS M = OneMaterial({Chunk(MatShading, {U16(2)}), Chunk(MatWireSize, {F32(3)}),
                                Chunk(MatAdditive), Chunk(MatSoften), Chunk(MatUseReflectionBlur),
                                Chunk(0x8005), Chunk(MatShininessUnused), Chunk(MatDecal),
                                Percent(MatShininess, 25)});
  EXPECT_EQ(M.Shading, 2);
  EXPECT_EQ(M.WireSize, 3);
  EXPECT_TRUE(M.Additive && M.Soften && M.UseReflectionBlur);
  EXPECT_FALSE(M.TwoSided || M.FaceMap);
  EXPECT_FLOAT_EQ(M.Shininess, 0.25f);
  // Wire mode after shading 2 forces shading to 0.
  EXPECT_EQ(OneMaterial({Chunk(MatShading, {U16(2)}), Chunk(MatWire)}).Shading, 0);
}

TEST(Materials3DS, MapsMasksDataAndAutoReflection) {
  // With 0x0001 and 0x0010 both set, Tiling is 1 (the tiling table below gives 2 for 0x0001
  // alone). The unknown 0x7777 child inside the map is passed over. The red tint bytes 0,255,0
  // become 0,1,0.
  Bytes Texture = Chunk(TextureMap, {Chunk(MapFileName, {Str("wood.png")}), Chunk(PercentInt, {U16(50)}),
                                     Chunk(MapTiling, {U16(0x0001 | 0x0010 | 0x0100 | 0x0020 | 0x0002)}),
                                     Chunk(MapUScale, {F32(2)}), Chunk(MapRotation, {F32(45)}),
                                     Chunk(MapRedTint, {U8(0), U8(255), U8(0)}), Chunk(0x7777, {U8(0)})});
  // The later bump percentage of -30 replaces the 50 percent, giving -0.3.
  Bytes Bump = Chunk(BumpMap, {Chunk(PercentInt, {U16(50)}), Chunk(MatBumpPercent, {U16(uint16_t(-30))})});
  TMaterial3DS M = OneMaterial({Texture, Bump, Chunk(ReflectionMask, {Chunk(MapFileName, {Str("r.png")})}),
                                Chunk(OpacityMaskData, {Bytes{9, 8}}),
                                Chunk(AutoReflection, {U8(0), U8(0), U16(0x0010), U32(64), U32(3)})});
  const TBitmap3DS& T = M.TextureMap.Map;
  EXPECT_EQ(T.Name, "wood.png");
  EXPECT_FLOAT_EQ(T.Percent, 0.5f);
  EXPECT_EQ(T.Tiling, 1);
  EXPECT_TRUE(T.IgnoreAlpha && T.Mirror);
  EXPECT_FALSE(T.Negative);
  EXPECT_EQ(T.FilterFlag, 1);
  EXPECT_EQ(T.UScale, 2);
  EXPECT_EQ(T.VScale, 1);
  EXPECT_EQ(T.MapRotation, 45);
  EXPECT_EQ(T.RedTint.R, 0);
  EXPECT_EQ(T.RedTint.G, 1);
  EXPECT_FLOAT_EQ(M.BumpMap.Map.Percent, -0.3f);
  EXPECT_EQ(M.ReflectionMap.Mask.Name, "r.png");
  EXPECT_EQ(M.OpacityMap.Mask.MapData, (std::vector<uint8_t>{9, 8}));
  EXPECT_TRUE(M.ReflectionMap.AutoReflection);
  EXPECT_FALSE(M.ReflectionMap.AutoReflectFlagA);
  EXPECT_TRUE(M.ReflectionMap.AutoReflectFlagB);
  EXPECT_EQ(M.ReflectionMap.AutoReflectSize, 64);
  EXPECT_EQ(M.ReflectionMap.AutoReflectFrameStep, 3);
}

TEST(Materials3DS, TilingFlagsGiveTilingAndTintSource) {
  struct Case {
    uint16_t Flags;
    int Tiling, TintSource;
  };
  // Flags map to tint sources by precedence: 0x0040 gives 1, 0x0080 gives 2, both give 3, and
  // 0x0200 gives 4. So 0x0240 gives 4 (0x0200 over 0x0040) and 0x0280 gives 2 (0x0080 over
  // 0x0200).
  for (Case C : {Case{0x0000, 0, 0}, Case{0x0011, 1, 0}, Case{0x0001, 2, 0}, Case{0x0040, 0, 1},
                 Case{0x0080, 0, 2}, Case{0x00C0, 0, 3}, Case{0x0200, 0, 4}, Case{0x0240, 0, 4},
                 Case{0x0280, 0, 2}}) {
    SCOPED_TRACE(C.Flags);
    TMaterial3DS M = OneMaterial({Chunk(TextureMap, {Chunk(MapTiling, {U16(C.Flags)})})});
    EXPECT_EQ(M.TextureMap.Map.Tiling, C.Tiling);
    EXPECT_EQ(M.TextureMap.Map.TintSource, C.TintSource);
  }
}

TEST(Materials3DS, UnexpectedChildFailsTheMaterialWithInvalidChunk) {
  // Each of these ids as a direct material child fails the record. The material is still counted,
  // and the error surfaces only when a lookup decodes it.
  for (uint16_t Id : {MatSuperSample, uint16_t(0x0100), uint16_t(0xA400)}) {
    SCOPED_TRACE(Id);
    TLoaded L(Scene({Material("Bad", {Chunk(Id, {U32(0)})})}));
    EXPECT_EQ(L.File.MaterialList().GetCount(), 1);
    EXPECT_EQ(MessageOf<E3DSError>([&] { L.File.MaterialList().FindMaterial("bad"); }),
              error3ds_invalid_chunk);
  }
}

TEST(Materials3DS, IndexErrorsAndLibraries) {
  TLoaded L(Scene({Material("Red")}));
  // The list raises EListError for index 1, while the index function raises E3DSError with the
  // index formatted into the message.
  EXPECT_THROW(L.File.MaterialList().GetMaterial(1), EListError);
  EXPECT_EQ(MessageOf<E3DSError>([&] { GetMaterialByIndex3DS(L.File, L.File.Database(), 5); }),
            "Invalid index 5.");

  // A material library keeps its materials directly under the root.
  TLoaded Lib(Chunk(MaterialLibrary, {Material("Stone"), Material("Sand")}));
  ASSERT_EQ(Lib.File.MaterialList().GetCount(), 2);
  EXPECT_EQ(Lib.File.MaterialList().GetMaterial(1)->Name, "Sand");
  EXPECT_EQ(Lib.File.ObjectList().GetMeshCount(), 0);

  // Root id 0x1234 is neither a scene nor a library, so the material lookup raises wrong-database.
  TLoaded Foreign(Chunk(0x1234, {Material("Red")}));
  EXPECT_EQ(MessageOf<E3DSError>([&] { GetMaterialByIndex3DS(Foreign.File, Foreign.File.Database(), 0); }),
            error3ds_wrong_database);
}

}  // namespace
