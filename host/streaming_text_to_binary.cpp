// Component text to the binary component form: a parser over untrusted text (checked numbers and
// string codes, a clear error with the line number) that writes through the writer, so both forms
// always agree, down to the levels of nesting that the writer follows and bounds.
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

// Identifiers and digits are ASCII only. A byte above 0x7F is neither.
bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// This returns -1 for any character that is not a hex digit.
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// The parser is recursive descent with one token of lookahead. Next fills FKind and the token
// fields, and each grammar method expects its first token to be current and calls Next past what
// it consumes.
class TTextParser {
 public:
  TTextParser(std::string_view Text, TWriter& W) : FText(Text), FW(W) {}

  void Run() {
    // A leading three-byte marker matching this sequence is skipped before anything is lexed.
    if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
    FW.WriteSignature();
    Next();
    Object(false);
  }
  // FEnd is the text position just after the last "end" read, which is the root's.
  size_t Consumed() const { return FEnd; }

 private:
  enum TTokenKind { tkEOF, tkSymbol, tkIdent, tkInteger, tkFloat, tkString };
  // A string's pieces: bytes as written between quotes (bit 31 set) and character codes.
  static constexpr uint32_t RawByte = 0x80000000u;

  [[noreturn]] void Error(const std::string& Msg) const {
    // FTokLine is the line of the current token, not the lexer's line.
    throw EParserError("Line " + IntToStr(FTokLine) + ": " + Msg);
  }

