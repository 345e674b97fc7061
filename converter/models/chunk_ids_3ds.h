// Chunk ids of the 3D Studio file format and the 3DS reader's messages.
#pragma once

#include <cstdint>

// The text of the error raised when a chunk node or a chunk index cannot be allocated.
inline constexpr char error3ds_no_mem[] = "Not enough memory to complete operation.";
// Raised when a material entry is read from a chunk of another id. It is also the message of the
// fault thrown when a payload does not decode as its kind, or when a material holds a foreign
// chunk. A carriage return joins its two lines.
inline constexpr char error3ds_invalid_chunk[] =
    "An invalid Chunk structure was encountered while reading\r"
    "the database. Usually caused by a corrupt database or file.";
// Raised when the tree passed to a mesh or material getter has no root chunk.
inline constexpr char error3ds_invalid_database[] =
    "The database passed as an argument has not be created yet.";
// Raised when the root's id is not one the getter accepts. Meshes accept Main or Project;
// materials accept those or MaterialLibrary.
inline constexpr char error3ds_wrong_database[] =
    "The database passed as an argument is the wrong kind of\r"
    "database for this function.";
// Raised by ReadMesh3DS when the named object has no Mesh chunk as a direct child.
inline constexpr char error3ds_wrong_object[] =
    "The Name passed to the functions exists but is not the type of object asked for.\r"
    "For example asking for a mesh object with the GetCameraByName3DS function.";
// Raise3DSErrorFmt replaces the %d with the index, so index 5 gives "Invalid index 5.".
inline constexpr char error3ds_invalid_index[] = "Invalid index %d.";

