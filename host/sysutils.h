// Exceptions, number helpers and string helpers shared by every module.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

// The base of every exception the system raises; carries a message for the user.
class Exception : public std::exception {
 public:
  explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const { return FMessage; }

 private:
  std::string FMessage;
};

// NOLINTNEXTLINE(bugprone-macro-parentheses): a class's name and its base, where no parentheses can stand
#define PICTAVO_EXCEPTION(Name, Base) class Name : public Base { public: using Base::Base; };

PICTAVO_EXCEPTION(EConvertError, Exception)
PICTAVO_EXCEPTION(EListError, Exception)
PICTAVO_EXCEPTION(EStreamError, Exception)
PICTAVO_EXCEPTION(EReadError, EStreamError)
PICTAVO_EXCEPTION(EWriteError, EStreamError)
PICTAVO_EXCEPTION(EFCreateError, EStreamError)
PICTAVO_EXCEPTION(EClassNotFound, Exception)
PICTAVO_EXCEPTION(EComponentError, Exception)
PICTAVO_EXCEPTION(EPropertyError, Exception)
PICTAVO_EXCEPTION(EInvalidOperation, Exception)
PICTAVO_EXCEPTION(EInvalidPointer, Exception)
PICTAVO_EXCEPTION(EOutOfResources, Exception)

// What a message says of a file: its name in UTF-8 whatever its bytes, as GLib shows file names (read as
// UTF-8, else in the locale's character set, or in those G_FILENAME_ENCODING names; a byte none of them
// reads shows as U+FFFD). Only what is shown changes: the file itself is still named by its bytes.
std::string DisplayFileName(std::string_view FileName);
// The system's reason for an error number ("Permission denied"), in the language of the locale in force
// and in UTF-8 whatever its character set.
std::string SystemErrorText(int Error);

// A file that cannot be opened: "Cannot open file "NAME". REASON", the name in its display form. Reason
// is the system's reason alone ("Permission denied"), for a message that names the file in its own way.
class EFOpenError : public EStreamError {
 public:
  EFOpenError(const std::string& FileName, std::string Reason)
      : EStreamError("Cannot open file \"" + DisplayFileName(FileName) + "\". " + Reason), FReason(std::move(Reason)) {}
  const std::string& Reason() const { return FReason; }

 private:
  std::string FReason;
};

// Pascal's Round: to the nearest integer, ties to even. NaN gives 0; out-of-range values saturate.
int32_t Round(double X);
int64_t Round64(double X);
// Pascal's Trunc: toward zero. NaN gives 0; out-of-range values saturate.
int32_t Trunc(double X);
int64_t Trunc64(double X);

// Locale-free number text ("." always): the shortest text that reads back to the same value.
std::string FloatToStr(double Value);
std::string SingleToStr(float Value);  // shortest text that reads back to the same single
// Reads a number with "." as decimal separator; raises EConvertError for anything else.
double StrToFloat(std::string_view S);
bool TryStrToFloat(std::string_view S, double& Value);

// The run-time library's integer parser: optional sign, decimal digits, or "$"/"0x" followed by
// hexadecimal digits; the result must fit in 32 bits (hexadecimal may use all 32 bits).
int32_t StrToInt(std::string_view S);
bool TryStrToInt(std::string_view S, int32_t& Value);
bool TryStrToInt64(std::string_view S, int64_t& Value);
std::string IntToStr(int64_t Value);
std::string IntToHex(uint64_t Value, int Digits);

// ASCII-only case handling (names, identifiers, extensions).
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
bool SameText(std::string_view A, std::string_view B);
int CompareText(std::string_view A, std::string_view B);
// Removes leading and trailing blanks and control characters (codes up to 32).
std::string Trim(std::string_view S);
bool IsValidIdent(std::string_view S);

// The folder of the running program with its trailing '/'; empty when it cannot be told.
std::string ProgramFolder();
