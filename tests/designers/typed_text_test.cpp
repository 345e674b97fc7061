// Text a user types for a colour or a size, in each place that takes it: the property grid, the
// inspector, the material designer's RGBA box and the brush designer's hexadecimal box. Text that is
// taken sets the value; any other keeps the value and a message says why, in the user's words; but not
// for a designer that is going.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "designers/brush_designer.h"
#include "designers/design_forms.h"
#include "designers/inspector.h"
#include "designers/material_designer.h"
#include "designers/property_editors.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/eventloop.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/utf.h"
#include "scene3d/shapes3d.h"
#include "tests/designers/designers_fixture.h"

namespace {

enum TPlace { plGrid, plInspector, plMaterialBox, plBrushBox };

const char* PlaceName(TPlace P) {
  static constexpr const char* Names[] = {"property grid", "inspector", "material designer's RGBA box",
                                          "brush designer's hexadecimal box"};
  return Names[P];
}

// A typed text and what becomes of it: the value's text afterwards, or (Why not empty) the reason the
// message gives, with the value kept.
struct TTyped {
  const char* Text;
  const char* Value;  // taken: the value's text afterwards
  const char* Why;    // refused: the start of the message
};

// Colours read "#" and eight hexadecimal digits (alpha, red, green, blue), "$" and hexadecimal digits,
// or a whole number; "#" with any other count of digits is refused, as it would read as a colour the
// user did not mean (#FF00 as transparent green).
const TTyped ColourTexts[] = {
    {"#FF0000FF", "#FF0000FF", ""},
    {"  #ff0000ff ", "#FF0000FF", ""},
    {"$FF00FF00", "#FF00FF00", ""},
    {"255", "#000000FF", ""},
    {"", "", "No colour was typed."},
    {"zzz", "", "\"zzz\" is not a colour."},
    {"#GG0000", "", "\"#GG0000\" is not a colour."},
    {"#FF00", "", "\"#FF00\" has 4 hexadecimal digits, not 8."},
    {"#FF0000", "", "\"#FF0000\" has 6 hexadecimal digits, not 8."},
    {"#FF0000FF00", "", "\"#FF0000FF00\" has 10 hexadecimal digits, not 8."},
    {"nan", "", "\"nan\" is not a colour."},
};

// A size is a finite number of at least 0 that a single holds (3.4e38 at most).
const TTyped SizeTexts[] = {
    {"50", "50", ""},
    {" 12.5 ", "12.5", ""},
    {"0", "0", ""},
    {"", "", "No number was typed."},
    {"abc", "", "\"abc\" is not a number."},
    {"nan", "", "\"nan\" is not a number."},
    {"inf", "", "\"inf\" is too large."},
    {"1e39", "", "\"1e39\" is too large."},
    {"-50", "", "\"-50\" is below 0."},
    {"-inf", "", "\"-inf\" is below 0."},
};

// A number that is no size may be negative, but it is still a finite number.
const TTyped AngleTexts[] = {
    {"-45", "-45", ""},
    {"nan", "", "\"nan\" is not a number."},
    {"1e39", "", "\"1e39\" is too large."},
};

class TypedText : public DesignersTest {
 protected:
  void SetUp() override {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(0, 0, 300, 600);
    auto* Scene = Create<TpxScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    auto* Root = Create<TpxBackground>(Form);
    Scene->AddObject(Root);
    Inspector = Create<TpxInspector>(Form);
    Inspector->SetBounds(0, 0, 300, 600);
    Root->AddObject(Inspector);
    Rect = Create<TpxRectangle>(Form);
    Root->AddObject(Rect);
    Cube = Create<TolCube>(Form);
    Register(Palette);
  }
  void TearDown() override {
    Free(Form);
    DesignersTest::TearDown();
  }

  // The row of the inspected object's property; Path is "Name" or "Sub.Name".
  TpxTreeViewItem* InspectorRow(const std::string& Path) {
    const size_t Dot = Path.find('.');
    auto Find = [](auto* Parent, const std::string& Name) -> TpxTreeViewItem* {
      for (int I = 0; I < Parent->GetCount(); ++I)
        if (Parent->GetItem(I)->TagString == Name) return Parent->GetItem(I);
      return nullptr;
    };
    TpxTreeViewItem* Top = Find(Inspector, Path.substr(0, Dot));
    return Dot == std::string::npos || !Top ? Top : Find(Top, Path.substr(Dot + 1));
  }

