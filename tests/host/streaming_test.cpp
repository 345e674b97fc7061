/*
 * Tests component streaming through its three forms. A writer turns a component tree into a binary
 * stream, a converter turns that binary into indented text and back, and a reader rebuilds the
 * tree from binary, calling Loaded on each component it read once the whole stream is done. The
 * helpers below chain these steps, so most tests start from text, save to text and compare strings
 * exactly. TSNode publishes a property of every kind and defines binary and list properties of its
 * own, TSPoint defines a text property and TSHolder a nested stream. Together they cover omitted
 * defaults, ancestor diffs, error and name hooks, the depth limit shared by every form, and
 * cleanup after failed reads.
 */
#include "host/streaming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host/collection.h"
#include "host/scoped.h"

namespace {

PICTAVO_ENUM(TSAlign, saNone, saTop, saClient)
PICTAVO_ENUM(TSCorner, scTopLeft, scTopRight, scBottomLeft, scBottomRight)
using TSCorners = TSet<TSCorner>;

// A point streamed only through the defined text property "Point".
class TSPoint : public TPersistent {
  DECLARE_PUBLISHED(TSPoint, TPersistent)
 public:
  float X = 0, Y = 0;
  int PointReads = 0;
  // Defines "Point" with a reader, a writer and a flag that says whether to write it; the flag is
  // false at (0,0), so a default point leaves nothing in the stream.
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Point",
        [this](TReader& R) {
          std::string S = R.ReadString();
          ASSERT_EQ(S.front(), '(');
          size_t Comma = S.find(',');
          // Takes the text between '(' and the comma, and between the comma and the last
          // character: for "(1.5,-2)" the comma is at 4, which gives "1.5" and "-2".
          X = static_cast<float>(StrToFloat(S.substr(1, Comma - 1)));
          Y = static_cast<float>(StrToFloat(S.substr(Comma + 1, S.size() - Comma - 2)));
          // Counted so a test can tell that the defined property was read, once.
          ++PointReads;
        },
        [this](TWriter& W) { W.WriteString("(" + SingleToStr(X) + "," + SingleToStr(Y) + ")"); }, X != 0 || Y != 0);
  }
};
void TSPoint::Publish(TPublisher<TSPoint>& c) {
  // X and Y are published but never stored, so Point is their only form in a stream.
  c.Float("X", &TSPoint::X, &TSPoint::X).Stored(false);
  c.Float("Y", &TSPoint::Y, &TSPoint::Y).Stored(false);
}

class TSBrush : public TPersistent {
  DECLARE_PUBLISHED(TSBrush, TPersistent)
 public:
  // The brush owns its offset point and frees it. Offset has only a getter, so the point's values
  // are streamed under paths such as Fill.Offset.Point instead of replacing the object.
  TSBrush() { FOffset = Create<TSPoint>(); }
  ~TSBrush() override { Free(FOffset); }
  std::string Color = "#FF000000";
  TSPoint* Offset() const { return FOffset; }

 private:
  TSPoint* FOffset;
};
void TSBrush::Publish(TPublisher<TSBrush>& c) {
  c.String("Color", &TSBrush::Color, &TSBrush::Color).Default("#FF000000");
  c.Object("Offset", &TSBrush::Offset);
}

class TSNode;

class TSItem : public TCollectionItem {
  DECLARE_PUBLISHED(TSItem, TCollectionItem)
 public:
  std::string Caption;
  int Value = 0;
  TSNode* Link = nullptr;
  // Copies Caption and Value but not Link; a source of another class goes to the base Assign.
  void Assign(TPersistent* Source) override {
    auto* S = As<TSItem>(Source);
    if (!S) return inherited::Assign(Source);
    Caption = S->Caption;
    Value = S->Value;
  }
};

// A component with a published property of every kind, defined binary and list properties, and a
// tree of children that it lists for the writer and rebuilds through SetParentComponent.
class TSNode : public TComponent {
  DECLARE_PUBLISHED(TSNode, TComponent)
 public:
  // Each node owns its brush and a collection of TSItem that belongs to this node.
  explicit TSNode(TComponent* AOwner) : TComponent(AOwner) {
    FFill = Create<TSBrush>();
    FItems = Create<TOwnedCollection>(this, TSItem::StaticClass());
  }
  // Detaches its children and removes itself from its parent's list first, so neither side keeps a
  // pointer to a freed node, whichever is freed first.
  ~TSNode() override {
    for (TSNode* C : FChildren) C->FParentNode = nullptr;
    if (FParentNode) std::erase(FParentNode->FChildren, this);
    Free(FItems);
    Free(FFill);
  }

  int64_t Size = 0;
  TSAlign Align = saNone;
  bool Visible = true;
  TSCorners Corners{scTopLeft, scTopRight, scBottomLeft, scBottomRight};
  float Width = 50;
  double Ratio = 0;
  std::string Text;
  std::u16string Caption;
  std::string Secret;
  TSNode* Buddy = nullptr;
  TEvent<TObject*> OnClick;
  // Data and Lines are not published; they travel only as the defined properties below.
  std::vector<uint8_t> Data;
  std::vector<std::u16string> Lines;
  int Order = 0;

  TSBrush* Fill() const { return FFill; }
  TCollection* Items() const { return FItems; }
  TSNode* ParentNode() const { return FParentNode; }
  const std::vector<TSNode*>& Children() const { return FChildren; }
  int Version() const { return 3; }
  bool IsWidthStored() const { return Align != saClient; }
  void NodeClicked(TObject* Sender) { LastSender = Sender; }
  TObject* LastSender = nullptr;

