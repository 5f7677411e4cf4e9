#pragma once
// The organisation's join link and the requests received through it: the
// link card (send, copy, on/off, renew, welcome message), the waiting
// requests to accept or refuse, the treated ones; and the member list's
// card counting the waiting requests. Everything here is online: each
// action is one call to the server, nothing is queued.

#include "base/json.h"
#include "platform/ui/controles.h"
#include "platform/ui/page_defilante.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

class QBoxLayout;
class QVBoxLayout;
class QLineEdit;
class QProgressBar;
class QToolButton;

class LienAdhesionPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    explicit LienAdhesionPage(Json org, QWidget *parent = nullptr);

    QString orgId() const;
    bool occupe() const { return m_occupe; }
    // Runs an action of the link ("voir", "message", "nouveau", "activer",
    // "desactiver"), then reads the requests again, and redraws.
    QCoro::Task<> charger(QString action = QStringLiteral("voir"));
    QCoro::Task<> traiter(Json demande, bool accepter);
    QCoro::Task<> partager();
    void copier();
    QCoro::Task<> renouveler();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void construire();
    void majOccupe();
    QWidget *carteLien(QWidget *parent);
    // The parts of the link's card, top to bottom.
    void boutonsLien(QVBoxLayout *l, QWidget *carte, bool actif);
    void interrupteurLien(QVBoxLayout *l, QWidget *carte, bool actif);
    void boutonChangerLien(QVBoxLayout *l, QWidget *carte);
    void messageAccueil(QVBoxLayout *l, QWidget *carte);
    QWidget *colonneDemandes(QWidget *parent);
    ui::Carte *carteDemande(const Json &demande, QWidget *colonne);

    Json m_org;
    std::optional<Json> m_lien;
    Json m_demandes = Json::array();
    QString m_erreur;
    QString m_message;
    bool m_occupe = false;
    QToolButton *m_actualiser = nullptr;
    QProgressBar *m_progression = nullptr;
    QPointer<QBoxLayout> m_colonnes;
};

// The member list's card: the number of waiting join requests (nothing at
// 0 or before the count arrives); a click opens the join link page and
// counts again on return. Never shows an error.
class DemandesAdhesionCarte : public ui::Carte
{
    Q_OBJECT
public:
    explicit DemandesAdhesionCarte(Json org, QWidget *parent = nullptr);
    // The waiting requests (at most 300); 0 without the right "membres"
    // (nothing asked) or on any failure.
    static QCoro::Task<int> compter(Json org);
    QCoro::Task<> actualiser();
    int compte() const { return m_compte; }

signals:
    void compteChange(int n);

private:
    QCoro::Task<> ouvrir();
    Json m_org;
    int m_compte = 0;
};
