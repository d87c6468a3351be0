// NotebookCanvasModel: images attached to the composer's draft.

#include "canvas/model/NotebookCanvasModel.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace tovan {

QString NotebookCanvasModel::tooManyAttachmentsText() { return QStringLiteral("You can attach up to 5 files."); }

QString NotebookCanvasModel::unreadableAttachmentText(const QString& name)
{
    return QStringLiteral("Tovan couldn\u2019t attach ") + name + QStringLiteral(".");
}

QString NotebookCanvasModel::attachmentSizeText() { return QStringLiteral("Attachments must be 2 MB or smaller."); }

QString NotebookCanvasModel::attachmentTypeText()
{
    return QStringLiteral("Attach PNG, JPEG, or WebP images. Add documents through Sources to use their contents.");
}

QString NotebookCanvasModel::screenshotSizeText()
{
    return QStringLiteral("The captured source area is too large to attach.");
}

namespace {
namespace canvasattachments_detail {

// Base64 output is plain ASCII, so the Latin-1 conversion loses nothing. The text grows by a
// third: 3,000 bytes of image become 4,000 characters after the prefix.
QString dataUrl(const QString& mimeType, const QByteArray& bytes)
{
    return QStringLiteral("data:") + mimeType + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

// Joins the prefix, which tells files from captures, to a random UUID in lower case, so attaching
// the same image twice gives two ids and removeAttachment can take out one of them.
QString newID(const char* prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Compares exact names, so callers must pass the standard MIME name: "image/jpg" would be refused.
bool isAllowedImage(const QString& mimeType)
{
    return mimeType == u"image/png" || mimeType == u"image/jpeg" || mimeType == u"image/webp";
}

} // namespace canvasattachments_detail
} // namespace

// Each URL is judged by itself: a refused one sets the mutation error and is skipped, while the
// others are still attached. The list is taken by value, so the coroutine owns its copy.
QCoro::Task<void> NotebookCanvasModel::attachFiles(QList<QUrl> urls)
{
    using namespace canvasattachments_detail;
    if (m_composerAttachments.size() >= maximumAttachments) {
        setMutationError(tooManyAttachmentsText());
        co_return;
    }
    // Counts places for URLs, not for successes. With a maximum of 5 and 3 images attached, room
    // is 2: of four URLs only the first two are looked at, and a refused one still uses up its
    // place.
    const qsizetype room = maximumAttachments - m_composerAttachments.size();
    const QList<QUrl> taken = urls.mid(0, room);
    static const QMimeDatabase mimeDatabase;
    for (const QUrl& url : taken) {
        const QString name = url.fileName();
        // Only regular local files, and their size is known before anything is read: a dropped
        // multi-gigabyte file is refused unread.
        const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : QString());
        if (!url.isLocalFile() || !info.isFile()) {
            setMutationError(unreadableAttachmentText(name));
            continue;
        }
        // An empty file is refused here too, with the same text as one that is too large.
        if (info.size() <= 0 || info.size() > maximumAttachmentBytes) {
            setMutationError(attachmentSizeText());
            continue;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            setMutationError(unreadableAttachmentText(name));
            continue;
        }
        // Asks for one byte more than allowed, so a file that grew after the size check shows up
        // as too large without being read to its end.
        const QByteArray bytes = file.read(maximumAttachmentBytes + 1);
        // An empty result can mean a failed read or a file that is now empty; the file's error
        // state tells the two apart.
        if (bytes.isEmpty() && file.error() != QFileDevice::NoError) {
            setMutationError(unreadableAttachmentText(name));
            continue;
        }
        if (bytes.isEmpty() || bytes.size() > maximumAttachmentBytes) { // it changed since it was measured
            setMutationError(attachmentSizeText());
            continue;
        }
        // The name and the content are both used to find the type. An unknown type falls back to a
        // name that isAllowedImage refuses.
        const QMimeType type = mimeDatabase.mimeTypeForFileNameAndData(info.fileName(), bytes);
        const QString mimeType = type.isValid() ? type.name() : QStringLiteral("application/octet-stream");
        if (!isAllowedImage(mimeType)) {
            setMutationError(attachmentTypeText());
            continue;
        }
        // The list is stored after each accepted file, so images attached earlier stay when a
        // later file is refused.
        QList<CanvasQuestionAttachment> next = m_composerAttachments;
        next.append(CanvasQuestionAttachment{newID("file-"), name, mimeType, bytes.size(), dataUrl(mimeType, bytes)});
        setComposerAttachments(std::move(next));
    }
}

// An id that matches nothing leaves the list's contents as they were.
void NotebookCanvasModel::removeAttachment(const QString& id)
{
    QList<CanvasQuestionAttachment> next = m_composerAttachments;
    next.removeIf([&](const CanvasQuestionAttachment& a) { return a.id == id; });
    setComposerAttachments(std::move(next));
}

void NotebookCanvasModel::attachScreenshot(const QByteArray& png, const QString& name)
{
    using namespace canvasattachments_detail;
    if (m_composerAttachments.size() >= maximumAttachments) {
        setMutationError(tooManyAttachmentsText());
        return;
    }
    // Only the size is checked: the bytes are labelled image/png as they are, so the caller must
    // pass encoded PNG data.
    if (png.isEmpty() || png.size() > maximumAttachmentBytes) {
        setMutationError(screenshotSizeText());
        return;
    }
    QList<CanvasQuestionAttachment> next = m_composerAttachments;
    next.append(CanvasQuestionAttachment{newID("capture-"), name, QStringLiteral("image/png"), png.size(),
                                         dataUrl(QStringLiteral("image/png"), png)});
    setComposerAttachments(std::move(next));
}

} // namespace tovan