  // What each Loaded saw, in call order.
  static inline std::vector<std::string>* LoadedLog = nullptr;
  // Logs the name, the child count, and whether any component under the top owner is still marked
  // reading. The tests expect no ":reading", which shows Loaded runs after the whole stream, with
  // children already attached.
  void Loaded() override {
    inherited::Loaded();
    if (!LoadedLog) return;
    TComponent* Top = this;
    while (Top->Owner()) Top = Top->Owner();
    bool AnyReading = Top->ComponentState().Contains(csReading);
    // Checks the top owner and each component it owns directly.
    for (int I = 0; I < Top->ComponentCount(); ++I) AnyReading |= Top->Components(I)->ComponentState().Contains(csReading);
    LoadedLog->push_back(Name() + ":" + IntToStr(static_cast<int64_t>(FChildren.size())) + (AnyReading ? ":reading" : ""));
  }

  // The inherited definitions come first. Data and Lines are each written only when they are not
  // empty.
  void DefineProperties(TFiler* Filer) override {
    inherited::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream& S) {
          // The property's stream holds exactly Data's bytes, so its size is the length to read.
          Data.resize(static_cast<size_t>(S.Size()));
          S.ReadBuffer(Data.data(), S.Size());
        },
        [this](TStream& S) { S.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); }, !Data.empty());
    Filer->DefineProperty(
        "Lines",
        [this](TReader& R) {
          // Cleared first, so a second Lines in one stream replaces the first instead of appending
          // to it.
          Lines.clear();
          R.ReadListBegin();
          while (!R.EndOfList()) Lines.push_back(R.ReadWideString());
          R.ReadListEnd();
        },
        [this](TWriter& W) {
          W.WriteListBegin();
          for (auto& L : Lines) W.WriteWideString(L);
          W.WriteListEnd();
        },
        !Lines.empty());
  }

  // Lists only this node's direct children, so the writer nests each child under its parent node
  // and not under the owner: Gamma, owned by the root, is written inside Beta.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override {
    (void)Root;
    for (TSNode* C : FChildren) Proc(C);
  }
  // Because nodes report a parent, the reader hands each child read to SetParentComponent, which
  // rebuilds the tree while ownership stays with the root.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return FParentNode; }
  void SetParentComponent(TComponent* Value) override {
    // A value that is not a node is ignored.
    if (auto* P = As<TSNode>(Value)) {
      FParentNode = P;
      P->FChildren.push_back(this);
    }
  }
  TSNode* AddChild(const std::string& AName) {
    // A child is owned by this node's owner, or by this node when it has none, while the tree
    // itself lives in FChildren.
    auto* C = Create<TSNode>(Owner() ? Owner() : this);
    C->SetName(AName);
    C->SetParentComponent(this);
    return C;
  }

 private:
  TSBrush* FFill;
  TOwnedCollection* FItems;
  TSNode* FParentNode = nullptr;
  std::vector<TSNode*> FChildren;
};

// Value defaults to 0, so the empty second item in FullText writes no properties. Link names a
// component that may appear later in the stream, as Beta does.
void TSItem::Publish(TPublisher<TSItem>& c) {
  c.String("Caption", &TSItem::Caption, &TSItem::Caption);
  c.Int("Value", &TSItem::Value, &TSItem::Value).Default(0);
  c.Component("Link", &TSItem::Link, &TSItem::Link);
}

// Size and Value get an explicit default of 0. Ratio, Text and Caption get none, yet
// OmitsDefaultsAndWhatIsNotStored shows that they are left out when zero or empty.
void TSNode::Publish(TPublisher<TSNode>& c) {
  c.Int("Size", &TSNode::Size, &TSNode::Size).Default(0);
  c.Enum("Align", &TSNode::Align, &TSNode::Align).Default(saNone);
  c.Bool("Visible", &TSNode::Visible, &TSNode::Visible).Default(true);
  c.Set("Corners", &TSNode::Corners, &TSNode::Corners)
      .Default(TSCorners{scTopLeft, scTopRight, scBottomLeft, scBottomRight});
  c.Float("Width", &TSNode::Width, &TSNode::Width).Default(50.0f).Stored(&TSNode::IsWidthStored);
  c.Double("Ratio", &TSNode::Ratio, &TSNode::Ratio);
  c.String("Text", &TSNode::Text, &TSNode::Text);
  c.WString("Caption", &TSNode::Caption, &TSNode::Caption);
  // Never written, so the first test's "not stored" does not appear in FullText.
  c.String("Secret", &TSNode::Secret, &TSNode::Secret).Stored(false);
  c.Int("Version", &TSNode::Version);  // read-only: never written
  // Fill and Items have getters only, so the reader fills the existing objects instead of
  // replacing them.
  c.Object("Fill", &TSNode::Fill);
  c.Object("Items", &TSNode::Items);
  c.Component("Buddy", &TSNode::Buddy, &TSNode::Buddy);
  c.Event("OnClick", &TSNode::OnClick);
  c.Method("NodeClicked", &TSNode::NodeClicked);
}

// Holds another holder in a binary property, as a stream of its own that a reader and a writer of
// its own read and write. A read that fails leaves none held, as a loader that gives nil.
class TSHolder : public TComponent {
  DECLARE_PUBLISHED(TSHolder, TComponent)
 public:
  using TComponent::TComponent;
  ~TSHolder() override { Free(Held); }
  TSHolder* Held = nullptr;
  std::string Raw;  // a stream written in place of Held's

