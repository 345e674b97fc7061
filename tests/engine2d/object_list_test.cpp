/*
 * Exercises the object list: growth by its Delta step, insert and delete, index errors that leave
 * the list unchanged, search and remove, packing out nil entries, direct count and capacity
 * changes, and two kinds of teardown. Entries and ListOf read the raw Items array up to Count and
 * build lists from pointers. TTracked counts how often it is destroyed and may remove entries from
 * the list while it dies, which shows whether FreeWithItems and FreeAll cope with a list that
 * shrinks under them. The globals A, B, C and X serve only as distinct addresses and are never
 * freed through a list.
 */
#include "engine2d/object_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/sysutils.h"

namespace {

// Only the first Count slots are read, so spare capacity is ignored.
std::vector<TObject*> Entries(const TpxObjectList& L) { return std::vector<TObject*>(L.Items, L.Items + L.Count); }

TpxObjectList* ListOf(std::initializer_list<TObject*> Items) {
  TpxObjectList* L = Create<TpxObjectList>();
  for (TObject* I : Items) L->Add(I);
  return L;
}

// Counts its destruction; may take itself and one other object out of a list as it dies.
class TTracked : public TObject {
  DECLARE_CLASS(TTracked, TObject)
 public:
  // Freed is held by reference, so the count is still readable after the object is gone.
  TTracked(int& Freed, TpxObjectList* List = nullptr) : FFreed(Freed), FList(List) {}
  // Removals in the destructor change the list while a freeing loop is still walking it.
  ~TTracked() override {
    ++FFreed;
    if (FList) {
      if (RemoveSelf) FList->Remove(this);
      if (RemoveAlso) FList->Remove(RemoveAlso);
    }
  }
  bool RemoveSelf = true;
  TObject* RemoveAlso = nullptr;

 private:
  int& FFreed;
  TpxObjectList* FList;
};

class TTestObjectList : public TpxObjectList {
  DECLARE_CLASS(TTestObjectList, TpxObjectList)
 public:
  explicit TTestObjectList(int& Clears) : FClears(Clears) {}
  // Counts calls so a test can show that destroying the list reaches this override.
  void Clear() override {
    ++FClears;
    TpxObjectList::Clear();
  }

 private:
  int& FClears;
};

TObject A, B, C, X;

TEST(ObjectList, GrowsByDeltaOnlyWhenFull) {
  TpxObjectList* L = Create<TpxObjectList>();
  EXPECT_EQ(L->Count, 0);
  EXPECT_EQ(L->Capacity, 0);
  EXPECT_EQ(L->Delta, 16);
  EXPECT_EQ(L->Items, nullptr);
  Free(L);

  struct Case {
    int Delta, Adds, Capacity;
  };
  // With Delta 16, the 17th add finds the list full and raises capacity to 32, and the 33rd raises
  // it to 48. With a Delta of 0 or -5, capacity ends equal to the number of adds, so the list
  // grows one entry at a time.
  const Case Cases[] = {{16, 1, 16}, {16, 16, 16}, {16, 17, 32}, {16, 33, 48}, {64, 1, 64}, {64, 65, 128},
                        {0, 3, 3},  // a step below 1 still grows
                        {-5, 2, 2}};
  for (const Case& Cs : Cases) {
    TpxObjectList* L = Create<TpxObjectList>();
    L->Delta = Cs.Delta;
    // Add returns the index of the new entry; the entries alternate B, A.
    for (int I = 0; I < Cs.Adds; ++I) EXPECT_EQ(L->Add(I % 2 ? &A : &B), I);
    EXPECT_EQ(L->Count, Cs.Adds);
    EXPECT_EQ(L->Capacity, Cs.Capacity) << "delta " << Cs.Delta << ", adds " << Cs.Adds;
    EXPECT_EQ(L->GetItem(Cs.Adds - 1), (Cs.Adds - 1) % 2 ? &A : &B);
    Free(L);
  }
}

TEST(ObjectList, InsertAndDelete) {
  TpxObjectList* L = ListOf({&A, &B});
  L->Insert(0, &X);
  EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&X, &A, &B}));
  L->Insert(L->Count, &C);
  EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&X, &A, &B, &C}));
  // A null pointer can be inserted like any other entry.
  L->Insert(2, nullptr);
  EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&X, &A, nullptr, &B, &C}));

  L->Delete(L->Count - 1);
  EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&X, &A, nullptr, &B}));
  L->Delete(0);
  // After Delete(0) the list is A, nullptr, B, so Delete(1) removes the nil.
  L->Delete(1);
  EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&A, &B}));
  // Deleting never shrinks capacity.
  EXPECT_EQ(L->Capacity, 16);
  Free(L);

  // Inserting into a full list grows it by the step.
  L = Create<TpxObjectList>();
  L->Delta = 2;
  L->Add(&A);
  L->Add(&B);
  // With Delta 2 the list is full at two entries, so this insert raises capacity to 4.
  L->Insert(1, &C);
  EXPECT_EQ(L->Capacity, 4);
  EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&A, &C, &B}));
  Free(L);
}

