/*
 * Builds a page with a busy bar above a line of text, both owned by the page.
 */
#include "app/ProgressPage.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace tovan {

QWidget* makeProgressPage(const QString& label, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* progress = new QProgressBar(page);
    // An equal minimum and maximum of 0 makes the bar show activity without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    auto* text = new QLabel(page);
    text->setObjectName(QStringLiteral("progressLabel"));
    // Markup in the label is shown as typed.
    text->setTextFormat(Qt::PlainText);
    text->setText(label);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

} // namespace tovan
