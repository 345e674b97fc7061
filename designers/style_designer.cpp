/*
 * Implements the modal style designer. EditStyleResources installs the designer's own IDE hook,
 * creates the form, and loads the component's resource text into the design scene through
 * LoadFromStrings and TakeRoot. On Apply it writes the scene back with SaveToStrings. The object
 * tree mirrors the scene's root: AddTreeItem links each tree item and its style object both ways
 * through LinkedObject, and selection, tree changes and deletion follow those links. Top-level
 * templates are hidden in the scene and only the one chosen in the tree is shown; the weak Current
 * lets other code find the open designer.
 */
#include "designers/style_designer.h"

#include "controls2d/control_helpers.h"
#include "designers/design_forms.h"
#include "designers/ide_designers.h"
#include "designers/property_editors.h"
#include "engine2d/bitmap.h"
#include "engine2d/control.h"
#include "engine2d/registry.h"
#include "host/eventloop.h"
#include "host/lists.h"
#include "host/resources.h"
#include "host/streams.h"
#include "host/utf.h"

namespace {

// Weak link to the open designer, set once the form exists and cleared by TRestore on every exit
// from EditStyleResources, so OpenStyleDesigner reads nil once the form is gone.
TWeak<TpxStyleDesigner> Current;

// The top-level style object above O (the one whose parent is the root); nil for the root or nil.
TpxObject* TopLevel(TpxObject* O, TpxObject* Root) {
  while (O && O->Parent() && O->Parent() != Root) O = O->Parent();
  // With Root > A > B, TopLevel(B) climbs to A and returns it; the root itself, nil, and an object
  // whose chain ends without meeting Root all give nil.
  return O && O->Parent() == Root ? O : nullptr;
}

// Clears Locked on each visual child after a load and again before a save, so templates stay
// editable in the scene and are written out unlocked.
void UnlockVisualChildren(TpxObject* Root) {
  if (Root)
    for (TpxVisualObject* V : Root->VisualChildren()) V->SetLocked(false);
}

// The design scene's backdrop: a small grey checker, tiled.
void MakeBackdrop(TpxBitmap* B) {
  // A 16 by 16 tile in four quadrants: the top-left and bottom-right quadrants take the darker
  // grey, because X < 8 and Y < 8 agree there; for example (3,3) is dark and (12,3) is light.
  constexpr int N = 16;
  B->SetSize(N, N);
  for (int Y = 0; Y < N; ++Y) {
    uint32_t* Row = B->GetScanLine(Y);
    for (int X = 0; X < N; ++X) Row[X] = ((X < N / 2) == (Y < N / 2)) ? 0xFF9A9A9Au : 0xFFB4B4B4u;
  }
  // Marks the pixels written through the scan lines as changed so the bitmap is refreshed before
  // it is drawn.
  B->SetNeedUpdate(true);
}

}  // namespace

TpxStyleDesigner* OpenStyleDesigner() { return Current; }

bool EditStyleResources(TpxResources* Resources) {
  // Nil gives false before the designer hook is touched, so nothing needs restoring.
  if (!Resources) return false;
  // The style designer's own hook answers the design scene while the form lives; the previous one
  // comes back however the form closes.
  TOwned<TpxStyleIDEDesigner> Hook(Create<TpxStyleIDEDesigner>(nullptr));
  // Destroyed in reverse order of declaration, so this runs after the form F is freed and while
  // Hook is still alive. The previous designer, returned by SetDesigner when the hook is
  // installed, comes back on a normal return, an early return or an exception.
  struct TRestore {
    TWeak<TpxDesigner> Saved;
    ~TRestore() {
      Current = nullptr;
      SetDesigner(Saved);
    }
  } Restore{SetDesigner(Hook.get())};
  // The style may go while the designer runs.
  const TWeak<TpxResources> Target = Resources;
  TOwned<TpxStyleDesigner> F(Create<TpxStyleDesigner>(nullptr));
  // cppcheck-suppress danglingLifetime ; a weak link: it reads nil once F frees the form
  Current = F.get();
  F->DesignScene->SetDesignTime(true);
  // Empties the root the form was built with, so an empty or unreadable resource text leaves an
  // empty style rather than the form's own objects.
  if (TpxObject* Root = F->StyleRoot()) Root->DeleteChildren();
  Resources->StoreResourceText();
  F->LoadFromStrings(Resources->Resource());
  F->RebuildTree();
  F->ObjectsTree->CollapseAll();
  // Apply (Button3Click) is the only way to get mrOk; cancelling, or the component being freed
  // while the dialog ran (Target reads nil), gives false and writes nothing.
  if (F->ShowModal() != mrOk || !Target) return false;
  F->SaveToStrings(Target->Resource());
  return true;
}