  void DefineProperties(TFiler* Filer) override {
    inherited::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "Held",
        [this](TStream& S) {
          try {
            // A reader of its own reads the nested stream as a root. Any Exception leaves Held
            // null, so a failure below becomes nothing held at this level.
            Held = As<TSHolder>(TReader(S).ReadRootComponent(nullptr));
          } catch (const Exception&) {
          }
        },
        [this](TStream& S) {
          // Raw, when set, is written instead of Held's stream, so a test can nest a stream that
          // no writer would produce.
          if (!Raw.empty()) {
            S.WriteBuffer(Raw.data(), static_cast<int64_t>(Raw.size()));
            return;
          }
          // FlushBuffer is called so that everything written reaches S before this writer goes out
          // of scope.
          TWriter W(S);
          W.WriteRootComponent(Held);
          W.FlushBuffer();
        },
        Held || !Raw.empty());
  }
};
// No published properties: Held travels only as the defined binary property.
void TSHolder::Publish(TPublisher<TSHolder>&) {}

class StreamingTest : public ::testing::Test {
 protected:
  // Registration lets the reader create these classes from the names in a stream; TearDown removes
  // them again.
  void SetUp() override { RegisterClasses<TSNode, TSHolder>(); }
  void TearDown() override { UnRegisterClasses<TSNode, TSHolder>(); }
};

std::string BinaryToText(TMemoryStream& Bin) {
  // Rewinds first, so the whole stream is converted whatever its position.
  Bin.SetPosition(0);
  TMemoryStream Out;
  ObjectBinaryToText(Bin, Out);
  return std::string(Out.Bytes().begin(), Out.Bytes().end());
}

void TextToBinary(const std::string& Text, TMemoryStream& Bin) {
  TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
  // Clears Bin before converting and rewinds it afterwards, so the same stream can be refilled in
  // a loop and read at once.
  Bin.Clear();
  ObjectTextToBinary(In, Bin);
  Bin.SetPosition(0);
}

std::string SaveText(TComponent* Root) {
  TMemoryStream Bin;
  // Writer and converter are tested together, because the binary is always compared as text.
  TWriter(Bin).WriteRootComponent(Root);
  return BinaryToText(Bin);
}

// Reads text into a new root, or into Root when given.
TComponent* LoadText(const std::string& Text, TComponent* Root = nullptr,
                     const std::function<void(TReader&)>& Setup = nullptr) {
  TMemoryStream Bin;
  TextToBinary(Text, Bin);
  TReader R(Bin);
  // Setup runs on the reader before the read, to install hooks such as OnError or OnSetName.
  if (Setup) Setup(R);
  return R.ReadRootComponent(Root);
}

// The text expected for the tree built in the first test. The unnamed root is written without a
// name, quotes are doubled, and a tab becomes #9. The narrow Text keeps its UTF-8 bytes, while the
// wide Caption writes one #-code per UTF-16 unit, two for the emoji. Sub-object values appear as
// dotted paths, the collection in angle brackets, the binary in braces as hex, and the list in
// parentheses.
const char* const FullText =
    "object TSNode\n"
    "  Size = -300000\n"
    "  Align = saClient\n"
    "  Visible = False\n"
    "  Corners = [scTopLeft, scBottomRight]\n"
    "  Ratio = 0.1\n"
    "  Text = 'It''s'#9'caf\xC3\xA9'\n"
    "  Caption = 'Gr'#252#223'e '#55357#56832\n"
    "  Fill.Color = '#FF505050'\n"
    "  Fill.Offset.Point = '(1.5,-2)'\n"
    "  Items = <\n"
    "    item\n"
    "      Caption = 'first'\n"
    "      Value = 1\n"
    "      Link = Beta\n"
    "    end\n"
    "    item\n"
    "    end>\n"
    "  Data = {\n"
    "    00017F80FF}\n"
    "  Lines = (\n"
    "    'one'\n"
    "    ''\n"
    "    '3'#8364)\n"
    "  object Alpha: TSNode\n"
    "    Width = 0.1\n"
    "    Buddy = Beta\n"
    "    OnClick = NodeClicked\n"
    "  end\n"
    "  object Beta: TSNode\n"
    "    object Gamma: TSNode\n"
    "      Size = 5000000000\n"
    "    end\n"
    "  end\n"
    "end\n";

