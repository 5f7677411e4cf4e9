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
// reads the view again, or through relire() after a write of their own.
// actualiser() is F5 awaited until the view is shown or has failed.

#include "pages/pageorg.h"

class PageVueServeur : public PageOrg
{
    Q_OBJECT
public:
    // What the page reads and where its copy is kept.
    struct Lecture
    {
        QString cle; // the store key of the kept copy, whole; empty: nothing kept
        QString procedure; // the procedure called, when requete is empty
        Json parametres;
        // Rows read in place of a procedure: afficherVue() gets their list.
        std::function<QCoro::Task<Json>()> requete = {};
        int secondes = 10;
        // Said on a line under the failure's sentence when nothing is kept.
        QString phraseEchec = {};
        // The answer as kept and shown (for rows: the list), when the page
        // reads it otherwise than as it came.
        std::function<Json(const Json &)> forme = {};
        // The requete gives one map (several reads together), not rows.
        bool carte = false;
    };

    PageVueServeur(Json org, const QString &titre, QString procedure, Json parametres, Options options = Options(),
        QWidget *parent = nullptr);
    PageVueServeur(
        Json org, const QString &titre, Lecture lecture, Options options = Options(), QWidget *parent = nullptr);

    // The answer shown last (null before the first one).
    const Json &vue() const { return m_vue; }
    // Whether it is the kept copy, the server being out of reach.
    bool horsLigne() const { return m_horsLigne; }
    // From the opening until the first view is shown or has failed, and
    // from each relire() or actualiser() until the view read after it ends.
    bool enChargement() const { return m_enChargement; }

    // What the refresh button and F5 do (the organisation downloaded again,
    // then loaded and its view read), ending when that view is shown or has
    // failed.
    QCoro::Task<> actualiser();
    // Loads again and reads the view, without downloading the organisation
    // (after a write the page made itself); ends as actualiser() does.
    QCoro::Task<> relire();

signals:
    // After each afficherVue().
    void vueAffichee();
    // After each read that ended, shown or failed (the latest one only),
    // and after a failed load of the organisation's data.
    void lectureTerminee();

protected:
    // view: the procedure's answer without the offline mark, or the rows.
    virtual void afficherVue(const DonneesOrg &donnees, const Json &vue) = 0;
    // The note above a kept copy shown offline: "copie hors ligne" unless
    // the page words it its own way.
    virtual void afficherNoteHorsLigne();
    // With nothing to show: the failure's French sentence (and
    // Lecture::phraseEchec) with "Réessayer", unless the page says it its
    // own way. The body is empty when it is called.
    virtual void afficherEchecVue(const QString &erreur);
    void afficher(const DonneesOrg &donnees) final;
    // Builds the body again from the view held, without reading it again
    // (a new palette); nothing while a read is under way (it builds the body
    // when it ends) or when no view is shown.
    void redessinerVue();
    // The base's download; once it ends, whatever read was under way is
    // older than the copy, and the load that follows reads the view again.
    QCoro::Task<> telecharger() override;

private:
    QCoro::Task<> chargerVue();
    QCoro::Task<> attendreLecture();
    void terminer();

    Lecture m_lecture;
    Json m_vue;
    bool m_horsLigne = false;
    bool m_enChargement = true;
};