namespace Chunk3DS {

// File roots: a project, a scene file, a material library.
constexpr uint16_t Project = 0xC23D;
// Main and Project are the root ids under which the mesh and material getters accept a tree.
constexpr uint16_t Main = 0x4D4D;
// Used as the parent of material entries only when the tree has no EditorData chunk.
constexpr uint16_t MaterialLibrary = 0x3DAA;
constexpr uint16_t Version = 0x0002;
constexpr uint16_t MaterialMagic = 0x3DFF;
// Meaning unknown: four bytes lead its children.
constexpr uint16_t UnknownD000 = 0xD000;

// Colours and percentages nested in material and map chunks.
constexpr uint16_t ColorFloat = 0x0010;
// ReadColor searches a colour chunk's children for all three forms, and later forms overwrite
// earlier ones. LinearColor24 wins over ColorFloat, which wins over Color24.
constexpr uint16_t Color24 = 0x0011;
constexpr uint16_t LinearColor24 = 0x0012;
// An int16 holding hundredths: 75 becomes 0.75. When a chunk has both forms, ReadPercent prefers
// this one over PercentFloat.
constexpr uint16_t PercentInt = 0x0030;
constexpr uint16_t PercentFloat = 0x0031;

// The editor data: its settings, views and named objects.
constexpr uint16_t EditorData = 0x3D3D;
constexpr uint16_t MeshVersion = 0x3D3E;
constexpr uint16_t MasterScale = 0x0100;
constexpr uint16_t BackgroundBitmap = 0x1100;
constexpr uint16_t SolidBackground = 0x1200;
constexpr uint16_t GradientBackground = 0x1300;
constexpr uint16_t ShadowLowBias = 0x1400;
constexpr uint16_t ShadowHighBias = 0x1410;
constexpr uint16_t ShadowMapSize = 0x1420;
constexpr uint16_t ShadowSamples = 0x1430;
constexpr uint16_t OriginConstants = 0x1500;
constexpr uint16_t AmbientLight = 0x2100;
constexpr uint16_t Fog = 0x2200;
constexpr uint16_t DistanceCue = 0x2300;
constexpr uint16_t LayerFog = 0x2302;
constexpr uint16_t ShapeMagic = 0x2D2D;
constexpr uint16_t LoftMagic = 0x2D3D;
constexpr uint16_t DefaultView = 0x3000;
constexpr uint16_t ViewTop = 0x3010;
constexpr uint16_t ViewBottom = 0x3020;
constexpr uint16_t ViewLeft = 0x3030;
constexpr uint16_t ViewRight = 0x3040;
constexpr uint16_t ViewFront = 0x3050;
constexpr uint16_t ViewBack = 0x3060;
constexpr uint16_t ViewUser = 0x3070;
constexpr uint16_t ViewCamera = 0x3080;
constexpr uint16_t ViewportLayout = 0x7001;
// Its payload is the object's name, which the named-object index is keyed by.
constexpr uint16_t NamedObject = 0x4000;
// These object flags carry no data: a flag is set when its chunk is a direct child of the named
// object.
constexpr uint16_t ObjHidden = 0x4010;
constexpr uint16_t ObjLofterVisible = 0x4011;
constexpr uint16_t ObjNoCastShadow = 0x4012;
constexpr uint16_t ObjMatte = 0x4013;
constexpr uint16_t ObjFast = 0x4014;
constexpr uint16_t ObjProcedural = 0x4015;
constexpr uint16_t ObjFrozen = 0x4016;
constexpr uint16_t ObjNoReceiveShadow = 0x4017;

// A triangle mesh and its parts.
constexpr uint16_t Mesh = 0x4100;
constexpr uint16_t VertexList = 0x4110;
constexpr uint16_t VertexFlags = 0x4111;
// Its own children, FaceMaterial, SmoothingGroups and BoxMap, are read together with the face
// list.
constexpr uint16_t FaceList = 0x4120;
// Several may follow one another; each gives one material name and its list of faces.
constexpr uint16_t FaceMaterial = 0x4130;
constexpr uint16_t TexCoords = 0x4140;
constexpr uint16_t SmoothingGroups = 0x4150;
constexpr uint16_t LocalMatrix = 0x4160;
constexpr uint16_t MeshColor = 0x4165;
constexpr uint16_t MapInfo = 0x4170;
constexpr uint16_t ProcName = 0x4181;
constexpr uint16_t ProcData = 0x4182;
// Holds six names, one per side of the box.
constexpr uint16_t BoxMap = 0x4190;
constexpr uint16_t Light = 0x4600;
constexpr uint16_t SpotLight = 0x4610;
constexpr uint16_t LightLocalShadow = 0x4641;
constexpr uint16_t Camera = 0x4700;

// Extra data sections and their parts; a material passes over every id of the application range.
constexpr uint16_t ExtraData = 0x8000;
// ExtraData through ExtraDataLast all lie inside the application range, so a material passes over
// them as well.
constexpr uint16_t ExtraDataSection = 0x8001;
constexpr uint16_t ExtraDataFirst = 0x8002;
constexpr uint16_t ExtraDataLast = 0x800F;
// The range is inclusive at both ends, 0x8000 to 0x80FF.
constexpr uint16_t AppDataFirst = 0x8000;
constexpr uint16_t AppDataLast = 0x80FF;

// Materials; every id a material holds lies from MaterialFirst on (or in the application range).
constexpr uint16_t MaterialEntry = 0xAFFF;
// A material child below this id that is not in the application range makes ReadMaterial3DS fail.
constexpr uint16_t MaterialFirst = 0xA000;
constexpr uint16_t MatName = 0xA000;
constexpr uint16_t MatAmbient = 0xA010;
constexpr uint16_t MatDiffuse = 0xA020;
constexpr uint16_t MatSpecular = 0xA030;
constexpr uint16_t MatShininess = 0xA040;
constexpr uint16_t MatShininessStrength = 0xA041;
// Accepted in a material but not read; the same holds for MatDecal.
constexpr uint16_t MatShininessUnused = 0xA042;
constexpr uint16_t MatTransparency = 0xA050;
constexpr uint16_t MatTransparencyFalloff = 0xA052;
constexpr uint16_t MatReflectionBlur = 0xA053;
constexpr uint16_t MatSelfIllumination = 0xA080;
constexpr uint16_t MatTwoSided = 0xA081;
constexpr uint16_t MatDecal = 0xA082;
constexpr uint16_t MatAdditive = 0xA083;
constexpr uint16_t MatSelfIllumPercent = 0xA084;
// Sets the material's shading to 0. A MatShading chunk that comes after it in the file replaces
// that value.
constexpr uint16_t MatWire = 0xA085;
constexpr uint16_t MatSuperSample = 0xA086;
constexpr uint16_t MatWireSize = 0xA087;
constexpr uint16_t MatFaceMap = 0xA088;
// Negates the transparency read so far. It only affects a MatTransparency chunk that comes before
// it.
constexpr uint16_t MatTransparencyNegate = 0xA08A;
constexpr uint16_t MatSoften = 0xA08C;
constexpr uint16_t MatWireUnits = 0xA08E;
constexpr uint16_t MatShading = 0xA100;
constexpr uint16_t MatUseTransparencyFalloff = 0xA240;
constexpr uint16_t MatUseReflectionBlur = 0xA250;
// Looked up below the bump map chunk; it replaces the percent read from that map's own children.
constexpr uint16_t MatBumpPercent = 0xA252;

// Maps and masks of a material.
constexpr uint16_t TextureMap = 0xA200;
constexpr uint16_t SpecularMap = 0xA204;
constexpr uint16_t OpacityMap = 0xA210;
constexpr uint16_t ReflectionMap = 0xA220;
constexpr uint16_t BumpMap = 0xA230;
constexpr uint16_t Texture2Map = 0xA33A;
constexpr uint16_t ShininessMap = 0xA33C;
constexpr uint16_t SelfIllumMap = 0xA33D;
constexpr uint16_t TextureMask = 0xA33E;
constexpr uint16_t Texture2Mask = 0xA340;
constexpr uint16_t OpacityMask = 0xA342;
constexpr uint16_t BumpMask = 0xA344;
constexpr uint16_t ShininessMask = 0xA346;
constexpr uint16_t SpecularMask = 0xA348;
constexpr uint16_t SelfIllumMask = 0xA34A;
constexpr uint16_t ReflectionMask = 0xA34C;
// Handled by its own reader, not as a map.
constexpr uint16_t AutoReflection = 0xA310;

// Data blocks of maps and masks.
constexpr uint16_t TextureMapData = 0xA320;
constexpr uint16_t Texture2MapData = 0xA321;
constexpr uint16_t OpacityMapData = 0xA322;
constexpr uint16_t BumpMapData = 0xA324;
constexpr uint16_t SpecularMapData = 0xA325;
constexpr uint16_t ShininessMapData = 0xA326;
constexpr uint16_t SelfIllumMapData = 0xA328;
constexpr uint16_t TextureMaskData = 0xA32A;
constexpr uint16_t Texture2MaskData = 0xA32C;
constexpr uint16_t OpacityMaskData = 0xA32E;
constexpr uint16_t BumpMaskData = 0xA330;
constexpr uint16_t SpecularMaskData = 0xA332;
constexpr uint16_t ShininessMaskData = 0xA334;
constexpr uint16_t SelfIllumMaskData = 0xA336;
constexpr uint16_t ReflectionMaskData = 0xA338;

// Parts of one map or mask.
constexpr uint16_t MapFileName = 0xA300;
// The payload is read as an int16 and then taken as these bits.
constexpr uint16_t MapTiling = 0xA351;  // the bits of MapTilingFlag
constexpr uint16_t MapBlur = 0xA353;
constexpr uint16_t MapUScale = 0xA354;
constexpr uint16_t MapVScale = 0xA356;
constexpr uint16_t MapUOffset = 0xA358;
constexpr uint16_t MapVOffset = 0xA35A;
constexpr uint16_t MapRotation = 0xA35C;
// The tints are stored as 24-bit colours and turned into floats from 0 to 1.
constexpr uint16_t MapTint1 = 0xA360;
constexpr uint16_t MapTint2 = 0xA362;
constexpr uint16_t MapRedTint = 0xA364;
constexpr uint16_t MapGreenTint = 0xA366;
constexpr uint16_t MapBlueTint = 0xA368;

// Key-frame data: its nodes and their parts.
constexpr uint16_t KeyFramer = 0xB000;
constexpr uint16_t AmbientNode = 0xB001;
constexpr uint16_t ObjectNode = 0xB002;
constexpr uint16_t CameraNode = 0xB003;
constexpr uint16_t TargetNode = 0xB004;
constexpr uint16_t LightNode = 0xB005;
constexpr uint16_t LightTargetNode = 0xB006;
constexpr uint16_t SpotLightNode = 0xB007;
constexpr uint16_t KeyFramerSegment = 0xB008;
constexpr uint16_t KeyFramerCurrentTime = 0xB009;
constexpr uint16_t KeyFramerHeader = 0xB00A;
constexpr uint16_t NodeHeader = 0xB010;
constexpr uint16_t InstanceName = 0xB011;
constexpr uint16_t Pivot = 0xB013;
constexpr uint16_t BoundBox = 0xB014;
constexpr uint16_t MorphSmooth = 0xB015;
constexpr uint16_t NodeId = 0xB030;

}  // namespace Chunk3DS

