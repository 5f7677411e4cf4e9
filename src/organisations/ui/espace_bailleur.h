#pragma once
// The hub's card for a donor invited into the organisation: what the donor
// can follow, and the three pages meant for donors.

#include "base/json.h"

#include <QFrame>

class EspaceBailleurCarte : public QFrame
{
    Q_OBJECT
public:
    explicit EspaceBailleurCarte(const Json &org, QWidget *parent = nullptr);

    // The text under the title.
    static QString texte(const Json &org);

signals:
    // The page to open (its registry name) and its title.
    void ouvrirPage(const QString &nom, const QString &titre);
};
