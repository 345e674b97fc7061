// What the editors' forms share: their layouts come from component text among the program's resources,
// turned at start-up into the binary "FORMDATA" that forms read.
#pragma once

#include <string>

#include "host/component.h"

// Turns the "FORMTEXT" resource of the name into the "FORMDATA" resource of that name; a missing one
// is left missing (creating the form then says so).
void RegisterFormText(const std::string& Name);
// Drops the data made by RegisterFormText.
void UnregisterFormTexts();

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