  // Types Text for the property (Path from Component) in the place; the message shown, or "" when none.
  std::string Type(TPlace Where, TComponent* Component, const std::string& Path, const std::string& Text) {
    DialogScript().Button(mrOk);  // the answer to a message, should one come
    std::string Thrown;
    switch (Where) {
      case plGrid: {
        TObject* Instance = Component;
        std::string Name = Path;
        if (const size_t Dot = Path.find('.'); Dot != std::string::npos) {
          Instance = Component->ClassType().FindProp(Path.substr(0, Dot))->GetObj(Component);
          Name = Path.substr(Dot + 1);
        }
        const TPropInfo& Prop = *Instance->ClassType().FindProp(Name);
        std::unique_ptr<TPropertyEditor> E = Palette.CreateEditor(Recorder, Component, Instance, Prop);
        if (!E) E = std::make_unique<TPropertyEditor>(Recorder, Component, Instance, Prop);  // the grid's plain editor
        E->PutValue(Text);
        break;
      }
      case plInspector: {
        Inspector->SetSelectedObject(Component);
        TpxTreeViewItem* Row = InspectorRow(Path);
        EXPECT_NE(Row, nullptr) << Path;
        if (!Row) break;
        Inspector->SetSelected(Row);
        Inspector->TextEditor()->SetText(Utf8ToUtf16(Text));
        // A refused text leaves the commit handler as an error, which the application shows.
        try {
          Inspector->TextEditor()->Change();
        } catch (...) {
          Thrown = ExceptionMessage(std::current_exception());
        }
        break;
      }
      case plMaterialBox: {
        TOwned<TfrmMaterialDesign> D(Create<TfrmMaterialDesign>(nullptr));
        D->SetMaterial(Cube->Material());
        D->textRGBA->SetText(Utf8ToUtf16(Text));
        D->textRGBAChange(D->textRGBA);
        EXPECT_EQ(Utf16ToUtf8(D->textRGBA->GetText()), Cube->Material()->GetDiffuse()) << "the box shows the colour";
        break;
      }
      case plBrushBox: {
        TOwned<TpxBrushDesign> D(Create<TpxBrushDesign>(nullptr));
        D->SetComponent(Rect);
        D->textSolidHex->SetText(Utf8ToUtf16(Text));
        D->textSolidHexChange(D->textSolidHex);
        EXPECT_EQ(Utf16ToUtf8(D->textSolidHex->GetText()), Rect->Fill()->GetColor()) << "the box shows the colour";
        break;
      }
    }
    std::string Shown = DialogScript().Messages.empty() ? Thrown : DialogScript().Messages.back();
    DialogScript().Clear();
    return Shown;
  }

  // Each text in each place: taken texts set the value with no message; refused ones keep it and say why
  // and what is kept.
  void Check(std::span<const TTyped> Texts, std::initializer_list<TPlace> Places, TComponent* Component,
             const std::string& Path, const std::string& Name, const std::string& Start,
             const std::function<std::string()>& Value, const std::function<void(const std::string&)>& Reset) {
    for (TPlace P : Places)
      for (const TTyped& T : Texts) {
        SCOPED_TRACE(std::string(PlaceName(P)) + ", " + Path + " typed \"" + T.Text + "\"");
        Reset(Start);
        const std::string Message = Type(P, Component, Path, T.Text);
        if (*T.Why == 0) {
          EXPECT_EQ(Value(), T.Value);
          EXPECT_EQ(Message, "");
        } else {
          EXPECT_EQ(Value(), Start) << "the value is kept";
          EXPECT_EQ(Message.rfind(T.Why, 0), 0u) << Message;
          EXPECT_NE(Message.find(Name + " takes"), std::string::npos) << Message;
          EXPECT_NE(Message.find("it keeps " + Start + "."), std::string::npos) << Message;
        }
      }
  }