// Registers the handlers by name so the form's stored event bindings can find them.
void TpxStyleDesigner::Publish(TPublisher<TpxStyleDesigner>& c) {
  c.Method("FormCreate", &TpxStyleDesigner::FormCreate);
  c.Method("ObjectsTreeChange", &TpxStyleDesigner::ObjectsTreeChange);
  c.Method("ObjectsTreeKeyDown", &TpxStyleDesigner::ObjectsTreeKeyDown);
  c.Method("Button1Click", &TpxStyleDesigner::Button1Click);
  c.Method("Button2Click", &TpxStyleDesigner::Button2Click);
  c.Method("Button3Click", &TpxStyleDesigner::Button3Click);
  c.Method("btnClearClick", &TpxStyleDesigner::btnClearClick);
  c.Method("btnLoadDefaultClick", &TpxStyleDesigner::btnLoadDefaultClick);
  c.Method("btnBackClick", &TpxStyleDesigner::btnBackClick);
}

// Binds each part named in PICTAVO_STYLE_DESIGNER_PARTS after the inherited load, so the handlers'
// fields point at the form's controls.
void TpxStyleDesigner::Loaded() {
  inherited::Loaded();
  BIND_FORM_PARTS(PICTAVO_STYLE_DESIGNER_PARTS)
}

// Fills FPalette with the components and editors and hands it to the inspector with this form as
// its designer, so "Edit..." opens editors through the IFormDesigner methods below. The checker
// backdrop is drawn only when the root is a TpxRectangle.
void TpxStyleDesigner::FormCreate(TObject*) {
  OpenDialog1->SetFilter("Plenvo style|*.pxstyle");
  SaveDialog1->SetFilter("Plenvo style|*.pxstyle");
  Register(FPalette);
  Inspector->SetFormDesigner(this, &FPalette);
  if (auto* Root = As<TpxRectangle>(StyleRoot())) MakeBackdrop(Root->Fill()->Bitmap()->Bitmap());
}

TComponent* TpxStyleDesigner::FirstSelected() { return Inspector->SelectedObject(); }

// Anything that is not a TpxObject becomes nil, which clears the inspector.
void TpxStyleDesigner::SelectComponent(TPersistent* Instance) { SelectStyleObject(As<TpxObject>(Instance)); }

// Rebuilds the object tree on every request, so a newly added object appears there, and proposes
// no name (an empty string).
std::string TpxStyleDesigner::UniqueName(const std::string&) {
  RebuildTree();
  return std::string();
}

void TpxStyleDesigner::SelectStyleObject(TpxObject* Object) {
  // The root is never selected; nil clears the inspector, and the tree follows only when the
  // object has a linked item.
  if (Object == StyleRoot()) return;
  Inspector->SetSelectedObject(Object);
  if (auto* Item = Object ? As<TpxTreeViewItem>(Object->LinkedObject) : nullptr) ObjectsTree->SetSelected(Item);
}

// Runs before anything frees style objects, so no view keeps hold of an object about to go.
void TpxStyleDesigner::ClearSelections() {
  Inspector->SetSelectedObject(nullptr);
  DesignScene->SelectObject(nullptr);
  ObjectsTree->SetSelected(nullptr);
}

bool TpxStyleDesigner::LoadFromStrings(TStrings* Lines) {
  ClearSelections();
  TMemoryStream S;
  Lines->SaveToStream(S);
  // Empty text gives false without a message and keeps the current style; the stream is rewound
  // because saving left its position at the end.
  if (S.Size() == 0) return false;
  S.SetPosition(0);
  TpxObject* Root = LoadObjectFromText(nullptr, S);
  if (!Root) {
    MessageDlg("The style cannot be read: it is not component text of 2D objects. The style shown is kept.");
    return false;
  }
  TakeRoot(Root);
  return true;
}