// Builds a tree with every value kind, checks the saved text, then text to binary to text, then
// the values read back, and last saves the read tree again.
TEST_F(StreamingTest, WritesEveryValueKindAndReadsItBack) {
  auto* Root = Create<TSNode>(nullptr);
  Root->Size = -300000;
  Root->Align = saClient;  // Width is not stored then
  Root->Visible = false;
  Root->Corners = TSCorners{scTopLeft, scBottomRight};
  Root->Ratio = 0.1;
  Root->Text = "It's\tcaf\xC3\xA9";
  Root->Caption = u"Gr\u00FC\u00DFe \U0001F600";
  // Secret is not stored and Version is read-only, so neither reaches the text.
  Root->Secret = "not stored";
  Root->Fill()->Color = "#FF505050";
  Root->Fill()->Offset()->X = 1.5f;
  Root->Fill()->Offset()->Y = -2;
  Root->Data = {0, 1, 0x7F, 0x80, 0xFF};
  Root->Lines = {u"one", u"", u"3\u20AC"};
  TSNode* Alpha = Root->AddChild("Alpha");
  TSNode* Beta = Root->AddChild("Beta");
  Beta->AddChild("Gamma")->Size = 5000000000;
  Alpha->Width = 0.1f;
  Alpha->Buddy = Beta;
  // Binds the event to the root's published NodeClicked, which the text writes as "OnClick =
  // NodeClicked".
  Alpha->OnClick.SetRef(TMethodRef{Root, Root->ClassType().FindMethod("NodeClicked")});
  auto* I1 = static_cast<TSItem*>(Root->Items()->Add());
  I1->Caption = "first";
  I1->Value = 1;
  I1->Link = Beta;
  // An empty second item, written as a bare item and end.
  Root->Items()->Add();

  EXPECT_EQ(SaveText(Root), FullText);
  Free(Root);

  // text -> binary -> text gives the same text
  TMemoryStream Bin;
  TextToBinary(FullText, Bin);
  EXPECT_EQ(BinaryToText(Bin), FullText);

  auto* R = As<TSNode>(LoadText(FullText));
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->Size, -300000);
  EXPECT_EQ(R->Align, saClient);
  EXPECT_FALSE(R->Visible);
  EXPECT_EQ(R->Corners, (TSCorners{scTopLeft, scBottomRight}));
  EXPECT_EQ(R->Ratio, 0.1);
  EXPECT_EQ(R->Text, "It's\tcaf\xC3\xA9");
  EXPECT_EQ(R->Caption, u"Gr\u00FC\u00DFe \U0001F600");
  EXPECT_EQ(R->Fill()->Color, "#FF505050");
  EXPECT_EQ(R->Fill()->Offset()->X, 1.5f);
  // PointReads of 1 shows that the defined Point property, and not X or Y, carried the value.
  EXPECT_EQ(R->Fill()->Offset()->PointReads, 1);
  EXPECT_EQ(R->Data, (std::vector<uint8_t>{0, 1, 0x7F, 0x80, 0xFF}));
  EXPECT_EQ(R->Lines, (std::vector<std::u16string>{u"one", u"", u"3\u20AC"}));
  ASSERT_EQ(R->Children().size(), 2u);
  TSNode* A = R->Children()[0];
  TSNode* B = R->Children()[1];
  // Children are owned by the root and attached to their parent node by SetParentComponent.
  EXPECT_EQ(A->Owner(), R);
  EXPECT_EQ(A->ParentNode(), R);
  EXPECT_EQ(A->Width, 0.1f);
  EXPECT_EQ(A->Buddy, B);
  A->OnClick(A);
  EXPECT_EQ(R->LastSender, A);
  ASSERT_EQ(B->Children().size(), 1u);
  EXPECT_EQ(B->Children()[0]->Size, 5000000000);
  ASSERT_EQ(R->Items()->Count(), 2);
  // The item's Link named Beta before Beta appears in the text, and still resolves to B.
  EXPECT_EQ(static_cast<TSItem*>(R->Items()->Items(0))->Link, B);
  EXPECT_EQ(SaveText(R), FullText);
  Free(R);
}

TEST_F(StreamingTest, OmitsDefaultsAndWhatIsNotStored) {
  auto* Root = Create<TSNode>(nullptr);
  Root->SetName("Main");
  Root->Secret = "x";
  // Secret is set, yet nothing is written, because every stored value is at its default.
  EXPECT_EQ(SaveText(Root), "object Main: TSNode\nend\n");
  Root->Width = 0;
  EXPECT_EQ(SaveText(Root), "object Main: TSNode\n  Width = 0\nend\n");
  Root->Align = saClient;
  // Width is still 0, yet with Align at taClient it is no longer stored.
  EXPECT_EQ(SaveText(Root), "object Main: TSNode\n  Align = saClient\nend\n");
  Free(Root);
}

TEST_F(StreamingTest, WritesOnlyWhatDiffersFromAnAncestor) {
  auto* Anc = Create<TSNode>(nullptr);
  Anc->Size = 4;
  Anc->Text = "same";
  Anc->AddChild("Kid")->Size = 1;
  auto* Desc = Create<TSNode>(nullptr);
  Desc->Size = 4;
  Desc->Text = "other";
  Desc->AddChild("Kid")->Size = 1;
  Desc->AddChild("New");
  TMemoryStream Bin;
  // Only properties that differ from the ancestor are written: Text but not Size. The root and
  // Kid, present in the ancestor, are marked inherited, and New, absent from it, is a plain
  // object.
  TWriter(Bin).WriteDescendent(Desc, Anc);
  EXPECT_EQ(BinaryToText(Bin),
            "inherited TSNode\n  Text = 'other'\n  inherited Kid: TSNode\n  end\n  object New: TSNode\n  end\nend\n");
  Free(Anc);
  Free(Desc);
}

TEST_F(StreamingTest, TextToBinaryToTextKeepsValuesExactly) {
  // Values at the edges of the text forms: shortest float texts, a single whose double would round
  // twice, negative zero, non-finite values, 64-bit integers and long strings.
  const std::string Values[] = {"7.038531e-26", "-7.038531e-26", "0.1", "-0", "NAN", "INF", "-INF", "1e+300",
                                "123456789012345683968", "-9223372036854775808", "9223372036854775807", "$FF",
                                "'" + std::string(200, 'a') + "'"};
  for (const std::string& V : Values) {
    // Bogus is not a TSNode property; conversion needs no classes or properties, so any value
    // makes the round trip without a reader.
    std::string Text = "object TSNode\n  Bogus = (\n    " + V + ")\nend\n";
    TMemoryStream Bin;
    TextToBinary(Text, Bin);
    std::string Once = BinaryToText(Bin);
    TextToBinary(Once, Bin);
    EXPECT_EQ(BinaryToText(Bin), Once) << V;
    // These two are written in another form than they were typed, so for them only the second pass
    // is compared with the first.
    if (V != "$FF" && V.front() != '\'') {
      EXPECT_EQ(Once, Text) << V;
    }
  }
  // The single that rounds twice through a double still reads back exactly.
  float Tricky;
  // The float is built from its bits, so the test does not rest on parsing its text.
  uint32_t Bits = 0x15AE43FD;
  std::memcpy(&Tricky, &Bits, 4);
  ASSERT_EQ(SingleToStr(Tricky), "7.038531e-26");
  auto* N = As<TSNode>(LoadText("object TSNode\n  Width = 7.038531e-26\nend\n"));
  // Reading Width must give exactly the same float back, not one rounded again through a double.
  EXPECT_EQ(N->Width, Tricky);
  Free(N);
}

