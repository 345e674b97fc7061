// What the memo and the text box share: character widths measured once per font, the UTF-16 rules that
// keep a surrogate pair whole, the word steps, and drawing a line of text from its characters' widths.
//
// Both editors place the caret by adding up the widths of single characters, and draw their text with
// plain advances (no kerning or ligatures), so a caret always stands exactly between the two characters
// it separates. Adding up keeps every measure linear in the characters it covers; nothing lays out a
// whole long line through the text engine.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine2d/conversions.h"

struct TClassInfo;
class TComponent;
class TPopupMenu;
class TpxCanvas;
class TpxFont;
class TpxVisualObject;

inline bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }
// True when index I (0 .. size) of S lies between the two halves of a surrogate pair.
inline bool SplitsPair(std::u16string_view S, size_t I) {
  return I > 0 && I < S.size() && IsLowSurrogate(S[I]) && IsHighSurrogate(S[I - 1]);
}
// Line and paragraph separators and other control characters: never handed to the text engine, which
// would start a new line at some of them. They take the room of blanks: a tab four spaces, the others one.
inline bool IsSpecialChar(char16_t C) { return C < 32 || C == 0x85 || C == 0x2028 || C == 0x2029; }
inline std::u16string_view SpecialBlank(char16_t C) { return C == u'\t' ? u"    " : u" "; }
// S[From .. To - 1] as the text engine draws it: special characters replaced by their blanks.
std::u16string DisplayText(std::u16string_view S, size_t From, size_t To);

// Widths of single characters on a canvas in one font, measured on first use. A character beyond the
// basic plane is measured whole and counted on its high surrogate; its low surrogate counts 0.
class TpxCharWidths {
 public:
  // Measures in Font (not owned; it outlives the cache).
  explicit TpxCharWidths(TpxFont* Font);
  // Forgets every width (the font changed).
  void Clear();
  // Measures the characters 0 to 255 at once unless "A" is known.
  void FillLatin(TpxCanvas* Canvas);
  // The width of the UTF-16 unit C alone; 0 is measured again at every call.
  float Unit(TpxCanvas* Canvas, char16_t C);
  // The width that the unit at index I of S adds to a line.
  float At(TpxCanvas* Canvas, std::u16string_view S, size_t I);
  // The sum over S[From .. To - 1].
  float Sum(TpxCanvas* Canvas, std::u16string_view S, size_t From, size_t To);

 private:
  float Measure(TpxCanvas* Canvas, std::u16string_view Chars);
  TpxFont* FFont;
  std::unique_ptr<float[]> FWidths;  // 65536 entries, 0 = not measured
  std::unordered_map<char32_t, float> FWide;
};

// Sets the canvas up for measuring and drawing an editor's text: its font, plain advances; restores the
// advances setting it found.
class TpxEditTextScope {
 public:
  TpxEditTextScope(TpxCanvas* Canvas, TpxFont* Font);
  ~TpxEditTextScope();
  TpxEditTextScope(const TpxEditTextScope&) = delete;
  TpxEditTextScope& operator=(const TpxEditTextScope&) = delete;

 private:
  TpxCanvas* FCanvas;
  bool FOldPlain = false;
};

// The bounds of a local rectangle mapped through M.
TpxRect MapRect(const TpxRect& R, const TpxMatrix& M);
// False when the canvas is clipped and R (in the coordinates of the canvas matrix) lies outside the clip:
// an editor skips the lines a partial repaint does not reach.
bool ReachesClip(TpxCanvas* Canvas, const TpxRect& R);

// The word steps of both editors on one line's text: only the space character separates words.
// WordRightIn from Column < size: past the rest of the word and the spaces after it (to the end when no
// space follows). WordLeftIn from Column > 0: back to the start of the word before.
int32_t WordRightIn(std::u16string_view S, int32_t Column);
int32_t WordLeftIn(std::u16string_view S, int32_t Column);

// Draws S[From .. To - 1] as one line whose character From starts at X, top Y, each character at the
// sum of the widths before it. The canvas font, fill and plain advances are set by the caller. Stops at
// the first character that starts right of ClipRight.
void DrawTextRun(TpxCanvas* Canvas, TpxCharWidths& Widths, std::u16string_view S, size_t From, size_t To, float X,
                 float Y, float Height, float ClipRight, const TpxRect& Clip, float Opacity = 1);

// The host clipboard's text (UTF-8 there).
std::u16string HostClipboardText();
void SetHostClipboardText(const std::u16string& Text);

// An editor's own context menu: items by caption, each running its action when clicked.
struct TEditMenuItem {
  const char* Caption;
  std::function<void()> Action;
};
// Made from MenuClass (a popup menu class) and owned by Owner.
TPopupMenu* CreateEditMenu(TComponent* Owner, const TClassInfo& MenuClass, std::initializer_list<TEditMenuItem> Items);
// What an editor's menu offers now; a menu without "Undo" ignores that flag.
struct TEditMenuState {
  bool Undo, Cut, Copy, Paste, Delete, SelectAll;
};
void UpdateEditMenu(TPopupMenu* Menu, const TEditMenuState& State);
// An editor's own menu shows unless a menu is assigned to the editor or its scene is being designed: one
// right click shows one menu.
bool ShowsOwnMenu(TpxVisualObject* Editor);
// Shows the editor's menu at a screen point, for Editor; nothing for an editor whose free has begun.
void PopupEditMenu(TPopupMenu* Menu, TComponent* Editor, const TpxPoint& P);

// The host clipboard holds text with LF line ends. Copied text: every CR LF and lone CR become LF.
std::u16string ToClipboardLineEnds(std::u16string_view S);
// Pasted text for a memo: every lone LF becomes CR LF.
std::u16string ToMemoLineEnds(std::u16string_view S);
// Pasted text for a one-line box: line ends at the end are dropped, the others become one space each.
std::u16string ToSingleLine(std::u16string_view S);
