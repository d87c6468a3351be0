#pragma once

#include "sources/model/SourceProcessingCoordinator.h"
#include "ui-kit/HostedSheet.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLayoutItem;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class QFileDialog;

namespace tovan {

class SourceUploadCandidateRow;
class SourceUploadDropZone;
class SourceUploadModel;
struct SourceUploadCandidate;

// The "Add sources" sheet over one workspace's upload model. It holds no upload logic: it shows
// the model and hands every gesture to it. Finish hands the model's processing inputs to `finish`
// once and closes; Close, Escape and the window's close never call it, and are refused while an
// upload runs. Whoever presents it decides what the inputs become, so it serves any host.
//
// Without a model (the host has no workspace yet) the sheet is empty.
class SourceUploadView : public HostedSheet {
    Q_OBJECT
public:
    static constexpr int kWidth = 580;
    static constexpr int kMinimumHeight = 445;
    static constexpr int kListMaximumHeight = 190;

    using Finish = std::function<void(const QList<SourceProcessingInput>&)>;
    SourceUploadView(std::shared_ptr<SourceUploadModel> model, Finish finish, QWidget* parent = nullptr);
    ~SourceUploadView() override;

    SourceUploadModel* model() const { return m_model.get(); }
    // The file picker; by default the desktop's open dialog. An empty list means cancelled.
    void setFileChooser(std::function<QList<QUrl>(QWidget* parent)> chooser) { m_chooseFiles = std::move(chooser); }
    // Sets the desktop's open dialog up as the sheet's "Choose files" shows it (any file, several at
    // once, opening where the export dialog does); for the tests, which look at it themselves.
    static void configureChooser(QFileDialog& dialog);

    // What the sheet shows, for tests and pictures.
    QAbstractButton* closeButton() const { return m_close; }
    QAbstractButton* browseButton() const;
    SourceUploadDropZone* dropZone() const { return m_dropZone; }
    QLineEdit* linkField() const { return m_linkField; }
    QPushButton* addButton() const { return m_add; }
    QLabel* linkMessageLabel() const { return m_linkMessage; }
    QScrollArea* candidateList() const { return m_list; }
    // Everything between the header and the Finish row; it scrolls when the window is too short.
    QScrollArea* bodyArea() const { return m_body; }
    QList<SourceUploadCandidateRow*> rows() const { return m_rows; }
    QLabel* validationLabel() const { return m_validation; }
    QLabel* statusLabel() const { return m_status; }
    QAbstractButton* finishButton() const { return m_finish; }
    QString statusText() const;

    void chooseFiles();
    void finishStep();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    QSize sheetSize() const override;
    void fitToHost() override;

private:
    void refreshLook();
    void refitAfterChange();
    int rowsHeight() const; // the candidate rows' own heights, one under the other
    void build();
    void refresh();
    void refreshRows();
    void tellLinkOutcome(const SourceUploadCandidate& candidate, QWidget* row);
    void refreshLinkControls();
    void refreshMessages();
    void focusAfterPick();
    void addLink();

    std::shared_ptr<SourceUploadModel> m_model;
    Finish m_onFinish;
    bool m_finished = false;
    // Files picked in the file dialog are uploading: once they are in, the keyboard goes on.
    bool m_focusAfterPick = false;
    std::function<QList<QUrl>(QWidget*)> m_chooseFiles;

    QAbstractButton* m_close = nullptr;
    SourceUploadDropZone* m_dropZone = nullptr;
    QLineEdit* m_linkField = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_linkMessage = nullptr;
    QLabel* m_linkSymbol = nullptr;
    QScrollArea* m_body = nullptr;
    QLayoutItem* m_header = nullptr;
    QLayoutItem* m_footer = nullptr;
    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<SourceUploadCandidateRow*> m_rows;
    QLabel* m_validation = nullptr;
    std::optional<QString> m_toldValidation;
    std::optional<QString> m_toldLink;
    QSet<QUuid> m_toldLinks; // links whose outcome was told
    QLabel* m_status = nullptr;
    QAbstractButton* m_finish = nullptr;
};

} // namespace tovan
