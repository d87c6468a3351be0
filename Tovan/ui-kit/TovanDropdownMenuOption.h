#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace tovan {

enum class TovanDropdownAccent { green, blue, red };
QColor tovanDropdownAccentColor(TovanDropdownAccent accent);

// The trigger's four looks; `relationship` carries its accent.
struct TovanDropdownTriggerAppearance {
    enum class Kind { relationship, bordered, compact, symbolOnly };
    Kind kind = Kind::bordered;
    TovanDropdownAccent accent = TovanDropdownAccent::green; // meaningful for relationship only

    static TovanDropdownTriggerAppearance relationship(TovanDropdownAccent a) { return {Kind::relationship, a}; }
    static TovanDropdownTriggerAppearance bordered() { return {Kind::bordered}; }
    static TovanDropdownTriggerAppearance compact() { return {Kind::compact}; }
    static TovanDropdownTriggerAppearance symbolOnly() { return {Kind::symbolOnly}; }
    friend bool operator==(const TovanDropdownTriggerAppearance& l, const TovanDropdownTriggerAppearance& r)
    {
        return l.kind == r.kind && (l.kind != Kind::relationship || l.accent == r.accent);
    }
};

// `automatic` opens below and flips above only when there is no room below.
enum class TovanDropdownMenuPlacement { automatic, above };
enum class TovanDropdownMenuAlignment { leading, trailing };

struct TovanDropdownMenuOption {
    QString id;
    QString title;
    std::optional<QString> detail; // an empty string counts as absent
    std::optional<QString> symbol;
    std::optional<TovanDropdownAccent> accent;
    bool isEnabled = true;

    bool hasDetail() const { return detail && !detail->isEmpty(); }
    friend bool operator==(const TovanDropdownMenuOption&, const TovanDropdownMenuOption&) = default;
};

// Everything the parent hands the control on each update; the parent owns the selection.
struct TovanDropdownMenuConfiguration {
    QList<TovanDropdownMenuOption> options;
    QSet<QString> selectedIDs;
    QString title;
    QString triggerSymbol;
    std::optional<TovanDropdownMenuOption> clearOption;
    bool allowsMultipleSelection = false;
    bool closesOnSelection = true;
    int maximumVisibleRows = 8;
    TovanDropdownTriggerAppearance triggerAppearance;
    std::optional<double> preferredMenuWidth;
    std::optional<double> preferredRowHeight;
    double menuOuterPadding = 4;
    TovanDropdownMenuAlignment menuAlignment = TovanDropdownMenuAlignment::leading;
    TovanDropdownMenuPlacement menuPlacement = TovanDropdownMenuPlacement::automatic;
    QString accessibilityLabel;
    // Called on every row press: an option's id, or nullopt for the clear row.
    std::function<void(const std::optional<QString>&)> select;

    // True when an open menu would have to be rebuilt (anything but selection, trigger texts and callback).
    bool layoutDiffers(const TovanDropdownMenuConfiguration& other) const;
};

} // namespace tovan
