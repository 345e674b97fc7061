/*
 * Registers two published test classes in a "Shapes" category and the base object class in
 * "Layout", then checks the class registry and component streaming against them. The suite frees
 * the registry before and after its tests, so the category list holds only its own two
 * registration calls. Text is loaded from a read-only memory stream and saved into a memory stream
 * whose bytes become a string. The tests check that loaded and cloned objects get empty names,
 * that unknown properties are skipped, that bad data gives null, and that text round-trips through
 * binary.
 */
#include <gtest/gtest.h>

#include "engine2d/registry.h"
#include "engine2d/value_types.h"
#include "host/streaming.h"

namespace {

// Setting Margins assigns into the Margins object the constructor made instead of replacing the
// pointer, so its OnChange handler counts every change.
class TTestBox : public TpxObject {
  DECLARE_PUBLISHED(TTestBox, TpxObject)
 public:
  explicit TTestBox(TComponent* AOwner) : TpxObject(AOwner) {
    FMargins = Create<TpxBounds>(TpxRect{0, 0, 0, 0});
    FMargins->OnChange = [this](TObject*) { ++MarginChanges; };
  }
  ~TTestBox() override { Free(FMargins); }
  float Width() const { return FWidth; }
  void SetWidth(float V) { FWidth = V; }
  TpxBounds* Margins() const { return FMargins; }
  void SetMargins(TpxBounds* V) { FMargins->Assign(V); }
  int MarginChanges = 0;

 private:
  float FWidth = 50;
  TpxBounds* FMargins;
};
void TTestBox::Publish(TPublisher<TTestBox>& c) {
  // The declared default matches FWidth's initial value of 50.
  c.Float("Width", &TTestBox::Width, &TTestBox::SetWidth).Default(50.0f);
  // Margins is published as an object, so its properties appear under dotted names such as
  // Margins.Rect in the text.
  c.Object("Margins", &TTestBox::Margins, &TTestBox::SetMargins);
}

class TTestLabel : public TpxObject {
  DECLARE_PUBLISHED(TTestLabel, TpxObject)
 public:
  using TpxObject::TpxObject;
  std::u16string Text;
};
// The member pointer to the field itself serves as both getter and setter.
void TTestLabel::Publish(TPublisher<TTestLabel>& c) { c.WString("Text", &TTestLabel::Text, &TTestLabel::Text); }

// Without its own declaration it would be listed under TTestLabel's record.
class TUndeclaredLabel : public TTestLabel {
 public:
  using TTestLabel::TTestLabel;
};
// True only when RegisterClassesInCategory compiles for the given classes, so the static_assert
// shows that a subclass without its own declaration is rejected at compile time.
template <class... T>
constexpr bool Listable = requires { RegisterClassesInCategory<T...>("Shapes"); };
static_assert(Listable<TTestBox, TTestLabel> && !Listable<TTestBox, TUndeclaredLabel>);

class RegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Freed first, so that earlier registrations do not change the counts and order checked below.
    FreeClassRegistry();
    RegisterClassesInCategory<TTestBox, TTestLabel>("Shapes");
    RegisterClassesInCategory<TpxObject>("Layout");
  }
  static void TearDownTestSuite() { FreeClassRegistry(); }

  static TpxObject* LoadText(const std::string& Text, TComponent* Owner = nullptr) {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    return LoadObjectFromText(Owner, S);
  }
  static std::string SaveText(TpxObject* O) {
    TMemoryStream S;
    SaveObjectToText(O, S);
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  }
};

TEST_F(RegistryTest, CategoriesAreNewestFirst) {
  const auto& R = CategoryClasses();
  // Two classes come from Shapes and one from Layout; the newest is first even within one call, so
  // TTestLabel comes before TTestBox.
  ASSERT_EQ(R.size(), 3u);
  EXPECT_EQ(R[0].Category, "Layout");
  EXPECT_EQ(R[0].Class, &TpxObject::StaticClass());
  EXPECT_EQ(R[1].Class, &TTestLabel::StaticClass());
  EXPECT_EQ(R[2].Class, &TTestBox::StaticClass());
  EXPECT_EQ(GetClass("TTestLabel"), &TTestLabel::StaticClass());
}

