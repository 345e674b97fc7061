// The reader of the binary component form. Its input is untrusted: every length and count is
// checked against what the stream holds, nesting is bounded, and a failure inside one property goes
// to the error hook, which may skip it; components made by a failed read are freed, and the
// components that setters or Loaded free meanwhile are forgotten, never touched again.
#include "host/streaming.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "host/collection.h"
#include "host/streaming_internal.h"
#include "host/utf.h"

using namespace streaming_detail;

// The buffer size is clamped to 16..1048576 bytes, so 0 gives 16 and 4 MiB gives 1048576. FBase is
// the stream offset of FBuf[0], and FStreamSize is taken only once, here, so every later length
// check measures against the size the stream had when the reader was made.
TReader::TReader(TStream& Stream, int BufSize) : FStream(Stream), FLevels(RaiseTooDeep<EReadError>) {
  FBuf.resize(static_cast<size_t>(std::clamp(BufSize, 16, 1 << 20)));
  FBase = FStream.Position();
  FStreamSize = FStream.Size();
}

// An unfinished read is ended as failed, which clears the reading and loading flags of the
// components it still tracks. Because the reader reads ahead into FBuf, the stream is then moved
// back to the logical position, which is the end of the bytes actually consumed.
TReader::~TReader() {
  if (FReading) EndRead(true);
  if (FBufPos != FBufLen) {
    try {
      FStream.SetPosition(Position());
    } catch (...) {
      // A stream that cannot seek back keeps its position after the buffered bytes.
    }
  }
}

bool TReader::FillBuffer() {
  // FBase moves past the whole old buffer before refilling, so Position() stays equal to FBase +
  // FBufPos.
  FBase += FBufLen;
  FBufPos = 0;
  // FBufLen is emptied before Read, so a Read that throws leaves an empty and consistent buffer. A
  // negative result counts as zero and reports the end of the stream.
  FBufLen = 0;
  FBufLen = std::max<int64_t>(0, FStream.Read(FBuf.data(), static_cast<int64_t>(FBuf.size())));
  return FBufLen > 0;
}

// This is clamped at zero, so a position past the recorded size reads as nothing left rather than
// as a negative count.
int64_t TReader::Remaining() const { return std::max<int64_t>(0, FStreamSize - Position()); }

void TReader::SetPosition(int64_t Value) {
  // A target inside the buffer, its end included, only moves FBufPos. With FBase = 100 and FBufLen
  // = 50, a target of 120 gives FBufPos = 20 and 150 is still in range, but 151 seeks and drops
  // the buffer.
  if (Value >= FBase && Value <= FBase + FBufLen) {
    FBufPos = Value - FBase;
    return;
  }
  FStream.SetPosition(Value);
  // The base is read back from the stream instead of being set to Value.
  FBase = FStream.Position();
  FBufPos = FBufLen = 0;
}

void TReader::ReadBytes(void* Buffer, int64_t Count) {
  auto* Dest = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    if (FBufPos == FBufLen) {
      // When the buffer is empty and the request is at least a whole buffer, the bytes bypass
      // FBuf. FBase first skips the consumed buffer and then the bytes read, so Position() stays
      // right even when the read comes up short and throws.
      if (Count >= static_cast<int64_t>(FBuf.size())) {
        // A large block goes straight to its destination.
        FBase += FBufLen;
        FBufPos = FBufLen = 0;
        int64_t Got = std::max<int64_t>(0, FStream.Read(Dest, Count));
        FBase += Got;
        if (Got != Count) throw EReadError("Stream read error");
        return;
      }
      // A smaller request refills the buffer, and the end of the stream throws instead of
      // returning fewer bytes.
      if (!FillBuffer()) throw EReadError("Stream read error");
    }
    int64_t N = std::min(Count, FBufLen - FBufPos);
    std::memcpy(Dest, FBuf.data() + FBufPos, static_cast<size_t>(N));
    FBufPos += N;
    Dest += N;
    Count -= N;
  }
}

