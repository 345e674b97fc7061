/*
 * Turns component trees into a binary stream and back, and converts that binary form to and from
 * an indented text form. TWriter walks a component, its published and defined properties and its
 * children, and writes a signature, prefixed headers, property name/value pairs and
 * null-terminated lists through its own buffer. TReader reads the same grammar through a read
 * buffer: it creates or finds components, sets properties, and records component and event
 * references as fix-ups that are resolved only after the whole tree has been read. After that it
 * calls Loaded on each component, while a hidden TWatch component forgets any component that is
 * freed mid-read. ObjectBinaryToText drives a TReader into TTextWriter, and ObjectTextToBinary
 * drives TTextParser into a TWriter that writes to memory.
 */
#include "host/streaming.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "host/collection.h"
#include "host/utf.h"

namespace {

// The four bytes that open every binary stream: WriteSignature emits them and ReadSignature
// rejects any stream that does not start with them.
constexpr char Signature[4] = {'T', 'P', 'F', '0'};
// Short strings (names, identifiers, set members) carry a single length byte, so 255 is the
// longest that can be written.
constexpr int MaxShortStr = 255;

// An error already reported to the error hook (or beyond its reach): outer properties pass it on.
PICTAVO_EXCEPTION(EReadErrorReported, EReadError)

[[noreturn]] void InvalidValue() { throw EReadError("Invalid property value"); }

// Counts one level of nesting for the lifetime of the object.
template <class E>
class TLevel {
 public:
  // The check comes before the increment, so a throw leaves Depth unchanged and the destructor
  // never runs for a level that was refused. The E parameter lets readers raise EReadError and
  // writers raise EWriteError.
  explicit TLevel(int& Depth) : FDepth(Depth) {
    if (FDepth >= MaxStreamDepth) throw E("Objects, lists or collections nested too deeply");
    ++FDepth;
  }
  ~TLevel() { --FDepth; }
  TLevel(const TLevel&) = delete;
  TLevel& operator=(const TLevel&) = delete;

 private:
  // A reference to the caller's counter, so nested TLevel objects on the same counter add up; the
  // counter must outlive this object.
  int& FDepth;
};

// Little-endian: the last byte is shifted in first. For example, bytes {0x34, 0x12} with N = 2
// give 0x1234.
uint64_t LoadLE(const uint8_t* P, int N) {
  uint64_t V = 0;
  for (int I = N - 1; I >= 0; --I) V = (V << 8) | P[I];
  return V;
}

// The inverse of LoadLE: the low byte goes first. StoreLE(P, 0x1234, 2) leaves {0x34, 0x12}.
void StoreLE(uint8_t* P, uint64_t V, int N) {
  for (int I = 0; I < N; ++I) {
    P[I] = static_cast<uint8_t>(V & 0xFF);
    V >>= 8;
  }
}

// The 80-bit extended type: 64-bit mantissa with explicit integer bit, 15-bit exponent, sign.
double DecodeExtended(const uint8_t* P) {
  // The first eight bytes are the mantissa and the next two hold the sign in bit 15 and the
  // exponent in the low 15 bits.
  uint64_t Mant = LoadLE(P, 8);
  unsigned SignExp = static_cast<unsigned>(LoadLE(P + 8, 2));
  bool Neg = (SignExp & 0x8000) != 0;
  int Exp = static_cast<int>(SignExp & 0x7FFF);
  double V;
  // The all-ones exponent means infinity when the mantissa, ignoring its explicit integer bit, is
  // zero, and NaN otherwise.
  if (Exp == 0x7FFF)
    V = (Mant << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  else if (Mant == 0)
    V = 0;
  else
    V = std::ldexp(static_cast<double>(Mant), (Exp == 0 ? 1 : Exp) - 16383 - 63);
  // The bias 16383 plus 63 fraction bits scale the whole mantissa. For example, 1.0 is Mant = 1 <<
  // 63 and Exp = 16383, which gives ldexp(2^63, -63) = 1. An exponent of 0 is treated as 1, so
  // denormals scale the same way as the smallest normal numbers.
  return Neg ? -V : V;
}

// Rounds through the shortest decimal text of D: a single written as text and read back as a double
// then comes back exactly, even where rounding the double directly would round twice.
float DoubleToSingle(double D) {
  // NaN and infinities are handled first because their text form would not parse back as a finite
  // float.
  if (std::isnan(D)) return std::numeric_limits<float>::quiet_NaN();
  if (std::isinf(D)) return D > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  constexpr double Max = std::numeric_limits<float>::max();
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, D);
  float F = 0;
  // to_chars writes the shortest text that reads back as D, and from_chars then rounds that text
  // once, straight to a float.
  auto P = std::from_chars(Buf, R.ptr, F);
  // When from_chars fails, the value was too large or too small for a float. Too large becomes a
  // signed infinity; any other failure falls back to the plain conversion.
  if (P.ec == std::errc()) return F;
  if (D > Max) return std::numeric_limits<float>::infinity();
  if (D < -Max) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(D);
}

// True for "A" or "A.B.C", where each dot-separated piece must be a valid identifier. Empty text,
// a leading or trailing dot, or two dots in a row give an empty piece, which fails.
bool IsDottedIdent(std::string_view S) {
  if (S.empty()) return false;
  while (true) {
    size_t Dot = S.find('.');
    if (!IsValidIdent(S.substr(0, Dot))) return false;
    if (Dot == std::string_view::npos) return true;
    S.remove_prefix(Dot + 1);
  }
}

// The integer value types that ReadInt64 accepts and that SkipValue sizes at 1, 2, 4 or 8 bytes.
bool IsIntType(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32 || T == vaInt64; }
bool IsFloatType(TValueType T) { return T == vaSingle || T == vaDouble || T == vaExtended; }

// The name used in error messages: the component's name, or its class name when it has none, or
// empty for nil.
std::string DescribeComponent(const TComponent* C) {
  if (!C) return std::string();
  return C->Name().empty() ? C->ClassName() : C->Name();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TReader

// Hears of the destruction of components while they are being read (a setter or Loaded may free
// one), so that the lists of the reader never hold a freed component.
class TReader::TWatch : public TComponent {
 public:
  // The watch has no owner and is created by BeginRead and freed by EndRead; it only exists to
  // receive free notifications for the components in FLoaded.
  explicit TWatch(TReader* AReader) : TComponent(nullptr), FReader(AReader) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Only removals matter: the freed component is cleared from the reader's lists so that later
    // steps skip it instead of touching freed memory.
    if (Operation == opRemove && FReader) FReader->Forget(AComponent);
  }

 private:
  TReader* FReader;
};

TReader::TReader(TStream& Stream, int BufSize) : FStream(Stream) {
  // The buffer is held between 16 bytes and 1 MiB, whatever size is asked for.
  FBuf.resize(static_cast<size_t>(std::clamp(BufSize, 16, 1 << 20)));
  // FBase is the stream offset of FBuf[0]. FBufPos and FBufLen are offsets inside the buffer, so
  // the logical read position is FBase + FBufPos.
  FBase = FStream.Position();
  FStreamSize = FStream.Size();
}

TReader::~TReader() {
  // A reader destroyed in the middle of a read, such as after a throw, still removes its watch and
  // clears the reading and loading flags it set.
  if (FWatch) EndRead(true);
  // Bytes were buffered but not consumed, so the underlying stream is moved back to the logical
  // position. This leaves it just after what was actually read, which ObjectBinaryToText relies
  // on.
  if (FBufPos != FBufLen) {
    try {
      FStream.SetPosition(Position());
    } catch (...) {
      // A stream that cannot seek back keeps its position after the buffered bytes.
    }
  }
}

bool TReader::FillBuffer() {
  // The base moves past the bytes already in the buffer before the buffer is refilled. Short or
  // negative reads count as zero bytes, which signals the end of the stream.
  FBase += FBufLen;
  FBufPos = 0;
  FBufLen = 0;
  FBufLen = std::max<int64_t>(0, FStream.Read(FBuf.data(), static_cast<int64_t>(FBuf.size())));
  return FBufLen > 0;
}

// Measured against the stream size taken when the reader was made. ReadLength and ReadStr use it
// to reject lengths that cannot be satisfied before allocating anything.
int64_t TReader::Remaining() const { return std::max<int64_t>(0, FStreamSize - Position()); }

void TReader::SetPosition(int64_t Value) {
  // A position within the bytes already buffered, including the very end of them, only moves
  // FBufPos. ReadProperty relies on this to rewind cheaply to the start of a failed value.
  if (Value >= FBase && Value <= FBase + FBufLen) {
    FBufPos = Value - FBase;
    return;
  }
  // Anywhere else, the stream is seeked and the buffer dropped. FBase is taken from the stream, so
  // the next read refills from there.
  FStream.SetPosition(Value);
  FBase = FStream.Position();
  FBufPos = FBufLen = 0;
}

void TReader::ReadBytes(void* Buffer, int64_t Count) {
  auto* Dest = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    if (FBufPos == FBufLen) {
      // Only when the buffer is empty, and the request is at least a whole buffer long, does the
      // read bypass the buffer.
      if (Count >= static_cast<int64_t>(FBuf.size())) {
        // A large block goes straight to its destination.
        FBase += FBufLen;
        FBufPos = FBufLen = 0;
        int64_t Got = std::max<int64_t>(0, FStream.Read(Dest, Count));
        FBase += Got;
        // A short direct read has already advanced FBase by what it got, so the position stays
        // consistent even though the read then fails.
        if (Got != Count) throw EReadError("Stream read error");
        return;
      }
      if (!FillBuffer()) throw EReadError("Stream read error");
    }
    // Copies whatever is buffered and loops to refill. For example, with 10 bytes buffered and
    // Count 30 on a 16-byte buffer, 10 bytes are copied, then 20 ≥ 16 are read directly.
    int64_t N = std::min(Count, FBufLen - FBufPos);
    std::memcpy(Dest, FBuf.data() + FBufPos, static_cast<size_t>(N));
    FBufPos += N;
    Dest += N;
    Count -= N;
  }
}

