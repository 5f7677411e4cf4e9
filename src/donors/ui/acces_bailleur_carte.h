#pragma once
// The owner's card over a donor's own access to the organisation's figures:
// the state the server reports, the rubrics the donor may see, the code's
// validity and the end of the access, the invitation link and code, the
// rubrics saved, the access suspended, reactivated or revoked, the reports
// and documents shared with the donors and the donor's access log. The
// server holds the access; the card sends the owner's choices and shows the
// answers. A server without the portal is told so, and invitations fall
// back to the simple one.

#include "base/json.h"
#include "platform/ui/controles.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class AccesBailleurCarte : public ui::Carte
{
    Q_OBJECT
public:
    // The simple invitation: the id of a new team invitation, or none.
    using InviterSimple = std::function<QCoro::Task<std::optional<QString>>()>;
    // Told the donor row each time the card changes it.
    using ChangerBailleur = std::function<void(const Json &)>;
    // Runs an action whose failure is said over the page (PageOrg::agir).
    using Agir = std::function<QCoro::Task<bool>(std::function<QCoro::Task<>()>)>;

    AccesBailleurCarte(Json org, Json bailleur, InviterSimple inviterSimple, ChangerBailleur changerBailleur, Agir agir,
        QWidget *parent = nullptr);

    // The card's copy of the donor row.
    const Json &bailleur() const { return m_b; }
    const QStringList &vues() const { return m_vues; }
    int jours() const { return m_jours; }
    std::optional<QDate> fin() const { return m_fin; }
    QString etat() const;
    bool charge() const { return m_charge; }
    bool occupe() const { return m_occupe; }
    bool portailAbsent() const { return m_portailAbsent; }

    QCoro::Task<> charger();
    QCoro::Task<> inviter();
    QCoro::Task<> enregistrerVues();
    // code: "suspendre", "reactiver" or "revoquer" (asked first).
    QCoro::Task<> action(QString code);
    QCoro::Task<> partager();
    QCoro::Task<> retirerPartage(Json partage);
    QCoro::Task<> choisirFin();
    void changerJours(int delta);

signals:
    // After each load, whether it ended well or not.
    void chargee();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *objet, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void construire();
    void ajouterEntete(QVBoxLayout *l);
    void ajouterAcces(QVBoxLayout *l);
    void ajouterEtat(QVBoxLayout *l);
    void ajouterRubriques(QVBoxLayout *l);
    void ajouterJours(QVBoxLayout *l);
    void ajouterFin(QVBoxLayout *l);
    void ajouterBoutonsAcces(QVBoxLayout *l);
    void ajouterPartages(QVBoxLayout *l);
    QWidget *rangeePartage(const Json &p, int i);
    // The donor's access log, folded at first.
    void ajouterJournal(QVBoxLayout *l);
    // The team invitation in place of the portal's, on a server without it.
    QCoro::Task<> inviterSansPortail();
    void montrerJours();
    void ajusterPuces();
    void montrerOccupe();
    void definirBailleur(Json b);
    Json parametresVues() const;

    Json m_org;
    Json m_b;
    InviterSimple m_inviterSimple;
    ChangerBailleur m_changerBailleur;
    Agir m_agir;
    QStringList m_vues;
    int m_jours = 7;
    std::optional<QDate> m_fin;
    std::optional<Json> m_acces;
    Json m_journal = Json::array();
    Json m_partages = Json::array();
    bool m_occupe = false;
    bool m_charge = false;
    bool m_portailAbsent = false;
    bool m_premierAffichage = true;
    int m_generation = 0;

    QPointer<QLabel> m_valeurJours;
    QPointer<QToolButton> m_moins;
    QPointer<QToolButton> m_plus;
    QPointer<QWidget> m_rangeeJours;
    QPointer<QWidget> m_roue;
    QList<QPointer<QPushButton>> m_boutonsAcces;
    QList<QPair<QPointer<QPushButton>, QString>> m_puces;
};
