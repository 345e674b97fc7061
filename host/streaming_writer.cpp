// The writer of the binary component form: buffered values in the smallest type that holds them,
// components with their stored published and defined properties, children through GetChildren,
// and only what differs from an ancestor when a descendant is written.
#include "host/streaming.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "host/collection.h"
#include "host/streaming_internal.h"
#include "host/utf.h"

using namespace streaming_detail;

// BufSize is clamped to 16 bytes through 1 MiB, so a request of 4 gives a 16-byte buffer and one
// of 10,000,000 gives 1,048,576 bytes. FLevels is built with RaiseTooDeep instantiated for
// EWriteError.
TWriter::TWriter(TStream& Stream, int BufSize)
    : FStream(Stream),
      FBufSize(static_cast<size_t>(std::clamp(BufSize, 16, 1 << 20))),
      FLevels(RaiseTooDeep<EWriteError>) {
  // Reserving the full size up front means appends within FBufSize never reallocate.
  FBuf.reserve(FBufSize);
}

TWriter::~TWriter() {
  // While an exception is unwinding, the buffered tail is dropped rather than flushed, so a failed
  // write adds no further bytes to the stream. Otherwise the destructor flushes but swallows any
  // error, because a destructor must not throw.
  if (std::uncaught_exceptions() > 0) return;  // no tail of a write that failed
  try {
    FlushBuffer();
  } catch (...) {
    // Callers that need to know call FlushBuffer themselves.
  }
}

// Bytes that would overflow the buffer flush it first. Data at least as large as the buffer then
// goes straight to the stream, and smaller data is appended. With FBufSize 16 and 10 bytes
// pending, Count 8 flushes (18 > 16) and then buffers 8 bytes, while Count 20 flushes and then
// writes 20 bytes directly.
void TWriter::WriteBuffer(const void* Data, int64_t Count) {
  if (Count <= 0) return;
  if (FBuf.size() + static_cast<size_t>(Count) > FBufSize) FlushBuffer();
  // The flush above runs before any direct write, so earlier buffered bytes always precede the
  // large block in the stream.
  if (static_cast<size_t>(Count) >= FBufSize) {
    FStream.WriteBuffer(Data, Count);
    return;
  }
  FBuf.append(static_cast<const char*>(Data), static_cast<size_t>(Count));
}

void TWriter::FlushBuffer() {
  if (FBuf.empty()) return;
  std::string B;
  // The pending bytes are swapped out before the stream write. If that write throws, FBuf is
  // already empty and the lost bytes are not sent again by a later flush.
  B.swap(FBuf);
  FBuf.reserve(FBufSize);
  FStream.WriteBuffer(B.data(), static_cast<int64_t>(B.size()));
}

// Adds the bytes still held in FBuf, so the result is the offset at which the next byte will land
// in the stream.
int64_t TWriter::Position() const { return FStream.Position() + static_cast<int64_t>(FBuf.size()); }

void TWriter::WriteValue(TValueType Value) {
  // Each tag byte is reported to FLevels before it is buffered. Writers that emit a tag inside
  // their own byte array, such as WriteInteger, do not pass through here.
  FLevels.Value(Value);
  auto B = static_cast<uint8_t>(Value);
  WriteBuffer(&B, 1);
}

// Raw 4-byte little-endian value with no tag byte, used for lengths.
void TWriter::WriteInt32(int32_t V) {
  uint8_t B[4];
  StoreLE(B, static_cast<uint32_t>(V), 4);
  WriteBuffer(B, 4);
}

void TWriter::WriteLength(int64_t Count) {
  // The length field is a signed 32-bit count, so negative sizes and sizes above 2,147,483,647 are
  // rejected before any byte is written.
  if (Count < 0 || Count > std::numeric_limits<int32_t>::max()) throw EWriteError("Value too large to stream");
  WriteInt32(static_cast<int32_t>(Count));
}

void TWriter::WriteSignature() { WriteBuffer(Signature, 4); }