  void SkipBlanks() {
    // Every byte up to and including space counts as blank, and only '\n' advances the line count.
    while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= ' ') {
      if (FText[FPos] == '\n') ++FLine;
      ++FPos;
    }
  }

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
    // A sign followed by a digit or '$' starts a number, so "-5" is one token. A '+' followed by
    // anything else is the concatenation symbol.
    if (IsDigit(C) || C == '$' || (Signed && (IsDigit(C1) || C1 == '$'))) return LexNumber();
    // "-INF" is negative infinity only when no identifier character follows. "-INFO" falls through
    // and fails as an invalid character.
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

  void LexIdent() {
    size_t Start = FPos;
    while (true) {
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
      // A dot joins parts only when a letter or '_' follows it. "Font.Size" is one token, while
      // "A.1" stops at "A".
      if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsIdentStart(FText[FPos + 1])) {
        ++FPos;
        continue;
      }
      break;
    }
    FTokText = std::string(FText.substr(Start, FPos - Start));
    FKind = tkIdent;
  }

  void LexNumber() {
    size_t Start = FPos;
    bool Neg = FText[FPos] == '-';
    if (FText[FPos] == '-' || FText[FPos] == '+') ++FPos;
    if (FPos < FText.size() && FText[FPos] == '$') {
      size_t H = ++FPos;
      while (FPos < FText.size() && HexDigit(FText[FPos]) >= 0) ++FPos;
      uint64_t U = 0;
      // Hex is parsed as unsigned. "$FF" gives 255, and more than 16 hex digits are out of range
      // and rejected.
      auto R = std::from_chars(FText.data() + H, FText.data() + FPos, U, 16);
      if (FPos == H || R.ec != std::errc() || (FPos < FText.size() && IsIdentChar(FText[FPos])))
        Error("Invalid number");
      FKind = tkInteger;
      // "-$1" gives 0 - 1, which wraps as uint64 and casts to -1.
      FInt = static_cast<int64_t>(Neg ? 0 - U : U);
      return;
    }
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    bool IsFloat = false;
    // A fraction needs a digit after the dot, and an exponent counts only when digits follow it.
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
    // A trailing identifier character or dot makes the number invalid, as in "12abc", "1.2.3" or
    // "5e".
    if (FPos < FText.size() && (IsIdentChar(FText[FPos]) || FText[FPos] == '.')) Error("Invalid number");
    // A leading '+' is dropped because from_chars does not accept it.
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
      // An integer beyond the int64 range is not an error. "9223372036854775808" falls through and
      // is read as a float.
      if (R.ec != std::errc() && R.ec != std::errc::result_out_of_range) Error("Invalid number");
    }
    double D = 0;
    auto R = std::from_chars(B, E, D);
    if (R.ec != std::errc() || R.ptr != E) Error("Invalid number");
    FKind = tkFloat;
    FFloat = D;
  }

  // Quoted parts and #codes with no blank between them form one token, so 'It''s'#13#10 is a
  // single string. A doubled quote inside quotes gives one quote, and a line break inside quotes
  // is an error.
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
            // The limit is checked after each digit, so the value cannot overflow. "#65536" fails
            // on its last digit.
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
  // Keywords match case-insensitively.
  bool IsIdent(std::string_view Word) const { return FKind == tkIdent && SameText(FTokText, Word); }
  bool IsObjectStart() const { return IsIdent("object") || IsIdent("inherited") || IsIdent("inline"); }
  // A property line: an identifier followed by "=".
  bool AtProperty() { return FKind == tkIdent && PeekChar() == '='; }

  // The writer follows the levels: where it refuses one, the text names the line that opens it.
  template <class F>
  void Open(int Line, F Write) {
    try {
      Write();
    } catch (const EWriteError& E) {
      // A refusal from the writer, such as a level past its bound, is reported at the line that
      // opens that level.
      FTokLine = Line;
      Error(E.Message());
    }
  }

  void Expect(char C) {
    if (!IsSym(C)) Error(std::string("'") + C + "' expected");
    Next();
  }

  std::string Name(bool Dotted) {
    if (FKind != tkIdent || (!Dotted && FTokText.find('.') != std::string::npos)) Error("Identifier expected");
    // Names are limited to MaxShortStr because they are written with a one-byte length.
    if (FTokText.size() > MaxShortStr) Error("Identifier too long");
    std::string S = FTokText;
    Next();
    return S;
  }

  // The root's "end" is the text's last token: nothing after it is read.
  void Object(bool Nested) {
    const int Line = FTokLine;
    TFilerFlags Flags;
    if (IsIdent("inherited")) Flags.Include(ffInherited);
    else if (IsIdent("inline")) Flags.Include(ffInline);
    else if (!IsIdent("object")) Error("'object' expected");
    Next();
    // "object Name: TClass" names the object. "object TClass" leaves ObjName empty, and an empty
    // name is written.
    std::string First = Name(false), ObjName, ClassName;
    if (IsSym(':')) {
      Next();
      ObjName = First;
      ClassName = Name(false);
    } else {
      ClassName = First;
    }
    // Without a prefix, the reader would take a class-name length of 0xF0 or more for a prefix
    // byte, whose high nibble is F.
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
    // Prefix, class name and object name are written in the order in which ReadPrefix and the two
    // ReadStr calls read them.
    Open(Line, [&] { FW.WritePrefix(Flags, Pos); });
    FW.WriteStr(ClassName);
    FW.WriteStr(ObjName);
    Properties();
    // This closes the property list. Child objects follow, and the second list end closes them,
    // matching the two lists that ReadData reads.
    FW.WriteListEnd();
    while (IsObjectStart()) Object(true);
    if (!IsIdent("end")) Error("'end' expected");
    FEnd = FPos;
    FW.WriteListEnd();
    // Only nested objects move past their "end". The root does not, so text after it is never
    // lexed.
    if (Nested) Next();
  }

  void Properties() {
    while (AtProperty()) {
      FW.WriteStr(Name(true));
      Expect('=');
      Value();
    }
  }

  void Value() {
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
      FW.WriteValue(vaSet);
      if (!IsSym(']')) {
        while (true) {
          FW.WriteStr(Name(false));
          if (IsSym(']')) break;
          Expect(',');
        }
      }
      // An empty string ends the set, matching ReadSet. "[]" writes only this terminator.
      FW.WriteStr("");
      Next();
    } else if (IsSym('(')) {
      Open(FTokLine, [&] { FW.WriteListBegin(); });
      Next();
      while (!IsSym(')')) Value();
      FW.WriteListEnd();
      Next();
    } else if (IsSym('{')) {
      Binary();
      Next();
    } else if (IsSym('<')) {
      Open(FTokLine, [&] { FW.WriteValue(vaCollection); });
      Next();
      // Each "item ... end" becomes a list of properties, and the final list end closes the
      // collection.
      while (!IsSym('>')) {
        if (!IsIdent("item")) Error("'item' expected");
        Next();
        FW.WriteListBegin();
        Properties();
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

  // Strings joined by '+', as in 'a' + 'b', form one value.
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
      // Any #code of 0x80 or more makes the value wide. Among quoted bytes, only bytes of 0x80 or
      // more make a narrow value UTF-8.
      if (U & RawByte) NonAscii |= (U & 0xFF) >= 0x80;
      else Wide |= U >= 0x80;
    }
    if (Wide) {
      std::u16string W;
      std::string Run;
      for (uint32_t U : All) {
        // Runs of quoted bytes are decoded as UTF-8, and each code is one UTF-16 unit. 'caf'#233
        // gives u"caf" followed by the unit 233.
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
    // In the narrow case every code is below 0x80, so U & 0xFF keeps it exact.
    for (uint32_t U : All) S += static_cast<char>(U & 0xFF);
    if (NonAscii) FW.WriteUTF8String(S);
    else FW.WriteString(S);
  }

  // This reads raw text from FPos, just after the '{' that Next consumed. Blanks may fall
  // anywhere, even inside a pair, so "A B" gives 0xAB, and an odd digit count is an error.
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
        // The line reported is the one holding the bad character.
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

  std::string_view FText;
  TWriter& FW;
  size_t FPos = 0;
  size_t FEnd = 0;
  // FLine is the lexer's current line, while FTokLine is the line the current token started on,
  // which errors report.
  int FLine = 1;
  int FTokLine = 1;
  TTokenKind FKind = tkEOF;
  char FSym = 0;
  std::string FTokText;
  int64_t FInt = 0;
  double FFloat = 0;
  // FStr holds the pieces of the current string token: tagged bytes and character codes.
  std::vector<uint32_t> FStr;
};

}  // namespace

void ObjectTextToBinary(TStream& In, TStream& Out) {
  int64_t Start = In.Position();
  // The rest of In is read into memory, and Text keeps only the bytes actually returned.
  int64_t Size = std::max<int64_t>(0, In.Size() - Start);
  std::string Text(static_cast<size_t>(Size), '\0');
  Size = std::max<int64_t>(0, In.Read(Text.data(), Size));
  Text.resize(static_cast<size_t>(Size));
  // Out sees nothing of a text that fails half-way.
  TMemoryStream Bin;
  TWriter W(Bin);
  TTextParser P(Text, W);
  P.Run();
  // The writer's buffered bytes must reach Bin before it is copied.
  W.FlushBuffer();
  Out.WriteBuffer(Bin.Memory(), Bin.Size());
  // In is left just after the root's "end", so data that follows the text stays for the next
  // reader.
  In.SetPosition(Start + static_cast<int64_t>(P.Consumed()));
}