void TReader::SkipBytes(int64_t Count) {
  // Within the buffer, a skip costs nothing. Beyond it, the skip is checked against the stream's
  // remaining bytes and becomes a seek, so large binary values are not read at all.
  if (Count <= FBufLen - FBufPos) {
    FBufPos += Count;
    return;
  }
  if (Count > Remaining()) throw EReadError("Stream read error");
  SetPosition(Position() + Count);
}

uint8_t TReader::PeekByte() {
  // Refills only when the buffer is empty and does not consume the byte. Callers advance FBufPos
  // themselves once they accept the byte.
  if (FBufPos == FBufLen && !FillBuffer()) throw EReadError("Stream read error");
  return FBuf[static_cast<size_t>(FBufPos)];
}

int32_t TReader::ReadLength(int64_t UnitSize) {
  uint8_t B[4];
  ReadBytes(B, 4);
  // The four bytes are read as a signed 32-bit value, so a high bit set gives a negative length,
  // which is rejected.
  auto N = static_cast<int32_t>(static_cast<uint32_t>(LoadLE(B, 4)));
  // UnitSize is the size of one element in bytes, so wide strings pass 2. For example, N = 1000
  // with UnitSize 2 needs 2000 bytes, and a stream with only 1500 left fails before anything is
  // allocated.
  if (N < 0 || static_cast<int64_t>(N) * UnitSize > Remaining()) throw EReadError("Invalid length " + IntToStr(N));
  return N;
}

void TReader::ReadSignature() {
  char S[4];
  ReadBytes(S, 4);
  if (std::memcmp(S, Signature, 4) != 0) throw EReadError("Invalid stream format");
}

void TReader::ReadPrefix(TFilerFlags& Flags, int& AChildPos) {
  Flags = TFilerFlags();
  AChildPos = 0;
  // A byte whose high nibble is 0xF marks a flags prefix. Any other byte is the class name's
  // length, left unread, which is why WriteComponent keeps names shorter than 0xF0.
  uint8_t B = PeekByte();
  if ((B & 0xF0) != 0xF0) return;
  ++FBufPos;
  // Only the three low bits are flags, so a low nibble above 7 is a corrupt stream. A child
  // position follows only when ffChildPos is set.
  if ((B & 0x0F) > 7) throw EReadError("Invalid stream format");
  Flags = TFilerFlags::FromBits(B & 0x07u);
  if (Flags.Contains(ffChildPos)) AChildPos = ReadInteger();
}

std::string TReader::ReadStr() {
  uint8_t Len;
  ReadBytes(&Len, 1);
  // This check comes before the allocation, so a length byte that claims more than the stream
  // holds fails without reading.
  if (Len > Remaining()) throw EReadError("Stream read error");
  std::string S(Len, '\0');
  ReadBytes(S.data(), Len);
  return S;
}

TValueType TReader::NextValue() {
  uint8_t B = PeekByte();
  // Peeks without consuming. Any byte above vaDouble is not a value type and fails here, so every
  // switch over value types sees only known values.
  if (B > vaDouble) throw EReadError("Invalid value type " + IntToStr(B));
  return static_cast<TValueType>(B);
}

TValueType TReader::ReadValue() {
  TValueType T = NextValue();
  ++FBufPos;
  return T;
}

// Consumes the value-type byte only when it matches; otherwise it throws and the byte stays
// unread.
void TReader::CheckValue(TValueType Value) {
  if (NextValue() != Value) InvalidValue();
  ++FBufPos;
}

// vaNull is the terminator of every list: properties, children, list values, collection items and
// collections.
bool TReader::EndOfList() { return PeekByte() == vaNull; }
void TReader::ReadListBegin() { CheckValue(vaList); }
void TReader::ReadListEnd() { CheckValue(vaNull); }

// The value-type byte has already been consumed. Each width is sign-extended from its own size, so
// an Int8 byte of 0xFF gives -1.
int64_t TReader::ReadIntPayload(TValueType T) {
  uint8_t B[8];
  switch (T) {
    case vaInt8: ReadBytes(B, 1); return static_cast<int8_t>(B[0]);
    case vaInt16: ReadBytes(B, 2); return static_cast<int16_t>(static_cast<uint16_t>(LoadLE(B, 2)));
    case vaInt32: ReadBytes(B, 4); return static_cast<int32_t>(static_cast<uint32_t>(LoadLE(B, 4)));
    case vaInt64: ReadBytes(B, 8); return static_cast<int64_t>(LoadLE(B, 8));
    default: InvalidValue();
  }
}

// Single and double payloads are reinterpreted bit for bit from their little-endian bytes, and the
// extended form goes through DecodeExtended.
double TReader::ReadFloatPayload(TValueType T) {
  uint8_t B[10];
  switch (T) {
    case vaSingle: {
      ReadBytes(B, 4);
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
    case vaExtended: ReadBytes(B, 10); return DecodeExtended(B);
    default: InvalidValue();
  }
}

int32_t TReader::ReadInteger() {
  int64_t V = ReadInt64();
  // Any integer width is accepted as long as the value fits 32 bits; a larger Int64 value is an
  // invalid value.
  if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max()) InvalidValue();
  return static_cast<int32_t>(V);
}

int64_t TReader::ReadInt64() {
  // Peek first, so that a wrong type leaves the byte unread and the error names an invalid value
  // instead of a misread.
  TValueType T = NextValue();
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
  // Integer value types are accepted wherever a float is read and are converted to double.
  if (IsIntType(T)) return static_cast<double>(ReadInt64());
  if (!IsFloatType(T)) InvalidValue();
  ++FBufPos;
  return ReadFloatPayload(T);
}

float TReader::ReadSingle() {
  TValueType T = NextValue();
  // A stored single is returned exactly, and integers are converted directly. Doubles and extended
  // values round through DoubleToSingle, so the result matches what the text form of the double
  // would give.
  if (T == vaSingle) {
    ++FBufPos;
    return static_cast<float>(ReadFloatPayload(T));
  }
  if (IsIntType(T)) return static_cast<float>(ReadInt64());
  return DoubleToSingle(ReadFloat());
}

double TReader::ReadDouble() { return ReadFloat(); }

std::string TReader::ReadString() {
  // A wide string is converted to UTF-8, and the other string types are read byte for byte as
  // stored.
  if (NextValue() == vaWString) return Utf16ToUtf8(ReadWideString());
  TValueType T = ReadValue();
  switch (T) {
    case vaString: {
      uint8_t Len;
      ReadBytes(&Len, 1);
      std::string S(Len, '\0');
      ReadBytes(S.data(), Len);
      return S;
    }
    case vaLString:
    case vaUTF8String: {
      // Long and UTF-8 strings share a 32-bit length, which ReadLength checks against the
      // remaining stream.
      int32_t N = ReadLength(1);
      std::string S(static_cast<size_t>(N), '\0');
      ReadBytes(S.data(), N);
      return S;
    }
    default: InvalidValue();
  }
}

std::u16string TReader::ReadWideString() {
  // A byte string read as a wide string is converted from UTF-8, so either stored form fits either
  // property kind.
  if (NextValue() != vaWString) return Utf8ToUtf16(ReadString());
  ++FBufPos;
  int32_t N = ReadLength(2);
  std::vector<uint8_t> B(static_cast<size_t>(N) * 2);
  ReadBytes(B.data(), static_cast<int64_t>(B.size()));
  std::u16string S(static_cast<size_t>(N), u'\0');
  // Each unit is two bytes, low byte first, matching WriteWideString.
  for (size_t I = 0; I < S.size(); ++I) S[I] = static_cast<char16_t>(B[2 * I] | (B[2 * I + 1] << 8));
  return S;
}