TEST(ObjectList, BadIndexRaisesListErrorAndChangesNothing) {
  TpxObjectList* L = ListOf({&A, &B});
  // Each operation must throw EListError with this message and leave the entries as A, B.
  auto Expect = [&](auto Op) {
    try {
      Op();
      ADD_FAILURE() << "no exception";
    } catch (const EListError& E) {
      EXPECT_STREQ(E.what(), "List index error");
    }
    EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&A, &B}));
  };
  Expect([&] { L->Insert(3, &X); });
  Expect([&] { L->Insert(-1, &X); });
  Expect([&] { L->Delete(2); });
  Expect([&] { L->Delete(-1); });
  // A negative count or capacity is rejected like a bad index, and Error() always throws.
  Expect([&] { L->SetCount(-1); });
  Expect([&] { L->SetCapacity(-1); });
  Expect([&] { L->Error(); });
  Free(L);
}

TEST(ObjectList, IndexOfAndRemove) {
  TpxObjectList* L = ListOf({&A, &B, &A, &C});
  EXPECT_EQ(L->IndexOf(&A), 0);
  EXPECT_EQ(L->IndexOf(&C), 3);
  EXPECT_EQ(L->IndexOf(&X), -1);
  // Only the first match is removed, and its index (0) is returned; the second A stays.
  EXPECT_EQ(L->Remove(&A), 0);
  EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&B, &A, &C}));
  EXPECT_EQ(L->Remove(&X), -1);
  EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&B, &A, &C}));
  Free(L);

  L = Create<TpxObjectList>();
  // An empty list finds nothing, not even nullptr.
  EXPECT_EQ(L->IndexOf(nullptr), -1);
  EXPECT_EQ(L->Remove(&A), -1);
  Free(L);
}

TEST(ObjectList, Pack) {
  struct Case {
    std::vector<TObject*> In, Out;
  };
  const Case Cases[] = {
      {{nullptr, &A, nullptr, &B, nullptr}, {&A, &B}},
      {{&A, &B}, {&A, &B}},
      {{nullptr, nullptr}, {}},
      {{&A, &B, nullptr, nullptr}, {&A, &B}},
      {{&A, nullptr, nullptr, &B, &C}, {&A, &B, &C}},
      {{}, {}},
  };
  for (const Case& Cs : Cases) {
    TpxObjectList* L = Create<TpxObjectList>();
    for (TObject* I : Cs.In) L->Add(I);
    // Pack closes up the nil entries but keeps the capacity.
    const int Capacity = L->Capacity;
    L->Pack();
    EXPECT_EQ(Entries(*L), Cs.Out);
    EXPECT_EQ(L->Capacity, Capacity);
    Free(L);
  }
}

