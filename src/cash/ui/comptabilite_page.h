#pragma once
// "Comptabilité": the double-entry books of one organisation, derived from
// its movements and manual entries, one currency and one period at a time,
// in seven tabs (balance sheet, income statement, journal, general ledger,
// trial balance, manual entries, closing). The page reads and computes; the
// export hands the statements to the share sheet.
//
// The journal is derived once per load; a change of currency, period, tab or
// ledger account recomputes the statements from the journal in hand. A
// background sync does not reload the page: the refresh does.

#include "cash/comptabilite.h"
#include "pages/pageorg.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QTabBar>

#include <optional>

class QProgressBar;
class QToolButton;
class QVBoxLayout;

class ComptabilitePage : public PageOrg
{
    Q_OBJECT
public:
    explicit ComptabilitePage(Json org, QWidget *parent = nullptr);

    // The tabs, in their order.
    enum Onglet { Bilan, Resultat, Journal, GrandLivre, Balance, Ecritures, Cloture };

    QString periode() const { return m_periode; }
    QDate du() const { return m_du; }
    QDate au() const { return m_au; }
    QString devise() const { return m_devise; }
    int decimales() const { return m_decimales; }
    QString compteLivre() const { return m_compteLivre; }
    bool occupe() const { return m_occupe; }
    QStringList devisesOffertes() const { return m_offertes; }
    QTabBar *onglets() const { return m_onglets; }
    // Every entry of every currency, in journal order (the last load's).
    const JournalComptable &ecritures() const { return m_toutes; }
    // The statements shown.
    const EtatsFinanciers &etats() const { return m_etats; }

    void choisirDevise(const QString &code);
    // A preset ("libre" opens the range dialog).
    QCoro::Task<> choisirPeriode(QString cle);
    void choisirCompte(const QString &compte);
    void choisirOnglet(int onglet);
    // Downloads the organisation's copy again, then loads.
    QCoro::Task<> actualiser();
    // The statements of the currency and period to the share sheet.
    QCoro::Task<> exporter();
    // The manual entry page for the chosen currency; a reload when an entry
    // was queued.
    QCoro::Task<> nouvelleEcriture();
    // Queues the inverse of a manual entry, dated today.
    QCoro::Task<> contrePasser(Json ecriture);
    // Closes the accounts up to a day chosen, through the server.
    QCoro::Task<> cloturer();
    // Reopens the accounts closed up to that day (the owner), through the
    // server.
    QCoro::Task<> rouvrir(QDate cloture);
    // The whole motive of a closing or a reopening whose history row shows
    // it cut.
    QCoro::Task<> lireMotif(QString titre, QString motif);

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    // The whole body from the journal in hand.
    void dessiner();
    QWidget *pucesDevisesPeriodes(QWidget *c);
    // The floating button, drawn again with the page.
    void boutonNouvelleEcriture();
    // The current tab's body.
    void dessinerOnglet();
    void ongletBilan();
    void ongletResultat();
    void ongletJournal();
    void ongletGrandLivre();
    void ongletBalance();
    void ongletEcritures();
    // The next cards of the manual entries, as the tab scrolls near its end.
    void construireEcritures(int combien);
    QWidget *carteEcriture(const Json &ligne);
    void ongletCloture();
    void historiqueCloture(QWidget *c, QVBoxLayout *v);
    // A call of the server that closes or reopens, then the reload.
    // annonce: the sentence once answered, from the closing date the
    // books show after they were downloaded again.
    QCoro::Task<> appelCloture(
        QString procedure, Json parametres, std::function<QString(const std::optional<QDate> &)> annonce);
    void ongletVide();
    void definirOccupe(bool oui);
    // The statements of the chosen currency and period.
    void calculer();

    QString m_periode = QStringLiteral("annee");
    QDate m_du;
    QDate m_au;
    QString m_devise;
    int m_decimales = 2;
    QString m_compteLivre;
    bool m_occupe = false;
    int m_onglet = Bilan;

    PlanComptable m_plan;
    Json m_cfg;
    JournalComptable m_toutes;
    // The entries of m_toutes in m_devise, sharing its blocks.
    JournalComptable m_ecrituresDevise;
    std::optional<QString> m_deviseFiltree; // the currency of m_ecrituresDevise
    EtatsFinanciers m_etats;
    qsizetype m_desequilibrees = 0;
    QStringList m_offertes;
    // The manual entries tab: its rows, the reversed ids, the derived entry
    // of each row (index in m_ecrituresDevise), the cards built so far.
    QList<Json> m_manuelles;
    QSet<QString> m_inverses;
    QHash<QString, qsizetype> m_derivees;
    qsizetype m_cartesConstruites = 0;
    QPointer<QVBoxLayout> m_listeEcritures;

    QPointer<QTabBar> m_onglets;
    QPointer<QWidget> m_corpsOnglet;
    QPointer<QProgressBar> m_progression;
    QToolButton *m_actualiser = nullptr;
    QPointer<QWidget> m_flottant;
    bool m_contrePassage = false; // a reversal runs, from its question to its queueing
};