void TReader::SkipBytes(int64_t Count) {
  if (Count <= FBufLen - FBufPos) {
    FBufPos += Count;
    return;
  }
  // A skip beyond the buffer is checked against Remaining, so a length taken from the stream
  // cannot move the position past the recorded end.
  if (Count > Remaining()) throw EReadError("Stream read error");
  SetPosition(Position() + Count);
}

uint8_t TReader::PeekByte() {
  // The byte is not consumed. Callers that accept it advance FBufPos by one, which is valid
  // because this call has just made sure the byte sits in the buffer.
  if (FBufPos == FBufLen && !FillBuffer()) throw EReadError("Stream read error");
  return FBuf[static_cast<size_t>(FBufPos)];
}

int32_t TReader::ReadLength(int64_t UnitSize) {
  uint8_t B[4];
  ReadBytes(B, 4);
  // This is a 4-byte little-endian count read as signed, so any value with the high bit set is
  // negative and rejected.
  auto N = static_cast<int32_t>(static_cast<uint32_t>(LoadLE(B, 4)));
  // The product is taken in 64 bits, so it cannot overflow. A count of 0x40000000 wide characters
  // (UnitSize 2) asks for 2^31 bytes and fails here unless the stream really holds them, which
  // keeps allocations bounded by the input.
  if (N < 0 || static_cast<int64_t>(N) * UnitSize > Remaining()) throw EReadError("Invalid length " + IntToStr(N));
  return N;
}

void TReader::ReadSignature() {
  char S[4];
  ReadBytes(S, 4);
  if (std::memcmp(S, Signature, 4) != 0) throw EReadError("Invalid stream format");
}

void TReader::ReadPrefix(TFilerFlags& Flags, int& AChildPos) {
  // Each object counts as one level in FLevels, which refuses nesting past its bound.
  FLevels.Object();
  Flags = TFilerFlags();
  AChildPos = 0;
  uint8_t B = PeekByte();
  // The prefix byte is optional. Only a byte whose high nibble is F is consumed as one; anything
  // else is left for the class name's length byte.
  if ((B & 0xF0) != 0xF0) return;
  ++FBufPos;
  // The low nibble must be 0..7: 0xF8 is rejected, and 0xF3 gives flag bits 3. A child position
  // follows as an integer value only when ffChildPos is set.
  if ((B & 0x0F) > 7) throw EReadError("Invalid stream format");
  Flags = TFilerFlags::FromBits(B & 0x07u);
  if (Flags.Contains(ffChildPos)) AChildPos = ReadInteger();
}

std::string TReader::ReadStr() {
  uint8_t Len;
  ReadBytes(&Len, 1);
  // The length is one byte, so at most 255, and it is checked before allocating. An empty result
  // is the terminator that sets use.
  if (Len > Remaining()) throw EReadError("Stream read error");
  std::string S(Len, '\0');
  ReadBytes(S.data(), Len);
  return S;
}

TValueType TReader::NextValue() {
  uint8_t B = PeekByte();
  // Any byte above vaDouble is not a value type, so vaDouble must stay the highest enumerator. The
  // byte is peeked, not consumed.
  if (B > vaDouble) throw EReadError("Invalid value type " + IntToStr(B));
  return static_cast<TValueType>(B);
}

TValueType TReader::ReadValue() {
  TValueType T = NextValue();
  ++FBufPos;
  // Only values read through here or CheckValue are reported to FLevels, which opens and closes
  // nesting levels from them.
  FLevels.Value(T);
  return T;
}

void TReader::CheckValue(TValueType Value) {
  if (NextValue() != Value) InvalidValue();
  ++FBufPos;
  FLevels.Value(Value);
}

bool TReader::EndOfList() { return PeekByte() == vaNull; }
void TReader::ReadListBegin() { CheckValue(vaList); }

void TReader::ReadListEnd() {
  // A vaNull closes the current list and pops its level from FLevels.
  CheckValue(vaNull);
  FLevels.End();
}

