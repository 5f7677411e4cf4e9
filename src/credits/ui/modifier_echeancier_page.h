#pragma once
// The schedule change page: a running loan gets a new version of its
// instalment schedule, saved at once by the server (which keeps the former
// one in the loan's history). Opened by the loan detail for a correction,
// a restructuring or a renewal; it closes with true once a version is saved.

#include "credits/echeancier_ui.h"
#include "credits/modifier_echeancier.h"
#include "pages/pageorg.h"

#include <optional>

class EditeurEcheancier;
class QPlainTextEdit;
class QPushButton;

class ModifierEcheancierPage : public PageOrg
{
    Q_OBJECT
public:
    ModifierEcheancierPage(Json org, Json credit, int dec, std::optional<QList<LigneEch>> lignes = std::nullopt,
        QString nature = QStringLiteral("modification"), QString motif = {}, QWidget *parent = nullptr);

    const ReglageEch &reglage() const { return m_r; }
    QString nature() const { return m_nature; }
    QString motif() const { return m_motif; }
    bool enCours() const { return m_enCours; }
    EditeurEcheancier *editeur() const { return m_editeur; }

    QCoro::Task<> enregistrer();

    // A line, a date, an amount, the nature or the reason changed since the
    // page opened: leaving asks first.
    bool saisieEnCours() const override;

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void actualiserBouton();
    modifier_ech::SaisieEch saisie() const { return {m_r, m_nature, m_motif}; }

    Json m_credit;
    int m_dec;
    ReglageEch m_r;
    QString m_nature;
    QString m_motif;
    bool m_enCours = false;
    EditeurEcheancier *m_editeur = nullptr;
    QPlainTextEdit *m_champMotif = nullptr;
    QPushButton *m_bouton = nullptr;
    // What the page showed once built, before anything was typed.
    std::optional<modifier_ech::SaisieEch> m_depart;
};
