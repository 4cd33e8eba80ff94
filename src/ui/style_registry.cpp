/*
 * Stores looks exactly as they are set and resolves inheritance only when they are read. A lookup
 * climbs from a style to its generic ones until a value is found, and the style sheet is built by
 * doing that for each style, state and property. Changing a generic style therefore needs no
 * update of the derived ones, only a newly built sheet.
 */
#include "ui/style_registry.h"

#include <QSet>
#include <QStringList>

void StyleRegistry::configure(const QString &style, const QString &property, const QString &value)
{
    // The empty state stands for the normal look. Missing levels are created on the way, and
    // setting a look again replaces it.
    looks[style][QString()][property] = value;
}

void StyleRegistry::map(const QString &style, const QString &state, const QString &property, const QString &value)
{
    looks[style][state][property] = value;
}

// "A.B.C" gives "B.C", then "C", then an empty string, which ends the loops that climb the chain.
QString StyleRegistry::generic_of(const QString &style)
{
    const qsizetype dot = style.indexOf(u'.');
    return dot < 0 ? QString() : style.mid(dot + 1);
}

std::optional<QString> StyleRegistry::lookup(const QString &style, const QString &property, const QString &state) const
{
    // At each level the state's look comes before the normal one, and both come before the generic
    // style. So a derived style's normal colour hides its generic style's hover colour.
    for (QString s = style; !s.isEmpty(); s = generic_of(s)) {
        const auto by_state = looks.value(s);
        if (!state.isEmpty()) {
            const auto value = by_state.value(state).value(property);
            if (!value.isEmpty())
                return value;
        }
        const auto value = by_state.value(QString()).value(property);
        // An empty value counts as not set, so configuring one makes the style inherit again.
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

QString StyleRegistry::stylesheet() const
{
    // Every style and state named anywhere in the chain gets a rule with its resolved looks.
    QStringList rules;
    for (auto style = looks.cbegin(); style != looks.cend(); ++style) {
        QSet<QString> states;
        QSet<QString> properties;
        // A rule matches one exact style name, so a derived style has to repeat what it inherits;
        // states and properties are gathered from the whole chain for that.
        for (QString s = style.key(); !s.isEmpty(); s = generic_of(s)) {
            const auto by_state = looks.value(s);
            for (auto st = by_state.cbegin(); st != by_state.cend(); ++st) {
                states.insert(st.key());
                for (auto p = st->cbegin(); p != st->cend(); ++p)
                    properties.insert(p.key());
            }
        }
        QStringList state_list = states.values();
        // A set has no fixed order; sorting keeps the sheet the same for the same looks and puts
        // the normal state first.
        state_list.sort();
        QStringList property_list = properties.values();
        property_list.sort();
        for (const QString &state : std::as_const(state_list)) {
            QStringList body;
            for (const QString &property : std::as_const(property_list)) {
                if (const auto value = lookup(style.key(), property, state))
                    body.append(property + QStringLiteral(": ") + *value + u';');
            }
            // Style "A.B" in state "hover" gives *[velmor_style="A.B"]:hover.
            QString selector = QStringLiteral("*[%1=\"%2\"]").arg(QLatin1String(style_property), style.key());
            if (!state.isEmpty())
                selector += u':' + state;
            rules.append(selector + QStringLiteral(" { ") + body.join(u' ') + QStringLiteral(" }"));
        }
    }
    return rules.join(u'\n');
}
