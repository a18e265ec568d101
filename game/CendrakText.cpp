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
    return translation.start(textDomain, {"locale", "../../locale"}, languages);
}

// The number goes in the place of the line's %d by hand, not through printf: a catalogue is input and
// must not choose a format. Without a %d the line shows without the number.
unsigned Cendrak_savedLine(unsigned saved, unsigned* codes, unsigned capacity) {
    std::string line = translation.plural("Vous avez sauvé %d personne", "Vous avez sauvé %d personnes", saved);
    const size_t at = line.find("%d");
    if (at != std::string::npos)
        line.replace(at, 2, std::to_string(saved));
    return utf8ToCodes(line.c_str(), codes, capacity);
}

unsigned Cendrak_retryLine(unsigned* codes, unsigned capacity) {
    return utf8ToCodes(translation.text("Appuyez sur Espace pour réessayer").c_str(), codes, capacity);
}