TEST_F(StreamingTest, LongStringsAreSplitIntoJoinedPieces) {
  auto* Root = Create<TSNode>(nullptr);
  Root->Text = std::string(64, 'x') + "\xC3\xA9" + "y";
  Root->Caption = std::u16string(65, u'\u00E9');
  std::string T = SaveText(Root);
  // 64 x's and then a two-byte UTF-8 character: the first piece ends after the x's and the
  // character opens the next piece.
  EXPECT_NE(T.find("  Text =\n    '" + std::string(64, 'x') + "' +\n    '\xC3\xA9y'\n"), std::string::npos) << T;
  // The 65 wide characters are written as #233 codes, split into pieces joined by +.
  EXPECT_NE(T.find(" +\n    #233\n"), std::string::npos) << T;
  auto* R = As<TSNode>(LoadText(T));
  EXPECT_EQ(R->Text, Root->Text);
  EXPECT_EQ(R->Caption, Root->Caption);
  Free(R);
  Free(Root);
}

// Each case must report exactly one error to the hook, which skips the bad value so that Ratio
// after it still reads as 2. Without the hook the same text raises EReadError.
TEST_F(StreamingTest, ErrorHookSkipsAValueOfAnyTypeAndGoesOn) {
  struct Case {
    const char* Prop;
    const char* Value;
  };
  std::vector<Case> Cases;
  // An unknown property with a value of every type.
  for (const char* V : {"1", "-70000", "5000000000", "1.5", "'s'", "'x' + 'y'", "#300", "'\xC3\xA9'", "Ident", "True",
                        "nil", "[a, b]", "[]", "(1 (2 'x') {00} <item A = 1 end>)", "()", "{0102}", "{}",
                        "<item A = (1 2) B = <> end item end>", "<>"})
    Cases.push_back({"Bogus", V});
  // Known properties with a value that does not fit.
  const Case Misfits[] = {{"Size", "'x'"},      {"Size", "1.5"},          {"Align", "saWrong"},
                          {"Align", "7"},       {"Visible", "1"},         {"Corners", "[scTopLeft, nope]"},
                          {"Width", "'1'"},     {"Text", "12"},           {"Caption", "Ident"},
                          {"Fill", "'x'"},      {"Fill.Nope", "1"},       {"Items", "(1)"},
                          {"Buddy", "'x'"},     {"Version", "3"},         {"Data", "'x'"},
                          {"Lines", "(1)"},     {"Fill.Offset.Point", "5"}, {"Items", "<item Nope = {00} end>"}};
  Cases.insert(Cases.end(), std::begin(Misfits), std::end(Misfits));
  for (const Case& C : Cases) {
    std::string Text = std::string("object TSNode\n  ") + C.Prop + " = " + C.Value + "\n  Ratio = 2\nend\n";
    std::vector<std::string> Messages;
    auto* N = As<TSNode>(LoadText(Text, nullptr, [&](TReader& R) {
      R.OnError = [&](TReader&, const std::string& Msg, bool& Handled) {
        Messages.push_back(Msg);
        Handled = true;
      };
    }));
    ASSERT_NE(N, nullptr) << Text;
    EXPECT_EQ(N->Ratio, 2) << Text;
    EXPECT_EQ(Messages.size(), 1u) << Text;
    Free(N);
    EXPECT_THROW(Free(LoadText(Text)), EReadError) << Text;
  }
}

// OnSetName sees each name as it is read, starting with the root's empty one, and may change it.
TEST_F(StreamingTest, NameHookCanEmptyEveryName) {
  std::vector<std::string> Seen, Errors;
  auto* R = As<TSNode>(LoadText(FullText, nullptr, [&](TReader& Rd) {
    Rd.OnSetName = [&](TReader&, TComponent*, std::string& Name) {
      Seen.push_back(Name);
      Name.clear();
    };
    Rd.OnError = [&](TReader&, const std::string& Msg, bool& Handled) {
      Errors.push_back(Msg);
      Handled = true;
    };
  }));
  EXPECT_EQ(Seen, (std::vector<std::string>{"", "Alpha", "Beta", "Gamma"}));
  ASSERT_EQ(R->ComponentCount(), 3);
  for (int I = 0; I < R->ComponentCount(); ++I) EXPECT_EQ(R->Components(I)->Name(), "");
  // References by name have nothing to find now; the hook skips them.
  EXPECT_EQ(Errors, (std::vector<std::string>{"Component Beta not found", "Component Beta not found"}));
  EXPECT_EQ(R->Children()[0]->Buddy, nullptr);
  Free(R);
}

// Reads into an existing root: the stream's empty root name replaces Existing, and Kept, owned
// beforehand, never shows in the log.
TEST_F(StreamingTest, LoadedRunsInReadOrderAfterTheWholeStream) {
  std::vector<std::string> Log;
  TSNode::LoadedLog = &Log;
  auto* Root = Create<TSNode>(nullptr);
  Root->SetName("Existing");
  auto* Kept = Create<TSNode>(Root);  // already owned: not read, so not loaded again
  Kept->SetName("Kept");
  TComponent* R = LoadText(FullText, Root);
  TSNode::LoadedLog = nullptr;
  EXPECT_EQ(R, Root);
  EXPECT_EQ(Root->Name(), "");
  // Read order with the root first, each node already holding its children: the root 2, Beta 1.
  EXPECT_EQ(Log, (std::vector<std::string>{":2", "Alpha:0", "Beta:1", "Gamma:0"}));
  // After the read, every owned component, Kept included, has an empty state.
  for (int I = 0; I < Root->ComponentCount(); ++I) EXPECT_TRUE(Root->Components(I)->ComponentState().Empty());
  EXPECT_TRUE(Root->ComponentState().Empty());
  Free(Root);
}

