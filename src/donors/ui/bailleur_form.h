#pragma once
// The donor convention form. The creation wizard opens it without an
// organisation, for a new donor or one already entered in the wizard, with
// the wizard's currencies: on "Ajouter" it closes with the donor row and
// writes nothing itself. Inside an organisation it inserts the new donor
// (then queues the money already received) or updates the edited one, and
// closes with the saved row. The row comes as a QVariant holding the JSON
// text, read with BailleurFormPage::ligneDe; left otherwise it gives nothing.

#include "cash/paiements.h"
#include "donors/bailleur_form.h"
#include "platform/ui/page_defilante.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SelecteurPaiement;

namespace ui {
class Interrupteur;
}

class BailleurFormPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    // bailleur: the row to edit (null for a new donor); devises: the codes offered.
    BailleurFormPage(Json bailleur, QStringList devises, QWidget *parent = nullptr);
    // Inside an organisation: bailleur null for a new donor.
    BailleurFormPage(Json org, Json bailleur, QWidget *parent = nullptr);

    // The donor row a closed form gave (null when it gave nothing).
    static Json ligneDe(const QVariant &resultat);

    // Reads the fields and, when they pass, closes with the row (saved
    // first inside an organisation).
    void enregistrer();
    const bailleur_form::Saisie &saisie() const { return m_s; }
    QLineEdit *champ(const QString &nom) const;
    bool occupe() const { return m_occupe; }
    // The currencies offered (loaded for an organisation).
    const QStringList &devises() const { return m_devises; }
    // Something typed or chosen and not saved: leaving asks first.
    bool saisieEnCours() const override;

signals:
    // The currencies and cash boxes of the organisation are there.
    void pret();

private:
    void construire();
    // The form's cards, in their order.
    void ajouterQui();
    void ajouterFinancement();
    QWidget *blocRecu(bool dansOrg);
    void ajouterDates();
    QWidget *blocPret();
    void ajouterClauses();
    void ajouterAcces(const QString &choisi);
    void ajouterEtat(bool clos);
    // The controls the person may not change, disabled, with why (a note
    // under them when note, else their tooltip).
    void reserverAcces(const QList<QWidget *> &controles, bool note);
    void ajouterBouton(const QString &action);
    // A list of codes shown by their labels, choisi selected.
    static QComboBox *listeCodes(
        QWidget *parent, const QString &nom, const QList<QPair<QString, QString>> &table, const QString &choisi);
    QCoro::Task<> chargerOrg();
    QCoro::Task<> sauver(Json ligne, double recu);
    void montrerDevises();
    QLineEdit *ligne(const QString &libelle, const QString &nom, QString bailleur_form::Saisie::*valeur);
    // Says under a number field, when left, what does not read (cle: its
    // name in bailleur_form::lecture).
    void lireChampNombre(QLineEdit *champ, const QString &cle);
    QComboBox *choix(const QString &libelle, const QString &nom, const QList<QPair<QString, QString>> &table,
        QString bailleur_form::Saisie::*valeur);
    QPushButton *boutonDate(const QString &nom, std::optional<QDate> bailleur_form::Saisie::*valeur,
        const QString &vide, const QString &prefixe);
    QCoro::Task<> choisirDate(std::optional<QDate> bailleur_form::Saisie::*valeur, QDate initiale);
    void actualiser();

    bailleur_form::Saisie m_s;
    bailleur_form::Saisie m_depart; // the form as it opened
    Json m_org; // null in the creation wizard
    Json m_bailleur; // the edited row, null for a new donor
    bool m_nouveau;
    // What the person may change of the edited donor (all in the creation
    // wizard and for a new donor).
    bailleur_form::Modifiables m_modifiables;
    QStringList m_devises;
    // Inside an organisation: the row once inserted (a later save updates
    // it), and whether its money is queued (never twice).
    Json m_sauve;
    // A new donor's id, made once with the form: saved again after a lost
    // answer, the donor is the same one.
    QString m_idNouveau;
    bool m_argentEmpile = false;
    bool m_occupe = false;
    InfoPaiement m_paiement = InfoPaiement::especes();
    Json m_caisses = Json::array();
    QComboBox *m_choixDevise = nullptr;
    QWidget *m_colonneDevise = nullptr;
    SelecteurPaiement *m_selecteur = nullptr;
    QWidget *m_blocCaisse = nullptr;
    QWidget *m_noteCreation = nullptr;
    QPushButton *m_bouton = nullptr;
    QWidget *m_blocRecu = nullptr;
    QLabel *m_sousTitreRecu = nullptr;
    QLineEdit *m_champRecu = nullptr;
    QWidget *m_champRecuBloc = nullptr;
    QWidget *m_blocPret = nullptr;
    QWidget *m_blocMode = nullptr;
    QList<std::function<void()>> m_dates;
};