int64_t TReader::ReadIntPayload(TValueType T) {
  uint8_t B[8];
  switch (T) {
    // Each width is sign-extended by casting through the signed type of that width. For vaInt16,
    // the bytes FF FF give 0xFFFF, and then -1.
    case vaInt8: ReadBytes(B, 1); return static_cast<int8_t>(B[0]);
    case vaInt16: ReadBytes(B, 2); return static_cast<int16_t>(static_cast<uint16_t>(LoadLE(B, 2)));
    case vaInt32: ReadBytes(B, 4); return static_cast<int32_t>(static_cast<uint32_t>(LoadLE(B, 4)));
    case vaInt64: ReadBytes(B, 8); return static_cast<int64_t>(LoadLE(B, 8));
    default: InvalidValue();
  }
}

double TReader::ReadFloatPayload(TValueType T) {
  uint8_t B[10];
  switch (T) {
    case vaSingle: {
      ReadBytes(B, 4);
      // The bits are copied with memcpy rather than converted, so NaN payloads and negative zero
      // survive.
      auto U = static_cast<uint32_t>(LoadLE(B, 4));
      float F;
      std::memcpy(&F, &U, 4);
      return F;
    }
    case vaDouble: {
      ReadBytes(B, 8);
      uint64_t U = LoadLE(B, 8);
      double D;
      std::memcpy(&D, &U, 8);
      return D;
    }
    // The 10-byte extended value has no native type and is converted by DecodeExtended.
    case vaExtended: ReadBytes(B, 10); return DecodeExtended(B);
    default: InvalidValue();
  }
}

int32_t TReader::ReadInteger() {
  int64_t V = ReadInt64();
  // Any integer width is accepted if it fits. 0x80000000 stored as vaInt64 is rejected.
  if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max()) InvalidValue();
  return static_cast<int32_t>(V);
}

int64_t TReader::ReadInt64() {
  TValueType T = NextValue();
  // The type byte is consumed only after it has been accepted.
  if (!IsIntType(T)) InvalidValue();
  ++FBufPos;
  return ReadIntPayload(T);
}

bool TReader::ReadBoolean() {
  TValueType T = NextValue();
  if (T != vaTrue && T != vaFalse) InvalidValue();
  ++FBufPos;
  return T == vaTrue;
}

double TReader::ReadFloat() {
  TValueType T = NextValue();
  // An integer is accepted as a float. ReadInt64 consumes the type byte itself, which is why this
  // returns before the ++FBufPos below.
  if (IsIntType(T)) return static_cast<double>(ReadInt64());
  if (!IsFloatType(T)) InvalidValue();
  ++FBufPos;
  return ReadFloatPayload(T);
}

float TReader::ReadSingle() {
  TValueType T = NextValue();
  if (T == vaSingle) {
    ++FBufPos;
    return static_cast<float>(ReadFloatPayload(T));
  }
  // An integer converts straight to float without passing through double. Any other value goes
  // through ReadFloat and DoubleToSingle.
  if (IsIntType(T)) return static_cast<float>(ReadInt64());
  return DoubleToSingle(ReadFloat());
}

double TReader::ReadDouble() { return ReadFloat(); }

std::string TReader::ReadString() {
  // A wide string is read as UTF-16 and converted to UTF-8.
  if (NextValue() == vaWString) return Utf16ToUtf8(ReadWideString());
  TValueType T = ReadValue();
  switch (T) {
    case vaString: {
      uint8_t Len;
      ReadBytes(&Len, 1);
      // The one-byte length needs no check against Remaining, because ReadBytes throws on a short
      // read and at most 255 bytes are allocated.
      std::string S(Len, '\0');
      ReadBytes(S.data(), Len);
      return S;
    }
    case vaLString:
    case vaUTF8String: {
      // Long strings and UTF-8 strings are both returned as their raw bytes, with no conversion.
      int32_t N = ReadLength(1);
      std::string S(static_cast<size_t>(N), '\0');
      ReadBytes(S.data(), N);
      return S;
    }
    default: InvalidValue();
  }
}

