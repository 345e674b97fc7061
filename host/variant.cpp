/*
 * Reads the value a TVariant holds as the kind the caller asks for. Empty reads as false, 0, 0.0,
 * the empty string or nil. A UTF-16 string is turned into UTF-8 and then read as a string. An
 * object pointer converts only to Boolean (non-nil) and to Object. Any value with no reading
 * raises EConvertError.
 */
#include "host/variant.h"

#include "host/sysutils.h"
#include "host/utf.h"

bool TVariant::AsBool() const {
  switch (Kind()) {
    case vkEmpty: return false;
    case vkBool: return std::get<bool>(FValue);
    case vkInteger: return std::get<int64_t>(FValue) != 0;
    case vkFloat: return std::get<double>(FValue) != 0;
    case vkString: {
      const std::string& S = std::get<std::string>(FValue);
      // Only "True" and "False", in any ASCII case, are read; any other text, "1" included, falls
      // through to the EConvertError below.
      if (SameText(S, "True")) return true;
      if (SameText(S, "False")) return false;
      break;
    }
    case vkWString: return TVariant(Utf16ToUtf8(std::get<std::u16string>(FValue))).AsBool();
    case vkObject: return std::get<TObject*>(FValue) != nullptr;
  }
  throw EConvertError("Could not convert variant to Boolean");
}

int64_t TVariant::AsInteger() const {
  switch (Kind()) {
    case vkEmpty: return 0;
    case vkBool: return std::get<bool>(FValue) ? 1 : 0;
    case vkInteger: return std::get<int64_t>(FValue);
    // Round64 rounds ties to even, so 2.5 gives 2 and 3.5 gives 4; NaN gives 0.
    case vkFloat: return Round64(std::get<double>(FValue));
    case vkString: {
      int64_t V;
      if (TryStrToInt64(std::get<std::string>(FValue), V)) return V;
      break;
    }
    case vkWString: return TVariant(Utf16ToUtf8(std::get<std::u16string>(FValue))).AsInteger();
    case vkObject: break;
  }
  throw EConvertError("Could not convert variant to Integer");
}

double TVariant::AsFloat() const {
  switch (Kind()) {
    case vkEmpty: return 0;
    case vkBool: return std::get<bool>(FValue) ? 1 : 0;
    case vkInteger: return static_cast<double>(std::get<int64_t>(FValue));
    case vkFloat: return std::get<double>(FValue);
    // StrToFloat raises EConvertError itself for text that is no number, so the string cases need
    // no break.
    case vkString: return StrToFloat(std::get<std::string>(FValue));
    case vkWString: return StrToFloat(Utf16ToUtf8(std::get<std::u16string>(FValue)));
    case vkObject: break;
  }
  throw EConvertError("Could not convert variant to Double");
}

std::string TVariant::AsString() const {
  switch (Kind()) {
    case vkEmpty: return "";
    case vkBool: return std::get<bool>(FValue) ? "True" : "False";
    case vkInteger: return IntToStr(std::get<int64_t>(FValue));
    case vkFloat: return FloatToStr(std::get<double>(FValue));
    case vkString: return std::get<std::string>(FValue);
    case vkWString: return Utf16ToUtf8(std::get<std::u16string>(FValue));
    case vkObject: break;
  }
  throw EConvertError("Could not convert variant to String");
}

std::u16string TVariant::AsWString() const {
  // The held text is returned as it is, because a round trip through AsString would turn lone
  // surrogates into U+FFFD.
  if (Kind() == vkWString) return std::get<std::u16string>(FValue);
  return Utf8ToUtf16(AsString());
}

TObject* TVariant::AsObject() const {
  // Empty reads as nil; every kind other than vkObject raises.
  if (Kind() == vkEmpty) return nullptr;
  if (Kind() == vkObject) return std::get<TObject*>(FValue);
  throw EConvertError("Could not convert variant to Object");
}