void TpxStyleDesigner::TakeRoot(TpxObject* Root) {
  // The old root is freed before the new one is added, so the scene holds one root at a time.
  if (TpxObject* Old = StyleRoot()) Free(Old);
  DesignScene->AddObject(Root);
  UnlockVisualChildren(Root);
  // The new objects have no tree items yet, so at this point only the inspector takes the first
  // template.
  if (Root->GetChildrenCount() > 0) SelectStyleObject(Root->GetChild(0));
  RebuildTree();
  // The tree has its items now: the first template is selected there too, and shown.
  if (Root->GetChildrenCount() > 0) SelectStyleObject(Root->GetChild(0));
  DesignScene->RealignRoot();
  // The background button appears only for a TpxBackground root, and the preview rectangle copies
  // that root's fill.
  auto* Back = As<TpxBackground>(Root);
  btnBack->SetVisible(Back != nullptr);
  if (Back) rectBack->Fill()->Assign(Back->Fill());
}

void TpxStyleDesigner::SaveToStrings(TStrings* Lines) {
  // Cleared first, so a scene without a root yields empty text rather than stale lines.
  Lines->Clear();
  TpxObject* Root = StyleRoot();
  if (!Root) return;
  UnlockVisualChildren(Root);
  TMemoryStream S;
  SaveObjectToText(Root, S);
  S.SetPosition(0);
  Lines->LoadFromStream(S);
}

void TpxStyleDesigner::RebuildTree() {
  TpxObject* Root = StyleRoot();
  if (!Root) return;
  // The tree is emptied and refilled from the root on every rebuild; the root is repainted
  // afterwards so the hiding and centring done by AddTreeItem show.
  ObjectsTree->Clear();
  ObjectsTree->BeginUpdate();
  AddTreeItem(Root, nullptr);
  ObjectsTree->EndUpdate();
  if (TpxVisualObject* V = Root->AsVisualObject()) RepaintObject(V);
}

void TpxStyleDesigner::AddTreeItem(TpxObject* Object, TpxTreeViewItem* ParentItem) {
  TpxObject* Root = StyleRoot();
  TpxTreeViewItem* Item = nullptr;
  // The root gets no item: its children attach straight to ObjectsTree and its own link is
  // cleared. Every other object and its item point at each other.
  if (Object != Root) {
    // For a resource name "panel" the caption is "panel: " followed by the class name; an empty
    // name leaves the class name alone.
    const std::string Caption =
        Object->ResourceName().empty() ? Object->ClassName() : Object->ResourceName() + ": " + Object->ClassName();
    Item = Create<TpxTreeViewItem>(this);
    Item->SetText(Utf8ToUtf16(Caption));
    Item->SetParent(ParentItem ? static_cast<TpxObject*>(ParentItem) : ObjectsTree);
    Item->LinkedObject = Object;
    Object->LinkedObject = Item;
  } else {
    Object->LinkedObject = nullptr;
  }
  TpxVisualObject* V = Object->AsVisualObject();
  // Each visual top-level template is hidden and centred, truncated: a 150-wide object in a
  // 400-wide scene goes to X 125, a 151-wide one to 124 (124.5 truncated).
  if (V && Object->Parent() == Root) {
    V->SetDesignHide(true);
    const float X = static_cast<float>(Trunc((DesignScene->Width() - V->Width()) / 2));
    const float Y = static_cast<float>(Trunc((DesignScene->Height() - V->Height()) / 2));
    V->SetBounds(X, Y, V->Width(), V->Height());
  }
  // Under the root Item is nil, so the root's children become top-level tree items.
  for (TpxObject* C : Object->Children()) AddTreeItem(C, Item);
}

void TpxStyleDesigner::ObjectsTreeChange(TObject*) {
  TpxTreeViewItem* Item = ObjectsTree->Selected();
  TpxObject* Object = Item ? As<TpxObject>(Item->LinkedObject) : nullptr;
  TpxObject* Root = StyleRoot();
  if (!Object || !Root) return;
  // Before is the template that held the previous selection, read from the inspector before it
  // changes.
  TpxObject* Before = TopLevel(As<TpxObject>(Inspector->SelectedObject()), Root);
  TpxObject* Now = TopLevel(Object, Root);
  // Switching templates hides the one shown before and shows the new one; a selection inside the
  // same template changes no visibility.
  if (Now && Now->IsVisual()) {
    if (Before && Before != Now && Before->IsVisual()) Before->AsVisualObject()->SetDesignHide(true);
    Now->AsVisualObject()->SetDesignHide(false);
  } else if (Now && Now->Parent() && Now->Parent()->IsVisual() && Now->Parent() != Root) {
    Now->Parent()->AsVisualObject()->SetDesignHide(false);
  }
  Inspector->SetSelectedObject(Object);
  // Only visual objects are selected in the scene; every object goes to the inspector.
  if (Object->IsVisual()) DesignScene->SelectObject(Object);
  if (TpxVisualObject* V = Root->AsVisualObject()) RepaintObject(V);
}