// The bits of a map's tiling chunk.
namespace MapTilingFlag {
// With Decal clear, tiling is 0. With Decal set, tiling is 1 if NoWrap is also set and 2
// otherwise; for example, 0x0011 gives 1.
constexpr uint16_t Decal = 0x0001;
constexpr uint16_t Mirror = 0x0002;
constexpr uint16_t Negative = 0x0008;
constexpr uint16_t NoWrap = 0x0010;
constexpr uint16_t SummedArea = 0x0020;
constexpr uint16_t AlphaSource = 0x0040;
// Tint takes precedence over RgbTint. Tint with AlphaSource gives tint source 3, Tint alone 2,
// RgbTint 4, AlphaSource alone 1, and none of them 0.
constexpr uint16_t Tint = 0x0080;
constexpr uint16_t IgnoreAlpha = 0x0100;
constexpr uint16_t RgbTint = 0x0200;
}  // namespace MapTilingFlag

// The bits of an auto-reflection chunk's flags that set each of its two flags.
namespace AutoReflectFlag {
// Both masks share bit 0x0001, so flags of 0x0001 set both. Flags of 0x0008 set only A, and 0x0010
// set only B.
constexpr uint16_t A = 0x0009;
constexpr uint16_t B = 0x0011;
}  // namespace AutoReflectFlag