// Each bad text raises EParserError naming the line where the problem was found.
TEST_F(StreamingTest, BadTextRaisesAParserErrorWithItsLine) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  const Case Cases[] = {
      {"", "Line 1: 'object' expected"},
      {"object TSNode\n  Size = )\nend\n", "Line 2: Invalid property value"},
      {"object TSNode\n  Size = 5\n", "Line 3: 'end' expected"},
      {"object TSNode\n  Text = 'abc\nend\n", "Line 2: Unterminated string"},
      {"object TSNode\n  Size = 12ab\nend\n", "Line 2: Invalid number"},
      {"object TSNode\n  Text = #99999\nend\n", "Line 2: Invalid character code"},
      {"object TSNode\n  Data = {0G}\nend\n", "Line 2: Invalid binary value"},
      {"object TSNode\n  Data = {012}\nend\n", "Line 2: Invalid binary value"},
      {"object TSNode\n\n  Data = {01\n", "Line 3: '}' expected"},
      {"object TSNode\n  Set = [a b]\nend\n", "Line 2: ',' expected"},
      {"object TSNode\n  C = < x >\nend\n", "Line 2: 'item' expected"},
      {"object TSNode\n  A = 'x' + 1\nend\n", "Line 2: String expected"},
      {"object TSNode\n  A = ;\nend\n", "Line 2: Invalid character"},
      {"object : TSNode\nend\n", "Line 1: Identifier expected"},
  };
  for (const Case& C : Cases) {
    TMemoryStream Bin;
    try {
      TextToBinary(C.Text, Bin);
      ADD_FAILURE() << C.Text;
    } catch (const EParserError& E) {
      EXPECT_EQ(E.Message(), C.Message) << C.Text;
    }
    // A failed conversion leaves nothing in the output stream.
    EXPECT_EQ(Bin.Size(), 0);
  }
}

TEST_F(StreamingTest, DeepNestingIsRefused) {
  std::string Objects, Lists = "object TSNode\n  A = ";
  // MaxStreamDepth + 1 nested objects, or as many nested lists, go one past the limit.
  for (int I = 0; I < MaxStreamDepth + 1; ++I) Objects += "object TSNode\n";
  for (int I = 0; I < MaxStreamDepth + 1; ++I) Objects += "end\n";
  Lists += std::string(MaxStreamDepth + 1, '(') + std::string(MaxStreamDepth + 1, ')') + "\nend\n";
  for (const std::string& T : {Objects, Lists}) {
    TMemoryStream Bin;
    EXPECT_THROW(TextToBinary(T, Bin), EParserError);
  }
  // The same nesting built directly in binary.
  TMemoryStream Bin;
  {
    TWriter W(Bin);
    // Each pass writes a class name, an empty name and the end of an empty property list, which
    // opens one more object; the second loop closes them all.
    W.WriteSignature();
    for (int I = 0; I < MaxStreamDepth + 1; ++I) {
      W.WriteStr("TSNode");
      W.WriteStr("");
      W.WriteListEnd();
    }
    for (int I = 0; I < MaxStreamDepth + 1; ++I) W.WriteListEnd();
  }
  Bin.SetPosition(0);
  // The reader and the converter both refuse the same nesting in binary.
  EXPECT_THROW(Free(TReader(Bin).ReadRootComponent(nullptr)), EReadError);
  EXPECT_THROW(BinaryToText(Bin), EReadError);
}

// A stream held in a property nests on from the stream that holds it: the writer writes a chain of
// holders as deep as the reader takes, and refuses one level more; the reader refuses the whole of
// such a chain, although each holder takes the failure of the read below it for nothing held.
TEST_F(StreamingTest, AStreamHeldInAPropertyCountsOnFromTheOneHoldingIt) {
  // Builds holders from the bottom up, each holding the previous one. The top is returned owned,
  // and the destructors free the rest of the chain.
  auto Chain = [](int Levels) {
    TSHolder* Top = nullptr;
    for (int I = 0; I < Levels; ++I) {
      auto* H = Create<TSHolder>(nullptr);
      H->Held = Top;
      Top = H;
    }
    return TOwned<TSHolder>(Top);
  };
  auto Levels = [](TSHolder* H) {
    int N = 0;
    for (; H; H = H->Held) ++N;
    return N;
  };
  // Returns the written bytes, so they can be read back or stored in Raw.
  auto Write = [](TSHolder* H) {
    TMemoryStream Bin;
    TWriter W(Bin);
    W.WriteRootComponent(H);
    W.FlushBuffer();
    return std::string(Bin.Bytes().begin(), Bin.Bytes().end());
  };
  auto Read = [](const std::string& Bytes) {
    TReadOnlyMemoryStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return TOwned<TSHolder>(As<TSHolder>(TReader(In).ReadRootComponent(nullptr)));
  };
  const std::string TooDeep = "Objects, lists or collections nested too deeply";

  // A chain of MaxStreamDepth holders writes and reads back whole; one level more makes the writer
  // raise.
  TOwned<TSHolder> Deepest = Chain(MaxStreamDepth);
  EXPECT_EQ(Levels(Read(Write(Deepest.get())).get()), MaxStreamDepth);
  try {
    Write(Chain(MaxStreamDepth + 1).get());
    ADD_FAILURE() << "written";
  } catch (const EWriteError& E) {
    EXPECT_EQ(E.Message(), TooDeep);
  }

  TSHolder* Last = Deepest.get();
  while (Last->Held) Last = Last->Held;
  // The last holder writes a complete one-holder stream as its Raw, which makes the written chain
  // one level deeper than the writer allows. The reader must refuse all of it.
  Last->Raw = Write(Chain(1).get());
  try {
    Read(Write(Deepest.get()));
    ADD_FAILURE() << "read";
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), TooDeep);
  }
}