TEST_F(RegistryTest, NestedTextLoadsAsATreeWithEmptyNames) {
  TpxObject* O = LoadText(
      "object Box1: TTestBox\n"
      "  Width = 20\n"
      "  Margins.Rect = '(1,2,3,4)'\n"
      "  object Label1: TTestLabel\n"
      "    Text = 'hi'\n"
      "  end\n"
      "end\n");
  ASSERT_NE(O, nullptr);
  auto* Box = As<TTestBox>(O);
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->Name(), "");
  EXPECT_FLOAT_EQ(Box->Width(), 20);
  EXPECT_EQ(Box->Margins()->GetRect(), (TpxRect{1, 2, 3, 4}));
  // The single Margins.Rect line gives exactly one OnChange.
  EXPECT_EQ(Box->MarginChanges, 1);
  ASSERT_EQ(Box->GetChildrenCount(), 1);
  auto* Label = As<TTestLabel>(Box->GetChild(0));
  ASSERT_NE(Label, nullptr);
  EXPECT_EQ(Label->Name(), "");
  EXPECT_EQ(Label->Parent(), Box);
  EXPECT_EQ(Label->Text, u"hi");
  Free(O);
}

TEST_F(RegistryTest, BadInputGivesNilAndUnknownPropertiesAreSkipped) {
  // An unknown root class, text that is not component text, and empty input each give null.
  EXPECT_EQ(LoadText("object X: TNotRegistered\nend\n"), nullptr);
  EXPECT_EQ(LoadText("this is not component text"), nullptr);
  EXPECT_EQ(LoadText(""), nullptr);
  // The root line has no name, and the unknown properties with list and binary values are skipped
  // while Width is still read.
  TpxObject* O = LoadText(
      "object TTestBox\n"
      "  Nope = (1 2 'three')\n"
      "  Width = 7\n"
      "  Another = {00FF}\n"
      "end\n");
  ASSERT_NE(O, nullptr);
  EXPECT_FLOAT_EQ(static_cast<TTestBox*>(O)->Width(), 7);
  Free(O);
  // A child of an unknown class inside good data is not something the error hook can skip: the
  // partly read root is freed and nothing is returned (the sanitizer run proves no leak).
  EXPECT_EQ(LoadText("object TTestBox\n  object C: TMissing\n  end\nend\n"), nullptr);
}

TEST_F(RegistryTest, SavedRootHasNoNameAndKeepsItsName) {
  auto* Box = Create<TTestBox>(nullptr);
  Box->SetName("Main");
  Box->SetWidth(12);
  Box->Margins()->SetLeft(5);
  auto* Label = Create<TTestLabel>(nullptr);
  Label->SetName("Caption");
  Label->SetParent(Box);
  auto* Hidden = Create<TTestLabel>(nullptr);
  Hidden->SetParent(Box);
  // Hidden is not stored, so it is left out of the saved text; Caption has no properties of its
  // own, so its block is empty.
  Hidden->SetStored(false);
  std::string Text = SaveText(Box);
  EXPECT_EQ(Text,
            "object TTestBox\n"
            "  Width = 12\n"
            "  Margins.Rect = '(5,0,0,0)'\n"
            "  object Caption: TTestLabel\n"
            "  end\n"
            "end\n");
  // The root is saved without its name, but the object keeps it.
  EXPECT_EQ(Box->Name(), "Main");

  // Text -> object -> binary -> object gives the same text.
  TpxObject* Again = LoadText(Text);
  ASSERT_NE(Again, nullptr);
  TMemoryStream Bin;
  SaveObjectToBinary(Again, Bin);
  Bin.SetPosition(0);
  TpxObject* FromBin = LoadObjectFromBinary(nullptr, Bin);
  ASSERT_NE(FromBin, nullptr);
  // Loading gives the child an empty name, so it is named again for the saved text to match.
  FromBin->GetChild(0)->SetName("Caption");
  EXPECT_EQ(SaveText(FromBin), Text);
  Free(FromBin);
  Free(Again);
  Free(Box);
}

TEST_F(RegistryTest, CloneCopiesStoredStateWithEmptyNames) {
  auto* Owner = Create<TComponent>(nullptr);
  auto* Box = Create<TTestBox>(nullptr);
  Box->SetName("Src");
  Box->SetWidth(33);
  auto* Label = Create<TTestLabel>(nullptr);
  Label->Text = u"x";
  Label->SetName("L");
  Label->SetParent(Box);
  // The clone belongs to Owner, has no parent and has empty names, but copies the stored Width and
  // Text.
  TpxObject* Clone = CloneObject(Box, Owner);
  ASSERT_EQ(Clone->ClassType().Name, "TTestBox");
  EXPECT_EQ(Clone->Owner(), Owner);
  EXPECT_EQ(Clone->Name(), "");
  EXPECT_EQ(Clone->Parent(), nullptr);
  EXPECT_FLOAT_EQ(static_cast<TTestBox*>(Clone)->Width(), 33);
  ASSERT_EQ(Clone->GetChildrenCount(), 1);
  EXPECT_EQ(Clone->GetChild(0)->Name(), "");
  EXPECT_EQ(static_cast<TTestLabel*>(Clone->GetChild(0))->Text, u"x");
  EXPECT_EQ(Box->Name(), "Src");
  Free(Box);
  Free(Owner);
}

}  // namespace
