/*
 * Reads and writes one workspace row with snake_case keys, and supplies the date helpers that the
 * other row types here use for their own timestamps.
 */
#include "contracts/workspaces/Workspace.h"

#include "foundation/Iso8601.h"
#include "foundation/UuidText.h"

namespace tovan {

namespace rows {
QDateTime date(const JsonValueRef& ref) { return ref.dateFractional(); }

std::optional<QDateTime> optionalDate(const JsonValueRef& ref)
{
    return ref.optional([](const JsonValueRef& r) { return r.dateFractional(); });
}

QString dateText(const QDateTime& date)
{
    // The millisecond part picks the form: 12:00:05.000 is written as whole seconds, 12:00:05.250
    // with its fraction.
    return date.time().msec() == 0 ? iso8601::format(date) : iso8601::formatFractional(date);
}
} // namespace rows

Workspace Workspace::decode(const JsonValueRef& row)
{
    Workspace w;
    w.id = row["id"].uuid();
    w.name = row["name"].string();
    w.gradientIndex = row["gradient_index"].integer();
    w.createdAt = rows::date(row["created_at"]);
    w.updatedAt = rows::date(row["updated_at"]);
    return w;
}

OrderedJsonObject Workspace::encode() const
{
    OrderedJsonObject o;
    o.insert("id", uuid::upper(id));
    o.insert("name", name);
    o.insert("gradient_index", gradientIndex);
    o.insert("created_at", rows::dateText(createdAt));
    o.insert("updated_at", rows::dateText(updatedAt));
    return o;
}

size_t qHash(const Workspace& w, size_t seed) noexcept
{
    // Dates go in as epoch milliseconds because QDateTime equality compares instants, so one
    // instant held in two zones must give one hash.
    return qHashMulti(seed, w.id, w.name, w.gradientIndex, w.createdAt.toMSecsSinceEpoch(),
                      w.updatedAt.toMSecsSinceEpoch());
}

} // namespace tovan
