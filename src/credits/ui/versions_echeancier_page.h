#pragma once
// "Historique des échéanciers": every version of a loan's schedule kept by
// the server, newest first, each with its nature, day, reason and lines.
// It reads the server when opened and again on F5 (a sync run does not
// change the versions); the last list read shows offline, marked.

#include "base/json.h"
#include "pages/vue_serveur.h"

class VersionsEcheancierPage : public PageVueServeur
{
    Q_OBJECT
public:
    VersionsEcheancierPage(Json org, Json credit, int dec, QWidget *parent = nullptr);

    // True once a read ended and its list shows.
    bool termine() const { return m_termine; }

protected:
    void afficherVue(const DonneesOrg &donnees, const Json &lignes) override;

private:
    Json m_credit;
    int m_dec;
    bool m_termine = false;
};
