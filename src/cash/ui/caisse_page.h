#pragma once
// "Caisse, fonds et dépenses": where an organisation's money is, per
// currency, fund and cash box, with its expenses. From it the treasurer
// records an expense (floating button, Ctrl+D), transfers money between
// funds or between boxes, adds a box, opens the reconciliation and, by a
// box's line, that box's cash count. The figures come from cash/caisse_vue.

#include "cash/caisse_vue.h"
#include "pages/pageorg.h"

class QMenu;
class QTableView;
class QToolButton;

namespace ui {
class BoutonFlottant;
}

class CaissePage : public PageOrg
{
    Q_OBJECT
public:
    explicit CaissePage(Json org, QWidget *parent = nullptr);

    // The decimals of a currency from the page's table (2 without one).
    int decDe(const QString &code) const;
    // The actions of the page.
    QCoro::Task<> depense();
    QCoro::Task<> transfert(bool entreCaisses);
    QCoro::Task<> ajouterCaisse();
    QCoro::Task<> ouvrirComptage(QString caisseId);
    QCoro::Task<> ouvrirRapprochement();
    // The menu of the app bar (null for a user without it), built on demand.
    QMenu *menu();
    QToolButton *boutonMenu() const { return m_boutonMenu; }
    ui::BoutonFlottant *boutonDepense() const { return m_depense; }
    QTableView *tableDepenses() const { return m_table; }

signals:
    // An expense's row activated (Enter, double click): its movement row.
    void depenseActivee(const Json &mouvement);

protected:
    void afficher(const DonneesOrg &d) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // On a desktop window, the column of figures ends left of the floating
    // button, which then never covers an amount at the right edge.
    void laisserPlaceBouton();
    void montrerMenu(QWidget *sous);
    caisse::DecimalesDe decimales() const;
    void sectionFonds(const QList<caisse::LigneFonds> &lignes);
    void sectionCaisses(const QList<caisse::LigneCaisse> &lignes);
    void sectionDepenses(const DonneesOrg &d, const caisse::Depenses &lignes);
    // Asks before money leaves beyond what its box or fund holds (the
    // answer is noted in the source row): none to go on; declined (or the
    // page gone), what the reopened dialog says.
    QCoro::Task<std::optional<QString>> confirmerSortieTransfert(const DonneesOrg &d, const caisse::SaisieTransfert &s,
        const caisse::DecisionTransfert &decision, int decimales, Json &sortie);

    // Queues an entry made in a dialog held open: none once queued (succes
    // said), else the refusal for the dialog, in its form without a day.
    QCoro::Task<std::optional<QString>> enregistrerEntree(Json operations, QString succes);

    QToolButton *m_boutonMenu = nullptr;
    ui::BoutonFlottant *m_depense = nullptr;
    QWidget *m_placeBouton = nullptr; // the strip under the body the button stands on, in a narrow window
    QTableView *m_table = nullptr;
};
