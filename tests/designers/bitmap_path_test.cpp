// The bitmap editor (load, crop, scale, resize, clear) and the path data designer (live preview, OK
// and Cancel, text that does not read).
#include <filesystem>
#include <fstream>

#include "designers/bitmap_editor.h"
#include "designers/path_designer.h"
#include "engine2d/shapes.h"
#include "host/utf.h"
#include "tests/designers/designers_fixture.h"

namespace {

class BitmapEditorTest : public DesignersTest {
 protected:
  void SetUp() override {
    // The folder name carries the process id, so two test processes running at once write their
    // pictures to different folders.
    Dir = std::filesystem::temp_directory_path() / ("designers_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    Editor = Create<TpxBitmapEditor>(nullptr);
    Editor->SetBounds(0, 0, 600, 508);
    Editor->pnScene1->RealignRoot();  // no window: the layout follows the size only when asked
  }
  void TearDown() override {
    // The editor is freed first, then the folder it may have loaded from is removed, and the base
    // fixture's cleanup runs last.
    Free(Editor);
    std::filesystem::remove_all(Dir);
    DesignersTest::TearDown();
  }
  // A W x H picture whose pixel (x, y) is 0xFF000000 | x << 8 | y: every pixel tells where it was.
  static TOwned<TpxBitmap> Coded(int W, int H) {
    TOwned<TpxBitmap> B(Create<TpxBitmap>(W, H));
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) B->GetScanLine(Y)[X] = 0xFF000000u | uint32_t(X) << 8 | uint32_t(Y);
    return B;
  }
  std::filesystem::path Dir;
  // Not held by a TOwned, so TearDown has to free it.
  TpxBitmapEditor* Editor = nullptr;
};

// A 1 x 1 bitmap counts as nothing to edit; loading a real 20 x 10 file through the scripted open
// dialog enables editing and OK, and records the file name.
TEST_F(BitmapEditorTest, AOnePixelBitmapLeavesEditingOffAndLoadTurnsItOn) {
  TOwned<TpxBitmap> One(Create<TpxBitmap>(1, 1));
  Editor->LoadFromBitmap(One.get());
  EXPECT_FALSE(Editor->editControl->Enabled());
  const std::string File = (Dir / "picture.png").string();
  Coded(20, 10)->SaveToFile(File);
  // The scripted answer supplies this path to the file dialog that Button1Click opens, so no
  // window is needed.
  DialogScript().File(File);
  Editor->Button1Click(nullptr);
  EXPECT_TRUE(Editor->editControl->Enabled());
  EXPECT_TRUE(Editor->btnOk->Enabled());
  EXPECT_EQ(Editor->WorkBitmap()->Width(), 20);
  EXPECT_EQ(Editor->FileName(), File);
}

TEST_F(BitmapEditorTest, AFileThatIsNoImageSaysSoAndKeepsTheBitmap) {
  TOwned<TpxBitmap> B = Coded(8, 4);
  Editor->LoadFromBitmap(B.get());
  const std::string File = (Dir / "notes.png").string();
  // The text is written under a .png name, so only reading its content, not the extension, can
  // reject it.
  std::ofstream(File) << "not a picture";
  DialogScript().File(File);
  DialogScript().Button(mrOk);  // the message
  Editor->Button1Click(nullptr);
  // The 8 x 4 bitmap loaded before stays the working one, and no file name is kept for the failed
  // load.
  EXPECT_EQ(Editor->WorkBitmap()->Width(), 8);
  EXPECT_TRUE(Editor->FileName().empty());
}

// 200 x 100 at the fitted scale: the frame is inset by 10 % and covers 80 %, so OK gives the middle
// 160 x 80 pixels starting at (20, 10) (truncation may take a pixel).
TEST_F(BitmapEditorTest, CropGivesTheMiddleAndFollowsTheScale) {
  TOwned<TpxBitmap> B = Coded(200, 100);
  Editor->LoadFromBitmap(B.get());
  Editor->cropButtonClick(nullptr);
  ASSERT_NE(Editor->CropFrame(), nullptr);
  EXPECT_EQ(Editor->cropButton->GetText(), u"Full");
  // Halving the scale after the frame is made must not change which bitmap pixels the frame
  // covers: the result is still about 160 x 80.
  Editor->trackScale->SetValue(Editor->Scale() / 2);
  TOwned<TpxBitmap> Out(Create<TpxBitmap>(1, 1));
  Editor->SaveToBitmap(Out.get());
  EXPECT_NEAR(Out->Width(), 160, 1);
  EXPECT_NEAR(Out->Height(), 80, 1);
  const uint32_t First = Out->GetScanLine(0)[0];
  // Decoded with the Coded layout, bits 8 to 15 give x = 20 and bits 0 to 7 give y = 10, the
  // frame's top left corner in the original.
  EXPECT_NEAR((First >> 8) & 0xFF, 20, 1);
  EXPECT_NEAR(First & 0xFF, 10, 1);
  // After Button3Click the crop frame is gone, and saving then gives a 1 x 1 bitmap rather than
  // the 200 x 100 original.
  Editor->Button3Click(nullptr);
  EXPECT_EQ(Editor->CropFrame(), nullptr);
  Editor->SaveToBitmap(Out.get());
  EXPECT_EQ(Out->Width(), 1);
  EXPECT_EQ(Out->Height(), 1);
}

// The 200 x 100 picture is resized to a width of 100; the height follows as 100 x 100 / 200 = 50,
// keeping the 2:1 aspect.
TEST_F(BitmapEditorTest, ResizeKeepsTheAspectAndScalesTheWholeImage) {
  TOwned<TpxBitmap> B = Coded(200, 100);
  Editor->LoadFromBitmap(B.get());
  Editor->btnResizeClick(nullptr);
  Editor->newWidth->SetValue(100);
  // The change handler is called directly after SetValue; it is what sets the height from the new
  // width.
  Editor->newWidthChange(nullptr);
  EXPECT_EQ(Editor->newHeight->Value(), 50);
  // Button4Click applies the new size to the working bitmap and hides the resize layout.
  Editor->Button4Click(nullptr);
  EXPECT_EQ(Editor->WorkBitmap()->Width(), 100);
  EXPECT_EQ(Editor->WorkBitmap()->Height(), 50);
  EXPECT_FALSE(Editor->resizeLayout->Visible());
  // The right edge shows the right edge of the original.
  EXPECT_GT((Editor->WorkBitmap()->GetScanLine(25)[99] >> 8) & 0xFF, 190u);
}

// A scale of 2.5 shows as 250%; a left double click on the track sets the scale back to 1.
TEST_F(BitmapEditorTest, TheScaleLabelAndTheDoubleClickReset) {
  Editor->trackScale->SetValue(2.5f);
  EXPECT_EQ(Editor->labelScale->GetText(), u"Scale: 250%");
  Editor->trackScaleMouseDown(nullptr, mbLeft, {ssLeft, ssDouble}, 0, 0);
  EXPECT_EQ(Editor->Scale(), 1);
}

// Empty and whitespace-only text reads, as do absolute and relative commands; a plain word, a
// stray '#' and bare numbers with no command do not.
TEST(PathText, WhatReads) {
  struct Case {
    const char* Text;
    bool Reads;
  } Cases[] = {{"", true},          {"  \n", true},      {"M0,0 L10,0 L5,10 Z", true}, {"m 1 2 h 3 v 4 z", true},
               {"hello", false},    {"M0,0 L#,2", false}, {"12 34", false}};
  // Streaming the text names the failing case in the report.
  for (const Case& C : Cases) EXPECT_EQ(PathTextReadable(C.Text), C.Reads) << C.Text;
}

using PathDesignerTest = DesignersTest;

// The designer runs modally, so its checks run inside the WhenModal callback while EditPathData
// shows the form; Button2Click is OK, after which EditPathData returns true and the shape has the
// four elements M, L, L, Z.
TEST_F(PathDesignerTest, ThePreviewFollowsTheTextAndOkSetsThePath) {
  TOwned<TpxPath> Shape(Create<TpxPath>(nullptr));
  Shape->Data()->SetData("M0,0 L1,1");
  WhenModal([&] {
    TpxPathDataDesigner* D = OpenPathDesigner();
    ASSERT_NE(D, nullptr);
    // The memo starts with the shape's data as text, converted to UTF-8 to compare with GetData.
    EXPECT_EQ(Utf16ToUtf8(D->PathData->GetText()), Shape->Data()->GetData());
    D->PathData->SetText(u"M0,0 L10,0 L5,10 Z");
    EXPECT_EQ(D->previewPath->Data()->Count(), 4) << "the preview follows the text";
    D->Button2Click(nullptr);
  });
  EXPECT_TRUE(EditPathData(Shape->Data(), Shape.get()));
  EXPECT_EQ(Shape->Data()->Count(), 4);
}

// "Paste" replaces the memo's lines with the clipboard's text, which the preview and OK then take.
TEST_F(PathDesignerTest, PasteTakesTheClipboardsLines) {
  TOwned<TpxPath> Shape(Create<TpxPath>(nullptr));
  Shape->Data()->SetData("M0,0 L1,1");
  // The clipboard text spans two lines yet still holds four elements, M, L, L and Z.
  Clipboard().SetAsText("M0,0 L4,0\nL2,3 Z");
  WhenModal([&] {
    TpxPathDataDesigner* D = OpenPathDesigner();
    ASSERT_NE(D, nullptr);
    D->Button1Click(nullptr);
    EXPECT_EQ(D->PathData->Lines()->GetCount(), 2);
    EXPECT_EQ(D->previewPath->Data()->Count(), 4) << "the preview follows the pasted text";
    D->Button2Click(nullptr);
  });
  EXPECT_TRUE(EditPathData(Shape->Data(), Shape.get()));
  EXPECT_EQ(Shape->Data()->Count(), 4);
  // Emptied so this text does not reach later tests through the shared clipboard.
  Clipboard().SetAsText("");
}

TEST_F(PathDesignerTest, TextThatDoesNotReadSaysSoAndCancelKeepsThePath) {
  TOwned<TpxPath> Shape(Create<TpxPath>(nullptr));
  Shape->Data()->SetData("M0,0 L1,1");
  const std::string Before = Shape->Data()->GetData();
  WhenModal([&] {
    TpxPathDataDesigner* D = OpenPathDesigner();
    D->PathData->SetText(u"not a path");
    // Queued before OK: the unreadable text makes OK show a message, which takes this answer.
    DialogScript().Button(mrOk);
    D->Button2Click(nullptr);
    EXPECT_TRUE(DialogScript().Empty()) << "the message was shown";
    EXPECT_EQ(D->ModalResult(), mrNone) << "the designer stays open";
    // Button3Click is Cancel, so EditPathData returns false and the shape keeps the data it had
    // before.
    D->Button3Click(nullptr);
  });
  EXPECT_FALSE(EditPathData(Shape->Data(), Shape.get()));
  EXPECT_EQ(Shape->Data()->GetData(), Before);
}

// Opened through EditWideStrings, the same form hides the preview, relabels the memo and turns
// word wrap off; OK stores one item per line, so two lines give two items.
TEST_F(PathDesignerTest, AsAListEditorItTakesLines) {
  TOwned<TpxWideStringList> L(Create<TpxWideStringList>());
  L->Add(u"one");
  WhenModal([&] {
    TpxPathDataDesigner* D = OpenPathDesigner();
    EXPECT_FALSE(D->previewLayout->Visible());
    EXPECT_EQ(D->labelMemo->GetText(), u"Type items:");
    EXPECT_FALSE(D->PathData->WordWrap());
    D->PathData->SetText(u"one\ntwo");
    D->Button2Click(nullptr);
  });
  EXPECT_TRUE(EditWideStrings(L.get(), nullptr));
  EXPECT_EQ(L->GetCount(), 2);
}

}  // namespace
