#include "engine/platform/Translation.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <libintl.h>
#include <system_error>

// Bumped to make gettext forget the translations it has cached, after LANGUAGE changed (the gettext
// manual's way to switch languages in a running program).
extern "C" int _nl_msg_cat_cntr;

Translation translation;

namespace {

bool isSet(const char* value) { return value && value[0] != '\0'; }

// gettext's test: only the exact names switch translation off; C.UTF-8 is a locale like any other.
bool isCLocale(const char* name) { return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0; }

// C and POSIX with a codeset (C.UTF-8) name no language either.
bool namesNoLanguage(const char* name) {
    return isCLocale(name) || std::strncmp(name, "C.", 2) == 0 || std::strncmp(name, "POSIX.", 6) == 0;
}

} // namespace

std::string Translation::chooseLanguages(const char* language, const char* lcAll, const char* lcMessages,
                                         const char* lang) {
    const char* locale = isSet(lcAll) ? lcAll : isSet(lcMessages) ? lcMessages : isSet(lang) ? lang : nullptr;
    if (locale && isCLocale(locale))
        return "";
    if (isSet(language))
        return language;
    if (!locale || namesNoLanguage(locale))
        return "";
    return locale;
}

bool Translation::start(const char* domainName, const std::vector<std::string>& folders,
                        const std::string& languageList) {
    domain = domainName;
    languages.clear();
    folder.clear();
    ++_nl_msg_cat_cntr;
    if (languageList.empty())
        return true;

    for (const std::string& candidate : folders) {
        std::error_code error;
        if (std::filesystem::is_directory(candidate, error)) {
            folder = std::filesystem::absolute(candidate, error).lexically_normal().string();
            break;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "LOCALE: no catalogue folder for %s; the game's own text shows\n", languageList.c_str());
        return false;
    }
    // gettext reads LANGUAGE only while the messages locale is not "C".
    const char* locale = std::setlocale(LC_MESSAGES, "");
    if (!locale || isCLocale(locale))
        locale = std::setlocale(LC_MESSAGES, "C.UTF-8");
    if (!locale) {
        std::fprintf(stderr, "LOCALE: no usable messages locale for %s; the game's own text shows\n",
                     languageList.c_str());
        folder.clear();
        return false;
    }
    if (!bindtextdomain(domain.c_str(), folder.c_str()) || !bind_textdomain_codeset(domain.c_str(), "UTF-8") ||
        setenv("LANGUAGE", languageList.c_str(), 1) != 0) {
        std::fprintf(stderr, "LOCALE: gettext refused %s; the game's own text shows\n", languageList.c_str());
        folder.clear();
        return false;
    }
    languages = languageList;
    return true;
}

std::string Translation::text(const char* msgid) const {
    if (languages.empty())
        return msgid;
    return dgettext(domain.c_str(), msgid);
}

std::string Translation::plural(const char* singular, const char* pluralId, unsigned long n) const {
    if (languages.empty())
        return n == 1 ? singular : pluralId;
    return dngettext(domain.c_str(), singular, pluralId, n);
}
