#pragma once
// "Mon compte": the display name, the password and the deletion of the account.

#include "settings/ui/elements.h"

#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;

class MonComptePage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit MonComptePage(QWidget *parent = nullptr);

    QCoro::Task<> enregistrerNom();
    QCoro::Task<> changerMdp();
    QCoro::Task<> supprimerCompte();

    QLineEdit *champNom() const { return m_nom; }
    QLineEdit *champMdp() const { return m_mdp; }
    QLineEdit *champRepete() const { return m_repete; }
    bool occupe() const { return m_occupe; }

protected:
    void construire() override;

private:
    void definirOccupe(bool oui);
    // Busy, then the account password asked again; true when it is right
    // (busy stays set), false otherwise (busy cleared).
    QCoro::Task<bool> confirmer(QString message);

    // The fields' texts survive a rebuild (theme change).
    QString m_texteNom, m_texteMdp, m_texteRepete;
    bool m_occupe = false;
    QLineEdit *m_nom = nullptr;
    QLineEdit *m_mdp = nullptr;
    QLineEdit *m_repete = nullptr;
    QList<QWidget *> m_actions;
};
