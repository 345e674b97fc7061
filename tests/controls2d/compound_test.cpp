// Compound controls: the parts' layout, the value label's text and the forwarded change.
#include "controls2d/compound.h"

#include <string>

#include "engine2d/registry.h"
#include "host/streams.h"
#include "tests/controls2d/style_fixture.h"
#include "tests/scoped_locale.h"

namespace {

class CompoundTest : public StyledTest {};

// With the row 200 wide, the value's container starts at 200 - 50 = 150, and the middle container
// spans 75 to 150, ending where the value's container begins.
TEST_F(CompoundTest, TrackBarRowLaysOutCaptionEditorAndValue) {
  auto* C = Make<TpxCompoundTrackBar>();
  EXPECT_FLOAT_EQ(C->Width(), 200);
  EXPECT_FLOAT_EQ(C->Height(), 20);
  EXPECT_EQ(C->TextLabel()->GetText(), u"Caption");
  EXPECT_FLOAT_EQ(C->TextLabel()->Width(), 70);
  // The value's container has a visual object's default width of 50 on the right.
  auto* Right = C->ValueLabel()->Parent()->AsVisualObject();
  EXPECT_FLOAT_EQ(Right->Position()->X(), 150);
  auto* Middle = C->TrackBar()->Parent()->AsVisualObject();
  EXPECT_FLOAT_EQ(Middle->Position()->X(), 75);
  EXPECT_FLOAT_EQ(Middle->Width(), 75);
  EXPECT_EQ(C->ValueLabel()->GetText(), u"0");  // not formatted until the value changes
  EXPECT_EQ(C->FindComponent("TrackBar"), C->TrackBar());
}

// Under every locale, as both libraries write every number: "12.35", not the "12,35" of de_DE nor the
// "12\u066B35" of ps_AF.
TEST_F(CompoundTest, ValueLabelFollowsFrequencyDigitsAndSuffix) {
  // Each case sets the frequency and the digits before the value, because the label is only
  // formatted when the value changes.
  struct Case {
    float Frequency;
    int Digits;
    float Value;
    std::u16string Expected;
  } Cases[] = {
      {0, 2, 12.346f, u"12.35%"},   // fixed point, rounded
      {1, 2, 12.9f, u"13%"},        // the track bar snaps to whole steps; the label truncates
      {0.5f, 2, 12.25f, u"12.00%"}, // a fractional frequency keeps the fixed-point form
      {0, 0, 12.5f, u"12%"},        // no decimals, no separator (half to even)
  };
  auto* C = Make<TpxCompoundTrackBar>();
  C->TrackBar()->SetMax(100);
  C->SetSuffix(u"%");
  // The scoped locale lasts for one pass of the loop, so every case runs once under each locale
  // and the expected texts stay the same throughout.
  for (const char* Locale : {"C", "de_DE.UTF-8", "ps_AF"}) {
    const TScopedLocale Users(Locale);
    REQUIRE_LOCALE(Users);
    for (const Case& K : Cases) {
      C->TrackBar()->SetFrequency(K.Frequency);
      C->SetDecimalDigits(K.Digits);
      C->SetValue(K.Value);
      EXPECT_EQ(C->ValueLabel()->GetText(), K.Expected) << Locale << ": " << K.Value;
    }
  }
}

TEST_F(CompoundTest, TheChangeComesWithTheEditorAsSender) {
  auto* C = Make<TpxCompoundTrackBar>();
  TObject* Sender = nullptr;
  int Changes = 0;
  C->OnChange = [&](TObject* S) {
    Sender = S;
    ++Changes;
  };
  // The label reads "0.50" without any call to SetDecimalDigits, so the row's own digits already
  // give two decimals. The sender is the track bar, not the compound row.
  C->SetValue(0.5f);
  EXPECT_EQ(Sender, C->TrackBar());
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(C->ValueLabel()->GetText(), u"0.50");
  EXPECT_FLOAT_EQ(C->Value(), 0.5f);
}

// The parts' settings are written as dotted properties on the row's own object, and no part
// appears as a child object. Reading the text back restores the maximum and the caption.
TEST_F(CompoundTest, PartsStreamAsNestedPropertiesAndTheValueIsNotStored) {
  auto* C = Make<TpxCompoundTrackBar>();
  C->TrackBar()->SetMax(10);
  C->TextLabel()->SetText(u"Distance");
  C->SetValue(4);
  TMemoryStream M;
  SaveObjectToText(C, M);
  const std::string Saved(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
  EXPECT_NE(Saved.find("TrackBar.Max = 10"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("TextLabel.Text = 'Distance'"), std::string::npos) << Saved;
  // The search text begins with a newline and two spaces, so it only matches a property of the row
  // itself; "TrackBar.Value" would not match.
  EXPECT_EQ(Saved.find("\n  Value = "), std::string::npos) << Saved;
  EXPECT_EQ(Saved.find("object TpxTrackBar"), std::string::npos) << Saved;
  TReadOnlyMemoryStream In(Saved.data(), static_cast<int64_t>(Saved.size()));
  auto* Back = As<TpxCompoundTrackBar>(LoadObjectFromText(nullptr, In));
  ASSERT_NE(Back, nullptr);
  // The loaded row joins Roots beside the fixture's other roots.
  Roots.push_back(Back);
  EXPECT_FLOAT_EQ(Back->TrackBar()->Max(), 10);
  EXPECT_EQ(Back->TextLabel()->GetText(), u"Distance");
}

// The label shows "0" with no degree sign until a value is set. After that it drops the fraction
// toward zero: -45.7 gives -45°, 90.9 gives 90° and 0.4 gives 0°. The part found under the name
// "AngleBar" is the angle button, and that button is the sender.
TEST_F(CompoundTest, AngleBarShowsWholeDegreesOnceTheDialTurns) {
  auto* C = Make<TpxCompoundAngleBar>();
  EXPECT_FLOAT_EQ(C->Height(), 20);
  EXPECT_EQ(C->ValueLabel()->GetText(), u"0");
  EXPECT_EQ(C->FindComponent("AngleBar"), C->AngleButton());
  TObject* Sender = nullptr;
  C->OnChange = [&](TObject* S) { Sender = S; };
  const struct {
    float Value;
    std::u16string Text;
  } Cases[] = {{-45.7f, u"-45\u00B0"}, {90.9f, u"90\u00B0"}, {0.4f, u"0\u00B0"}};
  for (const auto& K : Cases) {
    C->SetValue(K.Value);
    EXPECT_EQ(C->ValueLabel()->GetText(), K.Text) << K.Value;
  }
  EXPECT_EQ(Sender, C->AngleButton());
}

TEST_F(CompoundTest, TextAndNumberRowsReportTheirEditorsValues) {
  auto* T = Make<TpxCompoundTextBox>();
  auto* N = Make<TpxCompoundNumberBox>();
  EXPECT_FLOAT_EQ(T->Height(), 21);
  EXPECT_EQ(T->FindComponent("TextBox"), T->TextBox());
  EXPECT_EQ(N->FindComponent("NumberBox"), N->NumberBox());
  std::vector<TObject*> Senders;
  T->OnChange = [&](TObject* S) { Senders.push_back(S); };
  N->OnChange = [&](TObject* S) { Senders.push_back(S); };
  T->SetValue(u"cube");
  EXPECT_EQ(T->Value(), u"cube");
  EXPECT_EQ(T->TextBox()->GetText(), u"cube");
  N->SetValue(7);
  EXPECT_FLOAT_EQ(N->NumberBox()->Value(), 7);
  // The editors' own change events reach the rows' handlers with the editor as sender.
  T->TextBox()->OnChange(T->TextBox());
  N->NumberBox()->OnChange(N->NumberBox());
  // The SetValue calls above may already have added senders, so only the last two entries are
  // checked, not the full count.
  ASSERT_GE(Senders.size(), 2u);
  EXPECT_EQ(Senders[Senders.size() - 2], T->TextBox());
  EXPECT_EQ(Senders.back(), N->NumberBox());
}

// With two items, index 1 selects "b". Index 5 has no item, so the value stays at 1 and no change
// fires.
TEST_F(CompoundTest, PopupBoxRowForwardsTheIndexAndIgnoresOneOutOfRange) {
  auto* C = Make<TpxCompoundPopupBox>();
  EXPECT_FLOAT_EQ(C->Height(), 21);
  C->PopupBox()->Items()->SetTextStr(u"a\nb");
  TObject* Sender = nullptr;
  C->OnChange = [&](TObject* S) { Sender = S; };
  C->SetValue(1);
  EXPECT_EQ(Sender, C->PopupBox());
  EXPECT_EQ(C->PopupBox()->GetText(), u"b");
  Sender = nullptr;
  C->SetValue(5);
  EXPECT_EQ(C->Value(), 1);
  EXPECT_EQ(Sender, nullptr);
}

}  // namespace
