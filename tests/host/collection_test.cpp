/*
 * Tests a collection of items: ordering, indices and ids through add, insert, move and delete; the
 * notifications and updates it sends; copying; name paths; and which item classes it accepts.
 * TCItem holds a published Caption, TLogCollection writes each Update and Notify call into a log
 * vector that lives in TCOwner, and TCOwner creates that collection and frees it in its
 * destructor, before the log itself is destroyed.
 */
#include "host/collection.h"

#include <gtest/gtest.h>

namespace {

class TCItem : public TCollectionItem {
  DECLARE_PUBLISHED(TCItem, TCollectionItem)
 public:
  std::string Caption;
  void SetCaption(const std::string& V) {
    Caption = V;
    // Changed(false) reports this item alone, which the log shows as "update <caption>" rather
    // than "update all".
    Changed(false);
  }
  void Assign(TPersistent* Source) override {
    if (auto* S = As<TCItem>(Source)) {
      Caption = S->Caption;
      return;
    }
    inherited::Assign(Source);
  }

 protected:
  // With no caption the inherited name is used, which the tests expect to be the class name,
  // "TCItem".
  std::string GetDisplayName() const override { return Caption.empty() ? inherited::GetDisplayName() : Caption; }
};
void TCItem::Publish(TPublisher<TCItem>& c) { c.String("Caption", &TCItem::Caption, &TCItem::SetCaption); }

// Logs what the collection tells its descendants.
class TLogCollection : public TOwnedCollection {
  DECLARE_CLASS(TLogCollection, TOwnedCollection)
 public:
  TLogCollection(TPersistent* AOwner, std::vector<std::string>& Log)
      : TOwnedCollection(AOwner, TCItem::StaticClass()), FLog(Log) {}

 protected:
  // A null Item means the whole collection changed.
  void Update(TCollectionItem* Item) override {
    FLog.push_back("update " + (Item ? static_cast<TCItem*>(Item)->Caption : std::string("all")));
  }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    // Deleted items are still whole here.
    FLog.push_back(EnumInfoOf(Action).NameOf(Action) + " " + static_cast<TCItem*>(Item)->Caption);
  }

 private:
  // A reference into the owner's Log, so the collection must not outlive its TCOwner.
  std::vector<std::string>& FLog;
};

class TCOwner : public TComponent {
  DECLARE_PUBLISHED(TCOwner, TComponent)
 public:
  explicit TCOwner(TComponent* AOwner) : TComponent(AOwner) { FRows = Create<TLogCollection>(this, Log); }
  ~TCOwner() override { Free(FRows); }
  TCollection* Rows() const { return FRows; }
  std::vector<std::string> Log;

 private:
  TCollection* FRows;
};
void TCOwner::Publish(TPublisher<TCOwner>& c) { c.Object("Rows", &TCOwner::Rows); }

// Caption is set after Add has already notified, so the log records "cnAdded " with an empty
// caption, and no item update follows.
TCItem* AddItem(TCollection* C, const std::string& Caption) {
  auto* I = static_cast<TCItem*>(C->Add());
  I->Caption = Caption;
  return I;
}

