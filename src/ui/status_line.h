#pragma once

#include "document/model/text_pos.h"
#include "ui/settings.h"

#include <QString>

class StatusLine {
public:
    // "Ligne L, Col C" and "Mots: N", each shown as the settings say, joined by " | ".
    static QString compose(const Settings &settings, TextPos cursor, qsizetype words);
};
