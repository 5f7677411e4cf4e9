#pragma once

#include "platform/ui/controles.h"

#include <QList>
#include <QPixmap>
#include <QString>

class ChoixStatut;
class CompteurParts;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ReunionModele;
class ReunionPage;
namespace ui {
class Flux;
}

// One member's card. A control once built stays and is shown or hidden, so
// that a change never rebuilds the card nor loses the focus; the controls
// the member's state does not show yet (notes, the savings field of a group
// without shares, the fine choices) are built when first needed: a card
// shows few of them, and each styled control weighs on the page's opening.
class CarteMembreReunion : public ui::Carte
{
public:
    CarteMembreReunion(ReunionPage *page, const QString &id, QWidget *parent);

    // Puts every control in line with the model.
    void actualiser();

    // The currency table has arrived: the choices of currency and every amount.
    void actualiserDevises();

    // The savings field; null while the card has none (shares, or not
    // shown yet).
    QLineEdit *champEpargne() const { return m_epargne; }

    // The focusable controls, in the order of the card.
    QList<QWidget *> focusables() const;
    bool structureChangee() const { return m_structureChangee; }
    void structureVue() { m_structureChangee = false; }

private:
    // Shows the control, built first if it never was, or hides it if it
    // exists; the control when shown.
    template<class T> T *montrerSi(T *&w, bool oui, T *(CarteMembreReunion::*creer)());

    // The alert icon, drawn once per colour.
    static QPixmap pastille(bool grave);

    // Each control below takes its place in the card's order: name and
    // alert; fines due; status; the hint for an absent member; shares or
    // the savings field and its conversion; the chips; the fine choices;
    // the note for an absent member.
    QLabel *creerPastille();
    QLabel *creerAmendes();
    QLabel *creerAstuce();
    QWidget *creerRangeeMontant();
    QLabel *creerConversion();
    ui::Puce *creerPlusTard();
    ui::Puce *creerRegler();
    QLabel *creerNoteAbsent();

    void actualiserSanctions(const ReunionModele &m, bool present);

    ReunionPage *m_page;
    QString m_id;
    QVBoxLayout *m_l;
    QHBoxLayout *m_tete;
    ui::Flux *m_puces, *m_choix;
    ChoixStatut *m_statut;
    CompteurParts *m_compteur;
    ui::Puce *m_solidarite;
    QPushButton *m_ajouterSanction;
    // Built on first need.
    QLabel *m_pastille = nullptr, *m_amendes = nullptr, *m_astuceAbsent = nullptr, *m_conversion = nullptr,
           *m_noteAbsent = nullptr;
    QWidget *m_rangeeMontant = nullptr;
    QLineEdit *m_epargne = nullptr;
    QComboBox *m_devise = nullptr;
    ui::Puce *m_plusTard = nullptr, *m_regler = nullptr;
    QList<QPushButton *> m_chips;
    QString m_signature;
    bool m_structureChangee = false;
};