TEST(Collection, AddInsertDeleteKeepOrderIndexAndIds) {
  TCollection C(TCItem::StaticClass());
  TCItem* A = AddItem(&C, "a");
  TCItem* B = AddItem(&C, "b");
  auto* X = static_cast<TCItem*>(C.Insert(0));
  EXPECT_EQ(C.Count(), 3);
  EXPECT_EQ(C.Items(0), X);
  EXPECT_EQ(A->Index(), 1);
  // Ids follow creation order, not position: X was inserted at index 0 but still gets 2.
  EXPECT_EQ((std::vector<int>{A->ID(), B->ID(), X->ID()}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(C.FindItemID(1), B);
  B->SetIndex(0);
  EXPECT_EQ(C.Items(0), B);
  EXPECT_THROW(B->SetIndex(3), EListError);
  // After B->SetIndex(0) the order is B, X, A, so index 1 is X.
  C.Delete(1);  // X
  EXPECT_EQ(C.Count(), 2);
  EXPECT_EQ(C.FindItemID(2), nullptr);
  Free(A);  // an item freed directly leaves its collection
  EXPECT_EQ(C.Count(), 1);
  // Ids 0 to 2 are spent even though those items are gone, so the next id is 3.
  EXPECT_EQ(AddItem(&C, "c")->ID(), 3);  // ids are never reused
  try {
    C.Items(5);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (5)");
  }
  EXPECT_THROW(C.Delete(-1), EListError);
  EXPECT_THROW(C.Insert(9), EListError);
  C.Clear();
  EXPECT_EQ(C.Count(), 0);
}

TEST(Collection, NotifiesAndUpdatesOncePerOutermostUpdate) {
  auto* O = Create<TCOwner>(nullptr);
  TCollection* C = O->Rows();
  std::vector<std::string>& Log = O->Log;
  TCItem* A = AddItem(C, "");
  A->SetCaption("a");
  // Adding gives cnAdded and then a whole-collection update; SetCaption then adds "update a".
  EXPECT_EQ(Log, (std::vector<std::string>{"cnAdded ", "update all", "update a"}));
  Log.clear();

  C->BeginUpdate();
  C->BeginUpdate();
  AddItem(C, "b");
  A->SetCaption("a2");
  C->EndUpdate();
  // While any BeginUpdate is open, the add still notifies but neither update is logged.
  EXPECT_EQ(Log, (std::vector<std::string>{"cnAdded "}));
  C->EndUpdate();
  EXPECT_EQ(Log.back(), "update all");
  Log.clear();

  TCollectionItem* B = C->Items(1);
  B->SetCollection(nullptr);  // extracted, not freed: the caller owns it now
  C->Delete(0);
  // Extracting and deleting each notify first and then update the whole collection.
  EXPECT_EQ(Log, (std::vector<std::string>{"cnExtracting b", "update all", "cnDeleting a2", "update all"}));
  EXPECT_EQ(B->Collection(), nullptr);
  Free(B);
  Free(O);
}

TEST(Collection, AssignCopiesItemByItemInOneUpdate) {
  TCollection Src(TCItem::StaticClass());
  AddItem(&Src, "x");
  AddItem(&Src, "y");
  auto* O = Create<TCOwner>(nullptr);
  AddItem(O->Rows(), "old");
  O->Log.clear();
  O->Rows()->Assign(&Src);
  ASSERT_EQ(O->Rows()->Count(), 2);
  EXPECT_EQ(static_cast<TCItem*>(O->Rows()->Items(1))->Caption, "y");
  // Assign clears and re-adds the items inside one update, so "update all" is logged just once.
  EXPECT_EQ(std::count(O->Log.begin(), O->Log.end(), "update all"), 1);
  // A component is not a collection, so Assign refuses it.
  EXPECT_THROW(O->Rows()->Assign(O), EConvertError);
  Free(O);
}

TEST(Collection, NamePathsFollowTheOwner) {
  auto* O = Create<TCOwner>(nullptr);
  O->SetName("Grid");
  TCItem* A = AddItem(O->Rows(), "");
  AddItem(O->Rows(), "b");
  EXPECT_EQ(O->Rows()->GetOwner(), O);
  EXPECT_EQ(A->GetOwner(), O->Rows());
  EXPECT_EQ(O->Rows()->GetNamePath(), "Grid.Rows");
  EXPECT_EQ(O->Rows()->Items(1)->GetNamePath(), "Grid.Rows[1]");
  EXPECT_EQ(A->DisplayName(), "TCItem");
  EXPECT_EQ(O->Rows()->Items(1)->DisplayName(), "b");
  TCollection Loose(TCItem::StaticClass());
  EXPECT_EQ(Loose.GetNamePath(), "TCollection");
  Free(O);
}

TEST(Collection, RefusesItemsOfAnotherClass) {
  // The item class must derive from TCollectionItem; TCOwner does not, so construction throws.
  EXPECT_THROW(TCollection{TCOwner::StaticClass()}, EInvalidOperation);
  TCollection Plain;
  TCollection Typed(TCItem::StaticClass());
  TCollectionItem* I = Plain.Add();
  EXPECT_THROW(I->SetCollection(&Typed), EListError);
  EXPECT_EQ(I->Collection(), &Plain);
}

}  // namespace
