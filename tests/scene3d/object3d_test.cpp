/*
 * Checks the 3D object tree (parenting, child order, listing, the order of freeing and the order
 * of ticks), the 3D class registry and the saving and loading of object trees as component text.
 * TTestObject3D publishes one property of each kind, plus a position, bounds, mesh, material and
 * font, and writes its destruction and ticks to one static log that the tests clear before
 * reading. The Object3DStreaming fixture empties the registry and registers the test classes
 * before each test, and empties it again afterwards. The final test starts and stops the module
 * that registers the core classes and owns the named-bitmap list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/streaming.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/object3d.h"
#include "scene3d/positions.h"
#include "scene3d_test_util.h"
#include "test_filter3d.h"

namespace {

// A 3D object with a published property of every kind and one of each value object.
class TTestObject3D : public TolObject {
  // Goes with the Publish definition below, which lists the properties that component text writes
  // and reads.
  DECLARE_PUBLISHED(TTestObject3D, TolObject)
 public:
  // The value objects are created without an owner and freed by the destructor in reverse order.
  explicit TTestObject3D(TComponent* AOwner) : TolObject(AOwner) {
    FPosition = Create<TolPosition>(MakePoint3D(0, 0, 0));
    FMargins = Create<TolBounds>(MakeRect3D(0, 0, 0, 0));
    FData = Create<TolMeshData>();
    FMaterial = Create<TolMaterial>();
    FFont = Create<TolFont>();
  }
  ~TTestObject3D() override {
    // Logging the hint at destruction lets tests check the order in which a tree is freed.
    Log().push_back(Hint);
    Free(FFont);
    Free(FMaterial);
    Free(FData);
    Free(FMargins);
    Free(FPosition);
  }
  // A function-local static shared by every instance and test, so each test clears it before
  // checking it.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> L;
    return L;
  }

  TolPosition* Position() const { return FPosition; }
  // The setters copy through Assign into the existing value objects, so the pointers the getters
  // return never change, including during loading.
  void SetPosition(TolPosition* V) { FPosition->Assign(V); }
  TolBounds* Margins() const { return FMargins; }
  void SetMargins(TolBounds* V) { FMargins->Assign(V); }
  TolMeshData* Data() const { return FData; }
  void SetData(TolMeshData* V) { FData->Assign(V); }
  TolMaterial* Material() const { return FMaterial; }
  void SetMaterial(TolMaterial* V) { FMaterial->Assign(V); }
  TolFont* Font() const { return FFont; }
  void SetFont(TolFont* V) { FFont->Assign(V); }

  // Records the sender's hint rather than this object's, so a handler bound to one object shows
  // which object ticked, as in "inner@3/0.25".
  void HandleTick(TObject* Sender, float Time, float DeltaTime) {
    Ticks.push_back(static_cast<TTestObject3D*>(Sender)->Hint + "@" + FloatToStr(Time) + "/" + FloatToStr(DeltaTime));
  }
  // Logging before calling the base method puts this object's entry ahead of its children and its
  // handler.
  void ProcessTick(float Time, float DeltaTime) override {
    Log().push_back("tick " + Hint);
    TolObject::ProcessTick(Time, DeltaTime);
  }

  float Opacity = 1;
  int32_t Count = 0;
  int64_t Big = 0;
  bool Shown = true;
  TolFillMode Fill = olSolid;
  TSet<TolFontStyle> Styles;
  double Ratio = 0;
  std::u16string Caption;
  std::string Hint;
  std::vector<std::string> Ticks;

 private:
  TolPosition* FPosition;
  TolBounds* FMargins;
  TolMeshData* FData;
  TolMaterial* FMaterial;
  TolFont* FFont;
};
void TTestObject3D::Publish(TPublisher<TTestObject3D>& c) {
  c.Object("Position", &TTestObject3D::Position, &TTestObject3D::SetPosition);
  c.Object("Margins", &TTestObject3D::Margins, &TTestObject3D::SetMargins);
  c.Object("Data", &TTestObject3D::Data, &TTestObject3D::SetData);
  c.Object("Material", &TTestObject3D::Material, &TTestObject3D::SetMaterial);
  c.Object("Font", &TTestObject3D::Font, &TTestObject3D::SetFont);
  c.Float("Opacity", &TTestObject3D::Opacity, &TTestObject3D::Opacity).Default(1.0f);
  c.Int("Count", &TTestObject3D::Count, &TTestObject3D::Count).Default(0);
  c.Int("Big", &TTestObject3D::Big, &TTestObject3D::Big).Default(0);
  c.Bool("Shown", &TTestObject3D::Shown, &TTestObject3D::Shown).Default(true);
  c.Enum("Fill", &TTestObject3D::Fill, &TTestObject3D::Fill).Default(olSolid);
  c.Set("Styles", &TTestObject3D::Styles, &TTestObject3D::Styles).Default(0);
  c.Double("Ratio", &TTestObject3D::Ratio, &TTestObject3D::Ratio);
  c.WString("Caption", &TTestObject3D::Caption, &TTestObject3D::Caption);
  c.String("Hint", &TTestObject3D::Hint, &TTestObject3D::Hint);
  // Publishing the method by name lets an OnTick bound to it be written out and bound again on
  // load.
  c.Method("HandleTick", &TTestObject3D::HandleTick);
}

TTestObject3D* Shape(TComponent* Owner, const std::string& Hint, TolObject* Parent = nullptr) {
  auto* S = Create<TTestObject3D>(Owner);
  S->Hint = Hint;
  if (Parent) S->SetParent(Parent);
  return S;
}

// Joins the hints of the direct children in list order; every child must be a TTestObject3D.
std::string Hints(TolObject* Parent) {
  std::string S;
  for (int I = 0; I < Parent->GetChildrenCount(); ++I) S += static_cast<TTestObject3D*>(Parent->GetChild(I))->Hint;
  return S;
}

// Gives nullptr when the text does not yield a 3D object, as the failing cases below show.
TolObject* LoadText(const std::string& Text, TComponent* Owner) {
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return LoadObjectFromText3D(Owner, S);
}

// ---------------------------------------------------------------------------------------------
// The tree

TEST(TolObjectTree, ChildAccessOutsideTheListGivesNil) {
  auto* P = Shape(nullptr, "P");
  EXPECT_EQ(P->GetChildrenCount(), 0);
  // Indices outside the list, including -1, give nullptr instead of throwing.
  EXPECT_EQ(P->GetChild(0), nullptr);
  Shape(nullptr, "A", P);
  EXPECT_EQ(P->GetChildrenCount(), 1);
  EXPECT_NE(P->GetChild(0), nullptr);
  EXPECT_EQ(P->GetChild(1), nullptr);
  EXPECT_EQ(P->GetChild(-1), nullptr);
  Free(P);
}

TEST(TolObjectTree, ReparentingReorderingAndListing) {
  auto* Owner = Create<TComponent>(nullptr);
  auto* P = Shape(Owner, "P");
  auto* Q = Shape(Owner, "Q");
  auto* A = Shape(Owner, "A", P);
  auto* B = Shape(Owner, "B", P);
  auto* C = Shape(Owner, "C", P);
  Shape(Owner, "a", A);
  EXPECT_EQ(Hints(P), "ABC");
  EXPECT_EQ(A->Parent(), P);

  // BringToFront moves a child to the end of the list and SendToBack to the start: ABC becomes
  // ACB, then CAB.
  B->BringToFront();
  EXPECT_EQ(Hints(P), "ACB");
  C->SendToBack();
  EXPECT_EQ(Hints(P), "CAB");
  P->BringToFront();  // no parent: nothing
  C->SetParent(P);    // the same parent: nothing
  EXPECT_EQ(Hints(P), "CAB");

  std::vector<TolObject*> All;
  // The list is built pre-order, the object and then each child's subtree in turn, which gives P C
  // A a B.
  P->AddObjectsToList(All);
  std::string Order;
  for (TolObject* O : All) Order += static_cast<TTestObject3D*>(O)->Hint;
  EXPECT_EQ(Order, "PCAaB");

  // Adding a child of another parent moves it; it is never listed twice.
  Q->AddObject(A);
  EXPECT_EQ(Hints(P), "CB");
  EXPECT_EQ(Hints(Q), "A");
  EXPECT_EQ(A->Parent(), Q);
  // An object cannot go inside its own subtree.
  A->AddObject(Q);
  A->GetChild(0)->AddObject(A);
  A->AddObject(A);
  A->AddObject(nullptr);
  Q->SetParent(A->GetChild(0));
  EXPECT_EQ(Q->Parent(), nullptr);
  EXPECT_EQ(A->Parent(), Q);
  EXPECT_EQ(Hints(A), "a");

  // Setting a null parent and RemoveObject both detach the child; RemoveObject with an object that
  // is not a child changes nothing.
  B->SetParent(nullptr);
  EXPECT_EQ(B->Parent(), nullptr);
  EXPECT_EQ(Hints(P), "C");
  P->RemoveObject(C);
  EXPECT_EQ(C->Parent(), nullptr);
  EXPECT_EQ(P->GetChildrenCount(), 0);
  P->RemoveObject(Q);  // not a child: nothing
  EXPECT_EQ(Hints(Q), "A");

  // The owner frees everything, in whatever order parents and children come.
  Free(Owner);
}

TEST(TolObjectTree, FreeingAParentFreesItsChildrenFirstToLastAndAChildLeavesItsParent) {
  auto& Log = TTestObject3D::Log();
  Log.clear();
  auto* P = Shape(nullptr, "P");
  Shape(nullptr, "A", P);
  auto* B = Shape(nullptr, "B", P);
  Shape(nullptr, "C", P);
  Shape(nullptr, "b", B);
  // Freeing B frees b first and takes B out of P's list, so freeing P later does not reach B
  // again. P's remaining children go first to last, and P itself goes last.
  Free(B);
  EXPECT_EQ(Hints(P), "AC");
  Free(P);
  EXPECT_EQ(Log, (std::vector<std::string>{"b", "B", "A", "C", "P"}));
}

TEST(TolObjectTree, TicksReachChildrenLastToFirstThenTheHandler) {
  auto& Log = TTestObject3D::Log();
  auto* P = Shape(nullptr, "P");
  Shape(nullptr, "A", P);
  Shape(nullptr, "B", P);
  auto* C = Shape(nullptr, "C", P);
  C->OnTick = [&Log](TObject*, float, float) { Log.push_back("C handler"); };
  P->OnTick = [&Log](TObject*, float T, float D) { Log.push_back("P handler " + FloatToStr(T) + " " + FloatToStr(D)); };
  Log.clear();
  // An object logs its own tick, then ticks its children last to first, each child running its own
  // handler after its subtree; the parent's handler comes last with the same Time and DeltaTime.
  P->ProcessTick(2, 0.5f);
  EXPECT_EQ(Log, (std::vector<std::string>{"tick P", "tick C", "C handler", "tick B", "tick A", "P handler 2 0.5"}));
  Free(P);
}

// ---------------------------------------------------------------------------------------------
// The registry and component text

// Without its own declaration it would be listed under TTestObject3D's record.
class TUndeclaredObject3D : public TTestObject3D {
 public:
  using TTestObject3D::TTestObject3D;
};
// The requires expression only checks whether the registration calls compile for every T; the
// static_assert shows that a subclass without its own declaration is rejected at compile time.
template <class... T>
constexpr bool Listable3D = requires {
  RegisterClassesInCategory3D<T...>("Shapes");
  (AddToClassRegistry3D<T>("Shapes"), ...);
};
static_assert(Listable3D<TTestObject3D, TolBitmapObject> && !Listable3D<TUndeclaredObject3D>);

class Object3DStreaming : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry is emptied before registering, so each test knows exactly what is listed.
    // TolBitmapList goes through plain RegisterClasses and not the 3D registry.
    FreeClassRegistry3D();
    RegisterClassesInCategory3D<TTestObject3D, TolBitmapObject>("Shapes");
    RegisterClasses<TolBitmapList>();
  }
  void TearDown() override { FreeClassRegistry3D(); }
  TTestFilterScope Filter;
};

TEST_F(Object3DStreaming, RegistrationsAreNewestFirstAndKeepDuplicates) {
  // The registry lists newest first, one entry per class: SetUp's call left TolBitmapObject ahead
  // of TTestObject3D, and this second registration adds another entry at the front instead of
  // merging it.
  RegisterClassesInCategory3D<TolBitmapObject>("Shapes");
  const auto& R = ClassRegistry3D();
  ASSERT_EQ(R.size(), 3u);
  EXPECT_EQ(R[0].Category, "Shapes");
  EXPECT_EQ(R[0].Class, &TolBitmapObject::StaticClass());
  EXPECT_EQ(R[1].Category, "Shapes");
  EXPECT_EQ(R[1].Class, &TolBitmapObject::StaticClass());
  EXPECT_EQ(R[2].Class, &TTestObject3D::StaticClass());
  EXPECT_EQ(GetClass("TTestObject3D"), &TTestObject3D::StaticClass());
  // Freeing the registry empties the list.
  FreeClassRegistry3D();
  EXPECT_TRUE(ClassRegistry3D().empty());
}

TEST_F(Object3DStreaming, ATreeReadsBackFromComponentTextWithEveryValueIntact) {
  auto* Owner = Create<TComponent>(nullptr);
  TTestObject3D* Root = Shape(Owner, "root");
  Root->SetName("Root");
  Root->SetResourceName("Model");
  Root->Position()->SetPoint(MakePoint3D(1.5f, -2, 1e-3f));
  Root->Margins()->SetRect(MakeRect3D(1, 2, 3, 0.25f));
  Root->Data()->Vertices = {MakeTexVertexNormal(0, 1, 2, 0, 0, 1, 0.5f, 1),
                            MakeTexVertexNormal(3, 4, 5, 1, 0, 0, 0, 0)};
  Root->Data()->Indices = {0, 1, 1};
  Root->Material()->SetDiffuse("#80FF0000");
  Root->Material()->SetBitmap("Skin");
  Root->Material()->SetShadeMode(olFlat);
  Root->Material()->BitmapRect()->SetRight(0.5f);
  Root->Font()->SetFamily("Arial");
  Root->Font()->SetSize(9.5f);
  Root->Opacity = 0.3f;
  Root->Count = -7;
  Root->Big = int64_t(1) << 40;
  Root->Shown = false;
  Root->Fill = olWireframe;
  Root->Styles = {olFontBold, olFontBoldItalic};
  Root->Ratio = 1.0 / 3;
  Root->Caption = u"Grüße \u4E16'";

  TTestObject3D* Inner = Shape(Owner, "inner", Root);
  Inner->SetName("Inner");
  // Binds OnTick to Root's published method by reference, so it is written by name.
  Inner->OnTick.SetRef(TMethodRef{Root, Root->ClassType().FindMethod("HandleTick")});
  Shape(Owner, "grand", Inner);
  auto* Bmp = Create<TolBitmapObject>(Owner);
  Bmp->SetParent(Root);
  Bmp->SetName("SkinBitmap");
  Bmp->SetResourceName("Skin");
  Bmp->Bitmap()->SetSize(2, 1);
  Bmp->Bitmap()->Pixels()[0] = 0xFF336699;
  Bmp->Bitmap()->Pixels()[1] = 0x40102030;
  TTestObject3D* Hidden = Shape(Owner, "hidden", Root);
  // An object that is not stored is left out of the text together with its subtree.
  Hidden->SetStored(false);
  Shape(Owner, "last", Root);

  // The root is written as "object TTestObject3D" without its name, while named children are
  // written as "Name: Class". The names themselves stay set after writing.
  const std::string Text = SaveText(Root);
  EXPECT_EQ(Text.rfind("object TTestObject3D\n", 0), 0u) << Text;
  EXPECT_EQ(Root->Name(), "Root");
  EXPECT_EQ(Bmp->Name(), "SkinBitmap");
  EXPECT_EQ(Text.find("hidden"), std::string::npos);
  EXPECT_NE(Text.find("object Inner: TTestObject3D"), std::string::npos);
  // Writing does not disturb how the bitmap object is found.
  EXPECT_EQ(FindNamedBitmap("Skin"), Bmp->Bitmap());

  // Loaded objects take the given owner and have empty names, but ResourceName and every published
  // value come back.
  TolObject* Loaded = LoadText(Text, Owner);
  ASSERT_NE(Loaded, nullptr);
  auto* L = As<TTestObject3D>(Loaded);
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->Owner(), Owner);
  EXPECT_EQ(L->Name(), "");
  EXPECT_EQ(L->ResourceName(), "Model");
  EXPECT_EQ(L->Position()->GetPoint(), MakePoint3D(1.5f, -2, 1e-3f));
  EXPECT_EQ(L->Margins()->GetRect(), MakeRect3D(1, 2, 3, 0.25f));
  EXPECT_EQ(L->Data()->Vertices, Root->Data()->Vertices);
  EXPECT_EQ(L->Data()->Indices, Root->Data()->Indices);
  EXPECT_EQ(L->Material()->DiffuseColor(), 0x80FF0000u);
  EXPECT_EQ(L->Material()->Bitmap(), "Skin");
  EXPECT_EQ(L->Material()->ShadeMode(), olFlat);
  EXPECT_EQ(L->Material()->BitmapRect()->Right(), 0.5f);
  EXPECT_EQ(L->Font()->Family(), "Arial");
  EXPECT_EQ(L->Font()->Size(), 9.5f);
  EXPECT_EQ(L->Opacity, 0.3f);
  EXPECT_EQ(L->Count, -7);
  EXPECT_EQ(L->Big, int64_t(1) << 40);
  EXPECT_FALSE(L->Shown);
  EXPECT_EQ(L->Fill, olWireframe);
  EXPECT_EQ(L->Styles, (TSet<TolFontStyle>{olFontBold, olFontBoldItalic}));
  EXPECT_EQ(L->Ratio, 1.0 / 3);
  EXPECT_EQ(L->Caption, u"Grüße \u4E16'");
  EXPECT_EQ(L->Hint, "root");

  // Stored children in their order, nameless, under the right parents.
  ASSERT_EQ(L->GetChildrenCount(), 3);
  auto* LInner = As<TTestObject3D>(L->GetChild(0));
  ASSERT_NE(LInner, nullptr);
  EXPECT_EQ(LInner->Name(), "");
  EXPECT_EQ(LInner->Parent(), L);
  ASSERT_EQ(LInner->GetChildrenCount(), 1);
  EXPECT_EQ(static_cast<TTestObject3D*>(LInner->GetChild(0))->Hint, "grand");
  auto* LBmp = As<TolBitmapObject>(L->GetChild(1));
  ASSERT_NE(LBmp, nullptr);
  EXPECT_EQ(LBmp->Name(), "");
  EXPECT_EQ(LBmp->ResourceName(), "Skin");
  ASSERT_EQ(LBmp->Bitmap()->Width(), 2);
  EXPECT_EQ(LBmp->Bitmap()->Pixels()[0], 0xFF336699u);
  EXPECT_EQ(LBmp->Bitmap()->Pixels()[1], 0x40102030u);
  EXPECT_EQ(static_cast<TTestObject3D*>(L->GetChild(2))->Hint, "last");

  // The event is bound to the new root's method.
  L->ProcessTick(3, 0.25f);
  EXPECT_EQ(L->Ticks, (std::vector<std::string>{"inner@3/0.25"}));
  EXPECT_TRUE(Root->Ticks.empty());

  // Writing the copy gives the same text, but for the names that reading dropped.
  std::string Expected = Text;
  // The loaded copies are nameless, so their text lacks the "Inner: " and "SkinBitmap: " prefixes
  // and is otherwise the same.
  for (std::string Name : {"Inner: ", "SkinBitmap: "}) Expected.erase(Expected.find(Name), Name.size());
  EXPECT_EQ(SaveText(L), Expected);

  Free(Owner);
  // Freeing the owner frees the bitmap object, and its bitmap is then no longer found under
  // "Skin".
  EXPECT_EQ(FindNamedBitmap("Skin"), nullptr);
}

TEST_F(Object3DStreaming, WritingABitmapObjectKeepsTheNameItIsFoundBy) {
  auto* B = Create<TolBitmapObject>(nullptr);
  B->SetName("Obj");
  B->SetResourceName("Res");
  // Only ResourceName is written; the object stays findable by ResourceName and is not found by
  // Name.
  EXPECT_EQ(SaveText(B), "object TolBitmapObject\n  ResourceName = 'Res'\nend\n");
  EXPECT_EQ(B->Name(), "Obj");
  EXPECT_EQ(FindNamedBitmap("Res"), B->Bitmap());
  EXPECT_EQ(FindNamedBitmap("Obj"), nullptr);
  Free(B);
}

TEST_F(Object3DStreaming, TextThatDoesNotMakeAnObjectGivesNil) {
  struct {
    const char* What;
    const char* Text;
  } Cases[] = {
      {"empty", ""},
      {"not component text", "this is not component text"},
      {"unregistered class", "object X: TNotRegistered\nend\n"},
      {"not a 3D object", "object TolBitmapList\nend\n"},
      {"unterminated", "object TTestObject3D\n  Count = 3\n"},
      {"child of unknown class",
       "object TTestObject3D\n  object TTestObject3D\n    object TMissing\n    end\n  end\nend\n"},
      {"child not a component", "object TTestObject3D\n  object TolMaterial\n  end\nend\n"},
  };
  auto* Owner = Create<TComponent>(nullptr);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // Each failure gives nullptr and leaves no partly read component in the owner.
    EXPECT_EQ(LoadText(C.Text, Owner), nullptr);
    EXPECT_EQ(Owner->ComponentCount(), 0);
  }
  Free(Owner);
}

TEST_F(Object3DStreaming, PropertiesThatCannotBeReadAreSkipped) {
  // The unknown property, the non-numeric Count, the Parent reference and the missing method are
  // each skipped, while later properties such as Hint are still read.
  TolObject* O = LoadText(
      "object TTestObject3D\n"
      "  Unknown = (1 2 'three')\n"
      "  Count = 'not a number'\n"
      "  Parent = SomeObject\n"
      "  OnTick = NoSuchMethod\n"
      "  Hint = 'kept'\n"
      "  object TolBitmapObject\n"
      "    Bitmap.PNG = {0011}\n"
      "    ResourceName = 'Broken'\n"
      "  end\n"
      "end\n",
      nullptr);
  ASSERT_NE(O, nullptr);
  auto* S = static_cast<TTestObject3D*>(O);
  EXPECT_EQ(S->Hint, "kept");
  EXPECT_EQ(S->Count, 0);
  EXPECT_EQ(S->Parent(), nullptr);
  ASSERT_EQ(S->GetChildrenCount(), 1);
  auto* B = As<TolBitmapObject>(S->GetChild(0));
  ASSERT_NE(B, nullptr);
  // Two bytes of PNG leave the bitmap without pixels, yet ResourceName still makes it findable by
  // that name.
  EXPECT_EQ(B->Bitmap()->Pixels(), nullptr);
  EXPECT_EQ(FindNamedBitmap("Broken"), B->Bitmap());
  Free(O);
}

TEST(Scene3DModuleTest, StartUpRegistersTheCoreClassesAndShutDownFreesTheLists) {
  FreeClassRegistry3D();
  Scene3DModule.Initialize();  // alone: the modules it needs are not the subject here
  const auto& R = ClassRegistry3D();
  // Initialize adds five entries: TolBitmapObject under "Objects" at the front, then four classes
  // under "Scene", newest first. The other core classes are registered only for lookup by name.
  ASSERT_EQ(R.size(), 5u);
  EXPECT_EQ(R[0].Category, "Objects");
  EXPECT_EQ(R[0].Class, &TolBitmapObject::StaticClass());
  const char* Scene[] = {"TolProxyObject", "TolDummy", "TolLight", "TolCamera"};  // newest first
  for (size_t I = 0; I < 4; ++I) {
    EXPECT_EQ(R[I + 1].Category, "Scene");
    EXPECT_EQ(R[I + 1].Class->Name, Scene[I]);
  }
  for (const char* Name : {"TolBitmap", "TolPosition", "TolMeshData", "TolMaterial", "TolBitmapRect", "TolBounds",
                           "TolObject", "TolBitmapStream", "TolBitmapCollection", "TolBitmapList"})
    EXPECT_NE(GetClass(Name), nullptr) << Name;

  // This object still exists when Finalize runs, which sets NamedBitmapList to null and empties
  // the registry.
  auto* Survivor = Create<TolBitmapObject>(nullptr);
  EXPECT_NE(NamedBitmapList, nullptr);
  Scene3DModule.Finalize();
  EXPECT_TRUE(ClassRegistry3D().empty());
  EXPECT_EQ(NamedBitmapList, nullptr);
  Free(Survivor);  // its list is gone: nothing to leave
}

}  // namespace
