#pragma once
// What one person of the team has recorded: the number of operations, by
// type, the device, and the newest operations. Reads the organisation's data
// only; writes nothing.

#include "pages/pageorg.h"

class ActiviteMembrePage : public PageOrg
{
    Q_OBJECT
public:
    // ligne: the person's equipe_org row; nom: the name shown for it.
    ActiviteMembrePage(Json org, Json ligne, QString nom, QWidget *parent = nullptr);
    // The page opened by name: the organisation row carries the person's
    // row under "membre_equipe" (and the name under "nom_membre", else the
    // row's own name).
    static ActiviteMembrePage *depuisOrg(const Json &org);

    // The operations listed (at most 200).
    int lignesMontrees() const { return m_lignes; }

protected:
    void afficher(const DonneesOrg &donnees) override;
    void afficherEtat(const QString &texte, bool echec) override;

private:
    Json m_ligne;
    int m_lignes = 0;
};