TEST(ObjectList, CountAndCapacity) {
  TpxObjectList* L = Create<TpxObjectList>();
  // Raising the count past capacity grows capacity to exactly the count (5), not by Delta.
  L->SetCount(5);
  EXPECT_EQ(L->Count, 5);
  EXPECT_EQ(L->Capacity, 5);
  EXPECT_EQ(Entries(*L), std::vector<TObject*>(5, nullptr));
  Free(L);

  L = ListOf({&A, &B, &C});
  L->SetCount(2);
  // Slots that come back into use read as nil, not as the old C.
  L->SetCount(4);  // entries brought back into use are nil
  EXPECT_EQ(Entries(*L), (std::vector<TObject*>{&A, &B, nullptr, nullptr}));
  // A capacity below Count cuts Count down to 1 and keeps entry 0.
  L->SetCapacity(1);
  EXPECT_EQ(L->Count, 1);
  EXPECT_EQ(L->Capacity, 1);
  EXPECT_EQ(L->GetItem(0), &A);
  L->SetCapacity(40);
  EXPECT_EQ(L->GetItem(0), &A);
  // Clear releases the storage. The next Add then grows capacity by Delta again, to 16.
  L->Clear();
  EXPECT_EQ(L->Count, 0);
  EXPECT_EQ(L->Capacity, 0);
  EXPECT_EQ(L->Items, nullptr);
  EXPECT_EQ(L->Add(&B), 0);
  EXPECT_EQ(L->Capacity, 16);
  Free(L);
}

TEST(ObjectList, DestroyingTheListLeavesObjectsAlive) {
  int Freed = 0, Clears = 0;
  TTracked* T1 = new TTracked(Freed);
  TTestObjectList* L = Create<TTestObjectList>(Clears);
  L->Add(T1);
  Free(L);
  // Freeing the list calls the overridden Clear once and does not free the objects in it.
  EXPECT_EQ(Clears, 1);  // through the overridden slot
  EXPECT_EQ(Freed, 0);
  Free(T1);
  EXPECT_EQ(Freed, 1);
}

TEST(ObjectList, FreeWithItemsFreesEachObjectOnce) {
  // A null list is accepted.
  TpxObjectList::FreeWithItems(nullptr);

  {  // plain objects and nil entries
    int Freed = 0;
    TpxObjectList* L = Create<TpxObjectList>();
    L->Add(new TTracked(Freed));
    L->Add(nullptr);
    L->Add(new TTracked(Freed));
    TpxObjectList::FreeWithItems(L);
    EXPECT_EQ(Freed, 2);
  }
  {  // every object removes itself while it dies
    int Freed = 0;
    TpxObjectList* L = Create<TpxObjectList>();
    // Every object removes itself while it dies, yet each one is freed exactly once.
    for (int I = 0; I < 20; ++I) L->Add(new TTracked(Freed, L));
    TpxObjectList::FreeWithItems(L);
    EXPECT_EQ(Freed, 20);
  }
  {  // the last object takes the first out of the list as it dies (the first is freed here)
    int Freed = 0;
    TpxObjectList* L = Create<TpxObjectList>();
    TTracked* First = new TTracked(Freed);
    TTracked* Middle = new TTracked(Freed, L);
    TTracked* Last = new TTracked(Freed, L);
    // Last stays in the list but removes First as it dies, and Middle removes itself. FreeAll
    // therefore frees two objects, and First is freed here afterwards.
    Last->RemoveSelf = false;
    Last->RemoveAlso = First;
    L->Add(First);
    L->Add(Middle);
    L->Add(Last);
    L->FreeAll();
    EXPECT_EQ(Freed, 2);
    EXPECT_EQ(L->Count, 0);
    EXPECT_EQ(L->Capacity, 0);
    Free(L);
    Free(First);
    EXPECT_EQ(Freed, 3);
  }
}

}  // namespace