std::u16string TReader::ReadWideString() {
  // A narrow value is read as such and converted. The two functions cannot recurse into each other
  // endlessly, because each converts only the form the other one handles.
  if (NextValue() != vaWString) return Utf8ToUtf16(ReadString());
  ++FBufPos;
  int32_t N = ReadLength(2);
  std::vector<uint8_t> B(static_cast<size_t>(N) * 2);
  ReadBytes(B.data(), static_cast<int64_t>(B.size()));
  std::u16string S(static_cast<size_t>(N), u'\0');
  // Units are assembled little-endian, so the bytes 41 00 give u'A'.
  for (size_t I = 0; I < S.size(); ++I) S[I] = static_cast<char16_t>(B[2 * I] | (B[2 * I + 1] << 8));
  return S;
}

std::string TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
    // The literal value types map to fixed words, so an enum name or a reference written with
    // these types still reads as an identifier.
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: InvalidValue();
  }
}

uint32_t TReader::ReadSet(const TEnumInfo& Info) {
  CheckValue(vaSet);
  uint32_t Bits = 0;
  while (true) {
    std::string S = ReadStr();
    if (S.empty()) return Bits;
    int Ord = Info.Find(S);
    // A name must exist in Info with an ordinal below 32. A name with ordinal 1 sets bit 0x2, and
    // a repeated name just sets the same bit again.
    if (Ord < 0 || Ord >= 32) InvalidValue();
    Bits |= uint32_t(1) << Ord;
  }
}

std::vector<uint8_t> TReader::ReadBinary() {
  CheckValue(vaBinary);
  int32_t N = ReadLength(1);
  std::vector<uint8_t> Data(static_cast<size_t>(N));
  ReadBytes(Data.data(), N);
  return Data;
}

void TReader::SkipCollectionBody() {
  // This is entered after vaCollection has been consumed. Each item is a list of name/value pairs,
  // and the collection ends with its own vaNull, closed by the last ReadListEnd.
  while (!EndOfList()) {
    ReadListBegin();
    while (!EndOfList()) {
      ReadStr();
      SkipValue();
    }
    ReadListEnd();
  }
  ReadListEnd();
}

void TReader::SkipValue() {
  // Nesting goes through ReadValue, so FLevels bounds the recursion. Every length goes through
  // SkipBytes, which checks it against Remaining.
  TValueType T = ReadValue();
  switch (T) {
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      return;
    case vaInt8: SkipBytes(1); return;
    case vaInt16: SkipBytes(2); return;
    case vaInt32: case vaSingle: SkipBytes(4); return;
    case vaInt64: case vaDouble: SkipBytes(8); return;
    case vaExtended: SkipBytes(10); return;
    case vaString: case vaIdent: {
      uint8_t Len;
      ReadBytes(&Len, 1);
      SkipBytes(Len);
      return;
    }
    case vaLString: case vaUTF8String: case vaBinary: SkipBytes(ReadLength(1)); return;
    case vaWString: SkipBytes(static_cast<int64_t>(ReadLength(2)) * 2); return;
    case vaFalse: case vaTrue: case vaNil: return;
    case vaSet:
      // The set's names are read and dropped until the empty terminator.
      while (!ReadStr().empty()) {
      }
      return;
    case vaCollection: SkipCollectionBody(); return;
    default: InvalidValue();
  }
}

