// TEdtActionStack: the memo's undo history. The memo's two edit primitives report each undoable edit;
// undo rolls back the last record, or the last group of joined records, through the same primitives.
//
// Typing merges into the record below it (characters typed on, characters deleted by repeated Backspace
// or Delete), so a record stands for a run of edits. The stack keeps at most MaxActions records and
// MaxStoredChars deleted characters; beyond either, the oldest records are dropped, a joined group with
// them, so undo stops earlier and never replays a half group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class TpxMemo;

enum TEdtActionKind : int32_t { akFragmentDeleted = 0, akFragmentInserted = 1 };

struct TEdtAction {
  TEdtActionKind Kind = akFragmentDeleted;
  // Undoing this record also undoes the record below it.
  bool JoinWithPrevious = false;
  // A deletion: the 1-based index of its first character; an insertion: the 0-based index before which
  // the fragment went.
  int32_t StartIndex = 0;
  std::u16string Fragment;     // a deletion's characters
  int32_t FragmentLength = 0;  // an insertion's length
};

class TEdtActionStack {
 public:
  static constexpr size_t MaxActions = 10000;
  static constexpr size_t MaxStoredChars = size_t(32) << 20;

  explicit TEdtActionStack(TpxMemo* Memo) : FOwner(Memo) {}
  TEdtActionStack(const TEdtActionStack&) = delete;
  TEdtActionStack& operator=(const TEdtActionStack&) = delete;

  // StartIndex is 1-based, after the deletion was widened over line breaks and surrogate pairs.
  void FragmentDeleted(int32_t StartIndex, const std::u16string& Fragment);
  // StartIndex is 0-based.
  void FragmentInserted(int32_t StartIndex, int32_t Length, bool JoinWithPrevious);
  // Undoes the top record and every record joined below it; false (and nothing done) when empty.
  bool RollBackAction();
  // The history no longer fits the text (it was replaced, or an edit could not be replayed).
  void Clear();

  size_t Count() const { return FItems.size(); }
  bool AtLeast(size_t N) const { return FItems.size() >= N; }
  const TEdtAction& Peek() const { return FItems.back(); }
  size_t StoredChars() const { return FStoredChars; }

 private:
  void Push(TEdtAction Action);
  void DropOldest();

  TpxMemo* FOwner;
  std::deque<TEdtAction> FItems;  // the top is the back
  size_t FStoredChars = 0;
};