// The text parser, the reader, the writer and the conversion back to text count the same levels: at
// the limit each takes the stream, or the tree, and all give back the same; one object more around
// it, each refuses it.
TEST_F(StreamingTest, EveryFormCountsTheSameLevels) {
  struct Case {
    const char* What;
    int Objects;          // nested, the root included
    const char* Deepest;  // the deepest object's properties, in text
    int Levels;           // the objects', and those its properties open
  };
  // Every case reaches exactly MaxStreamDepth levels: a list or collection counts one level past
  // its object, and a sub-object's properties count none.
  const Case Cases[] = {
      {"objects", MaxStreamDepth, "", MaxStreamDepth},
      {"a sub-object's properties are its object's own", MaxStreamDepth,
       "Fill.Color = 'red'\nFill.Offset.Point = '(1,2)'\n", MaxStreamDepth + 0},
      {"a list", MaxStreamDepth - 1, "Lines = (\n  'a'\n  'b')\n", MaxStreamDepth - 1 + 1},
      {"a collection, its items on its level", MaxStreamDepth - 1,
       "Items = <\n  item\n    Caption = 'x'\n  end\n  item\n  end>\n", MaxStreamDepth - 1 + 1},
  };
  auto Indent = [](int Level) { return std::string(static_cast<size_t>(Level) * 2, ' '); };
  auto Indented = [](std::string_view Lines, const std::string& By) {
    std::string S;
    for (size_t From = 0, To; (To = Lines.find('\n', From)) != std::string_view::npos; From = To + 1)
      S += By + std::string(Lines.substr(From, To + 1 - From));
    return S;
  };
  const std::string TooDeep = "Objects, lists or collections nested too deeply";
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    ASSERT_EQ(C.Levels, MaxStreamDepth);
    std::string Text;
    // Two spaces per level, matching the converter's indentation, so the texts compare exactly.
    for (int I = 0; I < C.Objects; ++I) Text += Indent(I) + "object TSNode\n";
    Text += Indented(C.Deepest, Indent(C.Objects));
    for (int I = C.Objects - 1; I >= 0; --I) Text += Indent(I) + "end\n";

    TMemoryStream Bin;
    TextToBinary(Text, Bin);
    // At the limit the converter, and the reader followed by the writer, each give back the same
    // text.
    EXPECT_EQ(BinaryToText(Bin), Text);
    Bin.SetPosition(0);
    TOwned<TComponent> Read(TReader(Bin).ReadRootComponent(nullptr));
    TMemoryStream Written;
    TWriter(Written).WriteRootComponent(Read.get());
    EXPECT_EQ(BinaryToText(Written), Text);

    // One object more, around all of it.
    const std::string Deeper = "object TSNode\n" + Indented(Text, Indent(1)) + "end\n";
    TMemoryStream DeeperBin;
    try {
      TextToBinary(Deeper, DeeperBin);
      ADD_FAILURE() << "text taken";
    } catch (const EParserError& E) {
      // The level past the limit opens on the line after the first MaxStreamDepth objects' headers.
      EXPECT_EQ(E.Message(), "Line " + IntToStr(MaxStreamDepth + 1) + ": " + TooDeep);
    }
    // Puts a 13-byte prefix before Bin's bytes from offset 4 onward and a zero byte after them,
    // nesting the same binary inside one more object, since the text for that was refused above.
    const std::string Wrapped = std::string("TPF0\x06TSNode\0\0", 13) +
                                std::string(Bin.Bytes().begin() + 4, Bin.Bytes().end()) + '\0';
    DeeperBin.Clear();
    DeeperBin.WriteBuffer(Wrapped.data(), static_cast<int64_t>(Wrapped.size()));
    for (bool Convert : {false, true}) {
      DeeperBin.SetPosition(0);
      try {
        if (Convert)
          BinaryToText(DeeperBin);
        else
          Free(TReader(DeeperBin).ReadRootComponent(nullptr));
        ADD_FAILURE() << (Convert ? "converted" : "read");
      } catch (const EReadError& E) {
        // The reader names the property the list or collection is the value of.
        EXPECT_TRUE(std::string_view(E.Message()).ends_with(TooDeep)) << E.Message();
      }
    }
    TOwned<TSNode> Top(Create<TSNode>(nullptr));
    // Hangs the read tree under a new top node, which the writer must refuse one level past the
    // limit.
    Read->SetParentComponent(Top.get());
    try {
      TMemoryStream Out;
      TWriter(Out).WriteRootComponent(Top.get());
      ADD_FAILURE() << "written";
    } catch (const EWriteError& E) {
      EXPECT_EQ(E.Message(), TooDeep);
    }
  }
}