void TReader::ReadCollection(TCollection* Collection) {
  CheckValue(vaCollection);
  // Existing items are cleared before the stream's items are added. EndUpdate runs on both the
  // failing path and the normal path, so the update count stays balanced.
  Collection->BeginUpdate();
  try {
    Collection->Clear();
    while (!EndOfList()) {
      TCollectionItem* Item = Collection->Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(Item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    Collection->EndUpdate();
    throw;
  }
  Collection->EndUpdate();
}

// --- components ---

const TClassInfo& TReader::FindComponentClass(const std::string& ClassName) {
  const TClassInfo* C = nullptr;
  // The hook may supply a class first, and the registry is used only when it leaves C null. Either
  // way the class must descend from TComponent.
  if (OnFindComponentClass) OnFindComponentClass(*this, ClassName, C);
  if (!C) C = GetClass(ClassName);
  if (!C) throw EClassNotFound("Class " + ClassName + " not found");
  if (!C->InheritsFrom(TComponent::StaticClass())) throw EClassNotFound("Class " + ClassName + " is not a component class");
  return *C;
}

void TReader::SetCompName(TComponent* Component, std::string Name) {
  // The hook may change the name. SetName runs only when the result differs from the current name.
  if (OnSetName) OnSetName(*this, Component, Name);
  if (Component->Name() != Name) Component->SetName(Name);
}

void TReader::Track(TComponent* Component, bool Existing) {
  // Only components that were there before the read can come round a second time.
  if (Existing && std::find(FLoaded.begin(), FLoaded.end(), Component) != FLoaded.end()) return;
  // FLoaded holds weak entries, so a component freed during the read shows up as null. A component
  // created by this read is always appended.
  FLoaded.emplace_back(Component);
}

void TReader::BeginRead() {
  // Entries and fix-ups left over from an earlier read are dropped.
  FLoaded.clear();
  FFixups.clear();
  FReading = true;
}

void TReader::EndRead(bool Failed) {
  if (!FReading) return;
  FReading = false;
  // A failed read calls no Loaded. It only clears the flags of tracked components that are still
  // alive, skipping null entries.
  if (Failed)
    for (TComponent* C : FLoaded)
      if (C) {
        C->SetReading(false);
        C->SetLoading(false, false);
      }
  FLoaded.clear();
  FFixups.clear();
}

TComponent* TReader::ReadRootComponent(TComponent* ARoot) {
  const TStreamLevels::TScope Stream(FLevels);
  ReadSignature();
  TFilerFlags Flags;
  int Pos;
  ReadPrefix(Flags, Pos);
  // The root's level lasts until the whole load ends, its fix-ups and Loaded included: what they load
  // nests below it, and a level refused anywhere below is still known at the checks at the end.
  const TStreamLevels::TScope Below(FLevels);
  // The order of reads follows the stream: signature, prefix, class name, then the name that
  // SetCompName reads.
  std::string ClassName = ReadStr();
  bool Created = false;
  if (!ARoot) {
    TObject* Obj = FindComponentClass(ClassName).Create(nullptr);
    ARoot = As<TComponent>(Obj);
    if (!ARoot) {
      Free(Obj);
      throw EClassNotFound("Class " + ClassName + " is not a component class");
    }
    Created = true;
  }
  FRoot = ARoot;
  // An owner set before the call is kept. Otherwise the root owns the components created below it
  // (see Create(FOwner) in ReadComponent).
  if (!FOwner) FOwner = ARoot;
  FParent = nullptr;
  try {
    BeginRead();
    Track(ARoot, !Created);
    ARoot->SetLoading(true, false);
    ARoot->SetReading(true);
    SetCompName(ARoot, ReadStr());
    FCurrent = ARoot;
    ReadData(ARoot);
    FCurrent = nullptr;
    // A read that a setter (or Loaded, below) started may have been refused for depth, and its
    // failure taken by the code that started it: then this read is refused whole, before Loaded runs
    // and after.
    if (Nesting.Refused) RaiseTooDeep<EReadError>();
    // References are resolved only after all data is read, so a name may refer to a component that
    // appears later in the stream.
    FixupReferences();
    for (TComponent* C : FLoaded)
      if (C) C->SetReading(false);
    // An index is used instead of an iterator because Loaded may start reads that append to
    // FLoaded. Appended entries also get their Loaded call.
    for (size_t I = 0; I < FLoaded.size(); ++I)
      if (TComponent* C = FLoaded[I]) C->Loaded();
    // FRoot is weak and turns null if something frees the root during Loaded.
    if (!FRoot) throw EReadError("The root component was freed while it was read");
    if (Nesting.Refused) RaiseTooDeep<EReadError>();
  } catch (...) {
    // This is checked before EndRead. A root freed meanwhile leaves FRoot null, and only a root
    // this call created and that is still alive is freed here.
    bool RootAlive = FRoot == ARoot;
    FCurrent = nullptr;
    EndRead(true);
    if (Created && RootAlive) {
      FRoot = nullptr;
      if (FOwner == ARoot) FOwner = nullptr;
      Free(ARoot);
    }
    throw;
  }
  EndRead(false);
  return ARoot;
}

TComponent* TReader::ReadComponent(TComponent* Component) {
  TFilerFlags Flags;
  int Pos;
  ReadPrefix(Flags, Pos);
  std::string ClassName = ReadStr();
  std::string Name = ReadStr();
  TComponent* Result = Component;
  bool Created = false;
  if (!Result) {
    // An inherited component is not created or renamed. It must already be owned by FOwner under
    // the streamed name.
    if (Flags.Contains(ffInherited)) {
      Result = FOwner ? FOwner->FindComponent(Name) : nullptr;
      if (!Result) throw EReadError("Ancestor for '" + Name + "' not found");
    } else {
      TObject* Obj = FindComponentClass(ClassName).Create(FOwner);
      Result = As<TComponent>(Obj);
      if (!Result) {
        Free(Obj);
        throw EClassNotFound("Class " + ClassName + " is not a component class");
      }
      Created = true;
    }
  }
  // Outside a root read, this call brackets its own read. It clears only the reading flags:
  // EndRead drops any fix-ups recorded here, and Loaded is not called.
  bool OwnWatch = !FReading;  // reading a lone component outside ReadRootComponent
  if (OwnWatch) BeginRead();
  TWeak<TComponent> OldCurrent = FCurrent;
  // Slot is where Track appends Result when it is new, which lets the failure path find Result's
  // own weak entry.
  size_t Slot = FLoaded.size();
  try {
    Track(Result, !Created);
    Result->SetLoading(true, false);
    Result->SetReading(true);
    if (!Flags.Contains(ffInherited)) SetCompName(Result, Name);
    FCurrent = Result;
    if (FParent) {
      Result->SetParentComponent(FParent);
      // Child order is applied only when there is a parent. Pos comes from the prefix.
      if (Flags.Contains(ffChildPos)) FParent->SetChildOrder(Result, Pos);
    }
    ReadData(Result);
  } catch (...) {
    FCurrent = OldCurrent;
    // A created component is freed only if its weak entry is still set. A null entry means a
    // setter already freed it, and it must not be touched.
    bool Alive = Slot < FLoaded.size() && FLoaded[Slot].Get() == Result;
    if (Created && Alive) Free(Result);
    if (OwnWatch) EndRead(true);
    throw;
  }
  FCurrent = OldCurrent;
  if (OwnWatch) {
    for (TComponent* C : FLoaded)
      if (C) C->SetReading(false);
    EndRead(false);
  }
  return Result;
}

void TReader::ReadData(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  TWeak<TComponent> OldParent = FParent;
  // Children are read with this instance as FParent. The old parent is restored on both paths, so
  // siblings and the outer levels see their own parent again.
  FParent = Instance;
  try {
    while (!EndOfList()) ReadComponent(nullptr);
    ReadListEnd();
  } catch (...) {
    FParent = OldParent;
    throw;
  }
  FParent = OldParent;
}

void TReader::PropertyError(const std::string& Message, const std::string& Where) {
  bool Handled = false;
  // The handler may set Handled to skip the property. Otherwise the error is raised as
  // EReadErrorReported, which enclosing ReadProperty calls pass on unchanged, so the message is
  // wrapped and reported only once.
  if (OnError) OnError(*this, Message, Handled);
  if (!Handled) throw EReadErrorReported("Error reading " + Where + ": " + Message);
}

void TReader::ReadProperty(TPersistent* Instance) {
  std::string Path = ReadStr();
  if (Path.empty()) throw EReadError("Invalid property name");
  // Start is the position just after the name, where the value begins.
  int64_t Start = Position();
  TStreamLevels::TScope Value(FLevels);
  try {
    ReadPropPath(Instance, Path);
  } catch (const EReadErrorReported&) {
    throw;
  } catch (const Exception& E) {
    std::string Where = DescribeComponent(FCurrent) + "." + Path;
    PropertyError(E.Message(), Where);
    try {
      // After the handler accepts the error, the level count and the position go back to the
      // value's start, and the whole value is skipped. This discards a partly read list or
      // collection. If that skip fails too, the error is raised without asking the handler again.
      Value.Rewind();
      SetPosition(Start);
      SkipValue();
    } catch (const Exception& E2) {
      throw EReadErrorReported("Error reading " + Where + ": " + E2.Message());
    }
  }
}

void TReader::ReadPropPath(TPersistent* Instance, const std::string& Path) {
  TPersistent* Obj = Instance;
  std::string_view Rest = Path;
  while (true) {
    size_t Dot = Rest.find('.');
    std::string Seg(Rest.substr(0, Dot));
    // Each dot-separated segment is looked up on the current object. In "Font.Size", Font must be
    // a pkObject property holding a TPersistent, and Size is then looked up on that object.
    const TPropInfo* P = Obj->ClassType().FindProp(Seg);
    if (Dot == std::string_view::npos) {
      if (P) {
        ReadPropValue(Obj, *P);
        return;
      }
      // A name that is not published is offered to DefineProperties. The sought name and the found
      // flag are saved and restored because the data read there can reach ReadProperty again.
      std::string OldName = FPropName;
      bool OldFound = FPropFound;
      FPropName = Seg;
      FPropFound = false;
      bool Found;
      try {
        Obj->DefineProperties(this);
        Found = FPropFound;
      } catch (...) {
        FPropName = OldName;
        FPropFound = OldFound;
        throw;
      }
      FPropName = OldName;
      FPropFound = OldFound;
      if (!Found) throw EReadError("Property " + Path + " does not exist");
      return;
    }
    TPersistent* Sub = (P && P->Kind == pkObject) ? As<TPersistent>(P->GetObj(Obj)) : nullptr;
    if (!Sub) throw EReadError("Property " + Path + " does not exist");
    Obj = Sub;
    Rest.remove_prefix(Dot + 1);
  }
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo& Prop) {
  // Object properties are filled in place, so they may be read-only. Any other kind must be
  // writable.
  if (Prop.Kind != pkObject && Prop.ReadOnly()) throw EReadError("Property " + Prop.Name + " is read-only");
  switch (Prop.Kind) {
    case pkInteger: Prop.SetOrd(Instance, ReadInt64()); return;
    case pkBool: Prop.SetOrd(Instance, ReadBoolean() ? 1 : 0); return;
    case pkEnum: {
      int64_t V;
      // An enum accepts either an integer ordinal or a name.
      if (IsIntType(NextValue())) {
        V = ReadInt64();
      } else {
        V = Prop.Enum->Find(ReadIdent());
      }
      // An unknown name or ordinal fails this range check. With 3 names, both 3 and -1 are
      // rejected.
      if (V < 0 || V >= Prop.Enum->Count()) InvalidValue();
      Prop.SetOrd(Instance, V);
      return;
    }
    case pkSet: Prop.SetOrd(Instance, ReadSet(*Prop.Enum)); return;
    case pkSingle: Prop.SetFloat(Instance, ReadSingle()); return;
    case pkDouble: Prop.SetFloat(Instance, ReadDouble()); return;
    case pkString: Prop.SetStr(Instance, ReadString()); return;
    case pkWString: Prop.SetWStr(Instance, ReadWideString()); return;
    case pkObject: {
      auto* Coll = As<TCollection>(Prop.GetObj(Instance));
      if (!Coll || NextValue() != vaCollection) InvalidValue();
      ReadCollection(Coll);
      return;
    }
    case pkComponent:
    case pkEvent: {
      // A vaNil clears the reference or event at once.
      if (NextValue() == vaNil) {
        ++FBufPos;
        if (Prop.Kind == pkComponent)
          Prop.SetObj(Instance, nullptr);
        else
          Prop.SetMethod(Instance, TMethodRef());
        return;
      }
      std::string Name = ReadIdent();
      if (!IsDottedIdent(Name)) InvalidValue();
      // A name is stored as a fix-up and resolved later by FixupReferences. FCurrent is kept only
      // to name the component in error messages.
      FFixups.push_back(TFixup{FCurrent, Instance, &Prop, Name});
      return;
    }
  }
}

TComponent* TReader::FindReference(const std::string& Name) const {
  std::string_view Rest = Name;
  size_t Dot = Rest.find('.');
  std::string_view First = Rest.substr(0, Dot);
  TComponent* C = nullptr;
  // The first segment is matched against the root and then the owner, either as the base's own
  // name (case-insensitively) or as a component the base owns. Each further segment is looked up
  // among the components owned by the one found so far.
  for (TComponent* Base : {FRoot.Get(), FOwner}) {
    if (!Base) continue;
    if (SameText(Base->Name(), First)) C = Base;
    else C = Base->FindComponent(First);
    if (C) break;
  }
  while (C && Dot != std::string_view::npos) {
    Rest.remove_prefix(Dot + 1);
    Dot = Rest.find('.');
    C = C->FindComponent(Rest.substr(0, Dot));
  }
  return C;
}

void TReader::FixupReferences() {
  // Handlers may add no fix-ups, but the list may be cleared entry by entry while it is walked.
  for (size_t I = 0; I < FFixups.size(); ++I) {
    const TFixup& F = FFixups[I];
    // Entries whose instance has been freed are skipped.
    if (!F.Instance) continue;
    try {
      if (F.Prop->Kind == pkComponent) {
        TComponent* Target = FindReference(F.Name);
        if (!Target) throw EReadError("Component " + F.Name + " not found");
        // The target must descend from the property's class.
        if (!Target->InheritsFrom(*F.Prop->PropClass())) InvalidValue();
        F.Prop->SetObj(F.Instance, Target);
      } else {
        // Methods are looked up on the root's class and bound to the root.
        const TMethodInfo* M = FRoot ? FRoot->ClassType().FindMethod(F.Name) : nullptr;
        if (!M) throw EReadError("Method " + F.Name + " not found");
        if (!F.Prop->SetMethod(F.Instance, TMethodRef{FRoot, M}))
          throw EReadError("Method " + F.Name + " does not fit event " + F.Prop->Name);
      }
    } catch (const Exception& E) {
      // A failure goes to the error hook. If the hook handles it, the next fix-up is still
      // resolved.
      PropertyError(E.Message(), DescribeComponent(F.Component) + "." + F.Prop->Name);
    }
  }
  FFixups.clear();
}

void TReader::DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                             std::function<void(TWriter&)> WriteData, bool HasData) {
  (void)WriteData;
  (void)HasData;
  // Only the first definition whose name matches the sought property case-insensitively reads
  // data. Every later one returns at once because FPropFound is already set.
  if (FPropFound || FPropName.empty() || !ReadData || !SameText(Name, FPropName)) return;
  FPropFound = true;
  ReadData(*this);
}

void TReader::DefineBinaryProperty(const std::string& Name, std::function<void(TStream&)> ReadData,
                                   std::function<void(TStream&)> WriteData, bool HasData) {
  (void)WriteData;
  (void)HasData;
  if (FPropFound || FPropName.empty() || !ReadData || !SameText(Name, FPropName)) return;
  FPropFound = true;
  // The data must be a vaBinary block. The handler reads it through a read-only stream over Data,
  // which lasts only for this call.
  std::vector<uint8_t> Data = ReadBinary();
  TReadOnlyMemoryStream M(Data.data(), static_cast<int64_t>(Data.size()));
  ReadData(M);
}