  TForm* Form = nullptr;
  TpxInspector* Inspector = nullptr;
  TpxRectangle* Rect = nullptr;
  TolCube* Cube = nullptr;
  TDesignPalette Palette;
  TRecordingFormDesigner Recorder;
};

TEST_F(TypedText, AMaterialsColour) {
  TolMaterial* M = Cube->Material();
  Check(ColourTexts, {plGrid, plInspector}, Cube, "Material.Diffuse", "Diffuse",
        "#FF20A040", [&] { return M->GetDiffuse(); }, [&](const std::string& V) { M->SetDiffuse(V); });
  Check(ColourTexts, {plMaterialBox}, Cube, "Material.Diffuse", "Diffuse", "#FF20A040",
        [&] { return M->GetDiffuse(); }, [&](const std::string& V) { M->SetDiffuse(V); });
}

TEST_F(TypedText, A2DFillsColour) {
  TpxBrush* Fill = Rect->Fill();
  Check(ColourTexts, {plGrid, plInspector}, Rect, "Fill.Color", "Color", "#FF112233",
        [&] { return Fill->GetColor(); }, [&](const std::string& V) { Fill->SetColor(V); });
  Check(ColourTexts, {plBrushBox}, Rect, "Fill.Color", "The colour", "#FF112233",
        [&] { return Fill->GetColor(); }, [&](const std::string& V) { Fill->SetColor(V); });
}

TEST_F(TypedText, ARectanglesWidth) {
  Check(SizeTexts, {plGrid, plInspector}, Rect, "Width", "Width", "100",
        [&] { return Rect->ClassType().FindProp("Width")->GetText(Rect); },
        [&](const std::string& V) { Rect->SetWidth(std::stof(V)); });
}

TEST_F(TypedText, ACubesDepth) {
  Check(SizeTexts, {plGrid, plInspector}, Cube, "Depth", "Depth", "2",
        [&] { return Cube->ClassType().FindProp("Depth")->GetText(Cube); },
        [&](const std::string& V) { Cube->SetDepth(std::stof(V)); });
}

TEST_F(TypedText, ARectanglesAngle) {
  Check(AngleTexts, {plGrid, plInspector}, Rect, "RotateAngle", "RotateAngle", "30",
        [&] { return Rect->ClassType().FindProp("RotateAngle")->GetText(Rect); },
        [&](const std::string& V) { Rect->SetRotateAngle(std::stof(V)); });
}

// A designer that goes (freed, or closed with its close box, which frees it) while its box holds text it
// cannot take, with the keyboard in that box: the box loses the keyboard as the designer goes, and a going
// designer asks the user nothing. The free comes from the loop, as a timer's would.
TEST_F(DesignersTest, AGoingDesignerAsksNothingOfTextItCannotTake) {
  struct TCase {
    const char* Name;
    // Shows the designer, with the keyboard in the box it gives; gives what goes.
    std::function<TComponent*(TpxRectangle* Rect, TpxTextBox*& Box)> Show;
    std::function<void(TComponent* Shown)> Goes;
  };
  auto BrushDesigner = [](TpxRectangle* Rect, TpxTextBox*& Box) -> TComponent* {
    ShowBrushDesigner(Rect->Fill(), Rect);
    Box = SharedBrushDesigner()->textSolidHex;
    return SharedBrushDesigner();
  };
  // An inspector beside the rectangle on its form, on its width.
  auto Inspector = [](TpxRectangle* Rect, TpxTextBox*& Box) -> TComponent* {
    auto* I = Create<TpxInspector>(Rect->Owner());
    I->SetBounds(0, 0, 300, 400);
    Rect->Parent()->AddObject(I);
    I->SetSelectedObject(Rect);
    for (int N = 0; N < I->GetCount(); ++N)
      if (I->GetItem(N)->TagString == "Width") I->SetSelected(I->GetItem(N));
    Box = I->TextEditor();
    return I;
  };
  auto Freed = [](TComponent* Shown) { Free(Shown); };
  const TCase Cases[] = {
      {"the brush designer freed", BrushDesigner, Freed},
      {"the brush designer closed with its close box", BrushDesigner,
       [](TComponent* Shown) {
         auto* Close = As<TpxCloseButton>(static_cast<TpxBrushDesign*>(Shown)->HudWindow1->FindResource("close"));
         ASSERT_NE(Close, nullptr);
         Close->MouseDown(mbLeft, {}, 2, 2);
         Close->MouseUp(mbLeft, {}, 2, 2);
       }},
      {"the brush designer's window closed", BrushDesigner,
       [](TComponent* Shown) { static_cast<TCustomForm*>(Shown)->WMClose(); }},
      {"the material designer freed",
       [](TpxRectangle*, TpxTextBox*& Box) -> TComponent* {
         ShowModeless(SharedMaterialDesigner());
         Box = SharedMaterialDesigner()->textRGBA;
         return SharedMaterialDesigner();
       },
       Freed},
      {"the inspector freed", Inspector, Freed},
      {"the inspector's form freed", Inspector, [](TComponent* Shown) { Free(Shown->Owner()); }},
  };
  auto* Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
  ASSERT_NE(Loop, nullptr);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* Form = TCustomForm::CreateNew<TForm>(nullptr);
    const TWeak<TForm> User = Form;
    auto* Scene = Create<TpxScene>(Form);
    Scene->SetParent(Form);
    auto* Root = Create<TpxBackground>(Form);
    Scene->AddObject(Root);
    auto* Rect = Create<TpxRectangle>(Form);
    Root->AddObject(Rect);
    Form->Show();
    TpxTextBox* Box = nullptr;
    TComponent* Shown = C.Show(Rect, Box);
    const TWeak<TComponent> Leaving = Shown;
    Box->SetFocus();
    ASSERT_TRUE(Box->IsFocused());
    DialogScript().Button(mrOk);  // the answer to a message, should one come
    Loop->ClearShownExceptions();
    EventLoop().Post([&] {
      Box->SetText(u"not a colour");
      C.Goes(Shown);
    });
    EventLoop().ProcessMessages();
    EventLoop().ProcessMessages();
    EXPECT_FALSE(Leaving) << "it went";
    EXPECT_TRUE(DialogScript().Messages.empty()) << DialogScript().Messages.front();
    EXPECT_TRUE(Loop->ShownExceptions().empty()) << Loop->ShownExceptions().front();
    DialogScript().Clear();
    Free(User);
  }
}

}  // namespace
