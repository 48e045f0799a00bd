#pragma once

class Language;

// Puts a language's texts into the table of message texts and into the code tables; without
// a file, their built-in texts.
//
// Besides the keys of its sections, a file may carry a section "Texts" that names any message
// text by its name (TxtPanelsMenu=&Panels); a text it does not name keeps its built-in default
// there, since older files know no such section.
void applySharedTexts(const Language& language);
