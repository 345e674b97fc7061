/*
 * Keeps the memo's undo history as a deque of deletion and insertion records, with the newest at
 * the back. Each reported edit either extends the top record, when it continues that record, or is
 * pushed. After a push, DropOldest trims from the front by record count and stored characters.
 * RollBackAction pops the top record and every record joined beneath it, and replays the opposite
 * edit through the owning memo.
 */
#include "controls2d/undo_stack.h"

#include "controls2d/memo.h"
#include "host/scoped.h"

void TEdtActionStack::FragmentDeleted(int32_t StartIndex, const std::u16string& Fragment) {
  if (Fragment.empty()) return;
  if (!FItems.empty()) {
    TEdtAction& T = FItems.back();
    const auto Length = static_cast<int32_t>(Fragment.size());
    // Example: the top record holds "c" at 10. Backspace then reports "b" at 9, and since 9 + 1 ==
    // 10 the record becomes "bc" at 9.
    if (T.Kind == akFragmentDeleted && (StartIndex + Length == T.StartIndex || StartIndex == T.StartIndex)) {
      // Before the record's characters (Backspace) or after them (Delete at the same place).
      T.Fragment = StartIndex < T.StartIndex ? Fragment + T.Fragment : T.Fragment + Fragment;
      T.StartIndex = StartIndex;
      // A merge adds characters without adding a record, so the character limit is checked here as
      // well.
      FStoredChars += Fragment.size();
      DropOldest();
      return;
    }
  }
  Push(TEdtAction{akFragmentDeleted, false, StartIndex, Fragment, 0});
}

void TEdtActionStack::FragmentInserted(int32_t StartIndex, int32_t Length, bool JoinWithPrevious) {
  if (Length <= 0) return;
  if (!FItems.empty()) {
    TEdtAction& T = FItems.back();
    // Typing on at the end of the top insertion lengthens it: a record at 5 of length 3 takes a
    // report at 8 and becomes length 4. The record keeps its own join flag.
    if (T.Kind == akFragmentInserted && StartIndex == T.StartIndex + T.FragmentLength) {
      T.FragmentLength += Length;
      return;
    }
  }
  Push(TEdtAction{akFragmentInserted, JoinWithPrevious, StartIndex, {}, Length});
}

void TEdtActionStack::Push(TEdtAction Action) {
  FStoredChars += Action.Fragment.size();
  FItems.push_back(std::move(Action));
  DropOldest();
}

void TEdtActionStack::DropOldest() {
  // The newest record stays whatever its size.
  while (FItems.size() > 1 && (FItems.size() > MaxActions || FStoredChars > MaxStoredChars)) {
    FStoredChars -= FItems.front().Fragment.size();
    FItems.pop_front();
    // A record joined with the dropped one cannot be undone alone.
    while (!FItems.empty() && FItems.front().JoinWithPrevious) {
      FStoredChars -= FItems.front().Fragment.size();
      FItems.pop_front();
    }
  }
}

void TEdtActionStack::Clear() {
  FItems.clear();
  FStoredChars = 0;
}

bool TEdtActionStack::RollBackAction() {
  if (FItems.empty() || !FOwner) return false;
  TFlagGuard Replaying(FOwner->FReplaying);
  bool Join = true;
  while (!FItems.empty() && Join) {
    TEdtAction R = std::move(FItems.back());
    FItems.pop_back();
    FStoredChars -= R.Fragment.size();
    Join = R.JoinWithPrevious;
    bool Replayed;
    if (R.Kind == akFragmentDeleted) {
      const TInsertOptions Options = R.Fragment == u"\r\n" ? TInsertOptions{ioSelectInserted} : TInsertOptions{};
      // A deletion's 1-based StartIndex minus one is the 0-based index where its text goes back.
      Replayed = FOwner->InsertText(FOwner->TextIndexToPos(R.StartIndex - 1), R.Fragment, Options) ==
                 static_cast<int32_t>(R.Fragment.size());
    } else {
      Replayed = FOwner->DeleteText(FOwner->TextIndexToPos(R.StartIndex), R.FragmentLength, {doMoveCaret}) ==
                 R.FragmentLength;
    }
    // What is below was recorded against the text this record would have restored.
    if (!Replayed) Clear();
  }
  return true;
}
