// The component text that the program reads on its way to the first picture is embedded with its binary
// form, made when the program was built: that form is what the streaming code makes of the text now, the
// main form is read from it, and a text registered in place of the built-in one is converted instead. Its
// pictures, decoded ahead on another thread, read as they would without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/window/converter_module.h"
#include "engine2d/filter_gdiplus.h"
#include "engine2d/registry.h"
#include "host/modules.h"
#include "host/resources.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "resources/resources.h"
#include "tests/scope_guards.h"

namespace {

std::vector<uint8_t> Bytes(TResourceData R) { return {R.Data, R.Data + R.Size}; }

std::vector<uint8_t> BinaryOfText(const uint8_t* Data, size_t Size) {
  TReadOnlyMemoryStream In(Data, static_cast<int64_t>(Size));
  TMemoryStream Out;
  ObjectTextToBinary(In, Out);
  return Out.Bytes();
}

TEST(BuiltForms, EqualWhatTheStreamingCodeMakesOfTheirTextNow) {
  const TAtScopeEnd Stop([] { StopModules(); });
  StartModule(ResourcesModule);
  const struct {
    const char *Name, *Type;
  } Texts[] = {{"TfrmMain", "FORMTEXT"}, {"default", "PXSTYLE"}};
  for (const auto& T : Texts) {
    SCOPED_TRACE(T.Name);
    const TResourceData Text = FindResource(T.Name, T.Type), Built = FindResourceBinaryForm(T.Name, T.Type);
    ASSERT_TRUE(Text);
    ASSERT_TRUE(Built);
    EXPECT_EQ(Bytes(Built), BinaryOfText(Text.Data, Text.Size));
  }
}

TEST(BuiltForms, TheMainFormIsReadFromTheBuiltFormOrFromATextInItsPlace) {
  const TAtScopeEnd Stop([] { StopModules(); });
  StartModule(ResourcesModule);
  StartModule(ConverterModule);
  const TResourceData Built = FindResourceBinaryForm("TfrmMain", "FORMTEXT");
  EXPECT_EQ(FindResource("TfrmMain", "FORMDATA").Data, Built.Data) << "the built form itself, not a copy";
  StopModules();

  static const std::string Other = "object frmMain: TfrmMain\n  Caption = 'other'\nend\n";
  StartModule(ResourcesModule);
  RegisterResource("TfrmMain", "FORMTEXT", reinterpret_cast<const uint8_t*>(Other.data()), Other.size());
  StartModule(ConverterModule);
  EXPECT_EQ(Bytes(FindResource("TfrmMain", "FORMDATA")),
            BinaryOfText(reinterpret_cast<const uint8_t*>(Other.data()), Other.size()));
}

}  // namespace
