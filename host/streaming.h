// Component streaming: the binary component format (signature "TPF0"), its text form of nested
// `object` ... `end` blocks, the conversion between the two, and the reader and writer that fill and
// save components through their published properties and DefineProperties.
//
// Binary layout. A stream is "TPF0" followed by one object:
//   [prefix byte 0xF0 | flags, then the child position as an integer value when ffChildPos]
//   class name, object name               short strings: one length byte, then the bytes
//   properties: name (short string) + value, ended by an empty name (a zero byte)
//   child objects, ended by a zero byte
// A value is a TValueType byte followed by its payload (integers and floats little-endian):
//   vaInt8/16/32/64: the integer; vaSingle: 4-byte float; vaDouble: 8-byte double; vaExtended: the
//   10-byte extended type (read only); vaString/vaIdent: short string; vaLString/vaUTF8String:
//   32-bit byte count + bytes; vaWString: 32-bit count of UTF-16 units + units; vaFalse/vaTrue/vaNil:
//   nothing; vaBinary: 32-bit byte count + bytes; vaSet: names as short strings ended by an empty one;
//   vaList: values ended by vaNull; vaCollection: items, each vaList + properties + vaNull, then vaNull.
//
// Readers take their input as untrusted: nesting is bounded by MaxStreamDepth, every length is checked
// against the bytes present, and bad data raises EReadError (binary) or EParserError (text).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/streams.h"

class TCollection;

PICTAVO_EXCEPTION(EParserError, Exception)

// The numbering is that of the widely used component format. vaDouble holds an 8-byte IEEE double
// and stands in for vaExtended, which is read but never written; vaCurrency and vaDate are reserved.
PICTAVO_ENUM(TValueType, vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse,
             vaTrue, vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString,
             vaInt64, vaUTF8String, vaDouble)

PICTAVO_ENUM(TFilerFlag, ffInherited, ffChildPos, ffInline)
using TFilerFlags = TSet<TFilerFlag>;

// Objects, lists and collections nested deeper than this are refused by the readers, and by the
// writer, so that it never writes what cannot be read back. What a level is, the same for the reader,
// the writer and both conversions, in either form:
// - an object is one level below the object that holds it (the root is at level 1);
// - a list and a collection are each one level below the object, item or list that holds them;
// - a collection's items stand on the collection's level, and a sub-object's properties ("Fill.Color")
//   are properties of the object that holds the sub-object: neither takes a level;
// - a stream held in a property (a style in "ResourcesBin") counts on from the level of the object
//   that holds it: a load is refused as a whole when the streams read for it nest deeper together,
//   whichever reader comes past the limit.
constexpr int MaxStreamDepth = 128;

// The levels that one reader or writer has open, followed from the values as they go by, so that no
// part of streaming counts levels of its own. An object opens at its prefix (ReadPrefix, WritePrefix,
// also where the prefix is empty) and closes at the second end marker after it (the end of its
// properties, then of its children); a list and a collection open at their value type (vaList,
// vaCollection) and close at their end marker. Opening a level past the limit raises Refuse's error.
// A structure left open (a read or write that failed) gives its level back when the reader or writer
// goes, or when the property being read is skipped.
class TStreamLevels {
 public:
  using TRefuse = void (*)();
  explicit TStreamLevels(TRefuse Refuse) : FRefuse(Refuse) {}
  ~TStreamLevels() { Rewind(0); }
  TStreamLevels(const TStreamLevels&) = delete;
  TStreamLevels& operator=(const TStreamLevels&) = delete;

  void Object();
  void Value(TValueType Type);  // after the type of a value
  void End();                   // after an end marker

  // A property's value: it closes no structure that was open before it, and Rewind, or the end of the
  // scope, closes what it left open.
  class TScope {
   public:
    explicit TScope(TStreamLevels& Levels) : FLevels(Levels), FMark(Levels.FOpen.size()), FOldFloor(Levels.FFloor) {
      FLevels.FFloor = FMark;
    }
    ~TScope() {
      Rewind();
      FLevels.FFloor = FOldFloor;
    }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;
    void Rewind() { FLevels.Rewind(FMark); }

   private:
    TStreamLevels& FLevels;
    size_t FMark;
    size_t FOldFloor;
  };

 private:
  struct TOpen {
    uint8_t Ends;     // end markers still to come
    bool Counted;     // false for a collection's item
    bool Collection;  // its lists are its items
  };
  void Open(TOpen Structure);
  void Rewind(size_t Mark);

  std::vector<TOpen> FOpen;
  size_t FFloor = 0;
  TRefuse FRefuse;
};

