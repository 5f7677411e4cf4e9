#pragma once
// "Journal des opérations": every movement of the organisation, newest
// first, with who recorded it, when and on which device; the one place
// where a recorded movement is cancelled. A cancellation is a new row that
// another person approves or refuses, or that takes effect at once after
// the protection code when nobody else could decide. Nothing is ever
// deleted: a cancelled movement stays listed, struck through.

#include "cash/journal.h"
#include "pages/pageorg.h"

#include <QPointer>

#include <vector>

class QHBoxLayout;
class QVBoxLayout;

class JournalPage : public PageOrg
{
    Q_OBJECT
public:
    explicit JournalPage(Json org, QWidget *parent = nullptr);

    // Whether someone other than the signed-in user could approve.
    bool autreValideur(const DonneesOrg &donnees) const;
    // Asks to cancel the movement of that id (dialog, checks, queue).
    QCoro::Task<> demanderAnnulation(QString mouvementId);
    // Approves or refuses the pending request of that id.
    QCoro::Task<> decider(QString demandeId, bool approuve);

    // "tout", "attente" or "annulees".
    QString filtre() const { return m_filtre; }
    void choisirFiltre(const QString &filtre);
    const journal::Vue &vue() const { return m_vue; }
    // The rows the list holds (at most journal::cartesMax) and the cards
    // built so far (the list builds more as it scrolls).
    int lignesListees() const { return int(m_lignes.size()); }
    int cartesConstruites() const { return elementsConstruits(); }
    // Builds every card of the list (printing, tests).
    void construireTout();

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void dessiner();
    QWidget *carte(Valeur ligne);
    // The card's texts: amount, who and when, the cancellation's state.
    QVBoxLayout *colonneOperation(const Json &ligne, bool annulee, bool enAttente, bool demande, QWidget *c);
    // "Valider" / "Refuser" under a request another person made.
    QHBoxLayout *boutonsDecision(const QString &id, QWidget *c);
    // The closed-period check for today; false after its sentence.
    QCoro::Task<bool> periodeOuverte();
    // The cancellation asked from its dialog: the refusal's sentence (empty
    // when the protection code was not given), none once queued.
    QCoro::Task<std::optional<QString>> annuler(Json mouvement, QString motif, bool automatique);
    // The same check as a sentence (for the dialog that says it), none when
    // the period is open.
    QCoro::Task<std::optional<QString>> refusPeriode();

    QString m_filtre = QStringLiteral("tout");
    journal::Vue m_vue;
    std::vector<Valeur> m_lignes;
    QPointer<QVBoxLayout> m_liste;
};
