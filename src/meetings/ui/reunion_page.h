#pragma once
// The meeting page: one meeting entered member by member while it is held
// (attendance, savings, solidarity, fines, settlement of fines due, a count
// of the cash in hand), kept in memory until it is validated into one queued
// operation, queued in the same write as the archive of its members'
// receipts. The state and every rule live in ReunionModele; the page shows
// it, member cards in as many columns as the window allows, and redraws only
// what a change touches, so that typing at a meeting of many members stays
// immediate. Keyboard: Tab and Shift+Tab walk a member's controls then the
// next member's; on the status row the arrows, 1 to 5 or the initials P, R,
// E, M, A set the status; on the share counter + and − (or the arrows)
// change the count; Ctrl+Enter validates.

#include "meetings/reunion_modele.h"
#include "pages/pageorg.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class CarteMembreReunion;
class CarteCaisseReunion;
class GrilleReunion;

class ReunionPage : public PageOrg
{
    Q_OBJECT
public:
    // membres: the active members, in order; null takes them from the
    // organisation's data at the first load.
    explicit ReunionPage(Json org, Json membres = Json(), QWidget *parent = nullptr);
    ~ReunionPage() override;

    // Null until the members are known.
    ReunionModele *modele() const { return m_modele.get(); }

    // The steps the validation waits for; tests replace them.
    using VerifierPeriode = std::function<QCoro::Task<bool>(QWidget *, Json, QDate)>;
    // Empiler queues the meeting's operation with its receipts' archive
    // (reunion_validation::enregistrer).
    using Empiler = std::function<QCoro::Task<>(Json org, Json operation, std::optional<InfoDevises> devises)>;
    void definirEtapes(VerifierPeriode periode, Empiler empiler);

    void changerStatut(const QString &id, const QString &statut);
    // The meeting's day, picked among the days still open (after the
    // closed period, up to today).
    QCoro::Task<> changerDate();
    // Runs the validation; a second start while one runs does nothing.
    QCoro::Task<> valider();
    bool validationEnCours() const { return m_validation; }
    // Loads the currencies and the organisation's data again.
    void charger();

    // Redraws what depends on the member's entries (its card, the totals,
    // the cash card).
    void actualiserMembre(const QString &id);
    void actualiserTotaux();
    QCoro::Task<> choisirSanction(QString id);
    // Runs the expense dialog (without saving) and adds the row to the meeting.
    QCoro::Task<> ajouterDepense();
    // Runs the aid dialog, checks the solidarity available and adds the row.
    QCoro::Task<> ajouterAide();
    // Takes an expense or an aid out of the meeting, at once.
    void retirerDepense(int index);
    void retirerAide(int index);
    // Whether every member's card is built (they are built a few at a time
    // after the first ones are shown).
    bool cartesCompletes() const;
    // Leaving a meeting with entries asks first: nothing of it is written
    // until it is validated.
    bool saisieEnCours() const override;
    QuestionSortie questionSortie() const override;

signals:
    // Once every member's card is built.
    void cartesPretes();
    // After the operation is queued, before the page closes.
    void validee();

protected:
    void afficher(const DonneesOrg &d) override;

private:
    QCoro::Task<> chargerDevises();
    QCoro::Task<> ouvrirDevises();
    QCoro::Task<> changerHeure();
    // The steps of the validation that may stop it: the meeting's day still
    // open, then the funds its own rows draw on (each tells why it stops).
    QCoro::Task<bool> jourOuvert();
    // Reads every amount field of the meeting, framing each refused text;
    // false (with the first one's sentence, its field given the focus)
    // when one holds no amount.
    bool saisiesLisibles();
    QCoro::Task<bool> fondsSuffisants();
    void ordonnerTabulation();
    // The sections "Dépenses de la réunion" and, with solidarity, the social
    // cases, redrawn after each change of their lists.
    void dessinerDepenses();
    QCoro::Task<> activerCasSociaux();
    // The notes above the cards: the keys, then what the settings lack.
    void ajouterNotes(const ReunionModele &m);
    // The cards not built yet, after the first frame of those shown.
    void planifierCartes();
    QList<QWidget *> construireCartes(int combien);
    void poursuivreCartes(int lot);
    bool eventFilter(QObject *objet, QEvent *e) override;
    // More cards than a desktop window shows (two columns of six reach
    // below a full-HD screen), so that the first frame is a whole screen;
    // the others follow it.
    static constexpr int cartesPremieres = 12;
    static constexpr int cartesParPas = 4;

    Json m_membresDonnes;
    std::unique_ptr<ReunionModele> m_modele;
    VerifierPeriode m_periode;
    Empiler m_empiler;
    bool m_validation = false;
    int m_lot = 0;
    // The load whose remaining cards wait for the grid's first frame.
    int m_lotApresImage = 0;
    std::optional<InfoDevises> m_devises;

    QList<CarteMembreReunion *> m_cartes;
    CarteCaisseReunion *m_caisse = nullptr;
    GrilleReunion *m_grille = nullptr;
    QPushButton *m_date = nullptr;
    QPushButton *m_heure = nullptr;
    QLabel *m_argentAttendu = nullptr;
    QWidget *m_depenses = nullptr;
    QPushButton *m_ajouterDepense = nullptr;
    QPushButton *m_ajouterAide = nullptr;
    QLabel *m_lignePart = nullptr;
    QLabel *m_resume = nullptr;
    QPushButton *m_valider = nullptr;
    friend class CarteMembreReunion;
};
