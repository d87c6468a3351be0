#pragma once

#include <QList>
#include <QString>

#include <compare>
#include <optional>

namespace tovan::updates {

// A release version of dotted decimal numbers ("1.4.12"). Missing trailing parts count as zero, so
// "1.4" and "1.4.0" are the same release.
class UpdateVersion {
public:
    UpdateVersion() = default;

    // Digits separated by single dots, nothing else (no "v", no suffixes, no spaces); each part at
    // most nine digits. Anything else gives nullopt.
    static std::optional<UpdateVersion> parse(const QString& text);

    const QList<quint32>& parts() const { return m_parts; }
    // The parts joined with dots, as parsed (leading zeros dropped).
    QString toString() const;

    friend std::strong_ordering operator<=>(const UpdateVersion& a, const UpdateVersion& b);
    friend bool operator==(const UpdateVersion& a, const UpdateVersion& b)
    {
        return (a <=> b) == std::strong_ordering::equal;
    }

private:
    explicit UpdateVersion(QList<quint32> parts) : m_parts(std::move(parts)) {}
    QList<quint32> m_parts;
};

} // namespace tovan::updates
