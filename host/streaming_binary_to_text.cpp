// Binary component form to component text: nested object ... end blocks, values as the text
// reader takes them back (strings quoted and split into short pieces, binary data as hex lines),
// numbers without the locale. The binary input is untrusted and read under the reader's checks.
#include "host/streaming.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "host/collection.h"
#include "host/streaming_internal.h"
#include "host/utf.h"

using namespace streaming_detail;

namespace {

// The limit counts characters for byte strings, that is UTF-8 lead bytes, and counts UTF-16 units
// for wide strings.
constexpr size_t MaxStringChunk = 64;  // characters of a string per text line
constexpr size_t BinaryBytesPerLine = 32;

// Builds one piece of a string literal, opening a quote before each printable run and closing it
// before each #code, so a, tab, b gives 'a'#9'b'.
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
  // Closes any open quote and hands over the piece, leaving the quoter empty and unquoted for the
  // next piece. A piece with no characters becomes '' so that it is still a literal the text
  // reader accepts.
  std::string Take() {
    Quote(false);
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
  std::vector<std::string> Chunks;
  TQuoter Q;
  size_t Chars = 0;
  for (char C : S) {
    auto B = static_cast<unsigned char>(C);
    // A byte of the form 10xxxxxx continues a character, so pieces only break before a lead byte.
    // A piece closes when a 65th character starts: a 130-character string gives pieces of 64, 64
    // and 2.
    bool Starts = (B & 0xC0) != 0x80;
    if (Starts && Chars == MaxStringChunk) {
      Chunks.push_back(Q.Take());
      Chars = 0;
    }
    if (Starts) ++Chars;
    // Only control bytes and DEL become codes. Non-ASCII bytes pass through unchanged, so the
    // UTF-8 text stays readable.
    if (B < 32 || B == 127) Q.Code(B);
    else Q.Printable(C);
  }
  Chunks.push_back(Q.Take());
  return Chunks;
}

// Wide strings keep the text ASCII: every unit outside printable ASCII is a character code.
std::vector<std::string> WideStringChunks(std::u16string_view S) {
  std::vector<std::string> Chunks;
  TQuoter Q;
  size_t Units = 0;
  for (char16_t C : S) {
    if (Units == MaxStringChunk) {
      Chunks.push_back(Q.Take());
      Units = 0;
    }
    ++Units;
    // Every unit outside printable ASCII, surrogates included, becomes its own code, so é is
    // written as #233.
    if (C >= 32 && C < 127) Q.Printable(static_cast<char>(C));
    else Q.Code(C);
  }
  Chunks.push_back(Q.Take());
  return Chunks;
}

class TTextWriter {
 public:
  TTextWriter(TReader& R, std::string& S) : FR(R), FS(S) {}

  // Follows the binary layout in order: prefix, class, name, properties, then children. The
  // reader's level count bounds the recursion; the root is written at Level 0.
  void Object(int Level) {
    TFilerFlags Flags;
    int Pos;
    FR.ReadPrefix(Flags, Pos);
    std::string ClassName = FR.ReadStr();
    std::string Name = FR.ReadStr();
    // Names that are not identifiers are refused, since the text form could not be parsed back.
    if (!IsValidIdent(ClassName) || (!Name.empty() && !IsValidIdent(Name))) throw EReadError("Invalid stream format");
    Indent(Level);
    // ffInline wins over ffInherited when both flags are set.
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

  void Property(int Level) {
    std::string Name = FR.ReadStr();
    if (!IsDottedIdent(Name)) throw EReadError("Invalid property name");
    Indent(Level);
    FS += Name + " =";
    Value(Level, true);
    FS += '\n';
  }

  // A single piece stays on the property's line. Several pieces start on the next line one indent
  // deeper and are joined by " +" at each line end.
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
    // Strings are handled before the space is added, because a string of several pieces follows
    // the "=" with a line break instead.
    if (T == vaString || T == vaLString || T == vaUTF8String) return Strings(ByteStringChunks(FR.ReadString()), Level, AfterEq);
    if (T == vaWString) return Strings(WideStringChunks(FR.ReadWideString()), Level, AfterEq);
    if (AfterEq) FS += ' ';
    switch (T) {
      case vaInt8: case vaInt16: case vaInt32: case vaInt64: FS += IntToStr(FR.ReadInt64()); return;
      case vaSingle: FS += SingleToStr(FR.ReadSingle()); return;
      // An extended value is decoded to a double by the reader and written like any double.
      case vaDouble: case vaExtended: FS += FloatToStr(FR.ReadDouble()); return;
      case vaIdent: {
        std::string Id = FR.ReadIdent();
        if (!IsDottedIdent(Id)) throw EReadError("Invalid identifier");
        FS += Id;
        return;
      }
      case vaFalse: case vaTrue: case vaNil: FS += FR.ReadIdent(); return;
      case vaSet: {
        // The type byte is consumed here; the names then follow until the empty name that ends the
        // set.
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
      case vaBinary: {
        std::vector<uint8_t> Data = FR.ReadBinary();
        static const char* Hex = "0123456789ABCDEF";
        FS += '{';
        for (size_t I = 0; I < Data.size(); ++I) {
          // Every 32 bytes start a new indented line. Empty data gives {}.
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
      case vaCollection: {
        FR.ReadValue();
        FS += '<';
        while (!FR.EndOfList()) {
          // Each item is a vaList of properties ended by a zero byte, and the collection ends at
          // the zero byte after its last item.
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
      // vaNull, vaCurrency and vaDate have no text form and raise "Invalid property value".
      default: InvalidValue();
    }
  }

  TReader& FR;
  std::string& FS;
};

}  // namespace

void ObjectBinaryToText(TStream& In, TStream& Out) {
  std::string S;
  {
    TReader R(In);
    R.ReadSignature();
    TTextWriter(R, S).Object(0);
  }
  Out.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}
