#pragma once
// The player's language for a program's lines, through GNU gettext (libintl is part of glibc). The
// message ids are the program's own text: they show whenever no catalogue matches, so a machine
// without a locale (tests, CI) shows exactly them.
//
// The language is chosen once, at start-up, from LANGUAGE, LC_ALL, LC_MESSAGES and LANG by this code
// rather than by gettext alone: gettext ignores LANGUAGE while the locale is "C" (the state of a
// program that never called setlocale, or whose setlocale failed), and setlocale fails for a locale the
// machine has not generated (en_GB.UTF-8 often is not). gettext's reason, ASCII terminals, does not
// apply to a game that draws its own glyphs from UTF-8 text. So the chosen list is handed to gettext as
// LANGUAGE, with LC_MESSAGES set to a locale that exists and is not "C" (the user's, else C.UTF-8),
// and catalogues are always read as UTF-8. An explicit LC_ALL=C (or POSIX) still means untranslated,
// as in gettext.
// Does not: change the locale of anything but messages, or switch languages while the program runs.
#include <string>
#include <vector>

struct Translation {
    std::string domain;    // the catalogue's name (<folder>/<language>/LC_MESSAGES/<domain>.mo)
    std::string languages; // gettext's LANGUAGE list in use; empty: the message ids
    std::string folder;    // absolute catalogue folder bound to domain

    // LANGUAGE (a colon-separated list), else the first set of LC_ALL, LC_MESSAGES, LANG; empty when
    // none is set, or that locale variable is C or POSIX (LANGUAGE is then ignored, as gettext does).
    static std::string chooseLanguages(const char* language, const char* lcAll, const char* lcMessages,
                                       const char* lang);

    // Uses languages (a LANGUAGE list) with domain's catalogues in the first of folders that exists.
    // Sets LANGUAGE and LC_MESSAGES: call it before other threads start. False, with a line on stderr,
    // when languages cannot be used (no folder, no usable locale); the message ids show then.
    bool start(const char* domain, const std::vector<std::string>& folders, const std::string& languages);

    // msgid, or its translation.
    std::string text(const char* msgid) const;
    // singular or plural as English chooses for n, or their translation for n.
    std::string plural(const char* singular, const char* pluralId, unsigned long n) const;
};

// The program's one translation, chosen by the program's entry.
extern Translation translation;
