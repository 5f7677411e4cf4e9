#pragma once

#include "base/json.h"
#include "platform/ui/controles.h"

#include <QHash>
#include <QStringList>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class ReunionModele;

// The cash card: the expected cash of each box the meeting touched, the
// count typed against it and its verdict as it is typed.
class CarteCaisseReunion : public ui::Carte
{
public:
    explicit CarteCaisseReunion(ReunionModele *m, QWidget *parent);

    void actualiser(const Json &encaisse);
    QList<QWidget *> focusables() const;
    bool structureChangee() const { return m_structureChangee; }
    void structureVue() { m_structureChangee = false; }

private:
    struct Boite
    {
        QLabel *montant = nullptr;
        QLineEdit *compte = nullptr;
        QLabel *verdict = nullptr;
        QLineEdit *justification = nullptr;
        double attendu = 0;
    };

    void reconstruire(const QStringList &cles);

    void verdict(const QString &cle);

    ReunionModele *m_modele;
    QVBoxLayout *m_l, *m_lb;
    QWidget *m_boites;
    QStringList m_cles;
    QHash<QString, Boite> m_parCle;
    bool m_structureChangee = false;
};