void TWriter::WritePrefix(TFilerFlags Flags, int AChildPos) {
  FLevels.Object();
  // An empty flag set writes nothing. Otherwise a single byte 0xF0 carries the low three flag bits
  // (flag bits 0b001 give 0xF1), followed by a tagged integer when ffChildPos is set.
  if (Flags.Empty()) return;
  auto B = static_cast<uint8_t>(0xF0 | (Flags.Bits() & 0x07));
  WriteBuffer(&B, 1);
  if (Flags.Contains(ffChildPos)) WriteInteger(AChildPos);
}

void TWriter::WriteStr(std::string_view S) {
  // One length byte followed by the raw bytes, with no tag. A name over MaxShortStr is rejected,
  // and only its first 40 characters are quoted in the message.
  if (S.size() > MaxShortStr) throw EWriteError("Name too long to stream: " + std::string(S.substr(0, 40)) + "...");
  auto Len = static_cast<uint8_t>(S.size());
  WriteBuffer(&Len, 1);
  WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

void TWriter::WriteListBegin() { WriteValue(vaList); }
void TWriter::WriteListEnd() {
  // The vaNull tag passes through WriteValue like any other tag, and FLevels.End then closes the
  // current level.
  WriteValue(vaNull);
  FLevels.End();
}

void TWriter::WriteInteger(int64_t Value) {
  uint8_t B[9];
  int N;
  // Picks the smallest payload of 1, 2, 4 or 8 bytes that holds the value. 100 becomes vaInt8
  // followed by 64, 200 becomes vaInt16 followed by C8 00, -129 also needs vaInt16, and 70000
  // takes vaInt32.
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
  // Dropping the upper bytes keeps the value, because the range check above guarantees it fits in
  // N bytes in two's complement. For example, -2 as vaInt8 stores FE.
  StoreLE(B + 1, static_cast<uint64_t>(Value), N);
  WriteBuffer(B, N + 1);
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

void TWriter::WriteSingle(float Value) {
  uint8_t B[5];
  B[0] = vaSingle;
  uint32_t U;
  // The float's bit pattern is copied with memcpy and stored little-endian after the vaSingle tag.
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

// Floats are always written in the 8-byte double form.
void TWriter::WriteFloat(double Value) { WriteDouble(Value); }

void TWriter::WriteString(std::string_view Value) {
  // Any byte of 0x80 or above selects the UTF-8 form with a 32-bit length. Pure ASCII up to
  // MaxShortStr uses vaString with a one-byte length, and longer ASCII uses vaLString. An empty
  // string counts as ASCII and becomes vaString with length 0.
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

void TWriter::WriteWideString(std::u16string_view Value) {
  WriteValue(vaWString);
  // The length counts UTF-16 code units, not bytes. Each unit is written low byte first, so "A"
  // becomes 41 00.
  WriteLength(static_cast<int64_t>(Value.size()));
  std::string B(Value.size() * 2, '\0');
  for (size_t I = 0; I < Value.size(); ++I) {
    B[2 * I] = static_cast<char>(Value[I] & 0xFF);
    B[2 * I + 1] = static_cast<char>(Value[I] >> 8);
  }
  WriteBuffer(B.data(), static_cast<int64_t>(B.size()));
}

void TWriter::WriteIdent(std::string_view Ident) {
  // The comparison ignores case, so "TRUE", "false" and "NIL" become their one-byte tags with no
  // name written. Every other identifier is written as vaIdent plus a short string.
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

void TWriter::WriteSet(const TEnumInfo& Info, uint32_t Bits) {
  WriteValue(vaSet);
  // Names of the set bits are written in enumeration order as short strings, and an empty name
  // ends the set. Only the first 32 members can appear, so Bits 5 writes the names of members 0
  // and 2.
  for (int I = 0; I < Info.Count() && I < 32; ++I)
    if (Bits & (uint32_t(1) << I)) WriteStr(Info.Names[static_cast<size_t>(I)]);
  WriteStr("");
}

void TWriter::WriteBinary(const void* Data, int64_t Size) {
  WriteValue(vaBinary);
  // A Size of 0 writes the tag and a zero length, after which WriteBuffer writes no bytes.
  WriteLength(Size);
  WriteBuffer(Data, Size);
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(vaCollection);
  std::string OldPath;
  // FPropPath is cleared while items are written, so item property names carry no prefix from the
  // owning property. The old path is swapped back on success and on exception.
  OldPath.swap(FPropPath);
  try {
    for (int I = 0; I < Value->Count(); ++I) {
      WriteListBegin();
      // Items are written with no ancestor, so each item writes every property that differs from
      // its default.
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

// Prefixes the current dotted path, so FPropPath "Font." and Name "Size" give "Font.Size". The
// whole path must still fit MaxShortStr.
void TWriter::WritePropName(const std::string& Name) { WriteStr(FPropPath + Name); }

std::string TWriter::ReferenceName(TComponent* C) const {
  // An unnamed component has no reference name. A component that is the root, has no owner, is
  // owned by the root or by the root's owner, or has an unnamed owner is referred to by its bare
  // name. Anything else is qualified, for example "Form2.Button1".
  if (C->Name().empty()) return std::string();
  TComponent* O = C->Owner();
  if (C == FRoot || !O || O == FRoot || (FRoot && O == FRoot->Owner()) || O->Name().empty()) return C->Name();
  return O->Name() + "." + C->Name();
}

bool TWriter::CollectionsEqual(TCollection* A, TCollection* B) {
  if (A->Count() != B->Count()) return false;
  // Counts are compared first as a shortcut. Otherwise both collections are written by separate
  // writers sharing FRoot, and the byte images are compared, so equality means equality in
  // streamed form. Each writer is flushed explicitly so that a write error is raised rather than
  // swallowed by the destructor.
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
  // Read-only properties are skipped, except object properties, whose sub-object is written
  // through its getter.
  if (Prop.Kind != pkObject && Prop.ReadOnly()) return;
  if (!Prop.IsStored(Instance)) return;
  // An ancestor of a class that does not declare the property cannot be read through it. It is
  // dropped, and the value is compared against the default instead.
  if (Ancestor && !Ancestor->InheritsFrom(*Prop.Declarer)) Ancestor = nullptr;
  switch (Prop.Kind) {
    case pkInteger: case pkBool: case pkEnum: case pkSet: {
      int64_t V = Prop.GetOrd(Instance);
      // With an ancestor, the value is written only when it differs from the ancestor's. Without
      // one, it is written only when it is not the property's default.
      if (Ancestor ? V == Prop.GetOrd(Ancestor) : Prop.IsDefaultValue(Instance)) return;
      WritePropName(Prop.Name);
      if (Prop.Kind == pkBool) WriteBoolean(V != 0);
      else if (Prop.Kind == pkSet) WriteSet(*Prop.Enum, static_cast<uint32_t>(V));
      else if (Prop.Kind == pkEnum && V >= 0 && V < Prop.Enum->Count())
        WriteIdent(Prop.Enum->Names[static_cast<size_t>(V)]);
      else
        WriteInteger(V);  // an integer, or an enumeration's value without a name
      return;
    }
    case pkSingle: {
      auto V = static_cast<float>(Prop.GetFloat(Instance));
      // Both sides are converted to float before comparing, so doubles that round to the same
      // single count as equal.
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
        // A collection is written when it differs in streamed form from the ancestor's collection
        // or, with no ancestor collection, when it has any items.
        if (AncColl ? CollectionsEqual(Coll, AncColl) : Coll->Count() == 0) return;
        WritePropName(Prop.Name);
        WriteCollection(Coll);
        return;
      }
      auto* Per = As<TPersistent>(Sub);
      // A sub-object that is not a TPersistent writes nothing.
      if (!Per) return;
      std::string OldPath = FPropPath;
      // Sub-object properties are written inline under a dotted name, for example "Font.Color",
      // with no entry of their own. The path is restored afterwards even if a write throws.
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
      if (Ancestor) {
        auto* AC = As<TComponent>(Prop.GetObj(Ancestor));
        // Nothing is written when both references are nil, or when both are set and their
        // reference names match ignoring case. A nil reference is written as vaNil only to
        // override an ancestor that had one.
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
      std::string Name = R.Assigned() ? R.Method->Name : std::string();
      // Method names are compared ignoring case. An unassigned handler writes vaNil only when the
      // ancestor had one.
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

void TWriter::WriteProperties(TPersistent* Instance, TPersistent* Ancestor) {
  // Published properties are written in the order Props() gives. DefineProperties then runs with
  // FAncestor set to Ancestor, so its callbacks can compare against it. The previous FAncestor is
  // restored afterwards, including on exception, because WriteProperties nests through object
  // properties and collections.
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
  // csWriting is set for the duration of the call and cleared only if it was clear on entry, so
  // nested or repeated writes of the same component leave it set.
  bool WasWriting = Component->ComponentState().Contains(csWriting);
  Component->SetWriting(true);
  try {
    const std::string& ClassName = Component->ClassName();
    const std::string& Name = Component->Name();
    // A length byte of 0xF0 and above would read as a prefix.
    if (ClassName.size() >= 0xF0 || Name.size() >= 0xF0) throw EWriteError("Name too long to stream: " + Name);
    // The layout is: optional prefix, class name, component name, properties, vaNull, each child
    // recursively, vaNull.
    TFilerFlags Flags;
    if (Ancestor) Flags.Include(ffInherited);
    WritePrefix(Flags, 0);
    WriteStr(ClassName);
    WriteStr(Name);
    WriteProperties(Component, Ancestor);
    WriteListEnd();
    std::vector<TComponent*> Children, AncChildren;
    // Children are enumerated relative to FRoot and ancestor children relative to FRootAncestor,
    // and null entries are dropped.
    Component->GetChildren([&](TComponent* C) { if (C) Children.push_back(C); }, FRoot);
    if (Ancestor) Ancestor->GetChildren([&](TComponent* C) { if (C) AncChildren.push_back(C); }, FRootAncestor);
    for (TComponent* C : Children) {
      TComponent* AC = nullptr;
      // A child is paired with the ancestor child of the same name, ignoring case, and the last
      // match wins. An unnamed or unmatched child gets no ancestor, so it is written whole and
      // without ffInherited.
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

void TWriter::WriteDescendent(TComponent* Root, TComponent* Ancestor) {
  // The FLevels scope spans the whole tree. FRoot and FRootAncestor are set before any reference
  // or event is written, because ReferenceName and the event check read them.
  const TStreamLevels::TScope Stream(FLevels);
  FRoot = Root;
  FRootAncestor = Ancestor;
  WriteSignature();
  WriteComponent(Root, Ancestor);
  FlushBuffer();
}

void TWriter::DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                             std::function<void(TWriter&)> WriteData, bool HasData) {
  (void)ReadData;
  // ReadData is ignored when writing. Nothing is written, not even the name, when HasData is false
  // or there is no write callback.
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  // The name is written outside the scope, and the callback's values are written inside it.
  const TStreamLevels::TScope Value(FLevels);
  WriteData(*this);
}

void TWriter::DefineBinaryProperty(const std::string& Name, std::function<void(TStream&)> ReadData,
                                   std::function<void(TStream&)> WriteData, bool HasData) {
  (void)ReadData;
  if (!HasData || !WriteData) return;
  // The callback writes into a memory stream first, so the length is known before the vaBinary
  // header. If the callback throws, no name has been written yet.
  TMemoryStream M;
  WriteData(M);
  WritePropName(Name);
  WriteBinary(M.Memory(), M.Size());
}
