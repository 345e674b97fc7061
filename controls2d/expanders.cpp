/*
 * Implements the expander and the popup box. The expander sends children added to it into its
 * content part and toggles IsExpanded from its header button or from a designer click. When open
 * it sizes itself to the content's height plus the button's, and when closed to the button alone;
 * the content's height is saved in component text as ContentSize. The popup box keeps an owned
 * string list and rebuilds the host's popup menu from it on each click; it maps a chosen menu
 * entry back to ItemIndex by the entry's position.
 */
#include "controls2d/expanders.h"

#include "controls2d/control_helpers.h"
#include "engine2d/conversions.h"
#include "engine2d/scene_intf.h"
#include "host/menus.h"
#include "host/utf.h"
#include "host/scoped.h"
#include "host/streaming.h"

// ---------------------------------------------------------------------------------------------
// TpxExpander

void TpxExpander::Publish(TPublisher<TpxExpander>& c) {
  c.Bool("IsExpanded", &TpxExpander::IsExpanded, &TpxExpander::SetIsExpanded).Default(true);
  c.Object("Font", &TpxExpander::Font, &TpxExpander::SetFont);
  c.Enum("TextAlign", &TpxExpander::TextAlign, &TpxExpander::SetTextAlign);
  c.WString("Text", &TpxExpander::GetText, &TpxExpander::SetText);
}

TpxExpander::TpxExpander(TComponent* AOwner) : TpxTextControl(AOwner) {
  // Realign places the content at its top padding, so a padding of 25 keeps the content clear of
  // the 24-high header button.
  FContent = AddOwnPart<TpxContent>(this);
  FContent->SetClipChildren(false);
  FContent->SetHitTest(false);
  FContent->Padding()->SetTop(25);
  // Known before it is parented, so that AddObject keeps it out of the content.
  FButton = Create<TpxExpanderButton>(this);
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the expander, which frees it
  FButton->SetParent(this);
  FButton->SetStored(false);
  FButton->SetWidth(24);
  FButton->SetHeight(24);
  FButton->SetLocked(true);
  FButton->OnClick.Bind(this, &TpxExpander::ButtonClick);
}

void TpxExpander::ButtonClick(TObject*) { SetIsExpanded(!FIsExpanded); }

void TpxExpander::DesignClick() {
  inherited::DesignClick();
  SetIsExpanded(!FIsExpanded);
}

void TpxExpander::AddObject(TpxObject* Child) {
  // Style parts, the button, the content itself and any child with a resource name stay with the
  // expander; everything else goes into the content.
  if (FContent && !FApplyingStyle && Child != FButton && Child != FContent && Child->ResourceName().empty()) {
    FContent->AddObject(Child);
    Realign();
    return;
  }
  inherited::AddObject(Child);
}

// A template clone may arrive without its resource name; it still belongs to the expander itself.
void TpxExpander::ApplyStyle() {
  TFlagGuard Guard(FApplyingStyle);
  inherited::ApplyStyle();
}

void TpxExpander::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  StartTriggerAnimation(this, "IsExpanded");
  if (FButton) {
    FButton->StartTriggerAnimation(this, "IsExpanded");
    FButton->SetCanFocused(false);
  }
}

void TpxExpander::SetIsExpanded(bool Value) {
  if (FIsExpanded == Value) return;
  FIsExpanded = Value;
  // Without a button, the closed expander shrinks to height 0.
  const float ButtonHeight = FButton ? FButton->Height() : 0;
  if (FIsExpanded) {
    if (FContent) {
      FContent->SetVisible(true);
      // Example: content 100 high and a button 24 high make the expander 124 high.
      SetHeight(FContent->Height() + ButtonHeight);
    }
    RepaintObject(this);
  } else {
    // The repaint is requested while the expander still has its full height, before the content is
    // hidden and the height drops.
    RepaintObject(this);
    if (FContent) FContent->SetVisible(false);
    SetHeight(ButtonHeight);
  }
  StartTriggerAnimation(this, "IsExpanded");
  if (FButton) FButton->StartTriggerAnimation(this, "IsExpanded");
}

