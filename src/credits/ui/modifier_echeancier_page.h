#pragma once
// The schedule change page: a running loan gets a new version of its
// instalment schedule, saved at once by the server (which keeps the former
// one in the loan's history). Opened by the loan detail for a correction,
// a restructuring or a renewal; it closes with true once a version is saved.

#include "credits/echeancier_ui.h"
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

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void actualiserBouton();

    Json m_credit;
    int m_dec;
    ReglageEch m_r;
    QString m_nature;
    QString m_motif;
    bool m_enCours = false;
    EditeurEcheancier *m_editeur = nullptr;
    QPlainTextEdit *m_champMotif = nullptr;
    QPushButton *m_bouton = nullptr;
};
