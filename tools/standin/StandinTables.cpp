/*
 * Serves reads, inserts and deletes on the workspaces and canvases tables over the data in
 * StandinStore. tables() first parses the whole query and refuses what it does not know, so a bad
 * query never changes the store. It then copies the user's records into JSON rows; filters,
 * sorting, limit and column selection work on these copies, while POST and DELETE change the store
 * itself. Rows go back through one shared lambda, so reads and writes follow the same rules for
 * shape and errors.
 */
#include "StandinServer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

// PostgREST for the two tables Tovan reads and writes directly. Rows are the signed-in user's only,
// as the row-level policies of the real tables make them.

namespace standin {

namespace {
// The four keys are present in each error; empty `details` are sent as JSON null, not as an empty
// string.
HttpResponse pgError(int status, const QString& code, const QString& message, const QString& details = {})
{
    QJsonObject body{{QStringLiteral("code"), code},
                     {QStringLiteral("message"), message},
                     {QStringLiteral("details"), details.isEmpty() ? QJsonValue() : QJsonValue(details)},
                     {QStringLiteral("hint"), QJsonValue()}};
    return HttpResponse::json(status, QJsonDocument(body));
}

// The list is both the default selection and the check for names used in select, order, filters
// and inserted rows. An empty list means the table is unknown, which tables() answers with 404.
const QStringList& columnsOf(const QString& table)
{
    // Static because the function returns a reference to it.
    static const QStringList workspaces{QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("name"),
                                        QStringLiteral("gradient_index"), QStringLiteral("created_at"),
                                        QStringLiteral("updated_at")};
    static const QStringList canvases{QStringLiteral("id"), QStringLiteral("workspace_id"), QStringLiteral("title"),
                                      QStringLiteral("created_at"), QStringLiteral("updated_at")};
    static const QStringList none;
    if (table == QLatin1String("workspaces"))
        return workspaces;
    if (table == QLatin1String("canvases"))
        return canvases;
    return none;
}

// Keys must match the names in columnsOf(). A column listed there but not written here would drop
// out of the answer, since inserting an undefined value into a QJsonObject adds no key.
QJsonObject rowOf(const Workspace& w)
{
    return {{QStringLiteral("id"), w.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("user_id"), w.userId.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), w.name},
            {QStringLiteral("gradient_index"), w.gradientIndex},
            {QStringLiteral("created_at"), wire::rowDate(w.createdAt)},
            {QStringLiteral("updated_at"), wire::rowDate(w.updatedAt)}};
}

// A notebook is a row of "canvases". Its links, topics and counts have no column, so they cannot
// be read or set through this table.
QJsonObject rowOf(const Notebook& n)
{
    return {{QStringLiteral("id"), n.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("workspace_id"), n.workspaceId.toString(QUuid::WithoutBraces)},
            {QStringLiteral("title"), n.title},
            {QStringLiteral("created_at"), wire::rowDate(n.createdAt)},
            {QStringLiteral("updated_at"), wire::rowDate(n.updatedAt)}};
}

// Filter operands arrive as text, so row values are turned into text to be compared: a
// gradient_index of 2 becomes "2" and matches eq.2. Null and other kinds give an empty string.
QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Postgres reads a uuid literal in either case; a text column compares exactly.
bool isUuidColumn(const QString& column)
{
    return column == QLatin1String("id") || column.endsWith(QLatin1String("_id"));
}

// One condition on a column. `values` holds the single operand for eq, neq and is, and the split
// list for in.
struct Filter {
    QString column;
    QString op;
    QStringList values;
};

// PostgREST's list syntax: in.(a,"b,c")
QStringList listValues(const QString& text)
{
    QStringList out;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes a comma is an ordinary character, so a,"b,c" gives the two values a and
        // b,c.
        if (quoted) {
            // A backslash takes the next character as it is, which lets a quoted value contain a
            // quote: "a\"b" reads as a"b.
            if (c == QLatin1Char('\\') && i + 1 < text.size())
                current += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            out.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last value has no comma after it and is added here. An empty text therefore gives one
    // empty value, not an empty list.
    out.append(current);
    return out;
}

bool matches(const QJsonObject& row, const Filter& f)
{
    const QJsonValue value = row.value(f.column);
    const bool uuid = isUuidColumn(f.column);
    const auto same = [uuid](const QString& a, const QString& b) {
        return a.compare(b, uuid ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    };
    // is.null tests for a JSON null; another operand, such as is.true, is compared as text.
    if (f.op == QLatin1String("is"))
        return f.values.value(0) == QLatin1String("null") ? value.isNull() : same(textOf(value), f.values.value(0));
    const QString text = textOf(value);
    if (f.op == QLatin1String("eq"))
        return same(text, f.values.value(0));
    if (f.op == QLatin1String("neq"))
        return !same(text, f.values.value(0));
    // Reached only for "in", as tables() lets no other operator through; one equal value is
    // enough.
    for (const QString& v : f.values)
        if (same(text, v))
            return true;
    return false;
}

// Numbers compare by value, so 9 comes before 10, and anything else compares as text. That also
// puts timestamps in time order, because rowDate() writes them in UTC at a fixed width.
int compareValues(const QJsonValue& a, const QJsonValue& b)
{
    if (a.isDouble() && b.isDouble())
        return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
    return QString::compare(a.toString(), b.toString());
}
} // namespace

// Expects a path that starts with /rest/v1/ and the id of the signed-in user. The table and the
// query are checked before the method, so an unknown table gives 404 even for a method that would
// get 405.
HttpResponse StandinServer::tables(const HttpRequest& request, const QUuid& userId)
{
    // The prefix has nine characters, so /rest/v1/canvases leaves "canvases".
    const QString table = request.path.mid(QStringLiteral("/rest/v1/").size());
    const QStringList& columns = columnsOf(table);
    if (columns.isEmpty())
        return pgError(404, QStringLiteral("PGRST205"),
                       QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(table));
    const bool wantsObject = request.header("accept").contains("application/vnd.pgrst.object+json");

    // The query: select, order, limit and column filters; anything else is refused.
    QStringList selected = columns;
    // Pairs of a column and whether it sorts descending, the most important first.
    QList<QPair<QString, bool>> order;
    // -1 means no limit was given; 0 is valid and gives an empty result.
    int limit = -1;
    QList<Filter> filters;
    for (const auto& [key, value] : request.queryItems()) {
        if (key == QLatin1String("select")) {
            selected = value == QLatin1String("*") ? columns : value.split(QLatin1Char(','));
            // Each name has to be checked, since the selection is later used as it stands to build
            // the answer.
            for (const QString& c : selected)
                if (!columns.contains(c))
                    return pgError(400, QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table, c));
        } else if (key == QLatin1String("order")) {
            for (const QString& term : value.split(QLatin1Char(','))) {
                // "updated_at.desc,name" gives updated_at descending, then name ascending. A
                // direction that is missing or is not "desc" counts as ascending.
                const QStringList parts = term.split(QLatin1Char('.'));
                if (!columns.contains(parts.value(0)))
                    return pgError(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse order (%1)\"").arg(term));
                order.append({parts.value(0), parts.value(1) == QLatin1String("desc")});
            }
        } else if (key == QLatin1String("limit")) {
            bool ok = false;
            limit = value.toInt(&ok);
            if (!ok || limit < 0)
                return pgError(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse limit\""));
        } else {
            // A key other than select, order and limit must be a column, and its value is then a
            // filter.
            if (!columns.contains(key))
                return pgError(400, QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table, key));
            // Only the first dot separates, so eq.a.b compares with "a.b". Without a dot the index
            // is -1, which is refused below before `op` and `operand` are used.
            const qsizetype dot = value.indexOf(QLatin1Char('.'));
            const QString op = value.left(dot);
            const QString operand = value.mid(dot + 1);
            if (dot < 0 || !QStringList{QStringLiteral("eq"), QStringLiteral("neq"), QStringLiteral("in"), QStringLiteral("is")}.contains(op))
                return pgError(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (%1)\"").arg(value));
            if (op == QLatin1String("in")) {
                if (!operand.startsWith(QLatin1Char('(')) || !operand.endsWith(QLatin1Char(')')))
                    return pgError(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (%1)\"").arg(value));
                // The outer parentheses are cut off first, so (a,b) reaches listValues() as a,b.
                filters.append({key, op, listValues(operand.mid(1, operand.size() - 2))});
            } else {
                filters.append({key, op, {operand}});
            }
        }
    }

    // The user's rows of this table.
    QList<QJsonObject> rows;
    // Only rows of this user are copied, so filters, and the deletes that rely on them, never
    // reach another user's records.
    if (table == QLatin1String("workspaces")) {
        for (const Workspace& w : m_store.workspaces)
            if (w.userId == userId)
                rows.append(rowOf(w));
    } else {
        // A notebook carries no user id; it counts as the user's when its workspace does.
        for (const Notebook& n : m_store.notebooks)
            if (m_store.workspace(n.workspaceId, userId))
                rows.append(rowOf(n));
    }
    // A row must pass every filter. With no filters all rows pass, because std::all_of is true for
    // an empty range.
    const auto filtered = [&] {
        QList<QJsonObject> out;
        for (const QJsonObject& row : rows)
            if (std::all_of(filters.begin(), filters.end(), [&](const Filter& f) { return matches(row, f); }))
                out.append(row);
        return out;
    };
    // The order of steps matters: sort, cut to the limit, then pick columns. Sorting works on full
    // rows, so a request may order by a column it does not select, and the limit keeps the first
    // rows of the sorted result.
    const auto answer = [&](int status, QList<QJsonObject> result) {
        // The stable sort leaves rows that tie in the order the store holds them.
        if (!order.isEmpty())
            std::stable_sort(result.begin(), result.end(), [&](const QJsonObject& a, const QJsonObject& b) {
                // The first column that differs decides. With updated_at.desc,name two rows with
                // the same time are ordered by name.
                for (const auto& [column, descending] : order) {
                    const int c = compareValues(a.value(column), b.value(column));
                    if (c != 0)
                        return descending ? c > 0 : c < 0;
                }
                // Rows equal in each column must give false, as the sort needs a strict ordering.
                return false;
            });
        if (limit >= 0 && result.size() > limit)
            result.resize(limit);
        QJsonArray array;
        for (const QJsonObject& row : result) {
            QJsonObject projected;
            for (const QString& c : selected)
                projected.insert(c, row.value(c));
            array.append(projected);
        }
        // The object form needs exactly one row and gives 406 for none or several. The count is
        // taken after the limit, so limit=1 makes a match of several rows acceptable.
        if (wantsObject) {
            if (array.size() != 1)
                return pgError(406, QStringLiteral("PGRST116"),
                               QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                               QStringLiteral("The result contains %1 rows").arg(array.size()));
            return HttpResponse::json(status, QJsonDocument(array.first().toObject()));
        }
        return HttpResponse::json(status, QJsonDocument(array));
    };
    // Without this preference a successful POST or DELETE has no body.
    const bool representation = request.header("prefer").contains("return=representation");

    if (request.method == "GET" || request.method == "HEAD")
        return answer(200, filtered());

    if (request.method == "POST") {
        // Compares only the start, so a charset after the media type is accepted.
        if (!request.header("content-type").startsWith("application/json"))
            return pgError(415, QStringLiteral("PGRST102"), QStringLiteral("Content-Type not acceptable"));
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        // A single object is wrapped in an array so that one loop handles both forms. A body that
        // is neither is refused next, before the wrapped value is used.
        QJsonArray input = document.isArray() ? document.array() : QJsonArray{document.object()};
        if (!document.isArray() && !document.isObject())
            return pgError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
        // Read once, so the rows of one request share their times, and each starts with created_at
        // equal to updated_at.
        const QDateTime now = StandinStore::now();
        QList<QJsonObject> inserted;
        for (const QJsonValue& value : input) {
            const QJsonObject row = value.toObject();
            // Timestamps are real columns but are refused like unknown ones, since the times are
            // set here.
            for (auto it = row.constBegin(); it != row.constEnd(); ++it)
                if (!columns.contains(it.key()) || it.key() == QLatin1String("created_at") || it.key() == QLatin1String("updated_at"))
                    return pgError(400, QStringLiteral("PGRST204"),
                                   QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(it.key(), table));
            // The client may choose the id. A given one that cannot be read becomes null and is
            // refused below, instead of being replaced by a new one.
            const QUuid id = row.contains(QStringLiteral("id")) ? QUuid::fromString(row.value(QStringLiteral("id")).toString())
                                                                : QUuid::createUuid();
            if (id.isNull())
                return pgError(400, QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type uuid"));
            if (table == QLatin1String("workspaces")) {
                const QUuid owner = QUuid::fromString(row.value(QStringLiteral("user_id")).toString());
                const QString name = row.value(QStringLiteral("name")).toString();
                // A missing or unreadable user_id parses to a null id and ends here as well.
                if (owner != userId)
                    return pgError(403, QStringLiteral("42501"),
                                   QStringLiteral("new row violates row-level security policy for table \"workspaces\""));
                // A name of blanks alone is treated like a missing one.
                if (name.trimmed().isEmpty())
                    return pgError(400, QStringLiteral("23502"), QStringLiteral("null value in column \"name\" violates not-null constraint"));
                // Looks through the workspaces of all users, not only the copied rows, as an id
                // must be unique in the whole table.
                if (std::any_of(m_store.workspaces.begin(), m_store.workspaces.end(), [&](const Workspace& w) { return w.id == id; }))
                    return pgError(409, QStringLiteral("23505"), QStringLiteral("duplicate key value violates unique constraint \"workspaces_pkey\""));
                // Filled by position, so the fields of Workspace must keep their order. A missing
                // gradient_index becomes 0.
                Workspace w{id, owner, name, row.value(QStringLiteral("gradient_index")).toInteger(0), now, now};
                m_store.workspaces.append(w);
                inserted.append(rowOf(w));
            } else {
                const QUuid workspaceId = QUuid::fromString(row.value(QStringLiteral("workspace_id")).toString());
                const QString title = row.value(QStringLiteral("title")).toString();
                // An unknown workspace and one of another user get the same answer.
                if (!m_store.workspace(workspaceId, userId))
                    return pgError(403, QStringLiteral("42501"),
                                   QStringLiteral("new row violates row-level security policy for table \"canvases\""));
                if (title.trimmed().isEmpty())
                    return pgError(400, QStringLiteral("23502"), QStringLiteral("null value in column \"title\" violates not-null constraint"));
                if (std::any_of(m_store.notebooks.begin(), m_store.notebooks.end(), [&](const Notebook& n) { return n.id == id; }))
                    return pgError(409, QStringLiteral("23505"), QStringLiteral("duplicate key value violates unique constraint \"canvases_pkey\""));
                // Also filled by position. The notebook starts without linked sources, so its
                // questions draw on all sources of the workspace.
                Notebook n{id, workspaceId, title, now, now, {}};
                m_store.notebooks.append(n);
                // Adding a notebook counts as a change to its workspace. The lookup was checked
                // above, so it cannot give nullptr here.
                m_store.workspace(workspaceId, userId)->updatedAt = now;
                inserted.append(rowOf(n));
            }
        }
        if (!representation)
            return HttpResponse::empty(201);
        // The new rows go back in the order they were sent; select and limit still shape the
        // answer.
        order.clear();
        return answer(201, inserted);
    }

    if (request.method == "DELETE") {
        // Without a filter the request would cover all of the user's rows, so it is refused.
        if (filters.isEmpty())
            return pgError(400, QStringLiteral("21000"), QStringLiteral("DELETE requires a WHERE clause"));
        // These are copies, so they can still be returned once the records are gone. The limit
        // plays no part in choosing them: with limit=1 and three matches, three records are
        // deleted and one is returned.
        const QList<QJsonObject> gone = filtered();
        for (const QJsonObject& row : gone) {
            const QUuid id = QUuid::fromString(row.value(QStringLiteral("id")).toString());
            // Removing a workspace also takes its notebooks, questions, sources and annotations
            // with it; removing a notebook takes only its questions.
            if (table == QLatin1String("workspaces"))
                m_store.removeWorkspace(id);
            else
                m_store.removeNotebook(id);
        }
        if (!representation)
            return HttpResponse::empty(204);
        return answer(200, gone);
    }

    // Updates end here too: PATCH and PUT are not handled.
    return pgError(405, QStringLiteral("PGRST117"),
                   QStringLiteral("Unsupported HTTP method: %1").arg(QString::fromLatin1(request.method)));
}

} // namespace standin
