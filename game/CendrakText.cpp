/*
 * Builds each line of game text as UTF-8 from the translation catalogue, puts any number in, then
 * converts it to code points in the caller's buffer. All lines read the one global translation, so
 * the language has to be set before the first is built. Cendrak_chooseLanguage takes it from the
 * environment and passes it on to Cendrak_useLanguages.
 */
#include "game/CendrakText.h"

#include "engine/assets/Utf8.h"
#include "engine/platform/Translation.h"

#include <cstdlib>
#include <string>

static const char* const textDomain = "cendrak";

void Cendrak_chooseLanguage() {
    Cendrak_useLanguages(Translation::chooseLanguages(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                                      std::getenv("LC_MESSAGES"), std::getenv("LANG"))
                             .c_str());
}

bool Cendrak_useLanguages(const char* languages) {
    // "de" becomes "de:fr"; an empty list becomes plain "fr", with no stray colon in front.
    const std::string list = languages[0] ? std::string(languages) + ":fr" : std::string("fr");
    return translation.start(textDomain, {"locale", "../../locale"}, list);
}

// The number goes in the place of the line's %d by hand, not through printf: a catalogue is input and
// must not choose a format. Without a %d the line shows without the number.
static std::string withNumber(std::string line, long number) {
    // Only the first %d is replaced: "Volume : %d %" with 40 gives "Volume : 40 %", the last sign
    // untouched.
    const size_t at = line.find("%d");
    if (at != std::string::npos)
        line.replace(at, 2, std::to_string(number));
    return line;
}

unsigned Cendrak_savedLine(unsigned saved, unsigned* codes, unsigned capacity) {
    const std::string line =
        withNumber(translation.plural("Vous avez sauvé %d personne", "Vous avez sauvé %d personnes", saved), saved);
    return utf8ToCodes(line.c_str(), codes, capacity);
}

unsigned Cendrak_scoreLine(unsigned burned, unsigned best, bool beaten, unsigned* codes, unsigned capacity) {
    // Each number goes in before the pieces are joined, so a translation lacking its %d cannot
    // take the other's place. 3 burned and a beaten best of 12 give "3 personnes ont brûlé ·
    // meilleur score : 12 · nouveau record !".
    std::string line = withNumber(translation.plural("%d personne a brûlé", "%d personnes ont brûlé", burned), burned);
    line += " · " + withNumber(translation.text("meilleur score : %d"), best);
    if (beaten)
        line += " · " + translation.text("nouveau record !");
    return utf8ToCodes(line.c_str(), codes, capacity);
}

unsigned Cendrak_volumeLine(int percent, bool muted, unsigned* codes, unsigned capacity) {
    const std::string line =
        muted ? translation.text("Son coupé (M)") : withNumber(translation.text("Volume : %d %"), percent);
    return utf8ToCodes(line.c_str(), codes, capacity);
}

unsigned Cendrak_line(const char* msgid, unsigned* codes, unsigned capacity) {
    // The temporary string lives until the conversion returns, so its c_str() stays valid
    // throughout.
    return utf8ToCodes(translation.text(msgid).c_str(), codes, capacity);
}

unsigned Cendrak_retryLine(unsigned* codes, unsigned capacity) {
    return utf8ToCodes(translation.text("Appuyez sur Espace pour réessayer").c_str(), codes, capacity);
}
