// Classes and checks shared by the component stream fuzzers: a component with a published property
// of every kind, a sub-object with a defined text property, a collection whose items nest another
// collection and refer to components, defined binary and list properties, and a tree of children.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "host/collection.h"
#include "host/streaming.h"

namespace fuzz {

// These three values make up TFzKinds, which the published property Kinds uses as its set type.
PICTAVO_ENUM(TFzKind, fkNone, fkOne, fkTwo)
using TFzKinds = TSet<TFzKind>;

class TFzNode;

class TFzPoint : public TPersistent {
  DECLARE_PUBLISHED(TFzPoint, TPersistent)
 public:
  float X = 0, Y = 0;
  std::vector<uint8_t> Raw;
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Point",
        [this](TReader& R) {
          // The point is streamed as text of the form "(X,Y)". For example, for "(1,2)" the comma
          // is at 2, so X comes from "1" and Y comes from the 1 unit at position 3, which is "2".
          std::string S = R.ReadString();
          size_t Comma = S.find(',');
          // Malformed text throws EConvertError, which the reader treats as an error in reading
          // the property.
          if (S.size() < 3 || S.front() != '(' || S.back() != ')' || Comma == std::string::npos)
            throw EConvertError("Bad point");
          X = static_cast<float>(StrToFloat(S.substr(1, Comma - 1)));
          Y = static_cast<float>(StrToFloat(S.substr(Comma + 1, S.size() - Comma - 2)));
        },
        [this](TWriter& W) { W.WriteString("(" + SingleToStr(X) + "," + SingleToStr(Y) + ")"); },
        X != 0 || Y != 0);
    Filer->DefineBinaryProperty(
        "Raw",
        [this](TStream& S) {
          // The buffer is sized from the stream the filer hands over, so Raw receives all of its
          // bytes.
          Raw.resize(static_cast<size_t>(S.Size()));
          S.ReadBuffer(Raw.data(), S.Size());
        },
        [this](TStream& S) { S.WriteBuffer(Raw.data(), static_cast<int64_t>(Raw.size())); }, !Raw.empty());
  }
};
inline void TFzPoint::Publish(TPublisher<TFzPoint>& c) {
  // X and Y are not stored because they travel only through the defined Point property, so
  // streaming them here would write them twice.
  c.Float("X", &TFzPoint::X, &TFzPoint::X).Stored(false);
  c.Float("Y", &TFzPoint::Y, &TFzPoint::Y).Stored(false);
}

class TFzItem : public TCollectionItem {
  DECLARE_PUBLISHED(TFzItem, TCollectionItem)
 public:
  TFzItem() {
    // Every item owns a point and a nested collection of the same item class, which lets
    // collections nest to any depth.
    FPos = Create<TFzPoint>();
    FSub = Create<TOwnedCollection>(this, TFzItem::StaticClass());
  }
  ~TFzItem() override {
    Free(FSub);
    // The objects are freed in the reverse order of their creation.
    Free(FPos);
  }
  std::string Caption;
  int64_t Count = 0;
  TFzNode* Ref = nullptr;
  TFzPoint* Pos() const { return FPos; }
  TCollection* Sub() const { return FSub; }

 private:
  TFzPoint* FPos;
  TOwnedCollection* FSub;
};

class TFzNode : public TComponent {
  DECLARE_PUBLISHED(TFzNode, TComponent)
 public:
  explicit TFzNode(TComponent* AOwner) : TComponent(AOwner) {
    FPos = Create<TFzPoint>();
    FItems = Create<TOwnedCollection>(this, TFzItem::StaticClass());
  }
  ~TFzNode() override {
    // Children lose their parent link, and the node removes itself from its parent's list, so
    // freeing parents and children in either order leaves no node holding a freed one.
    for (TFzNode* C : FChildren) C->FParentNode = nullptr;
    if (FParentNode) std::erase(FParentNode->FChildren, this);
    Free(FItems);
    Free(FPos);
  }
  int64_t Int = 0;
  TFzKind Kind = fkNone;
  bool Flag = true;
  TFzKinds Kinds;
  float Single = 1;
  double Dbl = 0;
  std::string Str;
  std::u16string WStr;
  TFzNode* Buddy = nullptr;
  TEvent<TObject*> OnPing;
  std::vector<std::u16string> Lines;

  TFzPoint* Pos() const { return FPos; }
  TCollection* Items() const { return FItems; }
  void Ping(TObject*) {}

  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Lines",
        [this](TReader& R) {
          // The list is cleared first so that reading the property again replaces it instead of
          // appending to it.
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
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) override {
    // Children are reported to the writer in the order they were linked.
    for (TFzNode* C : FChildren) Proc(C);
  }
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override {
    // Only a TFzNode parent links the child, so any other component leaves the node without a
    // parent.
    if (auto* P = As<TFzNode>(Value)) {
      FParentNode = P;
      P->FChildren.push_back(this);
    }
  }

