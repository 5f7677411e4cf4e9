#pragma once
// The form that creates a tontine cycle: its name, contribution, currency,
// frequency, order mode, optional penalty, fee and rules, the first tour's
// date, and the participants with their hands (a table of the active
// members with a search field). The server creates the cycle, then stores
// its fee and rules; the page closes with true once the cycle exists.

#include "pages/pageorg.h"
#include "tontines/nouvelle_tontine.h"

#include <QHash>
#include <QSet>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <optional>

class NouvelleTontinePage : public PageOrg
{
    Q_OBJECT
public:
    // suivant: launched from the home card (first or next cycle), which
    // prefills the participants; precedent: the cycle to copy from.
    NouvelleTontinePage(Json org, bool suivant = false, std::optional<QString> nomPropose = std::nullopt,
        std::optional<Json> precedent = std::nullopt, QWidget *parent = nullptr);

    const tontine::FormulaireTontine &formulaire() const { return m_f; }
    bool occupe() const { return m_occupe; }
    QCoro::Task<> creer();
    // Something typed or chosen and the cycle not created: leaving asks.
    bool saisieEnCours() const override;

protected:
    void afficher(const DonneesOrg &d) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QCoro::Task<> chargerCodes();
    QWidget *colonneReglages();
    QWidget *colonneParticipants();
    // Redraws what follows the form: the help line, the count, the rows.
    void actualiser();
    void actualiserLigne(int ligne);
    void filtrer(const QString &texte);
    QString idDeLigne(int ligne) const;

    bool m_suivant;
    std::optional<Json> m_precedent;
    tontine::FormulaireTontine m_f;
    // The form once its participants were first filled in.
    std::optional<tontine::FormulaireTontine> m_depart;
    QStringList m_codes;
    Json m_actifs = Json::array();
    bool m_occupe = false;
    bool m_maj = false;

    // Rebuilt with each load: a pointer of an earlier build reads null.
    QPointer<QLabel> m_aide;
    QPointer<QLabel> m_resume;
    QPointer<QPushButton> m_date;
    QPointer<QPushButton> m_creer;
    QPointer<QTableWidget> m_table;
    // Per row: what it shows now (a row is redrawn only when it changes).
    QList<QString> m_etatLignes;
    QHash<QString, int> m_lignes; // member id → row
    QSet<QString> m_avecMains; // members with hands at the last redraw
};
