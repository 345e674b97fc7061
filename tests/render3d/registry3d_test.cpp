// The 3D modules' start-up: every class under its category, newest registration first, and a tree
// naming each registered class loads from component text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/streams.h"
#include "render3d/render3d_module.h"
#include "scene3d/object3d.h"

namespace {

class Registry3DTest : public ::testing::Test {
 protected:
  // Both tests read ClassRegistry3D after the render module has started; the module is started
  // once for the whole suite and stopped after its last test.
  static void SetUpTestSuite() { StartModule(Render3DModule); }
  static void TearDownTestSuite() { StopModules(); }
};

TEST_F(Registry3DTest, EveryModuleRegistersItsClassesUnderTheirCategories) {
  // In order of registration: the scene module, the animations, then the shapes and extruded shapes.
  const std::vector<std::pair<std::string, std::string>> Registered = {
      {"Scene", "TolCamera"},      {"Scene", "TolLight"},         {"Scene", "TolDummy"},
      {"Scene", "TolProxyObject"}, {"Objects", "TolBitmapObject"}, {"Animations", "TolColorAnimation"},
      {"Animations", "TolFloatAnimation"}, {"Shapes", "TolPlane"}, {"Shapes", "TolCube"},
      {"Shapes", "TolMesh"},       {"Shapes", "TolSphere"},       {"Shapes", "TolCylinder"},
      {"Shapes", "TolRoundCube"},  {"Shapes", "TolCone"},         {"Shapes", "TolText"},
      {"Shapes", "TolImage"},      {"Shapes", "TolGrid"},         {"Shapes", "TolStrokeCube"},
      {"3D", "TolText3D"},         {"3D", "TolPath3D"},           {"3D", "TolRectangle3D"},
      {"3D", "TolEllipse3D"}};
  std::vector<std::pair<std::string, std::string>> Seen;
  // Inserting each entry at the front reverses the registry's order, so Seen lists the classes in
  // the order Registered is written in.
  for (const TolCategoryClass& E : ClassRegistry3D()) Seen.insert(Seen.begin(), {E.Category, E.Class->Name});
  EXPECT_EQ(Seen, Registered);
}

TEST_F(Registry3DTest, ATreeNamingEveryRegisteredClassLoads) {
  // A root TolDummy holds one empty child per registered class, in registry order. The text runs
  // "object TolDummy", then "  object TolCamera" and "  end" for each class, then "end".
  std::string Text = "object TolDummy\n";
  std::vector<std::string> Names;
  for (const TolCategoryClass& E : ClassRegistry3D()) {
    Names.push_back(E.Class->Name);
    Text += "  object " + E.Class->Name + "\n  end\n";
  }
  Text += "end\n";
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  TolObject* Root = LoadObjectFromText3D(nullptr, S);
  ASSERT_NE(Root, nullptr);
  // There is one child for each registered class, so a class that fails to load changes the count.
  ASSERT_EQ(Root->GetChildrenCount(), int(Names.size()));
  // Children keep the text's order, so the i-th child must carry the i-th registered name.
  for (int I = 0; I < Root->GetChildrenCount(); ++I) EXPECT_EQ(Root->GetChild(I)->ClassName(), Names[size_t(I)]);
  Free(Root);
}

}  // namespace
