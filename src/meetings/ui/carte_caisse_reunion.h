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
// count typed against it and its verdict as it is typed. A count that is no
// amount is framed once its field is left, its sentence in the verdict's
// place; while a savings is refused the expected cash is not worked out.
class CarteCaisseReunion : public ui::Carte
{
public:
    explicit CarteCaisseReunion(ReunionModele *m, QWidget *parent);

    // calculable: false while a typed savings is refused (the expected cash
    // would leave it out).
    void actualiser(const Json &encaisse, bool calculable = true);
    QList<QWidget *> focusables() const;
    // The count fields, in the order of the boxes.
    QList<QLineEdit *> champsCompte() const;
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

    // Installs the reading of the box's count field.
    void lireCompte(const QString &cle);
    void verdict(const QString &cle);

    ReunionModele *m_modele;
    QVBoxLayout *m_l, *m_lb;
    QWidget *m_boites;
    QStringList m_cles;
    QHash<QString, Boite> m_parCle;
    bool m_structureChangee = false;
    bool m_calculable = true;
};