// ---------------------------------------------------------------------------------------------
// The reader of the binary form.
//
// Ownership on failure: a reading error frees the component being read when the reader created it,
// and the root when ReadRootComponent created it (with everything it owns). Children read completely
// before the error stay owned by the reader's Owner; a caller that passed its own root frees that
// root when it gives up on it.
class TReader : public TFiler {
 public:
  // Called with each component's name from the stream (the root's included) before it is set; the
  // handler may change it.
  using TSetNameEvent = std::function<void(TReader& Reader, TComponent* Component, std::string& Name)>;
  // Called for an error while a property is read (unknown property, bad value, a setter's exception,
  // an unresolved reference or event). Setting Handled skips the property's whole value and reading
  // goes on; otherwise the reader raises EReadError.
  using TReaderError = std::function<void(TReader& Reader, const std::string& Message, bool& Handled)>;
  // May supply the class for a class name in the stream; the class registry is asked otherwise.
  using TFindComponentClassEvent =
      std::function<void(TReader& Reader, const std::string& ClassName, const TClassInfo*& ComponentClass)>;

  // Reads from the stream's current position, through a buffer of BufSize bytes.
  explicit TReader(TStream& Stream, int BufSize = 4096);
  // Sets the stream's position right after the last byte the reader consumed.
  ~TReader() override;

  TComponent* Owner() const { return FOwner; }
  TComponent* Parent() const { return FParent; }
  void SetParent(TComponent* Value) { FParent = Value; }
  TComponent* Root() const { return FRoot; }
  void SetRoot(TComponent* Value) { FRoot = Value; }

  TSetNameEvent OnSetName;
  TReaderError OnError;
  TFindComponentClassEvent OnFindComponentClass;

  // Reads a whole stream: signature, the root object with its properties and children, then fixes up
  // component references and event bindings by name and calls Loaded on every component read, in
  // read order. Root nil: the root is created from the class name in the stream (no owner). Children
  // are created with the reader's Owner (the root when none was set), get SetParentComponent with the
  // component they are nested in, and are read. Returns the root.
  TComponent* ReadRootComponent(TComponent* Root);
  // Reads one object (prefix, class, name, properties, children) into Component, or into a new
  // component when it is nil. Part of ReadRootComponent; fix-ups and Loaded are left to the caller.
  TComponent* ReadComponent(TComponent* Component);
  // Reads the properties and children of Instance.
  void ReadData(TComponent* Instance);
  // Reads one property (name and value) into Instance.
  void ReadProperty(TPersistent* Instance);

  // Raises EReadError "Invalid stream format" unless the next four bytes are "TPF0".
  void ReadSignature();
  // Begins an object, and its level (see TStreamLevels).
  void ReadPrefix(TFilerFlags& Flags, int& AChildPos);
  // A short string: class names, component names, property names, identifiers.
  std::string ReadStr();

  // Values. Each raises EReadError "Invalid property value" when the next value has another type.
  TValueType NextValue();  // peeks at the type of the next value
  TValueType ReadValue();  // consumes the type byte
  void CheckValue(TValueType Value);
  bool EndOfList();  // the next byte is the end marker
  void ReadListBegin();
  void ReadListEnd();
  int32_t ReadInteger();
  int64_t ReadInt64();
  bool ReadBoolean();
  double ReadFloat();  // any integer or float value
  float ReadSingle();
  double ReadDouble();
  std::string ReadString();  // any string value, as UTF-8
  std::u16string ReadWideString();  // any string value, as UTF-16
  std::string ReadIdent();  // an identifier, False, True, nil or Null
  uint32_t ReadSet(const TEnumInfo& Info);
  std::vector<uint8_t> ReadBinary();
  // Replaces the items of Collection with those in the stream.
  void ReadCollection(TCollection* Collection);
  // Skips one value of any type, nested lists and collections included.
  void SkipValue();

  // The logical position in the stream (buffered bytes not yet consumed excluded).
  int64_t Position() const { return FBase + FBufPos; }
  void SetPosition(int64_t Value);

  void DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                      std::function<void(TWriter&)> WriteData, bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, std::function<void(TStream&)> ReadData,
                            std::function<void(TStream&)> WriteData, bool HasData) override;

 private:
  // A reference met while reading, set once everything is read. A setter or Loaded may free what
  // was read, a collection read anew frees its items: their links read nil.
  struct TFixup {
    TWeak<TComponent> Component;  // the component being read when the reference was met
    TWeak<TPersistent> Instance;
    const TPropInfo* Prop;
    std::string Name;
  };

  void ReadBytes(void* Buffer, int64_t Count);
  void SkipBytes(int64_t Count);
  uint8_t PeekByte();
  bool FillBuffer();
  int64_t Remaining() const;
  int32_t ReadLength(int64_t UnitSize);
  int64_t ReadIntPayload(TValueType T);
  double ReadFloatPayload(TValueType T);
  void SkipCollectionBody();

  const TClassInfo& FindComponentClass(const std::string& ClassName);
  void SetCompName(TComponent* Component, std::string Name);
  void ReadPropPath(TPersistent* Instance, const std::string& Path);
  void ReadPropValue(TPersistent* Instance, const TPropInfo& Prop);
  void PropertyError(const std::string& Message, const std::string& Where);
  void Track(TComponent* Component, bool Existing);
  void FixupReferences();
  TComponent* FindReference(const std::string& Name) const;
  void BeginRead();
  void EndRead(bool Failed);

  TStream& FStream;
  std::vector<uint8_t> FBuf;
  int64_t FBase = 0;   // stream position of FBuf[0]
  int64_t FBufPos = 0;
  int64_t FBufLen = 0;
  int64_t FStreamSize = 0;

  TComponent* FOwner = nullptr;
  TWeak<TComponent> FParent;
  TWeak<TComponent> FRoot;
  TWeak<TComponent> FCurrent;
  std::string FPropName;  // the defined property being looked for
  bool FPropFound = false;
  std::vector<TWeak<TComponent>> FLoaded;
  std::vector<TFixup> FFixups;
  bool FReading = false;  // between BeginRead and EndRead
  TStreamLevels FLevels;
};

