#pragma once
// The home of a private creditor inside its organisation: who the creditor
// is (the sheet kept in the organisation's settings), the capital brought
// and taken back, the figures of each currency, the loans in arrears to
// follow up and the dashboard document. Everything it writes is queued.

#include "donors/creancier.h"
#include "pages/pageorg.h"

#include <QDialog>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct InfoPaiement;
namespace ui {
class Puce;
}

// The dialog of a capital movement over the entry it fills; Enter saves,
// Escape cancels.
class DialogueCapital : public QDialog
{
    Q_OBJECT
public:
    DialogueCapital(QWidget *parent, bool apport, const QStringList &devises, QString &devise, InfoPaiement &paiement,
        const Json &caisses, std::function<QString(const QString &)> disponible);
    QLineEdit *champMontant() const { return m_montant; }
    QLineEdit *champNote() const { return m_note; }
    QComboBox *choixDevise() const { return m_devise; }
    QLabel *ligneDisponible() const { return m_disponible; }
    // Checked before "Enregistrer" closes the dialog: a refusal is shown
    // under the amount ("erreurMontant") and what was typed stays.
    std::function<std::optional<QString>()> verifier;

public slots:
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString &m_choix;
    std::function<QString(const QString &)> m_texteDisponible;
    QLineEdit *m_montant = nullptr;
    QLineEdit *m_note = nullptr;
    QComboBox *m_devise = nullptr;
    QLabel *m_disponible = nullptr;
    QLabel *m_erreurMontant = nullptr;
};

// The creditor's sheet; Enter saves, Escape cancels.
class DialogueFiche : public QDialog
{
    Q_OBJECT
public:
    DialogueFiche(QWidget *parent, creancier::SaisieFiche &saisie);
    QLineEdit *champNom() const { return m_nom; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    creancier::SaisieFiche &m_s;
    QLineEdit *m_nom = nullptr;
};

class EspaceCreancierPage : public PageOrg
{
    Q_OBJECT
public:
    explicit EspaceCreancierPage(Json org, QWidget *parent = nullptr);

    // The capital dialog and its saving (apport: a contribution).
    QCoro::Task<> mouvementCapital(bool apport);
    std::optional<QString> refusCapital(bool apport, double montant, double disponible, const QString &devise,
        int decimales, const InfoPaiement &paiement) const;
    // The sheet dialog and its saving.
    QCoro::Task<> modifierFiche();
    // The dashboard document of the last load.
    DocNuvra document() const;

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    creancier::DecimalesDe decimales() const;
    QWidget *carteCreancier(const Json &fiche);
    // The capital put in and taken out.
    QHBoxLayout *boutonsCapital();
    QWidget *cartesDevises();
    QWidget *carteDevise(const creancier::IndicCreancier &i);
    QTableWidget *tableCreances(const QList<creancier::Creance> &creances);
    QCoro::Task<> ouvrirCredit(QString creditId);

    creancier::Indicateurs m_indicateurs;
    QList<creancier::Creance> m_creances;
    QHash<QString, QString> m_noms;
};
