#pragma once
// The base of a page over a view the server computes for one organisation
// (a procedure's answer, kept by Local::vueServeur for reading offline).
// After the organisation's data, it calls the procedure (the latest call
// wins), then afficherVue() with both; without an answer it shows the last
// kept one under the note "copie hors ligne"; with nothing kept, the French
// sentence and "Réessayer". The refresh button and F5 call it again:
//
//     class MaVue : public PageVueServeur {
//     public:
//         explicit MaVue(Json org)
//             : PageVueServeur(org, "Titre", "ma_procedure", Json{{"p_org", json::texte(org, "id")}}) {}
//     protected:
//         void afficherVue(const DonneesOrg &d, const Json &vue) override { ... }
//     };
//
// Its actions go through appeler(), which downloads the copy again and so
// calls the view again.

#include "pages/pageorg.h"

class PageVueServeur : public PageOrg
{
    Q_OBJECT
public:
    PageVueServeur(Json org, const QString &titre, QString procedure, Json parametres, Options options = Options(),
                   QWidget *parent = nullptr);

    // The answer shown last (null before the first one).
    const Json &vue() const { return m_vue; }
    // Whether it is the kept copy, the server being out of reach.
    bool horsLigne() const { return m_horsLigne; }

signals:
    // After each afficherVue().
    void vueAffichee();

protected:
    // view: the procedure's answer, without the offline mark.
    virtual void afficherVue(const DonneesOrg &donnees, const Json &vue) = 0;
    void afficher(const DonneesOrg &donnees) final;

private:
    QCoro::Task<> chargerVue();

    QString m_procedure;
    Json m_parametres;
    Json m_vue;
    bool m_horsLigne = false;
    int m_generationVue = 0;
};
