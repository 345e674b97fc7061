// The main form is read from the binary component form that the converter's start makes of its text,
// or of a text registered in its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/window/converter_module.h"
#include "host/modules.h"
#include "host/resources.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "resources/resources.h"
#include "tests/scope_guards.h"

namespace {

// Copies the resource's bytes so that two resources can be compared by value.
std::vector<uint8_t> Bytes(TResourceData R) { return {R.Data, R.Data + R.Size}; }

// The expected form: the text run through the same text-to-binary streaming routine.
std::vector<uint8_t> BinaryOfText(const uint8_t* Data, size_t Size) {
  TReadOnlyMemoryStream In(Data, static_cast<int64_t>(Size));
  TMemoryStream Out;
  ObjectTextToBinary(In, Out);
  return Out.Bytes();
}

TEST(FormData, TheMainFormIsReadFromItsTextOrFromATextInItsPlace) {
  // Modules are stopped at scope end even when an assertion returns early.
  const TAtScopeEnd Stop([] { StopModules(); });
  StartModule(ResourcesModule);
  StartModule(ConverterModule);
  const TResourceData Text = FindResource("TfrmMain", "FORMTEXT");
  ASSERT_TRUE(Text);
  EXPECT_EQ(Bytes(FindResource("TfrmMain", "FORMDATA")), BinaryOfText(Text.Data, Text.Size));
  // Stopped so the next converter start reads the text registered below.
  StopModules();

  // Static, so the registered bytes outlive the test body.
  static const std::string Other = "object frmMain: TfrmMain\n  Caption = 'other'\nend\n";
  StartModule(ResourcesModule);
  // Registered after the resources start and before the converter start, which converts it.
  RegisterResource("TfrmMain", "FORMTEXT", reinterpret_cast<const uint8_t*>(Other.data()), Other.size());
  StartModule(ConverterModule);
  EXPECT_EQ(Bytes(FindResource("TfrmMain", "FORMDATA")),
            BinaryOfText(reinterpret_cast<const uint8_t*>(Other.data()), Other.size()));
}

}  // namespace
