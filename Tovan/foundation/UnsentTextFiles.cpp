#include "foundation/UnsentTextFiles.h"

#include "foundation/DurableFile.h"
#include "foundation/FileSystemError.h"
#include "foundation/Json.h"
#include "foundation/PrivateFiles.h"
#include "foundation/TextFolding.h"
#include "foundation/UuidText.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <algorithm>

Q_LOGGING_CATEGORY(lcUnsentText, "Tovan.UnsentText")

namespace tovan {

namespace unsenttextfiles_detail {
namespace {
using Place = UnsentTextStore::Place;

const char* placeName(Place place)
{
    switch (place) {
    case Place::composer: return "composer";
    case Place::quizAnswer: return "quizAnswer";
    case Place::practiceAnswer: return "practiceAnswer";
    }
    return "composer";
}

bool fits(const UnsentTextFiles::Entry& entry)
{
    return entry.text.size() <= UnsentTextFiles::maximumTextLength && !text::trimmed(entry.text).isEmpty()
        && entry.revision >= 0;
}

QByteArray line(const UnsentTextFiles::Entry& entry)
{
    OrderedJsonObject object;
    object.insert("place", placeName(entry.key.place));
    object.insert("id", uuid::lower(entry.key.id));
    object.insert("text", entry.text);
    if (entry.revision != 0)
        object.insert("revision", entry.revision);
    return object.toJson() + '\n';
}

std::optional<UnsentTextFiles::Entry> decodeLine(QByteArrayView bytes)
{
    try {
        const JsonValueRef object = JsonValueRef::parse(bytes);
        object.requiredObject();
        UnsentTextFiles::Entry entry;
        entry.key.place = object["place"].required().enumeration<Place>(
            {{"composer", Place::composer}, {"quizAnswer", Place::quizAnswer}, {"practiceAnswer", Place::practiceAnswer}});
        entry.key.id = object["id"].required().uuid();
        entry.text = object["text"].required().string();
        entry.revision = object["revision"].optionalInteger().value_or(0);
        if (!fits(entry))
            return std::nullopt;
        return entry;
    } catch (const TovanError&) {
        return std::nullopt;
    }
}

QByteArray readStart(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            qCWarning(lcUnsentText) << "The unsent texts could not be read:" << file.errorString();
        return {};
    }
    // A file larger than ours ever are is read as far as ours may go.
    return file.read(UnsentTextFiles::maximumFileBytes);
}
} // namespace
} // namespace unsenttextfiles_detail
namespace utf = unsenttextfiles_detail;

UnsentTextFiles::UnsentTextFiles(QString folder) : m_folder(std::move(folder))
{
    m_worker.setMaxThreadCount(1);
}

UnsentTextFiles::~UnsentTextFiles() { wait(); }

QString UnsentTextFiles::defaultFolder()
{
    const QString base = files::applicationSupportLocation();
    return base.isEmpty() ? QString() : base + QStringLiteral("/unsent-texts-v1");
}

QString UnsentTextFiles::filePath(const QUuid& account) const
{
    return m_folder + QLatin1Char('/') + uuid::lower(account) + QStringLiteral(".jsonl");
}

QList<UnsentTextFiles::Entry> UnsentTextFiles::read(const QUuid& account)
{
    wait();
    return decode(utf::readStart(filePath(account)));
}

void UnsentTextFiles::write(const QUuid& account, QList<Entry> entries)
{
    m_worker.start([this, account, entries = std::move(entries)] { store(account, entries); });
}

bool UnsentTextFiles::writeNow(const QUuid& account, const QList<Entry>& entries)
{
    wait();
    return store(account, entries);
}

void UnsentTextFiles::removeAllBut(const QUuid& account)
{
    m_worker.start([this, kept = uuid::lower(account) + QStringLiteral(".jsonl")] { removeOthers(kept); });
}

void UnsentTextFiles::wait() { m_worker.waitForDone(); }

QSet<QUuid> UnsentTextFiles::takeRefused()
{
    QMutexLocker lock(&m_refusedLock);
    return std::exchange(m_refused, {});
}

bool UnsentTextFiles::store(const QUuid& account, const QList<Entry>& entries)
{
    const QString path = filePath(account);
    try {
        const QByteArray bytes = encode(entries);
        if (bytes.isEmpty()) {
            files::removeDurably(path);
        } else {
            if (!files::ensurePrivateFolder(m_folder))
                throw FileSystemError(FileSystemError::Operation::createFolder, m_folder);
            files::writeAtomically(path, bytes, files::privateFile);
        }
        QMutexLocker lock(&m_refusedLock);
        m_refused.remove(account);
        return true;
    } catch (const TovanError& error) {
        // The texts stay in memory; the account's next write tries again.
        qCWarning(lcUnsentText) << "The unsent texts could not be saved:" << error.message();
        QMutexLocker lock(&m_refusedLock);
        m_refused.insert(account);
        return false;
    }
}

void UnsentTextFiles::removeOthers(const QString& keptName)
{
    const QDir folder(m_folder);
    if (!folder.exists())
        return;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name == keptName)
            continue;
        try {
            files::removeDurably(folder.filePath(name));
        } catch (const TovanError& error) {
            qCWarning(lcUnsentText) << "Another account's unsent texts could not be removed:" << error.message();
        }
    }
}

QByteArray UnsentTextFiles::encode(const QList<Entry>& entries)
{
    // The most recently kept texts first, within the limits; written in their own order.
    QList<QByteArray> lines;
    qsizetype size = 0;
    for (auto entry = entries.crbegin(); entry != entries.crend() && lines.size() < maximumEntries; ++entry) {
        if (!utf::fits(*entry)) {
            if (!text::trimmed(entry->text).isEmpty())
                qCWarning(lcUnsentText) << "An unsent text of" << entry->text.size()
                                        << "characters is too long to save; it lasts until Tovan quits";
            continue;
        }
        QByteArray line = utf::line(*entry);
        if (size + line.size() > maximumFileBytes)
            break;
        size += line.size();
        lines.append(std::move(line));
    }
    QByteArray bytes;
    bytes.reserve(size);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        bytes.append(*line);
    return bytes;
}

QList<UnsentTextFiles::Entry> UnsentTextFiles::decode(QByteArrayView bytes)
{
    QList<Entry> entries;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (std::optional<Entry> entry = utf::decodeLine(bytes.sliced(start, end - start))) {
            entries.removeIf([&](const Entry& e) { return e.key == entry->key; });
            entries.append(std::move(*entry));
        }
        start = end + 1;
    }
    if (entries.size() > maximumEntries)
        entries.remove(0, entries.size() - maximumEntries);
    return entries;
}

} // namespace tovan
