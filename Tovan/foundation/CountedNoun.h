#pragma once

#include <QLocale>
#include <QString>

namespace tovan {

// The interface's words are English, so a noun's form follows English plural rules unless a caller
// names the language its words are written in.
QLocale interfaceLanguage();

// Which of a noun's two forms a count takes under the plural rules of `language` (ICU's): the
// category "one" takes `singular`, every other category `plural`. A language ICU has no rules for
// ("C") follows English. A negative count takes `plural`.
QString pluralNoun(qint64 count, const QString& singular, const QString& plural,
                   const QLocale& language = interfaceLanguage());

// The count, a space and the noun in the form the count takes: "1 question", "0 questions".
QString countedNoun(qint64 count, const QString& singular, const QString& plural,
                    const QLocale& language = interfaceLanguage());

} // namespace tovan
