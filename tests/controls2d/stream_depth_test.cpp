// 2D streams at the nesting limit (MaxStreamDepth, host/streaming.h): they load as text and as binary,
// save in both forms and read back the same; one level more, both forms refuse them alike, and the
// writer refuses the tree.
#include <gtest/gtest.h>

#include <string>

#include "controls2d/layouts.h"
#include "controls2d/memo.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "host/forms.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "tests/controls2d/style_fixture.h"

namespace {

const std::string TooDeep = "Objects, lists or collections nested too deeply";

std::string Layouts(int N, const std::string& Inner = "") {
  std::string S;
  for (int I = 0; I < N; ++I) S += "object TpxLayout\n";
  S += Inner;
  for (int I = 0; I < N; ++I) S += "end\n";
  return S;
}

std::string Bytes(TMemoryStream& S) { return std::string(S.Bytes().begin(), S.Bytes().end()); }

std::string Binary(const std::string& Text) {
  TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
  TMemoryStream Out;
  ObjectTextToBinary(In, Out);
  return Bytes(Out);
}

std::string Text(const std::string& Binary) {
  TReadOnlyMemoryStream In(Binary.data(), static_cast<int64_t>(Binary.size()));
  TMemoryStream Out;
  ObjectBinaryToText(In, Out);
  return Bytes(Out);
}

// One layout more around a stream, in either form: the binary one the parser would refuse to make.
std::string AroundText(const std::string& Text) { return "object TpxLayout\n" + Text + "end\n"; }
std::string AroundBinary(const std::string& Binary) {
  return std::string("TPF0\x09TpxLayout\0\0", 16) + Binary.substr(4) + '\0';
}

TpxObject* Load(const std::string& S, bool AsText) {
  TReadOnlyMemoryStream In(S.data(), static_cast<int64_t>(S.size()));
  return AsText ? LoadObjectFromText(nullptr, In) : LoadObjectFromBinary(nullptr, In);
}

std::string Save(TpxObject* O, bool AsText) {
  TMemoryStream Out;
  if (AsText)
    SaveObjectToText(O, Out);
  else
    SaveObjectToBinary(O, Out);
  return Bytes(Out);
}

template <class F>
void ExpectRefused(F Write) {
  try {
    Write();
    ADD_FAILURE() << "written";
  } catch (const EWriteError& E) {
    EXPECT_EQ(E.Message(), TooDeep);
  }
}

using StreamDepthTest = StyledTest;

TEST_F(StreamDepthTest, TreesAtTheLimitSaveAndReadBackInBothFormsAndOneLayoutMoreIsRefused) {
  struct Case {
    const char* What;
    std::string Text;
    int Levels;              // how the levels come together
    int Objects;             // saved
    const char* Kept;        // in what is saved, when given
    bool WriterTakesDeeper;  // the tree one layout deeper
  };
  const Case Cases[] = {
      {"128 nested layouts", Layouts(128), 128, 128, nullptr, false},
      // A memo stores its text, not its Lines: the writer has no list to refuse one layout deeper.
      {"a memo's Lines below 126 layouts",
       Layouts(126, "object TpxMemo\n  Lines.strings = (\n    'a'\n    'b')\nend\n"),
       126 + 1 + 1,  // the layouts, the memo, its Lines
       126 + 1, "Text = 'a'#13#10'b'", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    ASSERT_EQ(C.Levels, MaxStreamDepth);
    const std::string Bin = Binary(C.Text);
    std::string Saved[2];  // as binary, as text, from the text's load
    for (bool FromText : {true, false}) {
      TOwned<TpxObject> Loaded(Load(FromText ? C.Text : Bin, FromText));
      ASSERT_NE(Loaded, nullptr);
      for (bool AsText : {false, true}) {
        const std::string S = Save(Loaded.get(), AsText);
        TOwned<TpxObject> Again(Load(S, AsText));
        ASSERT_NE(Again, nullptr);
        EXPECT_EQ(Save(Again.get(), AsText), S);
        if (FromText)
          Saved[AsText] = S;
        else
          EXPECT_EQ(S, Saved[AsText]);
      }
    }
    EXPECT_EQ(Text(Saved[0]), Saved[1]);
    int Objects = 0;
    for (size_t At = 0; (At = Saved[1].find("object ", At)) != std::string::npos; ++At) ++Objects;
    EXPECT_EQ(Objects, C.Objects);
    if (C.Kept) {
      EXPECT_NE(Saved[1].find(C.Kept), std::string::npos) << Saved[1];
    }

    EXPECT_EQ(TOwned<TpxObject>(Load(AroundText(C.Text), true)), nullptr);
    EXPECT_EQ(TOwned<TpxObject>(Load(AroundBinary(Bin), false)), nullptr);
    TOwned<TpxObject> Deeper(Create<TpxLayout>(nullptr));
    Deeper->AddObject(Load(C.Text, true));
    if (C.WriterTakesDeeper)
      EXPECT_NO_THROW(Save(Deeper.get(), false));
    else
      ExpectRefused([&] { Save(Deeper.get(), false); });
  }
}

// A form holding a style, as the program's forms do, beside its scene's two nested layouts: the form,
// its TpxResources and a style of 126 nested layouts stand at the limit.
TEST_F(StreamDepthTest, AFormWithAStyleAtTheLimitSavesAndReadsBackAndAStyleOneLayoutDeeperIsRefused) {
  auto FormText = [](int StyleLayouts) {
    std::string Hex;
    for (unsigned char B : Binary(Layouts(StyleLayouts))) {
      Hex += "0123456789ABCDEF"[B >> 4];
      Hex += "0123456789ABCDEF"[B & 15];
    }
    return "object TForm\n"
           "  object Style: TpxResources\n"
           "    ResourcesBin = {" + Hex + "}\n"
           "  end\n"
           "  object TpxScene\n"
           "    Style = Style\n" +
           Layouts(2) +
           "  end\n"
           "end\n";
  };
  auto Read = [](const std::string& S, bool AsText) {
    const std::string B = AsText ? Binary(S) : S;
    TReadOnlyMemoryStream In(B.data(), static_cast<int64_t>(B.size()));
    return TOwned<TComponent>(TReader(In).ReadRootComponent(nullptr));
  };
  auto Write = [](TComponent* Form, bool AsText) {
    TMemoryStream Out;
    TWriter W(Out);
    W.WriteRootComponent(Form);
    W.FlushBuffer();
    return AsText ? Text(Bytes(Out)) : Bytes(Out);
  };
  const int StyleLayouts = MaxStreamDepth - 1 - 1;  // below the form and its TpxResources
  const std::string AtLimit = FormText(StyleLayouts);
  for (bool FromText : {true, false}) {
    SCOPED_TRACE(FromText ? "from text" : "from binary");
    TOwned<TComponent> Form = Read(FromText ? AtLimit : Binary(AtLimit), FromText);
    for (bool AsText : {false, true}) {
      const std::string S = Write(Form.get(), AsText);
      EXPECT_EQ(Write(Read(S, AsText).get(), AsText), S);
    }
    auto* Style = As<TpxResources>(Form->FindComponent("Style"));
    ASSERT_NE(Style, nullptr);
    TpxObject* Deepest = Style->Root();
    int Levels = 1 + 1 + 1;  // the form, its TpxResources, the style's root
    for (; Deepest->HasChildren(); Deepest = Deepest->GetChild(0)) ++Levels;
    EXPECT_EQ(Levels, MaxStreamDepth);
    Deepest->AddObject(Create<TpxLayout>(nullptr));
    ExpectRefused([&] { Write(Form.get(), false); });
  }
  const std::string Deeper = FormText(StyleLayouts + 1);
  for (bool AsText : {true, false}) {
    try {
      Read(AsText ? Deeper : Binary(Deeper), AsText);
      ADD_FAILURE() << "read";
    } catch (const EReadError& E) {
      EXPECT_EQ(E.Message(), TooDeep);
    }
  }
}

}  // namespace
