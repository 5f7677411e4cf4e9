#pragma once
// The expense dialog: the one way a group records an expense, from the cash
// page, the meetings hub's shortcut and the meeting page (where it only
// builds the row the meeting saves with its own validation). The rules are
// in cash/depense.h; this file asks, checks the rights and the limits, and
// queues.

#include "base/json.h"
#include "cash/depense.h"
#include "core/donnees_org.h"
#include "engine/devises.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SelecteurPaiement;

namespace ui {
class Puce;
class TenueGeste;
} // namespace ui

namespace caisse {

struct OptionsDepense
{
    // Rows not yet saved whose money counts as available (a meeting's).
    Json enCours = Json::array();
    // False: the row is handed back after the checks, neither offered to
    // the two-person threshold nor queued.
    bool enregistrer = true;
    // The meeting the expense belongs to: its row carries it, no cash box
    // is offered.
    std::optional<QString> reunionId;
};

// Runs the dialog over contexte's window: the expense row, or none when
// nothing was recorded or handed back (cancelled, refused, turned into a
// validation request).
QCoro::Task<std::optional<Json>> saisirDepense(
    QWidget *contexte, Json org, DonneesOrg donnees, std::optional<InfoDevises> devises, OptionsDepense options = {});

} // namespace caisse

// The dialog itself, over the entry it fills. Enter validates, Escape
// cancels, the arrows move between the motives.
class DialogueDepense : public QDialog
{
    Q_OBJECT
public:
    DialogueDepense(QWidget *parent, caisse::SaisieDepense &saisie, bool enReunion, QStringList devises, Json caisses,
        Json bailleurs, std::function<QString()> disponible);

    QLineEdit *champMontant() const { return m_montant; }
    QLineEdit *champNote() const { return m_note; }
    QComboBox *choixDevise() const { return m_devise; }
    SelecteurPaiement *selecteur() const { return m_selecteur; }
    QLabel *ligneDisponible() const { return m_disponible; }
    QPushButton *boutonValider() const { return m_valider; }
    // The sentence under the amount when it was refused (hidden otherwise).
    QLabel *erreurMontant() const { return m_erreurMontant; }
    // Checked on "Valider" and Enter: a refusal is shown under the amount,
    // the dialog stays open with what was typed.
    void definirVerification(std::function<std::optional<QString>()> verifier) { m_verifier = std::move(verifier); }
    // Shows texte under the amount, the focus on it (a refusal, or what a
    // reopened dialog has to say).
    void montrerRefus(const QString &texte);

    // The recording made with the dialog open (ui::tenirOuvert): a
    // refusal of the queue is said under the amount too.
    ui::TenueGeste *tenue() const { return m_tenue; }

public slots:
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void actualiser();
    // The scrolling body's column.
    QVBoxLayout *zoneDefilante(QVBoxLayout *racine);
    void ajouterMotifs(QVBoxLayout *l, QWidget *interieur);
    void ajouterNoteEtMontant(const QStringList &devises, QVBoxLayout *l, QWidget *interieur);
    void ajouterFinancement(const Json &bailleurs, QVBoxLayout *l, QWidget *interieur);
    QHBoxLayout *rangeeBoutons();
    caisse::SaisieDepense &m_s;
    std::function<QString()> m_texteDisponible;
    QList<ui::Puce *> m_motifs;
    QLineEdit *m_note = nullptr;
    QLineEdit *m_montant = nullptr;
    QComboBox *m_devise = nullptr;
    SelecteurPaiement *m_selecteur = nullptr;
    QLabel *m_disponible = nullptr;
    QLabel *m_erreurMontant = nullptr;
    std::function<std::optional<QString>()> m_verifier;
    QPushButton *m_valider = nullptr;
    QPushButton *m_annuler = nullptr;
    ui::TenueGeste *m_tenue = nullptr;
    bool m_focusPlace = false;
};
