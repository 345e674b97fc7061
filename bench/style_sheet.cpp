// Renders every control of the default style in its normal, mouse-over, pressed, checked and disabled
// states, and the HUD set on a dark backdrop, into one PNG: a sheet to look at, not a test.
// Usage: style_sheet OUT.png
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "controls2d/angle_button.h"
#include "controls2d/ani_indicator.h"
#include "controls2d/buttons.h"
#include "controls2d/colour_controls.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/compound.h"
#include "controls2d/expanders.h"
#include "controls2d/image_lists.h"
#include "controls2d/string_lists.h"
#include "controls2d/tab_control.h"
#include "controls2d/tree_view.h"
#include "controls2d/controls2d_module.h"
#include "controls2d/dock_bar.h"
#include "controls2d/layouts.h"
#include "controls2d/list_box.h"
#include "controls2d/memo.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_box.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "controls2d/window_frames.h"
#include "engine2d/animation.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "engine2d/shapes.h"
#include "host/headless/headless_loop.h"
#include "resources/resources.h"
#include "tests/engine2d/fake_scene.h"

namespace {

// The five columns of every row, in column order: a value is both the column index in Row and the
// index into StateNames. stChecked has no event in ApplyStates; each row's Setup lambda produces
// it through properties such as SetIsChecked.
enum TState { stNormal, stOver, stPressed, stChecked, stDisabled };
const char* const StateNames[] = {"normal", "mouse over", "pressed", "checked", "disabled"};
// Sheet layout in pixels. Columns start at Left and step by ColW, so the disabled column (4)
// starts at 130 + 150 * 4 = 730. Captions sit at x 8 with width Left - 10. Rows start at Top, just
// below the header labels at y 6.
constexpr float ColW = 150, RowH = 34, Left = 130, Top = 30;

// Builds controls as children of one root and remembers each row control with its state. Looks are
// applied later, and the states are driven on top of them afterwards.
class TSheet {
 public:
  // Root is only kept; every control Add makes is parented to it.
  TSheet(TpxVisualObject* Root) : FRoot(Root) {}

  // Creates T with no owner, parents it to the root and sets its bounds. `if constexpr` keeps the
  // SetResource call out of types that are not TpxControl, such as the TpxRectangle backdrop. A
  // null Resource leaves the control's default look.
  template <class T>
  T* Add(float X, float Y, float W, float H, const char* Resource = nullptr) {
    T* C = Create<T>(nullptr);
    C->SetParent(FRoot);
    C->SetBounds(X, Y, W, H);
    if constexpr (std::is_base_of_v<TpxControl, T>)
      if (Resource) C->SetResource(Resource);
    return C;
  }
  // Captions are 18 high. A HUD caption asks for "hudlabelstyle". The text is widened one char to
  // one char16_t, which suits the ASCII captions passed here.
  void Label(float X, float Y, float W, const std::string& Text, bool Hud = false) {
    TpxLabel* L = Add<TpxLabel>(X, Y, W, 18, Hud ? "hudlabelstyle" : nullptr);
    L->SetText(std::u16string(Text.begin(), Text.end()));
    L->SetTextAlign(pnTextAlignNear);
    L->SetWordWrap(false);
  }
  // One row: a caption, then the control made in each state.
  template <class T, class F>
  void Row(float Y, const char* Caption, float W, float H, F&& Setup, const char* Resource = nullptr, bool Hud = false,
           int States = 5) {
    // Centres the 18-high caption on the row: for a 24-high button row at Y, the caption goes at Y
    // + 3.
    Label(8, Y + (H - 18) / 2, Left - 10, Caption, Hud);
    for (int S = 0; S < States; ++S) {
      // Control S goes at column Left + ColW * S. With the default of 5 States, every TState gets
      // one control per row.
      T* C = Add<T>(Left + ColW * static_cast<float>(S), Y, W, H, Resource);
      // Setup runs before any look exists. It sets content and property-based state (checked,
      // values), which survive the later style passes.
      Setup(C, static_cast<TState>(S));
      // Recorded in creation order so ApplyStates can drive the event-based states once the looks
      // are there.
      FStates.push_back({C, static_cast<TState>(S)});
    }
  }
  // Applied once every look exists, so that the states reach the cloned templates.
  void ApplyStates() {
    for (auto& [C, S] : FStates) {
      switch (S) {
        // stNormal and stChecked fall to default and get no event.
        case stOver: C->MouseEnter(); break;
        case stPressed:
          C->MouseEnter();
          // Pressed is a mouse enter followed by a left-button down at the control's centre: a 100
          // x 24 button is pressed at (50, 12).
          C->MouseDown(mbLeft, {ssLeft}, C->Width() / 2, C->Height() / 2);
          break;
        // Disabled is a property, but it is set here with the other states.
        case stDisabled: C->SetEnabled(false); break;
        default: break;
      }
    }
  }

