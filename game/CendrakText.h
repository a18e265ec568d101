#pragma once
// The game's lines in the player's language, as code points for text layout: the end-of-round line
// with the number saved (singular or plural as the language has it) and the retry line. French is the
// game's own text, what shows without a catalogue; catalogues are po/<language>.po, compiled at build
// time. The saved count above the rocket is a bare number and needs none of this.
//
// Catalogues are looked up from the working directory, where the programs find data/ too: "locale"
// beside data/ in the build folder, else "../../locale", that is <prefix>/share/locale from the
// installed data folder <prefix>/share/games/cendrak where the launcher starts the game.

// Chooses the language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG. Once, at the start of the program,
// before any other thread (it may set LANGUAGE).
void Cendrak_chooseLanguage();
// Uses languages (a LANGUAGE list; empty: French) with the catalogues above. French comes last in
// the list, so that its own plural rule (0 and 1 singular) applies wherever no other language matches.
bool Cendrak_useLanguages(const char* languages);

// Writes at most capacity code points of a line to codes; returns how many.
unsigned Cendrak_savedLine(unsigned saved, unsigned* codes, unsigned capacity);
unsigned Cendrak_retryLine(unsigned* codes, unsigned capacity);
// Under them: how many burned and the best so far, with a mark when this round beat it.
unsigned Cendrak_scoreLine(unsigned burned, unsigned best, bool beaten, unsigned* codes, unsigned capacity);
// The master volume as the overlay shows it for a moment.
unsigned Cendrak_volumeLine(int percent, bool muted, unsigned* codes, unsigned capacity);
// Any other fixed line (msgid in the game's own French), in the player's language.
unsigned Cendrak_line(const char* msgid, unsigned* codes, unsigned capacity);
