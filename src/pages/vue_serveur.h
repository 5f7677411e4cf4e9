#pragma once
// The base of a page over a view the server computes for one organisation
// (a procedure's answer or rows read, kept by Local::vueServeur for reading
// offline). After the organisation's data, it reads the view (the latest
// read wins), then afficherVue() with both; without an answer it shows the
// last kept one under the note "copie hors ligne"; with nothing kept, the
// French sentence and "Réessayer". The refresh button and F5 download the
// organisation again and read the view again:
//
//     class MaVue : public PageVueServeur {
//     public:
//         explicit MaVue(Json org)
//             : PageVueServeur(org, "Titre", "ma_procedure", Json{{"p_org", json::texte(org, "id")}}) {}
//     protected:
//         void afficherVue(const DonneesOrg &d, const Json &vue) override { ... }
//     };
//
// A view of rows gives its Lecture (the read and the kept copy's key):
//
//     PageVueServeur(org, "Titre", Lecture{.cle = "ma_vue_" + id,
//                                          .requete = [id]() { return sous_systeme::lire(id); }})
//
// Its actions go through appeler(), which downloads the copy again and so
// reads the view again.

#include "pages/pageorg.h"

class PageVueServeur : public PageOrg
{
    Q_OBJECT
public:
    // What the page reads and where its copy is kept.
    struct Lecture
    {
        QString cle; // the store key of the kept copy, whole
        QString procedure; // the procedure called, when requete is empty
        Json parametres;
        // Rows read in place of a procedure: afficherVue() gets their list.
        std::function<QCoro::Task<Json>()> requete = {};
        int secondes = 10;
        // Said on a line under the failure's sentence when nothing is kept.
        QString phraseEchec = {};
    };

    PageVueServeur(Json org, const QString &titre, QString procedure, Json parametres, Options options = Options(),
        QWidget *parent = nullptr);
    PageVueServeur(
        Json org, const QString &titre, Lecture lecture, Options options = Options(), QWidget *parent = nullptr);

    // The answer shown last (null before the first one).
    const Json &vue() const { return m_vue; }
    // Whether it is the kept copy, the server being out of reach.
    bool horsLigne() const { return m_horsLigne; }

signals:
    // After each afficherVue().
    void vueAffichee();

protected:
    // view: the procedure's answer without the offline mark, or the rows.
    virtual void afficherVue(const DonneesOrg &donnees, const Json &vue) = 0;
    void afficher(const DonneesOrg &donnees) final;

private:
    QCoro::Task<> chargerVue();

    Lecture m_lecture;
    Json m_vue;
    bool m_horsLigne = false;
};
