#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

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

inline QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }
inline QByteArray compactJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The document with the value at a dotted path ("a.b.2.c"; numbers index arrays) replaced; an
// undefined value removes the key.
inline QJsonValue editedValue(QJsonValue node, QStringList path, const QJsonValue& value)
{
    if (path.isEmpty())
        return value;
    const QString head = path.takeFirst();
    bool isIndex = false;
    const int index = head.toInt(&isIndex);
    if (isIndex && node.isArray()) {
        QJsonArray a = node.toArray();
        a[index] = editedValue(a.at(index), path, value);
        return a;
    }
    QJsonObject o = node.toObject();
    if (path.isEmpty() && value.isUndefined())
        o.remove(head);
    else
        o[head] = editedValue(o.value(head), path, value);
    return o;
}

inline QByteArray edited(const QByteArray& json, const QString& path, const QJsonValue& value)
{
    return compactJson(editedValue(object(json), path.split(u'.'), value).toObject());
}

inline QJsonValue removed() { return QJsonValue(QJsonValue::Undefined); }

} // namespace tovan::test