void TpxExpander::Realign() {
  inherited::Realign();
  // A closed expander leaves the content's size alone, so reopening restores the height the
  // content had.
  if (FExpanderAligning || !FContent || !FIsExpanded) return;
  TFlagGuard Guard(FExpanderAligning);
  const float Top = FContent->Padding()->Top();
  FContent->Position()->SetPoint(TpxPoint{0, Top});
  FContent->SetWidth(Width());
  FContent->SetHeight(Height() - Top);
}

void TpxExpander::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineProperty(
      "ContentSize",
      [this](TReader& Reader) {
        // ContentSize is read as text and applied to the content, whose height SetIsExpanded uses
        // when the expander opens.
        const float H = StringToFloat(Reader.ReadString());
        if (FContent) FContent->SetHeight(H);
      },
      [this](TWriter& Writer) {
        if (FContent) Writer.WriteString(FloatToString(FContent->Height()));
      },
      true);
}

// ---------------------------------------------------------------------------------------------
// TpxPopupBox

void TpxPopupBox::Publish(TPublisher<TpxPopupBox>& c) {
  c.Object("Items", &TpxPopupBox::Items, &TpxPopupBox::SetItems);
  c.Int("ItemIndex", &TpxPopupBox::ItemIndex, &TpxPopupBox::SetItemIndex);
  c.Event("OnChange", &TpxPopupBox::OnChange);
}

TpxPopupBox::TpxPopupBox(TComponent* AOwner) : TpxButton(AOwner) {
  SetHeight(21);
  FItems.reset(Create<TpxWideStringList>());
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
  FPopupMenu.reset(Create<TPopupMenu>(nullptr));
}

// Here, where the menu's class is complete.
TpxPopupBox::~TpxPopupBox() = default;

void TpxPopupBox::SetItemIndex(int Value) {
  if (FItemIndex == Value) return;
  // Indices at or past the item count are dropped. Negative ones are stored, and every stored
  // change fires OnChange.
  if (Value >= FItems->GetCount()) return;
  FItemIndex = Value;
  if (FItemIndex < 0)
    RepaintObject(this);
  else
    SetText(FItems->Get(FItemIndex));
  OnChange(this);
}

void TpxPopupBox::ItemsChanged() { RepaintObject(this); }

TVariant TpxPopupBox::GetData() { return TVariant(GetText()); }

void TpxPopupBox::SetData(const TVariant& Value) { SetItemIndex(FItems->IndexOf(Value.AsWString())); }

void TpxPopupBox::Click() {
  inherited::Click();
  DoPopup();
}

void TpxPopupBox::MenuItemClick(TObject* Sender) {
  auto* Item = As<TMenuItem>(Sender);
  // The chosen entry's position in its parent menu is the item index, because DoPopup adds the
  // entries in item order.
  TMenuItem* Root = Item ? Item->Parent() : nullptr;
  if (!Root) return;
  for (int I = 0; I < Root->Count(); ++I)
    if (Root->Items(I) == Item) {
      SetItemIndex(I);
      return;
    }
}

void TpxPopupBox::DoPopup() {
  // The menu is rebuilt from the current items on every popup, so edits to the list need no other
  // syncing.
  FPopupMenu->Items()->Clear();
  const int Count = FItems->GetCount();
  for (int I = 0; I < Count; ++I) {
    auto* Item = Create<TMenuItem>(FPopupMenu.get());
    // The menu reads "&" as an access key mark; the entry's own ampersands stay text.
    std::string Caption;
    for (char Ch : Utf16ToUtf8(FItems->Get(I))) {
      // Example: "A&B" becomes "A&&B".
      if (Ch == '&') Caption += '&';
      Caption += Ch;
    }
    Item->SetCaption(Caption);
    Item->SetChecked(I == FItemIndex);
    Item->OnClick.Bind(this, &TpxPopupBox::MenuItemClick);
    FPopupMenu->Items()->Add(Item);
  }
  // Without a scene, the entries are built but nothing is shown.
  if (!FScene) return;
  // The offset assumes 20 units per entry: a height of 21 with 3 entries gives 10.5 - 30 = -19.5,
  // which is then truncated.
  const TpxPoint P =
      LocalToAbsolute(TpxPoint{0, static_cast<float>(Trunc(Height() / 2 - static_cast<float>(Count) * 20 / 2))});
  const TPoint S = FScene->ClientToScreen(TPoint{Trunc(P.X), Trunc(P.Y)});
  FPopupMenu->Popup(S.X, S.Y);
}
