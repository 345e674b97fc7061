// A dotted property path walked from its root: each segment but the last names an object property to
// step into (trimmed; one that names none is skipped), and the last names the property itself.
#include "core/property_path.h"

#include <gtest/gtest.h>

#include <string>

#include "host/component.h"

namespace {

// A chain of components, each naming the next.
class TPathNode : public TComponent {
  DECLARE_PUBLISHED(TPathNode, TComponent)
 public:
  using TComponent::TComponent;
  TPathNode* Next = nullptr;
  std::string Tint;
};

}  // namespace

void TPathNode::Publish(TPublisher<TPathNode>& c) {
  c.Component("Next", &TPathNode::Next, &TPathNode::Next);
  c.String("Tint", &TPathNode::Tint, &TPathNode::Tint);
}

namespace {

// Root's next is First, whose next is nil.
struct TChain {
  TChain() { Root->Next = First; }
  ~TChain() {
    Free(First);
    Free(Root);
  }
  TPathNode* Root = Create<TPathNode>(nullptr);
  TPathNode* First = Create<TPathNode>(nullptr);
};

enum TFound { fRoot, fFirst, fNil };

TEST(PropertyPath, WalksTheObjectPropertiesOfEverySegmentButTheLast) {
  const struct {
    const char* PropertyName;
    bool TrimLast;
    TFound Instance;
    const char* Path;
  } Cases[] = {
      {"Tint", false, fRoot, "Tint"},
      {"Next.Tint", false, fFirst, "Tint"},
      {" Next . Tint ", false, fFirst, " Tint "},  // the segments are trimmed, the last only with TrimLast
      {" Next . Tint ", true, fFirst, "Tint"},
      {".Tint", false, fRoot, "Tint"},             // an empty segment names nothing, and is skipped
      {"Next..Tint", false, fFirst, "Tint"},
      {"Next.", false, fFirst, ""},
      {".", false, fRoot, ""},
      {"Next", false, fRoot, "Next"},
      {"Tint.Next.Tint", false, fFirst, "Tint"},   // a property that holds no object is skipped
      {"Nope.Next.Tint", false, fFirst, "Tint"},   // so is one that does not exist
      {"Next.Next.Tint", false, fNil, "Tint"},     // First's next is nil
      {"Next.Next.Next.Tint", false, fNil, "Tint"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << '"' << C.PropertyName << "\", TrimLast " << C.TrimLast);
    TChain Chain;
    TPropertyTarget T;
    T.Resolve(Chain.Root, C.PropertyName, C.TrimLast);
    TObject* Expected = C.Instance == fRoot ? Chain.Root : C.Instance == fFirst ? Chain.First : nullptr;
    EXPECT_EQ(T.Instance.Get(), Expected);
    EXPECT_EQ(T.Path, C.Path);
  }
}

// Each segment costs its own length, whatever the path's: taking the segments one by one off the front
// of what remains would move half a terabyte for a million dots, n x n / 2 bytes.
TEST(PropertyPath, APathOfAMillionDotsResolvesLikeAShortOne) {
  const std::string Dots(1000000, '.');
  const struct {
    std::string PropertyName;
    TFound Instance;
    const char* Path;
  } Cases[] = {
      {Dots + "Next.Tint", fFirst, "Tint"},
      {"Next" + Dots + "Tint", fFirst, "Tint"},
      {"Next.Next" + Dots + "Tint", fNil, "Tint"},
      {"Next.Tint" + Dots, fFirst, ""},
  };
  for (const auto& C : Cases) {
    TChain Chain;
    TPropertyTarget T;
    T.Resolve(Chain.Root, C.PropertyName);
    TObject* Expected = C.Instance == fRoot ? Chain.Root : C.Instance == fFirst ? Chain.First : nullptr;
    EXPECT_EQ(T.Instance.Get(), Expected);
    EXPECT_EQ(T.Path, C.Path);
  }
}

}  // namespace
