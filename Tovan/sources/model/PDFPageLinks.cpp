#include "sources/model/PDFPageLinks.h"

#include <QAbstractListModel>
#include <QPdfDocument>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

// QtPdf 6.4 builds and exports its per-page link list, QPdfLinkModel, but installs no header for
// it. Declared here with the members this file calls; every one of them is the library's own, and
// its roles are found by name at run time, so a change of their order does no harm. The library's
// object is larger than this declaration says, so it is built in storage with ample room.
QT_BEGIN_NAMESPACE
class QPdfLinkModel : public QAbstractListModel {
public:
    explicit QPdfLinkModel(QObject* parent = nullptr);
    ~QPdfLinkModel() override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void setDocument(QPdfDocument* document);
    void setPage(int page);
};
QT_END_NAMESPACE

namespace {
namespace pdfpagelinks_detail {

// Room for the library's object: its base plus a few pointers of its own, many times over.
constexpr std::size_t linkModelStorage = 512;

struct LinkModelDeleter {
    void operator()(QPdfLinkModel* model) const
    {
        model->~QPdfLinkModel();
        ::operator delete(static_cast<void*>(model), std::align_val_t(alignof(std::max_align_t)));
    }
};

std::unique_ptr<QPdfLinkModel, LinkModelDeleter> makeLinkModel()
{
    void* storage = ::operator new(linkModelStorage, std::align_val_t(alignof(std::max_align_t)));
    std::memset(storage, 0, linkModelStorage);
    return std::unique_ptr<QPdfLinkModel, LinkModelDeleter>(new (storage) QPdfLinkModel(nullptr));
}

} // namespace pdfpagelinks_detail
} // namespace

namespace tovan {

QList<PDFPageLink> pdfPageLinks(QPdfDocument* document, int page)
{
    QList<PDFPageLink> links;
    if (!document || page < 0 || page >= document->pageCount())
        return links;
    const auto model = pdfpagelinks_detail::makeLinkModel();
    model->setDocument(document);
    model->setPage(page);
    int rectRole = -1, urlRole = -1, pageRole = -1, locationRole = -1;
    const QHash<int, QByteArray> roles = model->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        const QByteArray name = it.value().toLower();
        if (name == "rect" || name == "rectangle")
            rectRole = it.key();
        else if (name == "url")
            urlRole = it.key();
        else if (name == "page")
            pageRole = it.key();
        else if (name == "location")
            locationRole = it.key();
    }
    if (rectRole < 0)
        return links;
    const int rows = model->rowCount(QModelIndex());
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        PDFPageLink link;
        link.bounds = model->data(index, rectRole).toRectF();
        if (urlRole >= 0)
            link.url = model->data(index, urlRole).toUrl();
        if (pageRole >= 0) {
            const QVariant target = model->data(index, pageRole);
            link.page = target.isValid() ? target.toInt() : -1;
        }
        if (locationRole >= 0)
            link.location = model->data(index, locationRole).toPointF();
        if (!link.bounds.isEmpty())
            links.append(link);
    }
    return links;
}

} // namespace tovan