 private:
  TFzPoint* FPos;
  TOwnedCollection* FItems;
  TFzNode* FParentNode = nullptr;
  std::vector<TFzNode*> FChildren;
};

inline void TFzItem::Publish(TPublisher<TFzItem>& c) {
  c.String("Caption", &TFzItem::Caption, &TFzItem::Caption);
  c.Int("Count", &TFzItem::Count, &TFzItem::Count).Default(0);
  c.Component("Ref", &TFzItem::Ref, &TFzItem::Ref);
  c.Object("Pos", &TFzItem::Pos);
  c.Object("Sub", &TFzItem::Sub);
}

inline void TFzNode::Publish(TPublisher<TFzNode>& c) {
  c.Int("Int", &TFzNode::Int, &TFzNode::Int).Default(0);
  c.Enum("Kind", &TFzNode::Kind, &TFzNode::Kind).Default(fkNone);
  c.Bool("Flag", &TFzNode::Flag, &TFzNode::Flag).Default(true);
  c.Set("Kinds", &TFzNode::Kinds, &TFzNode::Kinds).Default(TFzKinds{});
  c.Float("Single", &TFzNode::Single, &TFzNode::Single).Default(1.0f);
  c.Double("Dbl", &TFzNode::Dbl, &TFzNode::Dbl);
  c.String("Str", &TFzNode::Str, &TFzNode::Str);
  c.WString("WStr", &TFzNode::WStr, &TFzNode::WStr);
  c.Object("Pos", &TFzNode::Pos);
  c.Object("Items", &TFzNode::Items);
  c.Component("Buddy", &TFzNode::Buddy, &TFzNode::Buddy);
  c.Event("OnPing", &TFzNode::OnPing);
  c.Method("Ping", &TFzNode::Ping);
}

inline void RegisterFuzzClasses() {
  // The static is initialised once, so the classes are registered a single time however often this
  // is called.
  static bool Done = [] {
    RegisterClasses<TFzNode>();
    return true;
  }();
  (void)Done;
}

inline std::string ToText(TMemoryStream& Bin) {
  // The stream is rewound so the conversion starts from the first byte whatever was read before.
  Bin.SetPosition(0);
  TMemoryStream Out;
  ObjectBinaryToText(Bin, Out);
  return std::string(Out.Bytes().begin(), Out.Bytes().end());
}

inline void ToBinary(const std::string& Text, TMemoryStream& Bin) {
  TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
  Bin.Clear();
  ObjectTextToBinary(In, Bin);
}

inline void Write(TComponent* Root, TMemoryStream& Bin) {
  Bin.Clear();
  // Bin is cleared first so that it holds only this root's bytes.
  TWriter(Bin).WriteRootComponent(Root);
}

// Reads the stream with and without the error hook. Whatever reads must write a stream that reads
// back without any error and writes the same bytes again, and whose text converts back to it.
inline void CheckReader(TMemoryStream& Bin) {
  for (bool Hook : {true, false}) {
    Bin.SetPosition(0);
    TComponent* Root = nullptr;
    try {
      TReader R(Bin);
      // The hook marks every error as handled, so reading goes on past faults. Without it, the
      // first fault throws.
      if (Hook) R.OnError = [](TReader&, const std::string&, bool& Handled) { Handled = true; };
      Root = R.ReadRootComponent(nullptr);
    } catch (const Exception&) {
      // Input that cannot be read is not a failure; only what does read is checked.
      continue;
    }
    TMemoryStream W1, W2;
    Write(Root, W1);
    Free(Root);
    W1.SetPosition(0);
    // The copy is read back without the hook, so any error in reading what was written throws
    // here.
    Root = TReader(W1).ReadRootComponent(nullptr);
    Write(Root, W2);
    Free(Root);
    // Writing, reading back and writing again must give identical bytes.
    Require(W1.Bytes() == W2.Bytes());
    TMemoryStream Back;
    ToBinary(ToText(W1), Back);
    Require(ToText(Back) == ToText(W1));
  }
}

// Text made from binary converts back to binary whose text is the same.
inline void CheckConversion(TMemoryStream& Bin) {
  std::string T1;
  try {
    // Bytes that do not convert to text are not checked.
    T1 = ToText(Bin);
  } catch (const Exception&) {
    return;
  }
  TMemoryStream B1;
  ToBinary(T1, B1);
  std::string T2 = ToText(B1);
  TMemoryStream B2;
  ToBinary(T2, B2);
  // T1 is not compared with anything. Only the text after one round trip must stay the same under
  // another one.
  Require(ToText(B2) == T2);
}

}  // namespace fuzz
