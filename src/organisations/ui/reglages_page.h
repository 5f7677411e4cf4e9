#pragma once
// "Réglages protégés": the rules of one organisation (shares, solidarity,
// fines, late-repayment penalty, alerts, group limits, social cases, cycle)
// as one form, saved whole as the organisation's configuration. Locked by
// the organisation's protection code every time it is opened.

#include "organisations/reglages_org.h"
#include "pages/pageorg.h"

#include <functional>
#include <optional>

class ReglagesPage : public PageOrg
{
    Q_OBJECT
public:
    explicit ReglagesPage(Json org, QWidget *parent = nullptr);

    bool estOuverte() const { return m_ouvert; }
    const FormReglages &formulaireEtat() const { return m_form; }
    FormReglages &formulaireEtat() { return m_form; }
    const Json &cfg() const { return m_cfg; }
    QString loc() const { return reglages_org::loc(org()); }
    QStringList codes() const;

    void ouvrir();
    QCoro::Task<> creerCode();
    QCoro::Task<> changerCode();
    QCoro::Task<> enregistrer();
    QCoro::Task<> editerSanction(
        std::optional<Sanction> existante, std::optional<reglages_org::SuggestionSanction> modele);
    QCoro::Task<> editerCas(std::optional<CasSocial> existant, std::optional<QString> modele);

signals:
    void dessinee();

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    QCoro::Task<> chargerDevises();
    // Queues the configuration changer makes of the latest one and keeps it;
    // false (the failure shown) when nothing was queued or the page closed.
    QCoro::Task<bool> sauver(std::function<Json(Json)> changer);
    QCoro::Task<> ouvrirLien(QString nom, QString titre, bool recharger);
    QCoro::Task<> choisirDebut();
    void redessiner();
    void dessiner();
    void verrou();
    void formulaire();
    // The sections of the form, each added to the page.
    void sectionLiens(bool credit);
    void sectionParts();
    void sectionSolidarite();
    void sectionSanctions();
    void sectionPenalite();
    void sectionAlertes(bool reunions, bool epargne, bool credit);
    void sectionRegles(bool epargne, bool credit);
    void sectionCas();
    void sectionCycle();
    void boutonsFin();
    void lireLesNombres();

    Json m_cfg = Json::object();
    QStringList m_modules{QStringLiteral("reunions"), QStringLiteral("epargne"), QStringLiteral("credit"),
        QStringLiteral("solidarite"), QStringLiteral("sanctions"), QStringLiteral("caisse"), QStringLiteral("cloture")};
    std::optional<QStringList> m_codesTable;
    bool m_lu = false;
    bool m_ouvert = false;
    QString m_nouveau, m_confirmation, m_code;
    FormReglages m_form;
};