TEST_F(StreamingTest, BadBinaryRaisesCleanErrors) {
  TMemoryStream Good;
  TextToBinary(FullText, Good);
  const std::vector<uint8_t> Bytes = Good.Bytes();
  // Every truncation of a good stream fails cleanly, both for the reader and the converter.
  for (size_t N = 0; N < Bytes.size(); ++N) {
    TReadOnlyMemoryStream In(Bytes.data(), static_cast<int64_t>(N));
    EXPECT_THROW(Free(TReader(In).ReadRootComponent(nullptr)), Exception) << N;
    In.SetPosition(0);
    TMemoryStream Out;
    EXPECT_THROW(ObjectBinaryToText(In, Out), EReadError) << N;
  }
  // Bytes shared by several cases below, ending in the bytes that spell Text; each Tail follows
  // them.
  auto Stream = [](std::initializer_list<uint8_t> Tail) {
    std::vector<uint8_t> B = {'T', 'P', 'F', '0', 6, 'T', 'S', 'N', 'o', 'd', 'e', 0, 4, 'T', 'e', 'x', 't'};
    B.insert(B.end(), Tail);
    return B;
  };
  struct Case {
    std::vector<uint8_t> Bytes;
    bool ConverterFails;
  };
  const Case Cases[] = {
      {{'T', 'P', 'F', '1', 0}, true},                     // signature
      {Stream({vaLString, 0xFF, 0xFF, 0xFF, 0x7F}), true},  // length far beyond the data
      {Stream({vaWString, 0x00, 0x00, 0x00, 0x80}), true},  // negative length
      {Stream({vaBinary, 0x10, 0x00, 0x00, 0x00, 1, 2}), true},
      {Stream({200}), true},                                 // unknown value type
      {Stream({vaCurrency, 0, 0, 0, 0, 0, 0, 0, 0}), true},  // reserved value type
      {Stream({vaList, vaInt8}), true},
      {{'T', 'P', 'F', '0', 0xFF, 0}, true},                                      // bad flags
      {{'T', 'P', 'F', '0', 7, 'T', 'M', 'i', 's', 's', 'n', 'g', 0, 0, 0}, false},  // unknown class
      {{'T', 'P', 'F', '0', 6, 'T', 'S', 'N', 'o', 'd', 'e', 2, '1', '2', 0, 0}, true},  // bad name
  };
  for (const Case& C : Cases) {
    TReadOnlyMemoryStream In(C.Bytes.data(), static_cast<int64_t>(C.Bytes.size()));
    EXPECT_THROW(Free(TReader(In).ReadRootComponent(nullptr)), Exception);
    In.SetPosition(0);
    TMemoryStream Out;
    // The unknown class fails only the reader, and the converter is not required to fail there.
    if (C.ConverterFails) {
      EXPECT_THROW(ObjectBinaryToText(In, Out), EReadError);
    }
  }
}

TEST_F(StreamingTest, AFailedReadFreesTheComponentsItCreated) {
  // Unresolved references fail the read without the hook: the root and all children go with it.
  EXPECT_THROW(Free(LoadText("object TSNode\n  object A: TSNode\n    Buddy = Nobody\n  end\nend\n")), EReadError);
  // A child of an unknown class is the reader's error, not the hook's.
  EXPECT_THROW(Free(LoadText("object TSNode\n  object A: TSNode\n  end\n  object B: TNope\n  end\nend\n", nullptr,
                             [](TReader& R) { R.OnError = [](TReader&, const std::string&, bool& H) { H = true; }; })),
               EClassNotFound);
  // Reading into an existing root leaves the root to its caller, in a usable state.
  auto* Root = Create<TSNode>(nullptr);
  EXPECT_THROW(LoadText("object TSNode\n  object A: TSNode\n    Size = 'x'\n  end\nend\n", Root), EReadError);
  // The failed read leaves no child in the existing root and clears its loading state.
  EXPECT_EQ(Root->ComponentCount(), 0);
  EXPECT_FALSE(Root->IsLoading());
  Free(Root);
}

TEST_F(StreamingTest, ACollectionReadTwiceKeepsOnlyTheLastItems) {
  // The first items are freed by the second read; their pending reference must go with them.
  auto* N = As<TSNode>(LoadText("object TSNode\n  Items = <\n    item\n      Link = B\n    end>\n"
                                "  Items = <\n    item\n      Value = 2\n    end>\n  object B: TSNode\n  end\nend\n"));
  ASSERT_EQ(N->Items()->Count(), 1);
  EXPECT_EQ(static_cast<TSItem*>(N->Items()->Items(0))->Value, 2);
  // Link stays null: the pending reference from the freed item was dropped, not applied to the new
  // item.
  EXPECT_EQ(static_cast<TSItem*>(N->Items()->Items(0))->Link, nullptr);
  Free(N);
}

TEST_F(StreamingTest, ReaderLeavesTheStreamAfterTheObject) {
  TMemoryStream Bin;
  TextToBinary(FullText, Bin);
  int64_t End = Bin.Size();
  Bin.SetPosition(End);
  uint8_t Tail[3] = {1, 2, 3};
  Bin.WriteBuffer(Tail, 3);
  Bin.SetPosition(0);
  {
    // Reads with a 64-byte buffer; afterwards the position must be the object's end, with the
    // three trailing bytes still unread.
    TReader R(Bin, 64);
    Free(R.ReadRootComponent(nullptr));
  }
  EXPECT_EQ(Bin.Position(), End);
  std::string Text = std::string(FullText) + "object TSNode\nend\n";
  TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
  TMemoryStream Out;
  ObjectTextToBinary(In, Out);
  // The converter stops after the first object's closing end and before its newline, one byte
  // short of FullText's length, leaving the second object unread.
  EXPECT_EQ(In.Position(), static_cast<int64_t>(std::strlen(FullText)) - 1);
}

}  // namespace
