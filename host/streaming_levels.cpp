// The levels of nesting as the structures of a stream open and close, for the reader and the writer
// alike (host/streaming.h).
#include "host/streaming.h"
#include "host/streaming_internal.h"

using namespace streaming_detail;

namespace {

void EnterLevel(TStreamLevels::TRefuse Refuse) {
  if (Nesting.Refused || Nesting.Depth >= MaxStreamDepth) {
    Nesting.Refused = true;
    Refuse();
  }
  ++Nesting.Depth;
}

void LeaveLevel() {
  if (--Nesting.Depth == 0) Nesting.Refused = false;
}

}  // namespace

void TStreamLevels::Open(TOpen Structure) {
  FOpen.reserve(FOpen.size() + 1);  // the level taken is always recorded
  if (Structure.Counted) EnterLevel(FRefuse);
  FOpen.push_back(Structure);
}

void TStreamLevels::Object() { Open(TOpen{2, true, false}); }

void TStreamLevels::Value(TValueType Type) {
  if (Type == vaCollection) {
    Open(TOpen{1, true, true});
  } else if (Type == vaList) {
    const bool Item = !FOpen.empty() && FOpen.back().Collection;
    Open(TOpen{1, !Item, false});
  }
}

void TStreamLevels::End() {
  if (FOpen.size() <= FFloor) return;
  if (--FOpen.back().Ends == 0) Rewind(FOpen.size() - 1);
}

void TStreamLevels::Rewind(size_t Mark) {
  while (FOpen.size() > Mark) {
    if (FOpen.back().Counted) LeaveLevel();
    FOpen.pop_back();
  }
}