void TpxStyleDesigner::ObjectsTreeKeyDown(uint16_t& Key, char16_t&, TShiftState) {
  // Only the Delete key is handled; setting Key to 0 at the end consumes it.
  if (Key != VkDelete) return;
  TpxTreeViewItem* Item = ObjectsTree->Selected();
  TpxObject* Object = Item ? As<TpxObject>(Item->LinkedObject) : nullptr;
  if (!Object) return;
  TpxObject* Parent = Object->Parent();
  // The inspector lets go of the object before it goes.
  Inspector->SetSelectedObject(Parent);
  DesignScene->SelectObject(nullptr);
  // For a top-level template the parent is the root, which has no tree item, so the tree ends with
  // nothing selected.
  if (auto* ParentItem = Parent ? As<TpxTreeViewItem>(Parent->LinkedObject) : nullptr)
    ObjectsTree->SetSelected(ParentItem);
  else
    ObjectsTree->SetSelected(nullptr);
  // The tree item is freed before its linked object, and only after every view has moved off both.
  Free(Item);
  Free(Object);
  ObjectsTree->Realign();
  Key = 0;
}

// The designer may go while its dialogs run: it then reads and writes nothing.
void TpxStyleDesigner::Button1Click(TObject*) {
  // Weak link read after the modal dialog; a failed read shows the error and keeps the style, and
  // unreadable text is reported by LoadFromStrings.
  const TWeak<TpxStyleDesigner> Self = this;
  if (!OpenDialog1->Execute() || !Self) return;
  TOwned<TStringList> L(Create<TStringList>());
  try {
    L->LoadFromFile(OpenDialog1->FileName());
  } catch (...) {
    MessageDlg("The style file cannot be read: " + ExceptionMessage(std::current_exception()));
    return;
  }
  LoadFromStrings(L.get());
}

// A file that cannot be written leaves the style as it is in the designer.
void TpxStyleDesigner::Button2Click(TObject*) {
  const TWeak<TpxStyleDesigner> Self = this;
  if (!SaveDialog1->Execute() || !Self) return;
  TOwned<TStringList> L(Create<TStringList>());
  // The style is written to a list first; a failed file write reports the error and changes
  // nothing in the scene.
  SaveToStrings(L.get());
  try {
    L->SaveToFile(SaveDialog1->FileName());
  } catch (...) {
    MessageDlg("The style could not be saved: " + ExceptionMessage(std::current_exception()));
  }
}

// Closes the modal form with mrOk, which EditStyleResources takes as Apply.
void TpxStyleDesigner::Button3Click(TObject*) { SetModalResult(mrOk); }

void TpxStyleDesigner::btnClearClick(TObject*) {
  // Keeps the root and frees only its children, after every view has let go of them.
  ClearSelections();
  if (TpxObject* Root = StyleRoot()) Root->DeleteChildren();
  RebuildTree();
}

void TpxStyleDesigner::btnLoadDefaultClick(TObject*) {
  LoadDefaultStyle();
  ClearSelections();
  // A missing "default" resource leaves the style as it is, with the selections cleared;
  // unreadable resource text is skipped without a message.
  const TResourceData Data = FindResource("default", "PXSTYLE");
  if (!Data) return;
  TReadOnlyMemoryStream S(Data.Data, static_cast<int64_t>(Data.Size));
  if (TpxObject* Root = LoadObjectFromText(nullptr, S)) TakeRoot(Root);
}

void TpxStyleDesigner::btnBackClick(TObject*) {
  // The brush dialog opens on the preview's fill; cancelling, or the designer going while it runs,
  // changes nothing. On OK the preview and a background root both take the brush.
  pnBrushDialog1->Brush()->Assign(rectBack->Fill());
  const TWeak<TpxStyleDesigner> Self = this;
  if (!pnBrushDialog1->Execute() || !Self) return;
  rectBack->Fill()->Assign(pnBrushDialog1->Brush());
  if (auto* Back = As<TpxBackground>(StyleRoot())) Back->Fill()->Assign(pnBrushDialog1->Brush());
  if (TpxObject* Root = StyleRoot(); Root && Root->IsVisual()) RepaintObject(Root->AsVisualObject());
}
