#pragma once
// The organisation's name on at most maxLignes lines, with an ellipsis and
// the whole name in its tooltip: the home list and the hub's header.

#include "base/json.h"

#include <QFont>
#include <QLabel>

QLabel *ligneNomOrg(const Json &org, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, int maxLignes = 1,
    const QFont &style = QFont(), QWidget *parent = nullptr);
