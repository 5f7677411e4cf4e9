#pragma once
// Before a session exists: the sign-in page (sign in, create an account),
// the forgotten-password flow and joining by invitation code. Module
// "main": never include from src/main.cpp.

#include "platform/ui/navigation.h"

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

class QVBoxLayout;

class Connexion : public ui::Page
{
    Q_OBJECT
public:
    explicit Connexion(QWidget *parent = nullptr);
    // Submits the page in its current mode.
    QCoro::Task<> valider();
    bool inscription() const { return m_inscription; }
    bool occupe() const { return m_occupe; }
    void reconstruire() override;

    // Made when the page first shows the account creation: null before.
    QLineEdit *champNom() const { return m_nom; }
    QLineEdit *champEmail() const { return m_email; }
    QLineEdit *champMotDePasse() const { return m_motDePasse; }
    QPushButton *boutonPrincipal() const { return m_principal; }
    QPushButton *boutonMode() const { return m_mode; }
    QPushButton *boutonCode() const { return m_code; }
    QPushButton *boutonOubli() const { return m_oubli; }

private:
    void basculerMode();
    void definirOccupe(bool oui);
    void actualiser();
    void styler();
    void creerChampNom();

    bool m_inscription = false;
    bool m_occupe = false;
    QWidget *m_bande;
    QLabel *m_titre;
    QLabel *m_sousTitre;
    QVBoxLayout *m_formulaire;
    int m_placeNom = 0; // where the name field goes in the form
    QLineEdit *m_nom = nullptr;
    QLineEdit *m_email;
    QLineEdit *m_motDePasse;
    QPushButton *m_principal;
    QPushButton *m_mode;
    QPushButton *m_code;
    QPushButton *m_oubli;
};

namespace appli {
// The forgotten-password flow: a one-time code by e-mail, then a new password.
QCoro::Task<> recupererMotDePasse(QWidget *contexte, QString email);
// Joining an organisation with an invitation code; signs in anonymously
// when nobody is signed in.
QCoro::Task<> rejoindreParCode(QWidget *contexte);
} // namespace appli
