// The programs' and the tools' own words on the command line in the learner's
// language: gettext with the catalogue "kenpo" (po/ja.po), found beside the
// executable, installed (../share/locale) or in the build tree (../locale).
// The texts of the 1998 system (its usage line, its "Error: ..." reports) are
// not translated: they stay as the system wrote them.
#pragma once
#include <string>

namespace kenpo {

// Sets the language of the messages from the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) and binds the catalogue. Only LC_MESSAGES is set, so that
// nothing else of the programs depends on the locale. A language whose locale
// is not installed here is taken all the same. Called once, first thing.
void init_messages(const char* argv0);

// The message in the learner's language (msgid itself when there is none).
const char* tr(const char* msgid);

// printf into a string; with tr(), a translated message with its values:
// format(tr("cannot read '%s': %s"), name, why).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kenpo