std::string TReader::ReadIdent() {
  // The keyword value types stand for identifiers that need no stored text. This is the
  // counterpart of WriteIdent, which turns "False", "True" and "nil" into those types.
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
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
  // Member names follow one by one until an empty name ends the set. Each name sets the bit of its
  // ordinal, so "B" at ordinal 1 gives Bits 0x2.
  while (true) {
    std::string S = ReadStr();
    if (S.empty()) return Bits;
    int Ord = Info.Find(S);
    // Unknown names and ordinals of 32 or more are rejected, because the set is held in 32 bits.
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

// The value type has already been consumed. Each item is a list of name/value pairs, and a final
// vaNull closes the collection.
void TReader::SkipCollectionBody() {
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

// Skips exactly one value of any type without interpreting it, so ReadProperty can move past a
// value whose property failed. Lists and collections count against the nesting limit just as they
// do when read.
void TReader::SkipValue() {
  TValueType T = ReadValue();
  switch (T) {
    case vaList: {
      TLevel<EReadError> L(FDepth);
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      return;
    }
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
      // A set's member names run until an empty one, and the loop body is empty because ReadStr
      // itself consumes each name.
      while (!ReadStr().empty()) {
      }
      return;
    case vaCollection: {
      TLevel<EReadError> L(FDepth);
      SkipCollectionBody();
      return;
    }
    default: InvalidValue();
  }
}

// Reading replaces the collection's items: everything is cleared and then one item is added per
// stored item, with each property read into it.
void TReader::ReadCollection(TCollection* Collection) {
  CheckValue(vaCollection);
  TLevel<EReadError> L(FDepth);
  // The update bracket is closed on both the normal and the exceptional path, so a failed read
  // does not leave the collection locked in an update.
  Collection->BeginUpdate();
  // FCollections is the stack of collections being read. Fix-ups recorded inside copy it, so
  // DropFixups can later find fix-ups that point into items this collection frees.
  FCollections.push_back(Collection);
  try {
    // Fix-ups recorded by an earlier read of this same collection point at items that Clear is
    // about to free, so they are disabled first.
    DropFixups(Collection);
    Collection->Clear();
    while (!EndOfList()) {
      TCollectionItem* Item = Collection->Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(Item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    FCollections.pop_back();
    Collection->EndUpdate();
    throw;
  }
  FCollections.pop_back();
  Collection->EndUpdate();
}

// --- components ---

const TClassInfo& TReader::FindComponentClass(const std::string& ClassName) {
  // OnFindComponentClass gets the first chance to supply the class, and the registry is consulted
  // only when the hook leaves it nil. Either way, the class must descend from TComponent.
  const TClassInfo* C = nullptr;
  if (OnFindComponentClass) OnFindComponentClass(*this, ClassName, C);
  if (!C) C = GetClass(ClassName);
  if (!C) throw EClassNotFound("Class " + ClassName + " not found");
  if (!C->InheritsFrom(TComponent::StaticClass())) throw EClassNotFound("Class " + ClassName + " is not a component class");
  return *C;
}

// The OnSetName hook may change the name before it is applied, and SetName is called only when the
// result differs from the current name.
void TReader::SetCompName(TComponent* Component, std::string Name) {
  if (OnSetName) OnSetName(*this, Component, Name);
  if (Component->Name() != Name) Component->SetName(Name);
}

// A component created by this read is never already in FLoaded. A component that existed before,
// such as an inherited one found by name, may be seen twice and is tracked once, so Loaded runs
// once for it.
void TReader::Track(TComponent* Component, bool Existing) {
  // Only components that were there before the read can come round a second time.
  if (Existing && std::find(FLoaded.begin(), FLoaded.end(), Component) != FLoaded.end()) return;
  FLoaded.push_back(Component);
  // The free notification lets TWatch call Forget if the component is freed while the read is
  // still going on.
  Component->FreeNotification(FWatch);
}

// Fix-ups owned by the freed component are disabled by nulling Instance, which FixupReferences
// skips. FRoot and FCurrent are cleared too, so ReadRootComponent can tell that its root is gone.
void TReader::Forget(TComponent* Component) {
  // Entries are cleared, not erased: the Loaded loop may be walking the list.
  for (TComponent*& C : FLoaded)
    if (C == Component) C = nullptr;
  for (TFixup& F : FFixups)
    if (F.Component == Component) F.Instance = nullptr;
  if (FRoot == Component) FRoot = nullptr;
  if (FCurrent == Component) FCurrent = nullptr;
}

// Each fix-up recorded its own copy of the collection stack, so a fix-up inside a nested
// collection is dropped when any enclosing collection is cleared.
void TReader::DropFixups(TCollection* Collection) {
  // Clearing the collection frees everything read into its items, nested collections included.
  for (TFixup& F : FFixups)
    if (std::find(F.Within.begin(), F.Within.end(), Collection) != F.Within.end()) F.Instance = nullptr;
}

// Starts a fresh read. The three lists are emptied and a new watch is made, which ReadComponent
// uses (as FWatch being set) to know it is inside a larger read.
void TReader::BeginRead() {
  FLoaded.clear();
  FFixups.clear();
  FCollections.clear();
  FWatch = Create<TWatch>(this);
}

// Does nothing when no read is active, so it is safe to call from both the destructor and the
// error paths.
void TReader::EndRead(bool Failed) {
  if (!FWatch) return;
  for (TComponent* C : FLoaded) {
    if (!C) continue;
    C->RemoveFreeNotification(FWatch);
    // On failure, surviving components have their reading and loading flags cleared, because
    // Loaded will never run for them. On success, ReadRootComponent has already handled the flags.
    if (Failed) {
      C->SetReading(false);
      C->SetLoading(false, false);
    }
  }
  FLoaded.clear();
  FFixups.clear();
  Free(FWatch);
  FWatch = nullptr;
}

// The root class is read from the stream only when ARoot is nil; otherwise the stored class name
// is read but not checked against the given root.
TComponent* TReader::ReadRootComponent(TComponent* ARoot) {
  TLevel<EReadError> L(FDepth);
  ReadSignature();
  TFilerFlags Flags;
  int Pos;
  ReadPrefix(Flags, Pos);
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
  // FOwner, if set before the call, owns the components that are created and is searched for
  // inherited ones; by default that is the root itself.
  if (!FOwner) FOwner = ARoot;
  FParent = nullptr;
  try {
    BeginRead();
    Track(ARoot, !Created);
    ARoot->SetLoading(true, false);
    ARoot->SetReading(true);
    SetCompName(ARoot, ReadStr());
    // The order matters: all data is read first, then references are resolved, then the reading
    // flags are dropped, and only then does Loaded run. That way, every component sees a complete
    // and resolved tree when its Loaded is called.
    FCurrent = ARoot;
    ReadData(ARoot);
    FCurrent = nullptr;
    FixupReferences();
    for (TComponent* C : FLoaded)
      if (C) C->SetReading(false);
    // Indexed, because a Loaded handler that frees a component makes Forget null its entry during
    // the loop.
    for (size_t I = 0; I < FLoaded.size(); ++I)
      if (TComponent* C = FLoaded[I]) C->Loaded();
    if (!FRoot) throw EReadError("The root component was freed while it was read");
  } catch (...) {
    // FRoot is nulled by Forget if the root was freed during the read. A root created here is
    // freed on failure only if it is still alive, which avoids freeing it twice.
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
  TLevel<EReadError> L(FDepth);
  TFilerFlags Flags;
  int Pos;
  ReadPrefix(Flags, Pos);
  std::string ClassName = ReadStr();
  std::string Name = ReadStr();
  TComponent* Result = Component;
  bool Created = false;
  if (!Result) {
    // An inherited component is not created: it must already exist under FOwner with the stored
    // name, and its name is not set again.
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
  // Called on its own, outside ReadRootComponent, the component sets up and tears down its own
  // read. Its references are not resolved and Loaded is not called on this path.
  bool OwnWatch = !FWatch;  // reading a lone component outside ReadRootComponent
  if (OwnWatch) BeginRead();
  TComponent* OldCurrent = FCurrent;
  // Slot is where Track puts a newly created component. If the component is freed during the read,
  // Forget nulls that slot, so the error path does not free it a second time.
  size_t Slot = FLoaded.size();
  try {
    Track(Result, !Created);
    Result->SetLoading(true, false);
    Result->SetReading(true);
    if (!Flags.Contains(ffInherited)) SetCompName(Result, Name);
    FCurrent = Result;
    // FParent is the component whose child list is being read, set by ReadData. A stored child
    // position reorders the child within that parent.
    if (FParent) {
      Result->SetParentComponent(FParent);
      if (Flags.Contains(ffChildPos)) FParent->SetChildOrder(Result, Pos);
    }
    ReadData(Result);
  } catch (...) {
    FCurrent = OldCurrent;
    bool Alive = Slot < FLoaded.size() && FLoaded[Slot] == Result;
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

// The stream holds properties up to a vaNull, then the children up to a second vaNull. While the
// children are read, this instance becomes their parent, and the previous parent is restored
// afterwards.
void TReader::ReadData(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  TComponent* OldParent = FParent;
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

// OnError may set Handled to let reading go on. If it does not, the message is raised as
// EReadErrorReported so that enclosing properties pass it on without reporting it again.
void TReader::PropertyError(const std::string& Message, const std::string& Where) {
  bool Handled = false;
  if (OnError) OnError(*this, Message, Handled);
  if (!Handled) throw EReadErrorReported("Error reading " + Where + ": " + Message);
}

void TReader::ReadProperty(TPersistent* Instance) {
  std::string Path = ReadStr();
  // An empty name here is either a corrupt stream or a value read out of step with the property
  // list.
  if (Path.empty()) throw EReadError("Invalid property name");
  // Start is the position just after the name, which is where the value begins, so a handled error
  // can rewind and skip the whole value.
  int64_t Start = Position();
  try {
    ReadPropPath(Instance, Path);
  } catch (const EReadErrorReported&) {
    throw;
  } catch (const Exception& E) {
    std::string Where = DescribeComponent(FCurrent) + "." + Path;
    PropertyError(E.Message(), Where);
    // Reached only when OnError handled the error. The value is skipped from its start so the next
    // property name is read in step. If the skip itself fails, the stream cannot be followed and
    // reading stops.
    try {
      SetPosition(Start);
      SkipValue();
    } catch (const Exception& E2) {
      throw EReadErrorReported("Error reading " + Where + ": " + E2.Message());
    }
  }
}

// Each dotted segment but the last must be a published object property holding a persistent
// sub-object. For example, "Font.Style" reads Style into the object behind Font.
void TReader::ReadPropPath(TPersistent* Instance, const std::string& Path) {
  TPersistent* Obj = Instance;
  std::string_view Rest = Path;
  while (true) {
    size_t Dot = Rest.find('.');
    std::string Seg(Rest.substr(0, Dot));
    // The segment is looked up among the published properties of the current object's class first.
    const TPropInfo* P = Obj->ClassType().FindProp(Seg);
    if (Dot == std::string_view::npos) {
      if (P) {
        ReadPropValue(Obj, *P);
        return;
      }
      // A last segment that is not published is offered to DefineProperties. FPropName tells
      // DefineProperty which name to read, and FPropFound records whether one matched. Both are
      // saved and restored because a defined reader may itself read nested properties.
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
  // Object properties are filled in place through their getter, so being read-only does not stop
  // them; any other read-only property is an error.
  if (Prop.Kind != pkObject && Prop.ReadOnly()) throw EReadError("Property " + Prop.Name + " is read-only");
  switch (Prop.Kind) {
    case pkInteger: Prop.SetOrd(Instance, ReadInt64()); return;
    case pkBool: Prop.SetOrd(Instance, ReadBoolean() ? 1 : 0); return;
    case pkEnum: {
      int64_t V;
      // An enum is accepted either as an ordinal or as a value name. Find's result and the ordinal
      // are both range-checked against the enum's count.
      if (IsIntType(NextValue())) {
        V = ReadInt64();
      } else {
        V = Prop.Enum->Find(ReadIdent());
      }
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
      // Only collections can be streamed through an object property here, and the value must be a
      // collection.
      if (!Coll || NextValue() != vaCollection) InvalidValue();
      ReadCollection(Coll);
      return;
    }
    case pkComponent:
    case pkEvent: {
      // nil is applied straight away. A name is only recorded, because the component or method it
      // names may not have been read yet.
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
      // The fix-up keeps the owning component so Forget can disable it, and a copy of the current
      // collection stack so DropFixups can disable it.
      FFixups.push_back(TFixup{FCurrent, Instance, &Prop, Name, FCollections});
      return;
    }
  }
}

// Names have the form "A" or "A.B...". The first segment is matched against the root's name or its
// components, then against FOwner's name or its components, and each further segment is looked up
// among the components of the one found before. For example, "Panel1.Edit1" finds Panel1 in the
// root, then Edit1 in Panel1.
TComponent* TReader::FindReference(const std::string& Name) const {
  std::string_view Rest = Name;
  size_t Dot = Rest.find('.');
  std::string_view First = Rest.substr(0, Dot);
  TComponent* C = nullptr;
  for (TComponent* Base : {FRoot, FOwner}) {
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
    // The entry is copied, because OnError or a setter may free a component and have Forget null
    // entries while the loop runs. Entries already nulled are skipped.
    TFixup F = FFixups[I];
    if (!F.Instance) continue;
    try {
      if (F.Prop->Kind == pkComponent) {
        TComponent* Target = FindReference(F.Name);
        if (!Target) throw EReadError("Component " + F.Name + " not found");
        // The target must be of the property's declared class, so a name that points at a
        // component of the wrong type is an invalid value.
        if (!Target->InheritsFrom(*F.Prop->PropClass())) InvalidValue();
        F.Prop->SetObj(F.Instance, Target);
      } else {
        // Event names are looked up only among the methods of the root's class and are bound with
        // the root as the instance. SetMethod refuses a method whose signature does not fit the
        // event.
        const TMethodInfo* M = FRoot ? FRoot->ClassType().FindMethod(F.Name) : nullptr;
        if (!M) throw EReadError("Method " + F.Name + " not found");
        if (!F.Prop->SetMethod(F.Instance, TMethodRef{FRoot, M}))
          throw EReadError("Method " + F.Name + " does not fit event " + F.Prop->Name);
      }
    } catch (const Exception& E) {
      // Each failed fix-up goes through OnError separately. A handled one leaves the property
      // unchanged, and the rest are still resolved.
      PropertyError(E.Message(), DescribeComponent(F.Component) + "." + F.Prop->Name);
    }
  }
  FFixups.clear();
}

void TReader::DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                             std::function<void(TWriter&)> WriteData, bool HasData) {
  (void)WriteData;
  (void)HasData;
  // Called from DefineProperties for every defined property, but only the first whose name matches
  // FPropName (ignoring case) reads its data; the others return without touching the stream.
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
  // The binary payload is read whole into memory first, so the callback gets a stream that holds
  // exactly the payload and cannot read past it.
  std::vector<uint8_t> Data = ReadBinary();
  TReadOnlyMemoryStream M(Data.data(), static_cast<int64_t>(Data.size()));
  ReadData(M);
}

// ---------------------------------------------------------------------------------------------
// TWriter

TWriter::TWriter(TStream& Stream, int BufSize)
    : FStream(Stream), FBufSize(static_cast<size_t>(std::clamp(BufSize, 16, 1 << 20))) {
  // The buffer is a string whose capacity is reserved once. FlushBuffer reserves it again after
  // swapping the string out.
  FBuf.reserve(FBufSize);
}

TWriter::~TWriter() {
  // While an exception is unwinding, buffered bytes are dropped rather than written, so the output
  // does not get the tail of a write that failed part-way.
  if (std::uncaught_exceptions() > 0) return;  // no tail of a write that failed
  try {
    FlushBuffer();
  } catch (...) {
    // Callers that need to know call FlushBuffer themselves.
  }
}

void TWriter::WriteBuffer(const void* Data, int64_t Count) {
  if (Count <= 0) return;
  // Flushes when the new bytes would overflow the buffer, and sends blocks of at least a whole
  // buffer straight to the stream after the flush, keeping the byte order. For example, with
  // 16-byte buffering, 10 bytes held and 8 to write, there is a flush and then the 8 are buffered;
  // a 20-byte write flushes and then goes direct.
  if (FBuf.size() + static_cast<size_t>(Count) > FBufSize) FlushBuffer();
  if (static_cast<size_t>(Count) >= FBufSize) {
    FStream.WriteBuffer(Data, Count);
    return;
  }
  FBuf.append(static_cast<const char*>(Data), static_cast<size_t>(Count));
}

void TWriter::FlushBuffer() {
  if (FBuf.empty()) return;
  // The buffer is swapped out before writing, so that if the stream's WriteBuffer throws, those
  // bytes are not written a second time by a later flush.
  std::string B;
  B.swap(FBuf);
  FBuf.reserve(FBufSize);
  FStream.WriteBuffer(B.data(), static_cast<int64_t>(B.size()));
}

// Counts buffered bytes that have not yet reached the stream.
int64_t TWriter::Position() const { return FStream.Position() + static_cast<int64_t>(FBuf.size()); }

void TWriter::WriteValue(TValueType Value) {
  auto B = static_cast<uint8_t>(Value);
  WriteBuffer(&B, 1);
}

void TWriter::WriteInt32(int32_t V) {
  uint8_t B[4];
  StoreLE(B, static_cast<uint32_t>(V), 4);
  WriteBuffer(B, 4);
}

// Lengths are stored as signed 32-bit values, and ReadLength rejects negative ones, so anything
// above the 32-bit maximum cannot be written.
void TWriter::WriteLength(int64_t Count) {
  if (Count < 0 || Count > std::numeric_limits<int32_t>::max()) throw EWriteError("Value too large to stream");
  WriteInt32(static_cast<int32_t>(Count));
}

void TWriter::WriteSignature() { WriteBuffer(Signature, 4); }

// No flags means no prefix byte at all. Otherwise one byte of 0xF0 plus the flag bits is written,
// and a child position follows when ffChildPos is set. This matches ReadPrefix.
void TWriter::WritePrefix(TFilerFlags Flags, int AChildPos) {
  if (Flags.Empty()) return;
  auto B = static_cast<uint8_t>(0xF0 | (Flags.Bits() & 0x07));
  WriteBuffer(&B, 1);
  if (Flags.Contains(ffChildPos)) WriteInteger(AChildPos);
}

void TWriter::WriteStr(std::string_view S) {
  // A single length byte is used, so 255 bytes is the limit, and the error quotes only the first
  // 40 bytes of the name.
  if (S.size() > MaxShortStr) throw EWriteError("Name too long to stream: " + std::string(S.substr(0, 40)) + "...");
  auto Len = static_cast<uint8_t>(S.size());
  WriteBuffer(&Len, 1);
  WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

void TWriter::WriteListBegin() { WriteValue(vaList); }
void TWriter::WriteListEnd() { WriteValue(vaNull); }

// Writes the smallest integer type that holds the value. For example, 300 becomes vaInt16 followed
// by 0x2C 0x01, and -129 needs Int16 as well, since Int8 stops at -128.
void TWriter::WriteInteger(int64_t Value) {
  uint8_t B[9];
  int N;
  if (Value >= -128 && Value <= 127) {
    B[0] = vaInt8;
    N = 1;
  } else if (Value >= -32768 && Value <= 32767) {
    B[0] = vaInt16;
    N = 2;
  } else if (Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max()) {
    B[0] = vaInt32;
    N = 4;
  } else {
    B[0] = vaInt64;
    N = 8;
  }
  StoreLE(B + 1, static_cast<uint64_t>(Value), N);
  WriteBuffer(B, N + 1);
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

// A single's bit pattern is written as four bytes, low byte first, after its type byte.
void TWriter::WriteSingle(float Value) {
  uint8_t B[5];
  B[0] = vaSingle;
  uint32_t U;
  std::memcpy(&U, &Value, 4);
  StoreLE(B + 1, U, 4);
  WriteBuffer(B, 5);
}

void TWriter::WriteDouble(double Value) {
  uint8_t B[9];
  B[0] = vaDouble;
  uint64_t U;
  std::memcpy(&U, &Value, 8);
  StoreLE(B + 1, U, 8);
  WriteBuffer(B, 9);
}

// Floats are always written as doubles.
void TWriter::WriteFloat(double Value) { WriteDouble(Value); }

void TWriter::WriteString(std::string_view Value) {
  // Text with any byte of 0x80 or above is stored as UTF-8. Pure ASCII uses the one-byte length
  // form up to 255 bytes, and the 32-bit length form beyond that.
  bool Ascii = std::all_of(Value.begin(), Value.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
  if (!Ascii) {
    WriteUTF8String(Value);
  } else if (Value.size() <= MaxShortStr) {
    WriteValue(vaString);
    WriteStr(Value);
  } else {
    WriteValue(vaLString);
    WriteLength(static_cast<int64_t>(Value.size()));
    WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
  }
}

void TWriter::WriteUTF8String(std::string_view Value) {
  WriteValue(vaUTF8String);
  WriteLength(static_cast<int64_t>(Value.size()));
  WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
}

// Writes the unit count, then each UTF-16 unit as two bytes, low byte first.
void TWriter::WriteWideString(std::u16string_view Value) {
  WriteValue(vaWString);
  WriteLength(static_cast<int64_t>(Value.size()));
  std::string B(Value.size() * 2, '\0');
  for (size_t I = 0; I < Value.size(); ++I) {
    B[2 * I] = static_cast<char>(Value[I] & 0xFF);
    B[2 * I + 1] = static_cast<char>(Value[I] >> 8);
  }
  WriteBuffer(B.data(), static_cast<int64_t>(B.size()));
}

void TWriter::WriteIdent(std::string_view Ident) {
  // The three keywords, in any case, become their own value types with no text; anything else is
  // stored as a short string, so it must fit 255 bytes.
  if (SameText(Ident, "False")) {
    WriteValue(vaFalse);
  } else if (SameText(Ident, "True")) {
    WriteValue(vaTrue);
  } else if (SameText(Ident, "nil")) {
    WriteValue(vaNil);
  } else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

// Member names are written in ordinal order for each set bit below 32 and below the enum's count,
// followed by an empty name as the terminator.
void TWriter::WriteSet(const TEnumInfo& Info, uint32_t Bits) {
  WriteValue(vaSet);
  for (int I = 0; I < Info.Count() && I < 32; ++I)
    if (Bits & (uint32_t(1) << I)) WriteStr(Info.Names[static_cast<size_t>(I)]);
  WriteStr("");
}

void TWriter::WriteBinary(const void* Data, int64_t Size) {
  WriteValue(vaBinary);
  WriteLength(Size);
  WriteBuffer(Data, Size);
}

// The collection's items are written one list each, holding that item's properties and closed by
// vaNull, and a final vaNull ends the collection.
void TWriter::WriteCollection(TCollection* Value) {
  TLevel<EWriteError> L(FDepth);
  WriteValue(vaCollection);
  // The property path prefix is cleared while items are written, because item properties are named
  // relative to the item rather than to the object that holds the collection. It is restored on
  // both paths.
  std::string OldPath;
  OldPath.swap(FPropPath);
  try {
    for (int I = 0; I < Value->Count(); ++I) {
      WriteListBegin();
      WriteProperties(Value->Items(I), nullptr);
      WriteListEnd();
    }
  } catch (...) {
    FPropPath.swap(OldPath);
    throw;
  }
  FPropPath.swap(OldPath);
  WriteListEnd();
}

// FPropPath holds "Sub." prefixes for nested persistent objects, so Size inside Font is written as
// "Font.Size".
void TWriter::WritePropName(const std::string& Name) { WriteStr(FPropPath + Name); }

// An unnamed component gets an empty name, which callers treat as impossible to refer to. A
// component owned by the root, the root's owner, nothing or an unnamed owner is named alone;
// otherwise the name is written as "Owner.Name", which FindReference resolves in two steps.
std::string TWriter::ReferenceName(TComponent* C) const {
  if (C->Name().empty()) return std::string();
  TComponent* O = C->Owner();
  if (C == FRoot || !O || O == FRoot || (FRoot && O == FRoot->Owner()) || O->Name().empty()) return C->Name();
  return O->Name() + "." + C->Name();
}

// Two collections count as equal when they serialise to the same bytes. Both are written by
// separate writers with the same root, so references render the same way in each.
bool TWriter::CollectionsEqual(TCollection* A, TCollection* B) {
  if (A->Count() != B->Count()) return false;
  TMemoryStream SA, SB;
  {
    TWriter W(SA);
    W.FRoot = FRoot;
    W.WriteCollection(A);
    W.FlushBuffer();
  }
  {
    TWriter W(SB);
    W.FRoot = FRoot;
    W.WriteCollection(B);
    W.FlushBuffer();
  }
  return SA.Bytes() == SB.Bytes();
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo& Prop, TPersistent* Ancestor) {
  // Read-only non-object properties could not be set back when the stream is read, so they are not
  // written. Object properties are written whatever their setter.
  if (Prop.Kind != pkObject && Prop.ReadOnly()) return;
  if (!Prop.IsStored(Instance)) return;
  // An ancestor is used for comparison only if it has the class that declares the property;
  // otherwise the value is compared with the property's default.
  if (Ancestor && !Ancestor->InheritsFrom(*Prop.Declarer)) Ancestor = nullptr;
  switch (Prop.Kind) {
    case pkInteger: case pkBool: case pkEnum: case pkSet: {
      int64_t V = Prop.GetOrd(Instance);
      // A value equal to the ancestor's, or to the default when there is no ancestor, is omitted.
      // Enum values without a name are written as integers, which ReadPropValue also accepts.
      if (Ancestor ? V == Prop.GetOrd(Ancestor) : Prop.IsDefaultValue(Instance)) return;
      WritePropName(Prop.Name);
      if (Prop.Kind == pkInteger) WriteInteger(V);
      else if (Prop.Kind == pkBool) WriteBoolean(V != 0);
      else if (Prop.Kind == pkSet) WriteSet(*Prop.Enum, static_cast<uint32_t>(V));
      else if (V >= 0 && V < Prop.Enum->Count()) WriteIdent(Prop.Enum->Names[static_cast<size_t>(V)]);
      else WriteInteger(V);
      return;
    }
    case pkSingle: {
      auto V = static_cast<float>(Prop.GetFloat(Instance));
      // Both sides are compared as floats, so a difference that disappears when narrowed to float
      // does not cause a write.
      if (Ancestor ? V == static_cast<float>(Prop.GetFloat(Ancestor)) : Prop.IsDefaultValue(Instance)) return;
      WritePropName(Prop.Name);
      WriteSingle(V);
      return;
    }
    case pkDouble: {
      double V = Prop.GetFloat(Instance);
      if (Ancestor ? V == Prop.GetFloat(Ancestor) : Prop.IsDefaultValue(Instance)) return;
      WritePropName(Prop.Name);
      WriteDouble(V);
      return;
    }
    case pkString: {
      std::string V = Prop.GetStr(Instance);
      if (Ancestor ? V == Prop.GetStr(Ancestor) : Prop.IsDefaultValue(Instance)) return;
      WritePropName(Prop.Name);
      WriteString(V);
      return;
    }
    case pkWString: {
      std::u16string V = Prop.GetWStr(Instance);
      if (Ancestor ? V == Prop.GetWStr(Ancestor) : Prop.IsDefaultValue(Instance)) return;
      WritePropName(Prop.Name);
      WriteWideString(V);
      return;
    }
    case pkObject: {
      TObject* Sub = Prop.GetObj(Instance);
      TObject* AncSub = Ancestor ? Prop.GetObj(Ancestor) : nullptr;
      if (auto* Coll = As<TCollection>(Sub)) {
        auto* AncColl = As<TCollection>(AncSub);
        // With an ancestor, a collection is written only when its bytes differ from the ancestor's
        // collection; without one, it is written only when it is not empty.
        if (AncColl ? CollectionsEqual(Coll, AncColl) : Coll->Count() == 0) return;
        WritePropName(Prop.Name);
        WriteCollection(Coll);
        return;
      }
      // Other persistent sub-objects are not written as values. Their properties are written as
      // dotted names under this property's name, compared against the ancestor's matching
      // sub-object.
      auto* Per = As<TPersistent>(Sub);
      if (!Per) return;
      TLevel<EWriteError> L(FDepth);
      std::string OldPath = FPropPath;
      FPropPath += Prop.Name + ".";
      try {
        WriteProperties(Per, As<TPersistent>(AncSub));
      } catch (...) {
        FPropPath = OldPath;
        throw;
      }
      FPropPath = OldPath;
      return;
    }
    case pkComponent: {
      auto* C = As<TComponent>(Prop.GetObj(Instance));
      std::string Name = C ? ReferenceName(C) : std::string();
      if (C && Name.empty()) return;  // a component without a name cannot be referred to
      // Against an ancestor, nil is written when the ancestor had a reference, so that the
      // inherited reference is cleared on reading. Without an ancestor, nil is simply omitted.
      if (Ancestor) {
        auto* AC = As<TComponent>(Prop.GetObj(Ancestor));
        if ((C == nullptr) == (AC == nullptr) && SameText(Name, AC ? ReferenceName(AC) : std::string())) return;
      } else if (!C) {
        return;
      }
      WritePropName(Prop.Name);
      if (C) WriteIdent(Name); else WriteValue(vaNil);
      return;
    }
    case pkEvent: {
      TMethodRef R = Prop.GetMethod(Instance);
      // Only methods of the root can be bound again by name when the stream is read.
      if (R.Assigned() && R.Data != FRoot) return;
      // Handlers bound to an instance other than the root have already returned above, so only the
      // root's methods or nil reach this point.
      std::string Name = R.Assigned() ? R.Method->Name : std::string();
      if (Ancestor) {
        TMethodRef AR = Prop.GetMethod(Ancestor);
        if (SameText(Name, AR.Assigned() ? AR.Method->Name : std::string())) return;
      } else if (!R.Assigned()) {
        return;
      }
      WritePropName(Prop.Name);
      if (R.Assigned()) WriteIdent(Name); else WriteValue(vaNil);
      return;
    }
  }
}

// Published properties are written first, then those added by DefineProperties. The ancestor is
// held in FAncestor during DefineProperties and restored afterwards, so nested calls do not leave
// theirs behind.
void TWriter::WriteProperties(TPersistent* Instance, TPersistent* Ancestor) {
  for (const TPropInfo* P : Instance->ClassType().Props()) WriteProperty(Instance, *P, Ancestor);
  TPersistent* Old = FAncestor;
  FAncestor = Ancestor;
  try {
    Instance->DefineProperties(this);
  } catch (...) {
    FAncestor = Old;
    throw;
  }
  FAncestor = Old;
}

void TWriter::WriteComponent(TComponent* Component, TComponent* Ancestor) {
  TLevel<EWriteError> L(FDepth);
  // csWriting is cleared at the end only if this call set it, so a component that was already
  // being written keeps the flag.
  bool WasWriting = Component->ComponentState().Contains(csWriting);
  Component->SetWriting(true);
  try {
    const std::string& ClassName = Component->ClassName();
    const std::string& Name = Component->Name();
    // A length byte of 0xF0 and above would read as a prefix.
    if (ClassName.size() >= 0xF0 || Name.size() >= 0xF0) throw EWriteError("Name too long to stream: " + Name);
    TFilerFlags Flags;
    // Only ffInherited is ever set here; a stored child position is never written by this writer.
    if (Ancestor) Flags.Include(ffInherited);
    WritePrefix(Flags, 0);
    WriteStr(ClassName);
    WriteStr(Name);
    WriteProperties(Component, Ancestor);
    // This vaNull closes the properties, and the second list end, after the children, closes the
    // component. This matches ReadData.
    WriteListEnd();
    std::vector<TComponent*> Children, AncChildren;
    // GetChildren is asked with FRoot for the children and with FRootAncestor for the ancestor's,
    // and nil children are dropped.
    Component->GetChildren([&](TComponent* C) { if (C) Children.push_back(C); }, FRoot);
    if (Ancestor) Ancestor->GetChildren([&](TComponent* C) { if (C) AncChildren.push_back(C); }, FRootAncestor);
    for (TComponent* C : Children) {
      TComponent* AC = nullptr;
      // A named child is paired with the ancestor's child of the same name, ignoring case, and is
      // then written as inherited and compared against it. An unnamed child never has an ancestor.
      if (!C->Name().empty())
        for (TComponent* A : AncChildren)
          if (SameText(A->Name(), C->Name())) AC = A;
      WriteComponent(C, AC);
    }
    WriteListEnd();
  } catch (...) {
    if (!WasWriting) Component->SetWriting(false);
    throw;
  }
  if (!WasWriting) Component->SetWriting(false);
}

// The whole-tree entry point: it sets the roots that references and child lists are measured
// against, writes the signature and the component, and flushes, so the stream holds everything
// when it returns.
void TWriter::WriteDescendent(TComponent* Root, TComponent* Ancestor) {
  FRoot = Root;
  FRootAncestor = Ancestor;
  WriteSignature();
  WriteComponent(Root, Ancestor);
  FlushBuffer();
}

void TWriter::DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                             std::function<void(TWriter&)> WriteData, bool HasData) {
  (void)ReadData;
  // Only defined properties that report data are written, named through the current path and
  // written by their own callback.
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteData(*this);
}

void TWriter::DefineBinaryProperty(const std::string& Name, std::function<void(TStream&)> ReadData,
                                   std::function<void(TStream&)> WriteData, bool HasData) {
  (void)ReadData;
  if (!HasData || !WriteData) return;
  // The callback writes into memory first, so the length can be written ahead of the bytes as
  // WriteBinary requires.
  TMemoryStream M;
  WriteData(M);
  WritePropName(Name);
  WriteBinary(M.Memory(), M.Size());
}

// ---------------------------------------------------------------------------------------------
// Binary to text

namespace {

// Long strings are split into pieces of at most this many characters, each on its own text line,
// joined with "+".
constexpr size_t MaxStringChunk = 64;  // characters of a string per text line
constexpr size_t BinaryBytesPerLine = 32;

// Builds a string literal from printable characters and numeric codes. Quotes open and close only
// when the kind changes, so "a", newline, "b" comes out as 'a'#10'b', and an apostrophe inside
// quotes is doubled.
class TQuoter {
 public:
  void Printable(char C) {
    Quote(true);
    if (C == '\'') FOut += '\'';
    FOut += C;
  }
  void Code(unsigned V) {
    Quote(false);
    FOut += '#';
    FOut += std::to_string(V);
  }
  std::string Take() {
    Quote(false);
    // Closes any open quote and hands over the text; a string with no characters at all becomes
    // ''.
    if (FOut.empty()) FOut = "''";
    std::string S;
    S.swap(FOut);
    return S;
  }

 private:
  void Quote(bool On) {
    if (On != FQuoted) FOut += '\'';
    FQuoted = On;
  }
  std::string FOut;
  bool FQuoted = false;
};

// Byte strings are UTF-8: non-ASCII bytes are written as they are, pieces break between characters.
std::vector<std::string> ByteStringChunks(std::string_view S) {
  // Characters are counted by UTF-8 lead bytes, since continuation bytes have the form 10xxxxxx,
  // so a piece never breaks inside a multi-byte sequence. Control bytes and 127 become codes.
  std::vector<std::string> Chunks;
  TQuoter Q;
  size_t Chars = 0;
  for (char C : S) {
    auto B = static_cast<unsigned char>(C);
    bool Starts = (B & 0xC0) != 0x80;
    if (Starts && Chars == MaxStringChunk) {
      Chunks.push_back(Q.Take());
      Chars = 0;
    }
    if (Starts) ++Chars;
    if (B < 32 || B == 127) Q.Code(B);
    else Q.Printable(C);
  }
  Chunks.push_back(Q.Take());
  return Chunks;
}

// Wide strings keep the text ASCII: every unit outside printable ASCII is a character code.
std::vector<std::string> WideStringChunks(std::u16string_view S) {
  // Pieces are counted in UTF-16 units, and any unit outside 32..126 becomes a numeric code such
  // as #233.
  std::vector<std::string> Chunks;
  TQuoter Q;
  size_t Units = 0;
  for (char16_t C : S) {
    if (Units == MaxStringChunk) {
      Chunks.push_back(Q.Take());
      Units = 0;
    }
    ++Units;
    if (C >= 32 && C < 127) Q.Printable(static_cast<char>(C));
    else Q.Code(C);
  }
  Chunks.push_back(Q.Take());
  return Chunks;
}

// Writes the text form while reading the binary form from FR, appending to FS; FDepth applies the
// same nesting limit as the binary reader.
class TTextWriter {
 public:
  TTextWriter(TReader& R, std::string& S) : FR(R), FS(S) {}

  // The output looks like "object Name: Class [3]", followed by the indented properties and
  // children and then "end". The keyword is "inline" or "inherited" by flag, with inline taking
  // precedence.
  void Object(int Level) {
    TLevel<EReadError> L(FDepth);
    TFilerFlags Flags;
    int Pos;
    FR.ReadPrefix(Flags, Pos);
    std::string ClassName = FR.ReadStr();
    std::string Name = FR.ReadStr();
    // Names are checked as identifiers so the text can be parsed back; an unnamed object is
    // allowed and prints just its class.
    if (!IsValidIdent(ClassName) || (!Name.empty() && !IsValidIdent(Name))) throw EReadError("Invalid stream format");
    Indent(Level);
    FS += Flags.Contains(ffInline) ? "inline " : Flags.Contains(ffInherited) ? "inherited " : "object ";
    if (!Name.empty()) FS += Name + ": ";
    FS += ClassName;
    if (Flags.Contains(ffChildPos)) FS += " [" + IntToStr(Pos) + "]";
    FS += '\n';
    while (!FR.EndOfList()) Property(Level + 1);
    FR.ReadListEnd();
    while (!FR.EndOfList()) Object(Level + 1);
    FR.ReadListEnd();
    Indent(Level);
    FS += "end\n";
  }

 private:
  void Indent(int Level) { FS.append(static_cast<size_t>(Level) * 2, ' '); }

  // Property names may be dotted paths; the value follows on the same line after " =".
  void Property(int Level) {
    std::string Name = FR.ReadStr();
    if (!IsDottedIdent(Name)) throw EReadError("Invalid property name");
    Indent(Level);
    FS += Name + " =";
    Value(Level, true);
    FS += '\n';
  }

  // A single piece stays on the line of "=". Several pieces go on their own lines, one level
  // deeper, joined with " +", which TTextParser's String reassembles.
  void Strings(const std::vector<std::string>& Chunks, int Level, bool AfterEq) {
    if (Chunks.size() == 1) {
      if (AfterEq) FS += ' ';
      FS += Chunks[0];
      return;
    }
    if (AfterEq) {
      ++Level;
      FS += '\n';
      Indent(Level);
    }
    for (size_t I = 0; I < Chunks.size(); ++I) {
      if (I > 0) {
        FS += " +\n";
        Indent(Level);
      }
      FS += Chunks[I];
    }
  }

  void Value(int Level, bool AfterEq) {
    TValueType T = FR.NextValue();
    // Every byte-string type prints the same way, so its binary form is not preserved exactly: the
    // parser picks the string type again from the content.
    if (T == vaString || T == vaLString || T == vaUTF8String) return Strings(ByteStringChunks(FR.ReadString()), Level, AfterEq);
    if (T == vaWString) return Strings(WideStringChunks(FR.ReadWideString()), Level, AfterEq);
    if (AfterEq) FS += ' ';
    switch (T) {
      case vaInt8: case vaInt16: case vaInt32: case vaInt64: FS += IntToStr(FR.ReadInt64()); return;
      case vaSingle: FS += SingleToStr(FR.ReadSingle()); return;
      case vaDouble: case vaExtended: FS += FloatToStr(FR.ReadDouble()); return;
      case vaIdent: {
        std::string Id = FR.ReadIdent();
        if (!IsDottedIdent(Id)) throw EReadError("Invalid identifier");
        FS += Id;
        return;
      }
      // Keyword values print their names through ReadIdent, which is how "False", "True" and "nil"
      // appear bare in the text.
      case vaFalse: case vaTrue: case vaNil: FS += FR.ReadIdent(); return;
      case vaSet: {
        FR.ReadValue();
        FS += '[';
        bool First = true;
        for (std::string N = FR.ReadStr(); !N.empty(); N = FR.ReadStr()) {
          if (!IsValidIdent(N)) throw EReadError("Invalid identifier");
          if (!First) FS += ", ";
          FS += N;
          First = false;
        }
        FS += ']';
        return;
      }
      // Binary data prints as hex inside braces, with 32 bytes per line, each line indented one
      // level deeper.
      case vaBinary: {
        std::vector<uint8_t> Data = FR.ReadBinary();
        static const char* Hex = "0123456789ABCDEF";
        FS += '{';
        for (size_t I = 0; I < Data.size(); ++I) {
          if (I % BinaryBytesPerLine == 0) {
            FS += '\n';
            Indent(Level + 1);
          }
          FS += Hex[Data[I] >> 4];
          FS += Hex[Data[I] & 15];
        }
        FS += '}';
        return;
      }
      case vaList: {
        TLevel<EReadError> L(FDepth);
        FR.ReadListBegin();
        FS += '(';
        while (!FR.EndOfList()) {
          FS += '\n';
          Indent(Level + 1);
          Value(Level + 1, false);
        }
        FR.ReadListEnd();
        FS += ')';
        return;
      }
      // Collections print as items in angle brackets, each item an "item" line with its properties
      // and an "end".
      case vaCollection: {
        TLevel<EReadError> L(FDepth);
        FR.ReadValue();
        FS += '<';
        while (!FR.EndOfList()) {
          FR.ReadListBegin();
          FS += '\n';
          Indent(Level + 1);
          FS += "item\n";
          while (!FR.EndOfList()) Property(Level + 2);
          FR.ReadListEnd();
          Indent(Level + 1);
          FS += "end";
        }
        FR.ReadListEnd();
        FS += '>';
        return;
      }
      default: InvalidValue();
    }
  }

  TReader& FR;
  std::string& FS;
  int FDepth = 0;
};

}  // namespace

// The reader is destroyed before the output is written, so In is left just after the bytes of the
// one object read. Out gets nothing if reading fails.
void ObjectBinaryToText(TStream& In, TStream& Out) {
  std::string S;
  {
    TReader R(In);
    R.ReadSignature();
    TTextWriter(R, S).Object(0);
  }
  Out.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

// ---------------------------------------------------------------------------------------------
// Text to binary

namespace {

// Identifiers are ASCII letters, digits and underscore; they must not start with a digit.
bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// Returns the value of a hex digit in either case, or -1 for any other character, which callers
// use to stop scanning.
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// A one-token lookahead parser that writes binary straight into FW as it goes. FKind, FTokText,
// FInt, FFloat and FStr describe the current token, and FPos is the position just after it.
class TTextParser {
 public:
  TTextParser(std::string_view Text, TWriter& W) : FText(Text), FW(W) {}

  void Run() {
    // A three-byte marker at the very start of the text is skipped if present.
    if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
    FW.WriteSignature();
    Next();
    Object(0);
  }
  size_t Consumed() const { return FEnd; }

 private:
  // Symbols are single characters held in FSym; identifiers may contain dots.
  enum TTokenKind { tkEOF, tkSymbol, tkIdent, tkInteger, tkFloat, tkString };
  // A string's pieces: bytes as written between quotes (bit 31 set) and character codes.
  static constexpr uint32_t RawByte = 0x80000000u;

  // Errors name the line of the current token, not the line where scanning stopped.
  [[noreturn]] void Error(const std::string& Msg) const {
    throw EParserError("Line " + IntToStr(FTokLine) + ": " + Msg);
  }

  void SkipBlanks() {
    while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= ' ') {
      if (FText[FPos] == '\n') ++FLine;
      ++FPos;
    }
  }

  // Looks past blanks without consuming them or counting lines.
  char PeekChar() {
    size_t P = FPos;
    while (P < FText.size() && static_cast<unsigned char>(FText[P]) <= ' ') ++P;
    return P < FText.size() ? FText[P] : '\0';
  }

  void Next() {
    SkipBlanks();
    FTokLine = FLine;
    FStr.clear();
    FTokText.clear();
    if (FPos >= FText.size()) {
      FKind = tkEOF;
      return;
    }
    char C = FText[FPos];
    if (IsIdentStart(C)) return LexIdent();
    bool Signed = C == '-' || C == '+';
    char C1 = FPos + 1 < FText.size() ? FText[FPos + 1] : '\0';
    // A sign starts a number only when a digit or "$" follows directly; otherwise "+" is the
    // joining symbol used between string pieces.
    if (IsDigit(C) || C == '$' || (Signed && (IsDigit(C1) || C1 == '$'))) return LexNumber();
    // "-INF" is the one signed name, lexed as negative infinity when no identifier character
    // follows it; "INF" and "NAN" on their own are identifiers handled in Value.
    if (C == '-' && FText.substr(FPos + 1, 3) == "INF" &&
        (FPos + 4 >= FText.size() || !IsIdentChar(FText[FPos + 4]))) {
      FPos += 4;
      FKind = tkFloat;
      FFloat = -std::numeric_limits<double>::infinity();
      return;
    }
    if (C == '\'' || C == '#') return LexString();
    if (std::string_view("=:[](){}<>,+").find(C) != std::string_view::npos) {
      ++FPos;
      FKind = tkSymbol;
      FSym = C;
      return;
    }
    Error("Invalid character");
  }

  // A dot followed by an identifier start continues the token, so "Font.Size" lexes as one
  // identifier and Name(false) can reject it.
  void LexIdent() {
    size_t Start = FPos;
    while (true) {
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
      if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsIdentStart(FText[FPos + 1])) {
        ++FPos;
        continue;
      }
      break;
    }
    FTokText = std::string(FText.substr(Start, FPos - Start));
    FKind = tkIdent;
  }

  // Accepts an optional sign, then either "$" and hex digits or decimal digits with an optional
  // fraction and exponent. Trailing identifier characters or a dot, as in "12abc", are errors.
  void LexNumber() {
    size_t Start = FPos;
    bool Neg = FText[FPos] == '-';
    if (FText[FPos] == '-' || FText[FPos] == '+') ++FPos;
    if (FPos < FText.size() && FText[FPos] == '$') {
      size_t H = ++FPos;
      while (FPos < FText.size() && HexDigit(FText[FPos]) >= 0) ++FPos;
      uint64_t U = 0;
      auto R = std::from_chars(FText.data() + H, FText.data() + FPos, U, 16);
      if (FPos == H || R.ec != std::errc() || (FPos < FText.size() && IsIdentChar(FText[FPos])))
        Error("Invalid number");
      FKind = tkInteger;
      // Hex is read unsigned and negated by wrap-around, so "$FFFFFFFFFFFFFFFF" gives -1 and "-$1"
      // gives -1.
      FInt = static_cast<int64_t>(Neg ? 0 - U : U);
      return;
    }
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    bool IsFloat = false;
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
      IsFloat = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      size_t E = FPos + 1;
      if (E < FText.size() && (FText[E] == '+' || FText[E] == '-')) ++E;
      if (E < FText.size() && IsDigit(FText[E])) {
        IsFloat = true;
        FPos = E;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      }
    }
    if (FPos < FText.size() && (IsIdentChar(FText[FPos]) || FText[FPos] == '.')) Error("Invalid number");
    // A leading "+" is skipped because from_chars does not accept one.
    const char* B = FText.data() + (FText[Start] == '+' ? Start + 1 : Start);
    const char* E = FText.data() + FPos;
    if (!IsFloat) {
      int64_t V = 0;
      auto R = std::from_chars(B, E, V);
      // "-0" is the negative zero of a float, which an integer cannot hold.
      bool NegZero = Neg && V == 0;
      if (R.ec == std::errc() && !NegZero) {
        FKind = tkInteger;
        FInt = V;
        return;
      }
      // An integer too large for 64 bits is not an error here: it falls through and is read as a
      // double.
      if (R.ec != std::errc() && R.ec != std::errc::result_out_of_range) Error("Invalid number");
    }
    double D = 0;
    auto R = std::from_chars(B, E, D);
    if (R.ec != std::errc() || R.ptr != E) Error("Invalid number");
    FKind = tkFloat;
    FFloat = D;
  }

  // A string token is a run of quoted pieces and #codes with nothing between them, such as
  // 'a'#13#10'b'. Quoted bytes are tagged RawByte; codes are decimal or $hex up to 0xFFFF. A
  // doubled quote stands for one quote, and a line break inside quotes is an error.
  void LexString() {
    FKind = tkString;
    while (FPos < FText.size()) {
      char C = FText[FPos];
      if (C == '\'') {
        ++FPos;
        while (true) {
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r') Error("Unterminated string");
          char D = FText[FPos++];
          if (D == '\'') {
            if (FPos < FText.size() && FText[FPos] == '\'') {
              ++FPos;
            } else {
              break;
            }
          }
          FStr.push_back(RawByte | static_cast<unsigned char>(D));
        }
      } else if (C == '#') {
        ++FPos;
        uint32_t V = 0;
        size_t Start = FPos;
        if (FPos < FText.size() && FText[FPos] == '$') {
          Start = ++FPos;
          for (; FPos < FText.size() && HexDigit(FText[FPos]) >= 0; ++FPos) {
            V = V * 16 + static_cast<uint32_t>(HexDigit(FText[FPos]));
            if (V > 0xFFFF) Error("Invalid character code");
          }
        } else {
          for (; FPos < FText.size() && IsDigit(FText[FPos]); ++FPos) {
            V = V * 10 + static_cast<uint32_t>(FText[FPos] - '0');
            if (V > 0xFFFF) Error("Invalid character code");
          }
        }
        if (FPos == Start) Error("Invalid character code");
        FStr.push_back(V);
      } else {
        break;
      }
    }
  }

  bool IsSym(char C) const { return FKind == tkSymbol && FSym == C; }
  bool IsIdent(std::string_view Word) const { return FKind == tkIdent && SameText(FTokText, Word); }
  bool IsObjectStart() const { return IsIdent("object") || IsIdent("inherited") || IsIdent("inline"); }
  // A property line: an identifier followed by "=".
  bool AtProperty() { return FKind == tkIdent && PeekChar() == '='; }

  void Expect(char C) {
    if (!IsSym(C)) Error(std::string("'") + C + "' expected");
    Next();
  }

  // Dotted names are accepted only where Dotted is true, that is, for property names; object and
  // class names and set members must be plain.
  std::string Name(bool Dotted) {
    if (FKind != tkIdent || (!Dotted && FTokText.find('.') != std::string::npos)) Error("Identifier expected");
    if (FTokText.size() > MaxShortStr) Error("Identifier too long");
    std::string S = FTokText;
    Next();
    return S;
  }

  // Parses "object|inherited|inline [Name:] Class [pos]", then properties, child objects and
  // "end", writing the same shape WriteComponent produces.
  void Object(int Depth) {
    if (Depth >= MaxStreamDepth) Error("Objects, lists or collections nested too deeply");
    TFilerFlags Flags;
    if (IsIdent("inherited")) Flags.Include(ffInherited);
    else if (IsIdent("inline")) Flags.Include(ffInline);
    else if (!IsIdent("object")) Error("'object' expected");
    Next();
    std::string First = Name(false), ObjName, ClassName;
    if (IsSym(':')) {
      Next();
      ObjName = First;
      ClassName = Name(false);
    } else {
      ClassName = First;
    }
    // The same bound as WriteComponent, because a length byte of 0xF0 or above would read back as
    // a prefix.
    if (ObjName.size() >= 0xF0 || ClassName.size() >= 0xF0) Error("Identifier too long");
    int Pos = 0;
    if (IsSym('[')) {
      Next();
      if (FKind != tkInteger || FInt < std::numeric_limits<int32_t>::min() || FInt > std::numeric_limits<int32_t>::max())
        Error("Integer expected");
      Pos = static_cast<int>(FInt);
      Flags.Include(ffChildPos);
      Next();
      Expect(']');
    }
    FW.WritePrefix(Flags, Pos);
    FW.WriteStr(ClassName);
    FW.WriteStr(ObjName);
    Properties(Depth);
    FW.WriteListEnd();
    while (IsObjectStart()) Object(Depth + 1);
    if (!IsIdent("end")) Error("'end' expected");
    // FEnd is the position just after this object's "end". The outermost object does not lex past
    // it, so Consumed leaves any following text in the input.
    FEnd = FPos;
    FW.WriteListEnd();
    if (Depth > 0) Next();
  }

  void Properties(int Depth) {
    while (AtProperty()) {
      FW.WriteStr(Name(true));
      Expect('=');
      Value(Depth);
    }
  }

  // Writes one value for the current token and advances past it. Depth counts enclosing lists and
  // collections against the same limit the reader applies.
  void Value(int Depth) {
    switch (FKind) {
      case tkInteger: FW.WriteInteger(FInt); Next(); return;
      case tkFloat: FW.WriteDouble(FFloat); Next(); return;
      case tkString: return String();
      case tkIdent: {
        if (FTokText.size() > MaxShortStr) Error("Identifier too long");
        // Non-finite floats are written as these names; elsewhere they are names like any other.
        if (FTokText == "NAN" || FTokText == "INF")
          FW.WriteDouble(FTokText == "NAN" ? std::numeric_limits<double>::quiet_NaN()
                                           : std::numeric_limits<double>::infinity());
        else
          FW.WriteIdent(FTokText);
        Next();
        return;
      }
      case tkSymbol: break;
      case tkEOF: Error("Unexpected end of file");
    }
    if (IsSym('[')) {
      Next();
      // Set members are written as short strings followed by an empty terminator. "[]" writes only
      // the terminator.
      FW.WriteValue(vaSet);
      if (!IsSym(']')) {
        while (true) {
          FW.WriteStr(Name(false));
          if (IsSym(']')) break;
          Expect(',');
        }
      }
      FW.WriteStr("");
      Next();
    } else if (IsSym('(')) {
      if (Depth + 1 >= MaxStreamDepth) Error("Objects, lists or collections nested too deeply");
      Next();
      FW.WriteListBegin();
      while (!IsSym(')')) Value(Depth + 1);
      FW.WriteListEnd();
      Next();
    } else if (IsSym('{')) {
      // The hex digits are read straight from the text after "{" by Binary, which stops just past
      // "}". Next then lexes what follows.
      Binary();
      Next();
    } else if (IsSym('<')) {
      if (Depth + 1 >= MaxStreamDepth) Error("Objects, lists or collections nested too deeply");
      Next();
      FW.WriteValue(vaCollection);
      while (!IsSym('>')) {
        if (!IsIdent("item")) Error("'item' expected");
        Next();
        FW.WriteListBegin();
        Properties(Depth + 1);
        if (!IsIdent("end")) Error("'end' expected");
        Next();
        FW.WriteListEnd();
      }
      FW.WriteListEnd();
      Next();
    } else {
      Error("Invalid property value");
    }
  }

  // Concatenates a string token and any "+"-joined string tokens, then picks the binary type. A
  // code of 0x80 or more makes a wide string; for example #233 gives a wide string, while a quoted
  // two-byte UTF-8 character gives a UTF-8 string. Codes below 0x80 count as ASCII bytes.
  void String() {
    std::vector<uint32_t> All;
    while (true) {
      All.insert(All.end(), FStr.begin(), FStr.end());
      Next();
      if (!IsSym('+')) break;
      Next();
      if (FKind != tkString) Error("String expected");
    }
    bool Wide = false, NonAscii = false;
    for (uint32_t U : All) {
      if (U & RawByte) NonAscii |= (U & 0xFF) >= 0x80;
      else Wide |= U >= 0x80;
    }
    if (Wide) {
      std::u16string W;
      std::string Run;
      // For a wide string, each run of quoted bytes is decoded as UTF-8 and each code becomes one
      // UTF-16 unit, in their original order.
      for (uint32_t U : All) {
        if (U & RawByte) {
          Run += static_cast<char>(U & 0xFF);
          continue;
        }
        if (!Run.empty()) W += Utf8ToUtf16(Run);
        Run.clear();
        W += static_cast<char16_t>(U);
      }
      if (!Run.empty()) W += Utf8ToUtf16(Run);
      FW.WriteWideString(W);
      return;
    }
    std::string S;
    S.reserve(All.size());
    for (uint32_t U : All) S += static_cast<char>(U & 0xFF);
    if (NonAscii) FW.WriteUTF8String(S);
    else FW.WriteString(S);
  }

  // Pairs hex digits into bytes, ignoring blanks and counting line breaks. An odd digit count or a
  // non-hex character is an error, reported at the line where it was found.
  void Binary() {
    std::vector<uint8_t> Data;
    int Hi = -1;
    while (true) {
      if (FPos >= FText.size()) Error("'}' expected");
      char C = FText[FPos++];
      if (C == '}') break;
      if (C == '\n') ++FLine;
      if (static_cast<unsigned char>(C) <= ' ') continue;
      int D = HexDigit(C);
      if (D < 0) {
        FTokLine = FLine;
        Error("Invalid binary value");
      }
      if (Hi < 0) {
        Hi = D;
      } else {
        Data.push_back(static_cast<uint8_t>(Hi * 16 + D));
        Hi = -1;
      }
    }
    if (Hi >= 0) Error("Invalid binary value");
    FW.WriteBinary(Data.data(), static_cast<int64_t>(Data.size()));
  }

  // A view of the caller's text, so the text must outlive the parser, as it does in
  // ObjectTextToBinary.
  std::string_view FText;
  TWriter& FW;
  size_t FPos = 0;
  size_t FEnd = 0;
  int FLine = 1;
  int FTokLine = 1;
  TTokenKind FKind = tkEOF;
  char FSym = 0;
  std::string FTokText;
  int64_t FInt = 0;
  double FFloat = 0;
  std::vector<uint32_t> FStr;
};

}  // namespace

void ObjectTextToBinary(TStream& In, TStream& Out) {
  // The rest of In from its current position is read as the text; a short read shrinks the text to
  // what arrived.
  int64_t Start = In.Position();
  int64_t Size = std::max<int64_t>(0, In.Size() - Start);
  std::string Text(static_cast<size_t>(Size), '\0');
  Size = std::max<int64_t>(0, In.Read(Text.data(), Size));
  Text.resize(static_cast<size_t>(Size));
  // Out sees nothing of a text that fails half-way.
  TMemoryStream Bin;
  // Parsing writes into a memory stream and only the finished result is copied to Out, so a parse
  // error leaves Out untouched.
  TWriter W(Bin);
  TTextParser P(Text, W);
  P.Run();
  W.FlushBuffer();
  Out.WriteBuffer(Bin.Memory(), Bin.Size());
  // In is repositioned to just past the outermost "end", so any text after the object can be read
  // next.
  In.SetPosition(Start + static_cast<int64_t>(P.Consumed()));
}
