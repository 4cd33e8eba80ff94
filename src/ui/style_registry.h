#pragma once

#include <QMap>
#include <QString>
#include <optional>

// Named widget styles, "Derived.Generic" deriving from "Generic": a derived style takes every
// look it does not set from its generic style. Looks are style-sheet properties; the registry
// turns the whole set into one application style sheet, so a change of a generic style
// reaches every style derived from it at the next drawing.
class StyleRegistry {
public:
    // The dynamic property that names a widget's style.
    static constexpr const char *style_property = "velmor_style";

    void configure(const QString &style, const QString &property, const QString &value);
    // A look that applies only in `state`, a style-sheet pseudo-state such as "hover".
    void map(const QString &style, const QString &state, const QString &property, const QString &value);

    std::optional<QString> lookup(const QString &style, const QString &property, const QString &state = {}) const;
    QString stylesheet() const;

    static QString generic_of(const QString &style);

private:
    // style -> state ("" for the normal state) -> property -> value
    QMap<QString, QMap<QString, QMap<QString, QString>>> looks;
};
