#pragma once

#include <QByteArray>

namespace tovan::test {
// JSON written with single quotes in tests, so no raw string literals are needed: moc's tokenizer
// misreads some of them. jq("{'a':1}") is {"a":1}. Use \\' for a literal apostrophe.
inline QByteArray jq(const char* text)
{
    QByteArray out(text);
    QByteArray result;
    result.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == '\\' && i + 1 < out.size() && out[i + 1] == '\'') {
            result.append('\'');
            ++i;
        } else if (out[i] == '\'') {
            result.append('"');
        } else {
            result.append(out[i]);
        }
    }
    return result;
}
} // namespace tovan::test
