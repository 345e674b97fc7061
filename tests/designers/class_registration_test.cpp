// Every class the libraries declare is one that component text may name once the program's modules have
// started, or one marked internal here, the one place that keeps a class out of the registrations. The
// declared classes are read from the sources (each DECLARE_CLASS and DECLARE_PUBLISHED, and the names a
// class template's traits give its instances), apart from every registration list: a class taken out of
// its module's list fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "converter/window/converter_module.h"
#include "host/modules.h"
#include "host/rtti.h"
#include "tests/designers/designers_fixture.h"
#include "widgets3d/widgets3d.h"

namespace {

// Declared but named by no component text, with why.
const std::set<std::string> InternalClasses = {
    // Bases: what text names is always one of their descendants.
    "TpxAnimation", "TpxEffect", "TpxShape", "TpxVisualObject", "TpxCustomTrack", "TpxTextControl", "TpxToggle",
    "TpxCompoundControl", "TpxKey", "TolAnimation", "TolControl", "TolTextControl", "TolMaterialControl",
    "TolCustomMesh", "TolCustomObjectLayer", "TolCustomCanvasLayer", "TCollectionItem", "TStrings", "TStream",
    "TCommonDialog",
    // The drawing, physics and design back ends: made through the configured class, never read.
    "TpxCanvas", "TpxFilter", "TolCanvas", "TolFilter", "TolDirectXCanvas", "TolPhysics", "TolNewtonPhysics",
    "TpxDesigner", "TpxIDEDesigner", "TpxStyleIDEDesigner", "TolDesigner", "TolIDEDesigner",
    // Parts an object makes for itself and streams as its own properties, or not at all.
    "TpxListBoxContent", "TpxTreeViewContent", "TpxTreeViewSelection", "TpxComboListBox", "TpxScrollLayout",
    "TpxPopupForm", "TpxMemoLines", "TpxItemLines", "TpxBrushBitmap", "TpxBrushResource", "TpxFont", "TpxTransform",
    "TpxKeys", "TpxColorKey", "TpxFloatKey", "TolFont", "TMaterialList", "TolParticle", "TolParticleKey",
    "TolParticleKeys", "TolParticleList", "TolParticleAnimation", "TSweepAnimation", "TSizeConstraints",
    // The screen layer that the palette lists and no stream names.
    "TolScreenCanvasLayer",
    // Clocks, threads and input helpers the libraries run.
    "TAnimationClock", "TAniThread", "TolAniThread", "TpxAutoDragControl", "TolObjectDragControl",
    // The kernel's lists, collections, streams and menus, and the model files: made by code.
    "TList", "TObjectList", "TpxObjectList", "TStringList", "TCollection", "TOwnedCollection", "TFileStream",
    "TMemoryStream", "TReadOnlyMemoryStream", "TResourceStream", "TMenu", "TFile3DS", "TFileMD3",
};

// The libraries' own folders: what they declare is what the program publishes.
const char* const LibraryFolders[] = {"host",     "core",      "engine2d",  "controls2d", "scene3d", "render3d",
                                      "widgets3d", "designers", "converter", "platform",   "resources"};

// The class each use of DECLARE_PUBLISHED or DECLARE_CLASS in S names (not the macros' own definitions).
void AddDeclaredIn(const std::string& S, std::set<std::string>& Names) {
  for (const std::string_view Macro : {std::string_view("DECLARE_PUBLISHED("), std::string_view("DECLARE_CLASS(")})
    for (size_t At = S.find(Macro); At != std::string::npos; At = S.find(Macro, At + 1)) {
      const size_t LineStart = S.rfind('\n', At) + 1;  // 0 on the first line
      if (S.compare(LineStart, 7, "#define") == 0) continue;
      size_t B = At + Macro.size();
      while (B < S.size() && std::isspace(static_cast<unsigned char>(S[B]))) ++B;
      size_t E = B;
      while (E < S.size() && (std::isalnum(static_cast<unsigned char>(S[E])) || S[E] == '_')) ++E;
      if (E > B) Names.insert(S.substr(B, E - B));
    }
  // A class template declares the record of each instance by hand, with the name its traits give:
  // `static constexpr const char* ListName = "TStringList";`.
  const std::string_view TraitsName = "static constexpr const char* ";
  for (size_t At = S.find(TraitsName); At != std::string::npos; At = S.find(TraitsName, At + 1)) {
    const size_t Eq = S.find("Name = \"", At);
    const size_t LineEnd = S.find('\n', At);
    if (Eq == std::string::npos || Eq > LineEnd) continue;
    const size_t B = Eq + 8, E = S.find('"', B);
    if (E != std::string::npos && E < LineEnd && S.compare(B, 1, "T") == 0) Names.insert(S.substr(B, E - B));
  }
}

std::set<std::string> DeclaredClassNames() {
  std::set<std::string> Names;
  const std::filesystem::path Root(PICTAVO_SOURCE_DIR);
  for (const char* Folder : LibraryFolders) {
    if (!std::filesystem::exists(Root / Folder)) continue;
    for (const auto& E : std::filesystem::recursive_directory_iterator(Root / Folder)) {
      const std::string Ext = E.path().extension().string();
      if (!E.is_regular_file() || (Ext != ".h" && Ext != ".cpp")) continue;
      std::ifstream In(E.path());
      std::stringstream Text;
      Text << In.rdbuf();
      AddDeclaredIn(Text.str(), Names);
    }
  }
  return Names;
}

class ClassRegistrationTest : public DesignersTest {
 protected:
  static void SetUpTestSuite() {
    DesignersTest::SetUpTestSuite();
    StartModule(ConverterModule);
    StartModule(Widgets3DModule);
  }
};

TEST_F(ClassRegistrationTest, EveryDeclaredClassIsRegisteredOrMarkedInternal) {
  const std::set<std::string> Declared = DeclaredClassNames();
  ASSERT_GT(Declared.size(), 200u) << "the sources were not found under " << PICTAVO_SOURCE_DIR;
  for (const std::string& Name : Declared) {
    const bool Registered = GetClass(Name) != nullptr;
    const bool Internal = InternalClasses.count(Name) > 0;
    EXPECT_TRUE(Registered || Internal) << Name << " is in no module's registration and not marked internal";
    EXPECT_FALSE(Registered && Internal) << Name << " is registered, yet marked internal";
  }
  for (const std::string& Name : InternalClasses)
    EXPECT_TRUE(Declared.count(Name)) << Name << " is marked internal but declared nowhere";
}

}  // namespace
