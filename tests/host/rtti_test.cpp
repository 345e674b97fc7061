/*
 * Checks the class records built from published declarations. Each class lists its properties with
 * ancestors first and reads or writes them by name as text or variant values, always through its
 * getters and setters. It also knows each property's default and stored rule, and binds component
 * references and events by name. A record is built on its first request, once even when threads
 * compete, and a declaration that fails raises at each request. A registry maps class names,
 * matched without case, to records that create instances, and compile-time checks show which
 * classes the create, registry and record helpers accept.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/component.h"
#include "host/scoped.h"

namespace {

// Enum values are read by name without case and written back in their declared spelling, as
// "TACLIENT" reads back as "taClient"; by ordinal, 2 is taClient and 3 lies past the last value.
PICTAVO_ENUM(TTestAlign, taNone, taTop, taClient)
PICTAVO_ENUM(TTestCorner, tcTopLeft, tcTopRight, tcBottomLeft, tcBottomRight)
using TTestCorners = TSet<TTestCorner>;

// A value object, owned by the shape below; its setter counts calls so tests can tell that writes by
// name go through it.
class TTestBrush : public TPersistent {
  DECLARE_PUBLISHED(TTestBrush, TPersistent)
 public:
  const std::string& Color() const { return FColor; }
  // Counts every write, so TextAccessGoesThroughTheSetters can tell that "Fill.Color" written by
  // path reached this setter exactly once.
  void SetColor(const std::string& V) {
    ++Writes;
    FColor = V;
  }
  // Copies from another brush through SetColor, so an assignment also counts as a write; any other
  // source is handed to the base class's Assign.
  void Assign(TPersistent* Source) override {
    if (auto* B = As<TTestBrush>(Source)) {
      SetColor(B->Color());
      return;
    }
    inherited::Assign(Source);
  }
  int Writes = 0;

 private:
  std::string FColor = "#FF000000";
};
// The default equals FColor's initial value.
void TTestBrush::Publish(TPublisher<TTestBrush>& c) {
  c.String("Color", &TTestBrush::Color, &TTestBrush::SetColor).Default("#FF000000");
}

class TTestShape : public TComponent {
  DECLARE_PUBLISHED(TTestShape, TComponent)
 public:
  // The shape creates and frees its brush; SetFill copies into that brush instead of replacing the
  // pointer, so Fill returns the same object for the shape's whole life.
  explicit TTestShape(TComponent* AOwner) : TComponent(AOwner) { FFill = Create<TTestBrush>(); }
  ~TTestShape() override { Free(FFill); }

  float Width() const { return FWidth; }
  void SetWidth(float V) {
    if (V < 0) V = 0;  // the setter's own rule must apply to writes by name
    FWidth = V;
  }
  TTestAlign Align() const { return FAlign; }
  void SetAlign(TTestAlign V) { FAlign = V; }
  TTestCorners Corners() const { return FCorners; }
  void SetCorners(TTestCorners V) { FCorners = V; }
  TTestBrush* Fill() const { return FFill; }
  void SetFill(TTestBrush* V) { FFill->Assign(V); }
  TTestShape* Buddy() const { return FBuddy; }
  void SetBuddy(TTestShape* V) { FBuddy = V; }
  // Width is stored only while Align is not taClient, whatever its value.
  bool IsWidthStored() const { return FAlign != taClient; }
  void Clicked(TObject* Sender) { LastSender = Sender; }

  // Public fields are published with the same member as getter and setter, so a write by name
  // assigns the field directly.
  bool Visible = true;
  int64_t Count = 0;
  std::u16string Caption;
  double Ratio = 0;
  // Bound by name to a published method of the root owner, as ComponentReferencesAndEventsByName
  // shows.
  TEvent<TObject*> OnClick;
  TObject* LastSender = nullptr;

 private:
  float FWidth = 50;
  TTestAlign FAlign = taNone;
  TTestCorners FCorners{tcTopLeft, tcTopRight, tcBottomLeft, tcBottomRight};
  TTestBrush* FFill = nullptr;
  TTestShape* FBuddy = nullptr;
};
// The order of these calls is the listing order after the inherited Name and Tag. Count gets no
// default, so it never counts as default. Stored takes a member predicate that is asked per
// instance.
void TTestShape::Publish(TPublisher<TTestShape>& c) {
  c.Float("Width", &TTestShape::Width, &TTestShape::SetWidth).Default(50.0f).Stored(&TTestShape::IsWidthStored);
  c.Enum("Align", &TTestShape::Align, &TTestShape::SetAlign).Default(taNone);
  c.Set("Corners", &TTestShape::Corners, &TTestShape::SetCorners)
      .Default(TTestCorners{tcTopLeft, tcTopRight, tcBottomLeft, tcBottomRight});
  c.Bool("Visible", &TTestShape::Visible, &TTestShape::Visible).Default(true);
  c.Int("Count", &TTestShape::Count, &TTestShape::Count);
  c.WString("Caption", &TTestShape::Caption, &TTestShape::Caption);
  c.Double("Ratio", &TTestShape::Ratio, &TTestShape::Ratio);
  c.Object("Fill", &TTestShape::Fill, &TTestShape::SetFill);
  c.Component("Buddy", &TTestShape::Buddy, &TTestShape::SetBuddy);
  c.Event("OnClick", &TTestShape::OnClick);
  // Publishes Clicked so events can bind to it by name; it is a method, not a property, so Props
  // does not list it.
  c.Method("Clicked", &TTestShape::Clicked);
}

// Republishes Width with another default and adds a read-only property.
class TTestSquare : public TTestShape {
  DECLARE_PUBLISHED(TTestSquare, TTestShape)
 public:
  // Starts at the republished default, so a fresh square's Width counts as default.
  explicit TTestSquare(TComponent* AOwner) : TTestShape(AOwner) { SetWidth(10); }
  int Sides() const { return 4; }
};
void TTestSquare::Publish(TPublisher<TTestSquare>& c) {
  // Republish keeps Width in its inherited place in the listing and changes only the default: the
  // square's record gives 10, the shape's still 50.
  c.Republish("Width").Default(10.0f);
  // A getter without a setter makes the property read-only, and setting it by value raises
  // EPropertyError.
  c.Int("Sides", &TTestSquare::Sides);
}

// It has a record but a pure virtual Run, so creating from its record raises EInvalidOperation
// instead of making an instance.
class TAbstractThing : public TComponent {
  DECLARE_CLASS(TAbstractThing, TComponent)
 public:
  using TComponent::TComponent;
  virtual void Run() = 0;
};

TEST(Rtti, PropertiesComeAncestorsFirstInDeclarationOrderAndRepublishKeepsItsPlace) {
  std::vector<std::string> Names;
  for (const TPropInfo* P : TTestSquare::StaticClass().Props()) Names.push_back(P->Name);
  // Name and Tag come from the component base, then the shape's properties in declaration order;
  // Sides is the square's only new entry, so it comes last.
  EXPECT_EQ(Names, (std::vector<std::string>{"Name", "Tag", "Width", "Align", "Corners", "Visible", "Count",
                                             "Caption", "Ratio", "Fill", "Buddy", "OnClick", "Sides"}));
  // Lookups ignore case, and an unknown name gives null instead of raising.
  EXPECT_EQ(TTestSquare::StaticClass().FindProp("WIDTH")->FloatDefault, 10.0);
  EXPECT_EQ(TTestShape::StaticClass().FindProp("width")->FloatDefault, 50.0);
  EXPECT_TRUE(TTestSquare::StaticClass().FindProp("Sides")->ReadOnly());
  EXPECT_EQ(TTestSquare::StaticClass().FindProp("Nope"), nullptr);
}

TEST(Rtti, KindsAreRecorded) {
  const TClassInfo& C = TTestShape::StaticClass();
  struct Case {
    const char* Name;
    TPropKind Kind;
  } Cases[] = {{"Width", pkSingle}, {"Align", pkEnum},     {"Corners", pkSet},     {"Visible", pkBool},
               {"Count", pkInteger}, {"Caption", pkWString}, {"Ratio", pkDouble},   {"Fill", pkObject},
               {"Buddy", pkComponent}, {"OnClick", pkEvent},  {"Name", pkString}};
  // Name, inherited from the component base, is recorded as a plain string.
  for (const Case& K : Cases) EXPECT_EQ(C.FindProp(K.Name)->Kind, K.Kind) << K.Name;
  // An object property records the class of the object it holds.
  EXPECT_EQ(C.FindProp("Fill")->PropClass(), &TTestBrush::StaticClass());
}

TEST(Rtti, TextAccessGoesThroughTheSetters) {
  auto* S = Create<TTestShape>(nullptr);
  struct Case {
    const char* Path;
    const char* In;
    const char* Out;
  } Cases[] = {
      {"Width", "12.5", "12.5"},       {"Width", "-3", "0"},  // the setter clamps
      {"Align", "TACLIENT", "taClient"}, {"Corners", "[tcTopLeft, tcBottomRight]", "[tcTopLeft,tcBottomRight]"},
      {"Corners", "[]", "[]"},         {"Visible", "false", "False"},
      {"Count", "-9000000000", "-9000000000"}, {"Caption", "h\xC3\xA9", "h\xC3\xA9"},
      {"Ratio", "0.1", "0.1"},         {"Fill.Color", "#FF505050", "#FF505050"},
  };
  for (const Case& K : Cases) {
    SetPropText(S, K.Path, K.In);
    EXPECT_EQ(GetPropText(S, K.Path), K.Out) << K.Path << " = " << K.In;
  }
  // Only the Fill.Color case wrote to the brush; the path resolves Fill and then sets Color on
  // that brush.
  EXPECT_EQ(S->Fill()->Writes, 1);
  // The UTF-8 text written to Caption is held as UTF-16.
  EXPECT_EQ(S->Caption, u"h\u00e9");

  // Each of these raises: unknown enum or set names, a boolean spelled otherwise, a comma decimal,
  // an unknown property at either level of a path, and text given for an object property.
  const char* Bad[][2] = {{"Align", "taMiddle"}, {"Visible", "yes"}, {"Width", "1,5"},
                          {"Corners", "[tcNowhere]"}, {"Nope", "1"}, {"Fill.Nope", "1"}, {"Fill", "x"}};
  for (auto& B : Bad) EXPECT_ANY_THROW(SetPropText(S, B[0], B[1])) << B[0] << " = " << B[1];
  Free(S);
}

TEST(Rtti, ValueAccessAndReadOnly) {
  auto* S = Create<TTestSquare>(nullptr);
  // An integer variant converts to the float property.
  SetPropValue(S, "Width", TVariant(7));
  EXPECT_FLOAT_EQ(S->Width(), 7);
  SetPropValue(S, "Align", TVariant("taTop"));
  EXPECT_EQ(S->Align(), taTop);
  // An enum takes either a name or an ordinal.
  SetPropValue(S, "Align", TVariant(2));
  EXPECT_EQ(S->Align(), taClient);
  EXPECT_THROW(SetPropValue(S, "Align", TVariant(3)), EPropertyError);
  EXPECT_EQ(GetPropValue(S, "Sides").AsInteger(), 4);
  EXPECT_THROW(SetPropValue(S, "Sides", TVariant(5)), EPropertyError);
  EXPECT_EQ(GetPropValue(S, "Visible"), TVariant(true));
  Free(S);
}

TEST(Rtti, DefaultsAndStoredRules) {
  auto* S = Create<TTestShape>(nullptr);
  const TClassInfo& C = S->ClassType();
  EXPECT_TRUE(C.FindProp("Width")->IsDefaultValue(S));
  EXPECT_TRUE(C.FindProp("Corners")->IsDefaultValue(S));
  EXPECT_TRUE(C.FindProp("Caption")->IsDefaultValue(S));   // empty text
  EXPECT_TRUE(C.FindProp("Ratio")->IsDefaultValue(S));     // 0.0
  EXPECT_FALSE(C.FindProp("Count")->IsDefaultValue(S));    // ordinal without a default: always written
  // The fresh, unnamed shape reports Name as not stored.
  EXPECT_FALSE(C.FindProp("Name")->IsStored(S));
  S->SetWidth(51);
  EXPECT_FALSE(C.FindProp("Width")->IsDefaultValue(S));
  EXPECT_TRUE(C.FindProp("Width")->IsStored(S));
  S->SetAlign(taClient);
  // Stored and default are separate questions: 51 differs from the default, yet Width stops being
  // stored once Align is taClient.
  EXPECT_FALSE(C.FindProp("Width")->IsStored(S));

  auto* Q = Create<TTestSquare>(nullptr);
  EXPECT_TRUE(Q->ClassType().FindProp("Width")->IsDefaultValue(Q));  // the republished default, 10
  Free(Q);
  Free(S);
}

TEST(Rtti, ComponentReferencesAndEventsByName) {
  auto* Form = Create<TTestShape>(nullptr);
  auto* A = Create<TTestShape>(Form);
  auto* B = Create<TTestShape>(Form);
  B->SetName("Other");
  // The name is matched without case among the components of the form. "nil" clears the reference,
  // and an unknown name raises.
  SetPropText(A, "Buddy", "other");
  EXPECT_EQ(A->Buddy(), B);
  EXPECT_EQ(GetPropText(A, "Buddy"), "Other");
  EXPECT_THROW(SetPropText(A, "Buddy", "Missing"), EPropertyError);
  SetPropText(A, "Buddy", "nil");
  EXPECT_EQ(A->Buddy(), nullptr);

  // Events bind to published methods of the root (the form), like handlers in a form file.
  SetPropText(A, "OnClick", "Clicked");
  EXPECT_EQ(GetPropText(A, "OnClick"), "Clicked");
  // Firing the event calls Clicked on Form, the root, with A as sender.
  A->OnClick(A);
  EXPECT_EQ(Form->LastSender, A);
  EXPECT_THROW(SetPropText(A, "OnClick", "NoSuchMethod"), EPropertyError);
  // An empty name unbinds the event, which then tests false.
  SetPropText(A, "OnClick", "");
  EXPECT_FALSE(static_cast<bool>(A->OnClick));
  Free(Form);
}

TEST(Rtti, ClassRegistryAndFactories) {
  RegisterClasses<TTestShape, TTestSquare, TAbstractThing>();
  // Registered classes are found by name without case. GetClass returns null for an unknown name,
  // where FindClass raises EClassNotFound.
  EXPECT_EQ(GetClass("ttestsquare"), &TTestSquare::StaticClass());
  EXPECT_EQ(GetClass("TNotThere"), nullptr);
  EXPECT_THROW(FindClass("TNotThere"), EClassNotFound);
  EXPECT_TRUE(TTestSquare::StaticClass().InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(TTestShape::StaticClass().InheritsFrom(TTestSquare::StaticClass()));

  auto* Owner = Create<TComponent>(nullptr);
  // Creating from the record runs the square's own constructor with the given owner, so Width
  // starts at 10.
  TObject* O = FindClass("TTestSquare").Create(Owner);
  EXPECT_EQ(O->ClassName(), "TTestSquare");
  EXPECT_EQ(static_cast<TComponent*>(O)->Owner(), Owner);
  EXPECT_FLOAT_EQ(static_cast<TTestSquare*>(O)->Width(), 10);
  EXPECT_THROW(TAbstractThing::StaticClass().Create(Owner), EInvalidOperation);
  // As gives null when the object is neither of the class nor a descendant of it.
  EXPECT_NE(As<TTestShape>(O), nullptr);
  EXPECT_EQ(As<TTestBrush>(O), nullptr);
  Free(Owner);
  // Unregistering removes only the named class; the other two go last, so the test leaves none of
  // its registrations behind.
  UnRegisterClasses<TTestShape>();
  EXPECT_EQ(GetClass("TTestShape"), nullptr);
  UnRegisterClasses<TTestSquare, TAbstractThing>();
}

// Counts how often its properties were listed.
class TCountedListing : public TTestShape {
  DECLARE_PUBLISHED(TCountedListing, TTestShape)
 public:
  using TTestShape::TTestShape;
  int Sides() const { return 3; }
  // Incremented in Publish; it must stay 1 however many threads ask for the record at once.
  static inline std::atomic<int> Listings = 0;
};
void TCountedListing::Publish(TPublisher<TCountedListing>& c) {
  ++Listings;
  // In this record Count gets an ordinal default of 3, while the shape's Count still has none.
  c.Republish("Count").Default(3);
  c.Int("Sides", &TCountedListing::Sides);
}

// Republishes a property its parent lacks, after one of its own.
class TMisdeclared : public TComponent {
  DECLARE_PUBLISHED(TMisdeclared, TComponent)
 public:
  using TComponent::TComponent;
  int Size() const { return 1; }
};
// Size is added first, then Republish names a property the parent does not publish, so building
// the record raises EPropertyError.
void TMisdeclared::Publish(TPublisher<TMisdeclared>& c) {
  c.Int("Size", &TMisdeclared::Size);
  c.Republish("Width");
}

TEST(Rtti, AClassIsListedOnceWhicheverThreadAsksFirst) {
  std::atomic<bool> Go = false;
  // Eight threads spin until Go is set, so they ask for the record at nearly the same moment; each
  // must see the whole listing.
  std::vector<std::vector<std::string>> Seen(8);
  std::vector<std::thread> Askers;
  for (auto& Names : Seen)
    Askers.emplace_back([&Go, &Names] {
      while (!Go) std::this_thread::yield();
      for (const TPropInfo* P : TCountedListing::StaticClass().Props()) Names.push_back(P->Name);
    });
  Go = true;
  for (std::thread& T : Askers) T.join();
  const std::vector<std::string> Whole{"Name", "Tag",     "Width", "Align", "Corners", "Visible", "Count",
                                       "Caption", "Ratio", "Fill",  "Buddy", "OnClick", "Sides"};
  for (const auto& Names : Seen) EXPECT_EQ(Names, Whole);
  const TClassInfo& C = TCountedListing::StaticClass();
  EXPECT_EQ(C.FindProp("Count")->OrdDefault, 3);
  // Methods published by an ancestor are found through the descendant's record.
  EXPECT_NE(C.FindMethod("Clicked"), nullptr);
  EXPECT_EQ(TCountedListing::Listings, 1);

  // A listing that fails raises at every question, rather than leaving half a record in place.
  for (int Question = 0; Question < 2; ++Question) EXPECT_THROW(TMisdeclared::StaticClass(), EPropertyError);
}

// Forgets its declaration, so it would answer with TTestSquare's name and record.
class TForgetful : public TTestSquare {
 public:
  using TTestSquare::TTestSquare;
};
// Each constant is true only if its expression compiles for the given classes, so the asserts
// below check at compile time which classes the helpers accept.
template <class... T>
constexpr bool Creatable = requires { (Create<T>(nullptr), ...); };
template <class... T>
constexpr bool Registrable = requires {
  RegisterClasses<T...>();
  UnRegisterClasses<T...>();
};
template <class T>
constexpr bool HasRecord = requires { ClassOf<T>(); };
static_assert(Creatable<TTestSquare, TComponent> && Registrable<TTestSquare, TAbstractThing> && HasRecord<TTestSquare>);
// TForgetful lacks a declaration of its own, so every helper rejects it, and a list that includes
// it is rejected as a whole.
static_assert(!Creatable<TForgetful> && !HasRecord<TForgetful>);
static_assert(!Registrable<TForgetful> && !Registrable<TTestSquare, TForgetful>);

// Remembers the class name it saw in AfterConstruction.
class TNamed : public TComponent {
  DECLARE_CLASS(TNamed, TComponent)
 public:
  using TComponent::TComponent;
  std::string Seen;
  // Runs once the object is fully built, so ClassName names the final class and not a base.
  void AfterConstruction() override { Seen = ClassName(); }
};

TEST(Rtti, AfterConstructionSeesTheFinalClass) {
  auto* N = Create<TNamed>(nullptr);
  EXPECT_EQ(N->Seen, "TNamed");
  Free(N);
}

// A process-wide class reference, as the default image filter class is: made through CreateConfigured,
// it yields a T or raises, never an object of another kind behind a T pointer.
TEST(Rtti, AConfiguredClassMakesItsKindOrSaysWhatIsWrong) {
  struct TCase {
    const TClassInfo* Configured;
    const char* Made;   // the class made; nil when it raises
    const char* Error;  // the message when it raises
  };
  const TCase Cases[] = {
      {&TTestShape::StaticClass(), "TTestShape", nullptr},
      {&TTestSquare::StaticClass(), "TTestSquare", nullptr},  // a descendant serves
      {nullptr, nullptr, "No shape class is set"},
      {&TTestBrush::StaticClass(), nullptr, "The shape class TTestBrush is not a TTestShape"},
      {&TAbstractThing::StaticClass(), nullptr, "The shape class TAbstractThing is not a TTestShape"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Made ? C.Made : C.Error);
    try {
      // Takes a class record that may be null, plus the word used in the message. It makes an
      // instance when the record is T or a descendant, and otherwise raises EInvalidOperation.
      TOwned<TTestShape> Shape = CreateConfigured<TTestShape>(C.Configured, "shape");
      // Reaching this line means an object was made, which only a case that names a class expects.
      ASSERT_NE(C.Made, nullptr);
      EXPECT_EQ(Shape->ClassName(), C.Made);
    } catch (const EInvalidOperation& E) {
      // A raise is expected only when the case gives a message.
      ASSERT_NE(C.Error, nullptr);
      EXPECT_STREQ(E.what(), C.Error);
    }
  }
}

}  // namespace
