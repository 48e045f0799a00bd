#pragma once

// Takes the language the program uses (its setting, else the locale's) for the texts the store
// and the readers give, so that the tool's refusals read as the program's do. Reads the
// settings only; nothing is written.
void applyProgramLanguage();
