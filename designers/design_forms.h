// What the editors' forms share: their layouts come from component text among the program's resources,
// turned at start-up into the binary "FORMDATA" that forms read.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/weak.h"

// Turns the "FORMTEXT" resource of the name into the "FORMDATA" resource of that name; a missing one
// is left missing (creating the form then says so).
void RegisterFormText(const std::string& Name);
// Drops the data made by RegisterFormText.
void UnregisterFormTexts();

// What an editor writes into once a dialog it ran has returned: the edited object (a value object such as
// a brush, a material, a bitmap or a path's data, or a component) and what holds it, nearest first (the
// value object whose property it is, the component). The dialog's loop may free any of them. A value
// object held in an owning member goes only when its holder is destroyed, and its own link still reads it
// while the holder is going; so the target stands only while none of them went or is going.
class TEditedObject {
 public:
  // The target, then what holds it; nil ones are left out.
  TEditedObject(std::initializer_list<TObject*> TargetAndHolders);
  bool Stands() const;

 private:
  std::vector<TWeak<TObject>> FChain;
};

// A small modal form that asks for one line of text; true with Value set when the user confirmed it.
// A scripted text answer (or cancel) is taken instead of showing it. A form whose text box went while it
// ran gives false.
bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);

class TCustomForm;
// Shows a modeless editor. Opened from inside a modal form, its window takes the input above that
// form's, whose modal grab would otherwise keep the pointer and the keys from it.
void ShowModeless(TCustomForm* Form);

// The file name without its folder.
std::string ExtractFileName(const std::string& Path);