 private:
  TpxVisualObject* FRoot;
  // Each control made by Row paired with its column state; controls made by Add alone are not
  // listed.
  std::vector<std::pair<TpxVisualObject*, TState>> FStates;
};

// Calls ApplyStyle on O a fixed five times, with no check of what each pass changed.
void Styles(TpxVisualObject* O) {
  for (int I = 0; I < 5; ++I) O->ApplyStyle();
}

}  // namespace

int main(int argc, char** argv) {
  // Anything but exactly one argument prints the usage and exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: style_sheet OUT.png\n");
    return 2;
  }
  // Both modules run for the whole sheet and are stopped only after the scope below has freed the
  // bitmap and root.
  StartModule(ResourcesModule);
  StartModule(Controls2DModule);
  {
    // The headless loop is current for the whole scope. Loop.Advance later supplies the time that
    // state animations need.
    THeadlessEventLoop Loop;
    TEventLoopScope Scope(&Loop);
    SceneHostCreated();
    // The canvas size. The dark HUD backdrop runs from its own Y down to H.
    constexpr int W = 900, H = 1900;
    TpxBitmap* Bitmap = Create<TpxBitmap>(W, H);
    TFakeScene Scene;
    Scene.Canvas = Bitmap->GetCanvas();

    // A solid-filled background as the root, covering the whole bitmap behind every control.
    auto* Root = Create<TpxBackground>(nullptr);
    Scene.AddObject(Root);
    Root->SetBounds(0, 0, W, H);
    Root->Fill()->SetStyle(pnBrushSolid);
    Root->Fill()->SetSolidColor(TpxColor(0xFF404040));
    TSheet S(Root);
    // Header row: one label per state name, aligned with the columns Row uses.
    for (int I = 0; I < 5; ++I) S.Label(Left + ColW * static_cast<float>(I), 6, ColW, StateNames[I]);

    float Y = Top;
    // Returns the current Y and moves it down by H. The first Next(RowH) returns 30 and leaves Y
    // at 64.
    auto Next = [&](float H) {
      const float R = Y;
      Y += H;
      return R;
    };
    S.Row<TpxButton>(Next(RowH), "TpxButton", 100, 24, [](TpxButton* B, TState St) {
      B->SetText(u"Button");
      // A button shows checked by staying pressed, and it is set pressed.
      if (St == stChecked) {
        B->SetStaysPressed(true);
        B->SetIsPressed(true);
      }
    });
    S.Row<TpxSpeedButton>(Next(RowH), "TpxSpeedButton", 24, 24, [](TpxSpeedButton* B, TState) { B->SetText(u"S"); });
    S.Row<TpxCheckBox>(Next(RowH - 8), "TpxCheckBox", 120, 19, [](TpxCheckBox* C, TState St) {
      C->SetText(u"Check box");
      // The disabled column is checked too, so the disabled look shows a check mark.
      C->SetIsChecked(St == stChecked || St == stDisabled);
    });
    S.Row<TpxRadioButton>(Next(RowH - 8), "TpxRadioButton", 120, 19, [](TpxRadioButton* C, TState St) {
      C->SetText(u"Radio button");
      // Each state's radio button gets its own group name, "plain0" to "plain4", so the checked
      // and disabled ones are not in one group.
      C->SetGroupName("plain" + std::to_string(St));
      C->SetIsChecked(St == stChecked || St == stDisabled);
    });
    S.Row<TpxTrackBar>(Next(RowH - 6), "TpxTrackBar", 120, 20, [](TpxTrackBar* T, TState St) {
      // Only the checked column moves the thumb, to 0.8 against 0.35.
      T->SetValue(St == stChecked ? 0.8f : 0.35f);
    });
    S.Row<TpxTrack>(Next(RowH - 8), "TpxTrack", 120, 15, [](TpxTrack* T, TState) { T->SetValue(0.4f); });
    S.Row<TpxScrollBar>(Next(RowH - 8), "TpxScrollBar", 120, 16, [](TpxScrollBar* B, TState) {
      B->SetViewportSize(0.3f);
      B->SetValue(0.2f);
    });
    S.Row<TpxProgressBar>(Next(RowH - 6), "TpxProgressBar", 120, 18,
                          [](TpxProgressBar* P, TState St) { P->SetValue(20 + 20 * static_cast<float>(St)); });
    S.Row<TpxLabel>(Next(RowH - 10), "TpxLabel", 120, 18, [](TpxLabel* L, TState) { L->SetText(u"A label"); });
    S.Row<TpxTextBox>(Next(RowH - 4), "TpxTextBox", 120, 22, [](TpxTextBox* B, TState) { B->SetText(u"Text box"); });
    S.Row<TpxNumberBox>(Next(RowH - 4), "TpxNumberBox", 120, 22, [](TpxNumberBox* B, TState) { B->SetValue(7); });
    // Pairs of resource name and caption, each shown as a plain TpxControl wearing that look.
    const char* const Boxes[][2] = {{"popupboxstyle", "popup box"},
                                    {"comboboxstyle", "combo box"},
                                    {"tabitemstyle", "tab item"},
                                    {"inspectorbuttonstyle", "inspector btn"}};
    for (const auto& B : Boxes)
      S.Row<TpxControl>(Next(RowH - 4), B[1], B[0][0] == 'i' ? 22 : 120, 22, [](TpxControl*, TState) {}, B[0]);

    // Containers and the rest, in their normal state.
    float Y2 = Next(8);
    // Y2 came from Next(8), an 8-pixel gap. The containers below are not in FStates and stay in
    // their normal state.
    auto* Group = S.Add<TpxGroupBox>(Left, Y2, 140, 90);
    Group->SetText(u"Group box");
    auto* List = S.Add<TpxListBox>(Left + ColW, Y2, 140, 90);
    // Eight items, each a list box item holding a client-aligned label with 4 pixels of left
    // padding.
    for (int I = 0; I < 8; ++I) {
      auto* It = Create<TpxListBoxItem>(nullptr);
      It->SetParent(List);
      auto* L = Create<TpxLabel>(nullptr);
      L->SetParent(It);
      L->SetAlign(vaClient);
      L->Padding()->SetLeft(4);
      L->SetTextAlign(pnTextAlignNear);
      const std::string T = "Item " + std::to_string(I + 1);
      L->SetText(std::u16string(T.begin(), T.end()));
    }
    List->SetHideSelectionUnfocused(false);
    // With the selection shown while unfocused, the third item appears selected on the sheet.
    List->SetItemIndex(2);
    auto* Memo = S.Add<TpxMemo>(Left + ColW * 2, Y2, 140, 90);
    Memo->SetText(u"A memo with\r\nthree lines,\r\nthe last one long enough to scroll");
    S.Add<TpxWindow>(Left + ColW * 3, Y2, 140, 90)->SetText(u"Window");
    S.Add<TpxControl>(Left + ColW * 4, Y2, 140, 90, "tabcontrolstyle");
    S.Label(8, Y2 + 36, Left - 10, "containers");
    // Moves below the 90-high containers with an 8-pixel gap.
    Y = Y2 + 98;
    float X = Left;
    // Four 40-high looks, one per column.
    for (const char* R : {"panelstyle", "expanderstyle", "toolbarstyle", "statusbarstyle"}) {
      S.Add<TpxControl>(X, Y, 140, 40, R);
      X += ColW;
    }
    S.Label(8, Y + 12, Left - 10, "bars, panel");
    Y += 48;
    X = Left;
    // Four 16 x 16 parts 30 apart. After them, X is Left + 120.
    for (const char* R : {"CloseButtonStyle", "ExpanderButtonStyle", "sizegripstyle", "treeviewexpanderbuttonstyle"}) {
      S.Add<TpxControl>(X, Y, 16, 16, R);
      X += 30;
    }
    // Raised by 12 so the 40-high splitter centres on the 16-high row: Y - 12 + 20 = Y + 8.
    S.Add<TpxControl>(X, Y - 12, 5, 40, "splitterstyle");
    X += 20;
    // The 32-high icons at Y - 8 centre on Y + 8 as well.
    for (const char* R : {"iconconfirmation", "iconinformation", "iconwarning", "iconerror"}) {
      S.Add<TpxControl>(X, Y - 8, 32, 32, R);
      X += 40;
    }
    S.Add<TpxControl>(X + 10, Y - 12, 120, 40, "droptargetstyle");
    S.Label(8, Y, Left - 10, "small parts");
    Y += 40;

    // Colour controls, linked: gradient edit -> picker -> quad -> box.
    auto* Picker = S.Add<TpxColorPicker>(Left, Y, 20, 100);
    auto* Quad = S.Add<TpxColorQuad>(Left + 30, Y, 100, 100);
    auto* Box = S.Add<TpxColorBox>(Left + 140, Y, 60, 60);
    auto* Solid = S.Add<TpxColorBox>(Left + 140, Y + 70, 60, 30);
    Solid->SetColor(TpxColor(0xFF3A7BD5));
    auto* Gradient = S.Add<TpxGradientEdit>(Left + 220, Y, 300, 30);
    {
      // After Insert(1), index 2 is the point that follows the inserted one.
      TpxGradientPoints* P = Gradient->Gradient()->Points();
      auto* Mid = static_cast<TpxGradientPoint*>(P->Insert(1));
      Mid->SetOffset(0.4f);
      Mid->SetIntColor(TpxColor(0x80E04020));
      P->GetPoint(2)->SetIntColor(TpxColor(0xFF2060E0));
    }
    // Each link joins the chain gradient edit, picker, quad, box, as the comment above lays out.
    Quad->SetColorBox(Box);
    Picker->SetColorQuad(Quad);
    Gradient->SetColorPicker(Picker);
    // Selects the point inserted at index 1.
    Gradient->SetCurrentPoint(1);
    auto* NoGrip = S.Add<TpxWindow>(Left + 540, Y, 190, 100);
    NoGrip->SetText(u"Window, no grip");
    NoGrip->SetShowSizeGrip(false);
    S.Label(8, Y + 40, Left - 10, "colours");
    Y += 110;

    S.Row<TpxAngleButton>(Next(48), "TpxAngleButton", 40, 40, [](TpxAngleButton* A, TState St) {
      // Angles 30, 90, 150, 210 and 270 across the columns. Only the checked column shows its
      // value.
      A->SetValue(30 + 60 * static_cast<float>(St));
      A->SetShowValue(St == stChecked);
    });
    X = Left;
    for (int I = 0; I < 4; ++I) {
      auto* A = S.Add<TpxAniIndicator>(X, Y, 36, 36);
      A->SetStyle(I % 2 ? pnAniIndicatorCircle : pnAniIndicatorLine);
      A->SetEnabled(I >= 2);
      X += 50;
    }
    // X has moved past the four indicators. Y - 8 places the 70-high dock around them.
    auto* Dock = S.Add<TpxDockBar>(X + 40, Y - 8, 360, 70);
    for (int I = 0; I < 5; ++I) {
      auto* Item = Create<TpxRectangle>(nullptr);
      Item->SetParent(Dock);
      Item->Position()->SetX(static_cast<float>(I));
      // The items ignore hits, so the later MouseMove is handled by the dock itself.
      Item->SetHitTest(false);
      Item->SetxRadius(6);
      Item->SetyRadius(6);
      Item->Fill()->SetSolidColor(HSLToRGB(static_cast<float>(I) / 5, 0.6f, 0.55f));
    }
    S.Label(8, Y + 8, Left - 10, "indicators, dock");
    Y += 72;
    // Expander, tree, tabs, text list, image list, drop target, grid and compound rows.
    auto* Exp = S.Add<TpxExpander>(Left, Y, 140, 100);
    Exp->SetText(u"Expander");
    auto* InExp = Create<TpxButton>(nullptr);
    InExp->SetParent(Exp);
    InExp->SetBounds(10, 10, 100, 22);
    InExp->SetText(u"Inside");
    auto* Collapsed = S.Add<TpxExpander>(Left, Y + 110, 140, 100);
    Collapsed->SetText(u"Collapsed");
    Collapsed->SetIsExpanded(false);
    auto* Tree = S.Add<TpxTreeView>(Left + ColW, Y, 140, 150);
    Tree->SetHideSelectionUnfocused(false);
    TpxTreeViewItem* Sel = nullptr;
    // Three nodes with two leaves each. Sel ends as the first node's second leaf, and the second
    // node is collapsed.
    for (int I = 0; I < 3; ++I) {
      auto* It = Create<TpxTreeViewItem>(nullptr);
      It->SetText(u"Node " + std::u16string(1, static_cast<char16_t>(u'A' + I)));
      It->SetParent(Tree);
      for (int K = 0; K < 2; ++K) {
        auto* Ch = Create<TpxTreeViewItem>(nullptr);
        Ch->SetText(u"Leaf " + std::u16string(1, static_cast<char16_t>(u'1' + K)));
        Ch->SetParent(It);
        if (I == 0 && K == 1) Sel = Ch;
      }
      if (I == 1) It->SetIsExpanded(false);
    }
    Tree->SetSelected(Sel);
    auto* Tabs = S.Add<TpxTabControl>(Left + ColW * 2, Y, 140, 150);
    // Each tab's page is a label parented to the tab control and tied to the tab by SetLayout.
    for (int I = 0; I < 3; ++I) {
      auto* Tab = Create<TpxTabItem>(nullptr);
      Tab->SetParent(Tabs);
      Tab->SetWidth(44);
      Tab->SetText(u"Tab " + std::u16string(1, static_cast<char16_t>(u'1' + I)));
      auto* Page = Create<TpxLabel>(nullptr);
      Page->SetParent(Tabs);
      Page->SetText(u"Page " + std::u16string(1, static_cast<char16_t>(u'1' + I)));
      Tab->SetLayout(Page);
    }
    Tabs->SetItemIndex(1);
    auto* Strings = S.Add<TpxStringListBox>(Left + ColW * 3, Y, 140, 100);
    Strings->Items()->SetTextStr(u"Mac OS X Icon\nWindows Icon\nPNG Image");
    Strings->SetHideSelectionUnfocused(false);
    auto* Drop = S.Add<TpxDropTarget>(Left + ColW * 4, Y, 120, 120);
    Drop->SetText(u"Drop files here");
    auto* Grid = S.Add<TpxPlotGrid>(Left + ColW * 3, Y + 110, 140, 90);
    Grid->SetFrequency(5);
    Grid->SetMarks(4);
    auto* Images = S.Add<TpxImageListBox>(Left + ColW * 4, Y + 130, 120, 70);
    Images->SetShowFileName(true);
    Images->SetItemHeight(40);
    for (const char* F : {"/models/cube.3ds", "/models/ship.md3"}) {
      auto* It = Create<TpxImageListBoxItem>(nullptr);
      // The file path rides in TagString; SetShowFileName shows the names.
      It->TagString = F;
      It->SetParent(Images);
    }
    // Compound rows start at x 8, under the caption column, since they carry their own labels.
    auto* Compound = S.Add<TpxCompoundTrackBar>(8, Y + 160, 260, 20);
    Compound->TextLabel()->SetText(u"Opacity");
    Compound->TrackBar()->SetMax(100);
    Compound->SetSuffix(u" %");
    Compound->SetDecimalDigits(0);
    Compound->SetValue(60);
    auto* Angle = S.Add<TpxCompoundAngleBar>(8, Y + 186, 260, 24);
    Angle->TextLabel()->SetText(u"Direction");
    Angle->SetValue(135);
    S.Label(8, Y + 40, Left - 10, "expander, lists");
    Y += 215;

    // Popup and combo boxes as they show closed, and a combo box's list as it drops down.
    auto* Pop = S.Add<TpxPopupBox>(Left, Y, 130, 21);
    Pop->Items()->SetTextStr(u"Mac OS X Icon\nWindows Icon\nPNG Image");
    Pop->SetItemIndex(2);
    auto* Combo = S.Add<TpxStringComboBox>(Left + ColW, Y, 130, 23);
    Combo->Items()->SetTextStr(u"Rounded Cube\nTeapot\nShip");
    auto* DropList = S.Add<TpxComboListBox>(Left + ColW * 2, Y, 130, 62);
    // Each item is 19 high with the combo box's text look, so the list looks as it does when
    // dropped down.
    for (const char16_t* T : {u"Rounded Cube", u"Teapot", u"Ship"})
      AddTextItem(DropList, T, 19, "comboboxtextstyle", pnTextAlignCenter);
    DropList->SetItemIndex(1);
    S.Add<TpxPanel>(Left + ColW * 3, Y, 130, 62);
    auto* CText = S.Add<TpxCompoundTextBox>(Left + ColW * 4 - 20, Y, 180, 21);
    CText->TextLabel()->SetText(u"Name");
    CText->SetValue(u"Rounded Cube");
    auto* CNumber = S.Add<TpxCompoundNumberBox>(Left + ColW * 4 - 20, Y + 30, 180, 21);
    CNumber->TextLabel()->SetText(u"Size");
    CNumber->NumberBox()->SetMax(512);
    CNumber->SetValue(256);
    S.Label(8, Y + 2, Left - 10, "popup, combo, panel");
    Y += 72;

    // The HUD set on a dark backdrop.
    auto* Dark = S.Add<TpxRectangle>(0, Y, W, H - Y);
    // No stroke and no hit test. The backdrop reaches the canvas bottom because its height is H -
    // Y.
    Dark->Stroke()->SetStyle(pnBrushNone);
    Dark->Fill()->SetSolidColor(TpxColor(0xFF141A22));
    Dark->SetHitTest(false);
    // A 10-pixel gap between the backdrop's top and the first HUD row.
    Y += 10;
    // HUD rows pass no resource and Hud true, so their captions take the HUD label look.
    S.Row<TpxHudButton>(Next(RowH), "TpxHudButton", 100, 22, [](TpxHudButton* B, TState St) {
      B->SetText(u"HUD button");
      if (St == stChecked) {
        B->SetStaysPressed(true);
        B->SetIsPressed(true);
      }
    }, nullptr, true);
    S.Row<TpxHudCheckBox>(Next(RowH - 8), "TpxHudCheckBox", 120, 19, [](TpxHudCheckBox* C, TState St) {
      C->SetText(u"Check box");
      C->SetIsChecked(St == stChecked || St == stDisabled);
    }, nullptr, true);
    S.Row<TpxHudRadioButton>(Next(RowH - 8), "TpxHudRadioButton", 120, 19, [](TpxHudRadioButton* C, TState St) {
      C->SetText(u"Radio button");
      C->SetGroupName("hud" + std::to_string(St));
      C->SetIsChecked(St == stChecked || St == stDisabled);
    }, nullptr, true);
    S.Row<TpxHudTrackBar>(Next(RowH - 6), "TpxHudTrackBar", 120, 20,
                          [](TpxHudTrackBar* T, TState St) { T->SetValue(St == stChecked ? 0.8f : 0.35f); }, nullptr,
                          true);
    S.Row<TpxHudTrack>(Next(RowH - 8), "TpxHudTrack", 120, 15, [](TpxHudTrack* T, TState) { T->SetValue(0.4f); },
                       nullptr, true);
    S.Row<TpxHudScrollBar>(Next(RowH - 8), "TpxHudScrollBar", 120, 16, [](TpxHudScrollBar* B, TState) {
      B->SetViewportSize(0.3f);
      B->SetValue(0.2f);
    }, nullptr, true);
    S.Row<TpxHudAngleButton>(Next(48), "TpxHudAngleButton", 40, 40, [](TpxHudAngleButton* A, TState St) {
      A->SetValue(30 + 60 * static_cast<float>(St));
    }, nullptr, true);
    S.Row<TpxHudTextBox>(Next(RowH - 4), "TpxHudTextBox", 120, 22, [](TpxHudTextBox* B, TState) { B->SetText(u"Text box"); },
                         nullptr, true);
    S.Row<TpxHudNumberBox>(Next(RowH - 4), "TpxHudNumberBox", 120, 22, [](TpxHudNumberBox* B, TState) { B->SetValue(7); },
                           nullptr, true);
    // The HUD counterparts of Boxes. All are 120 wide, as none starts with 'i'.
    const char* const HudBoxes[][2] = {{"hudpopupboxstyle", "HUD popup box"},
                                       {"hudcomboboxstyle", "HUD combo box"},
                                       {"hudtabitemstyle", "HUD tab item"}};
    for (const auto& B : HudBoxes)
      S.Row<TpxControl>(Next(RowH - 4), B[1], 120, 22, [](TpxControl*, TState) {}, B[0], true);
    const float YH = Next(RowH);
    auto* HudPop = S.Add<TpxHudPopupBox>(Left, YH, 120, 21);
    HudPop->Items()->SetTextStr(u"Windows Icon");
    HudPop->SetItemIndex(0);
    auto* HudCombo = S.Add<TpxHudStringComboBox>(Left + ColW, YH, 120, 23);
    HudCombo->Items()->SetTextStr(u"Teapot\nShip");
    auto* HudList = S.Add<TpxHudStringListBox>(Left + ColW * 2, YH - 6, 120, 34);
    HudList->Items()->SetTextStr(u"Body");
    S.Label(8, YH + 2, Left - 10, "HUD popup, combo", true);
    // Next(4) leaves a 4-pixel gap below the HUD popup row.
    Y2 = Next(4);
    auto* HudGroup = S.Add<TpxHudGroupBox>(Left, Y2, 140, 90);
    HudGroup->SetText(u"HUD group");
    S.Add<TpxHudWindow>(Left + ColW, Y2, 140, 90)->SetText(u"HUD window");
    S.Add<TpxControl>(Left + ColW * 2, Y2, 140, 90, "hudpanelstyle");
    auto* HudMemo = S.Add<TpxHudMemo>(Left + ColW * 3, Y2, 140, 90);
    HudMemo->SetText(u"A HUD memo\r\nwith two lines");
    S.Add<TpxControl>(Left + ColW * 4, Y2, 140, 90, "hudtabcontrolstyle");
    S.Label(8, Y2 + 36, Left - 10, "HUD containers", true);
    Y2 += 100;
    auto* HudRight = S.Add<TpxHudWindow>(Left, Y2, 140, 90);
    HudRight->SetText(u"Close right");
    HudRight->SetButtonAlign(pnButtonAlignRight);
    auto* HudThick = S.Add<TpxHudWindow>(Left + ColW, Y2, 140, 90);
    HudThick->SetText(u"Thick border");
    HudThick->SetStrokeThickness(3);
    HudThick->Stroke()->SetSolidColor(TpxColor(0xC0A0C0FF));
    S.Add<TpxHudWindow>(Left + ColW * 2, Y2, 140, 90)->SetShowCaption(false);
    S.Add<TpxLayerWindow>(Left + ColW * 3, Y2, 140, 90)->SetText(u"Layer window");
    S.Label(8, Y2 + 36, Left - 10, "HUD windows", true);

    // The first style passes, for every control built above.
    Styles(Root);
    Strings->SetItemIndex(1);  // after its look is applied: the rebuild that comes with it clears the selection
    // Set after the looks exist, in the same order as the list box above.
    Combo->SetItemIndex(0);
    // Must follow the style passes, so the over, pressed and disabled states reach the looks' own
    // parts.
    S.ApplyStates();
    // The mouse over the dock's middle item.
    Dock->Realign();
    Dock->MouseMove({}, 180, 50, 0, 0);
    // The memo shows its focused look: a selection over two lines.
    Memo->SetFocus();
    Memo->SelectWord();  // focus selected all; the word at the caret replaces that
    Memo->SetCaretPos(TpxTextPos{0, 7});
    Memo->SelectWord();
    // With a word selected on the first line, moving the caret to the second line and selecting to
    // it gives a selection across both lines.
    Memo->SetCaretPos(TpxTextPos{1, 5});
    Memo->SelectTo(Memo->CaretPos());
    // Advances the loop 60 times by 25 ms, 1500 ms in all, so the animations started by states,
    // focus and the mouse can run their course.
    for (int I = 0; I < 60; ++I) Loop.Advance(25);
    // Styles again, for looks that came with those changes.
    Styles(Root);

    TpxCanvas* C = Bitmap->GetCanvas();
    // Marks the whole bitmap as needing paint.
    Scene.UpdateRects = {TpxRect{0, 0, W, H}};
    // The tree is painted only when the canvas scene reports Drawn. The bitmap is saved either
    // way.
    if (const TpxCanvasScene Painting(C); Painting.Drawn()) {
      // Paints from the root's absolute matrix, then the root itself, then its children.
      C->SetMatrix(Root->GetAbsoluteMatrix());
      Root->BeforePaint();
      Root->Paint();
      Root->PaintChildren();
    }
    Bitmap->SaveToFile(argv[1]);
    // The root is freed before the bitmap it was painted on.
    Free(Root);
    Free(Bitmap);
    SceneHostDestroyed();
  }
  StopModules();
  return 0;
}
