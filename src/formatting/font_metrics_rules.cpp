/*
 * Computes script sizes and baseline shifts in whole numbers, rounding toward zero, and reads a
 * typed size strictly, giving nothing for malformed text.
 */
#include "formatting/font_metrics_rules.h"

#include <QString>

int FontMetricsRules::script_size(int size)
{
    return static_cast<int>(static_cast<double>(size) * 0.7);
}

int FontMetricsRules::superscript_offset(int size)
{
    return size / 2;
}

int FontMetricsRules::subscript_offset(int size)
{
    return -(size / 3);
}

std::optional<int> FontMetricsRules::parse_size(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    qsizetype i = 0;
    if (!trimmed.isEmpty() && (trimmed[0] == u'+' || trimmed[0] == u'-'))
        i = 1;
    if (i == trimmed.size())
        return std::nullopt;
    for (qsizetype k = i; k < trimmed.size(); ++k) {
        if (trimmed[k] < u'0' || trimmed[k] > u'9')
            return std::nullopt;
    }
    // With only digits left after the sign, toInt can fail just on overflow, as for 2147483648;
    // zero and negative sizes pass.
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}
