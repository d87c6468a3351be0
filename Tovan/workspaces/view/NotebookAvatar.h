#pragma once

#include "ui-kit/NotebookArtwork.h"

namespace tovan {

// A notebook's colour-and-icon mark in the overview's cards and rows: its look follows its id only.
class NotebookAvatar : public NotebookArtwork {
    Q_OBJECT
public:
    static constexpr double kSize = 42;
    explicit NotebookAvatar(const QUuid& id, QWidget* parent = nullptr);
};

} // namespace tovan
