#pragma once
// The dashboard the server computes for an organisation: for its own users,
// for the report to one donor (opened with the donor's row) or for a donor
// invited into it. It needs no organisation data of the device (an invited
// donor may hold no right to read them): its figures are the answer of
// tableau_bailleur, kept on the device for reading offline. The figure
// cards fill the width in columns, the charts take a row each; the refresh
// button and F5 ask the server again; the share button hands the document
// (the report archived as sent to the donor) to the share sheet.

#include "base/asynchrone.h"
#include "base/json.h"
#include "documents/recu.h"
#include "donors/tableau_bord.h"
#include "platform/ui/page_defilante.h"

#include <optional>

class TableauBordPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    // org: the organisation row; the donor, when any, under "bailleur".
    explicit TableauBordPage(Json org, QWidget *parent = nullptr);

    // The answer's future: the fresh answer (kept on the device), else the
    // kept copy with horsLigne() set when no answer came or the server lacks
    // the procedure. A refusal the server answered throws.
    QCoro::Task<Json> charger();
    QString titreDoc() const { return tableau_bord::titreDoc(m_bailleur); }
    DocNuvra document(const Json &reponse) const { return tableau_bord::document(reponse, m_org, m_bailleur); }
    // A widget of a card of figures.
    static QWidget *carte(
        const QString &titre, const QList<tableau_bord::Rangee> &rangees, const QString &icone, QWidget *parent);

    bool horsLigne() const { return m_horsLigne; }
    // The figures shown (null before the first answer).
    const Json &reponse() const { return m_reponse; }
    // Asks the server again (the refresh button and F5).
    void actualiser();
    // Shows an answer, as a load does once it has one.
    void afficherReponse(Json reponse, bool horsLigne);
    // Draws what is shown again in the palette now in force.
    void reconstruire() override;

signals:
    // After each load, shown or failed.
    void chargementTermine();

private:
    QCoro::Task<> charge();
    void montrerEtat(const QString &texte);
    void afficher();
    QWidget *carteDocuments(const QList<tableau_bord::DocumentPartage> &documents);
    QWidget *ligneDocument(const tableau_bord::DocumentPartage &d, QWidget *parent);
    QWidget *boutonPartager(const QString &texte);
    QCoro::Task<> partager();

    Json m_org;
    std::optional<Json> m_bailleur;
    Json m_reponse;
    QString m_etat; // the failure shown in place of the figures
    bool m_horsLigne = false;
    int m_generation = 0;
};