// ---------------------------------------------------------------------------------------------
// The writer of the binary form.
class TWriter : public TFiler {
 public:
  explicit TWriter(TStream& Stream, int BufSize = 4096);
  // Flushes what is still buffered, unless an exception is on its way (errors are lost here: call
  // FlushBuffer to see them).
  ~TWriter() override;

  TComponent* Root() const { return FRoot; }
  void SetRoot(TComponent* Value) { FRoot = Value; }

  // Writes the signature and Root with its stored properties and the children that GetChildren lists,
  // nested. With an Ancestor, only what differs from it is written; children that the ancestor has
  // under the same name are marked inherited.
  void WriteDescendent(TComponent* Root, TComponent* Ancestor = nullptr);
  void WriteRootComponent(TComponent* Root) { WriteDescendent(Root, nullptr); }
  void WriteComponent(TComponent* Component, TComponent* Ancestor = nullptr);
  // The published properties of Instance (omitting defaults, values equal to Ancestor's, not stored and
  // read-only ones; sub-objects as dotted names) and its DefineProperties. No end marker.
  void WriteProperties(TPersistent* Instance, TPersistent* Ancestor = nullptr);

  void WriteSignature();
  // Begins an object, and its level (see TStreamLevels).
  void WritePrefix(TFilerFlags Flags, int AChildPos);
  void WriteStr(std::string_view S);  // short string; raises EWriteError beyond 255 bytes

  // Values.
  void WriteValue(TValueType Value);
  void WriteListBegin();
  void WriteListEnd();
  void WriteInteger(int64_t Value);  // in the smallest integer type that holds it
  void WriteBoolean(bool Value);
  void WriteFloat(double Value);  // as vaDouble
  void WriteSingle(float Value);
  void WriteDouble(double Value);
  void WriteString(std::string_view Value);  // UTF-8 (vaString/vaLString when ASCII)
  void WriteUTF8String(std::string_view Value);
  void WriteWideString(std::u16string_view Value);
  void WriteIdent(std::string_view Ident);  // False, True and nil become their own value types
  void WriteSet(const TEnumInfo& Info, uint32_t Bits);
  void WriteBinary(const void* Data, int64_t Size);
  void WriteCollection(TCollection* Value);

  void WriteBuffer(const void* Data, int64_t Count);
  void FlushBuffer();
  int64_t Position() const;

  void DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                      std::function<void(TWriter&)> WriteData, bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, std::function<void(TStream&)> ReadData,
                            std::function<void(TStream&)> WriteData, bool HasData) override;

 private:
  void WriteInt32(int32_t V);
  void WriteLength(int64_t Count);
  void WritePropName(const std::string& Name);
  void WriteProperty(TPersistent* Instance, const TPropInfo& Prop, TPersistent* Ancestor);
  std::string ReferenceName(TComponent* C) const;
  bool CollectionsEqual(TCollection* A, TCollection* B);

  TStream& FStream;
  std::string FBuf;
  size_t FBufSize;
  TComponent* FRoot = nullptr;
  TComponent* FRootAncestor = nullptr;
  std::string FPropPath;  // prefix of sub-object properties ("Fill.")
  TStreamLevels FLevels;
};

// ---------------------------------------------------------------------------------------------
// Text form.
//
//   object Name: TClass            (the name and ": " are left out for a nameless object)
//     Prop = value                 one property a line, two blanks of indentation a level
//     Fill.Color = '#FF505050'     sub-object properties by dotted name
//     object Child: TChildClass
//     end
//   end
//
// Values: integers; floats with "." (NAN, INF, -INF); strings in single quotes with '' for a quote,
// #nnn for a character code (control characters, and every non-ASCII UTF-16 unit of a wide string;
// UTF-8 text is written as it is), pieces joined by "+" across lines; identifiers (True, False, nil,
// enumeration values, component and method names); sets [a, b]; lists ( ... ); binary {hex};
// collections < item ... end >.

// Converts the object in text form at In's position into the binary form at Out's position; In is
// left after the object's final "end". Raises EParserError "Line N: message" for bad text.
void ObjectTextToBinary(TStream& In, TStream& Out);
// Converts the binary object at In's position into text at Out's position; EReadError for bad data.
void ObjectBinaryToText(TStream& In, TStream& Out);
