#pragma once
// "Analyse du réseau": the editor of one analysis, whose result (class,
// where the money comes from, 36 months of simulated cash, alerts) follows
// the typing. Closed with "Enregistrer" it gives the analysis as a JSON map;
// left any other way it gives nothing and every change is dropped.

#include "base/json.h"
#include "closing/risques.h"
#include "platform/ui/page_defilante.h"

#include <QPointer>

#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QVBoxLayout;
namespace ui {
class Interrupteur;
}

class AnalyseReseauPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    AnalyseReseauPage(Json org, std::optional<AnalyseReseau> analyse, QWidget *parent = nullptr);

    // The analysis shown, built from what is typed.
    AnalyseReseau analyse() const { return risques::analyseDe(m_etat); }
    const risques::EtatAnalyse &etat() const { return m_etat; }
    // The period dialog, for a new period or the one at that position.
    QCoro::Task<> periode(std::optional<qsizetype> position = std::nullopt);
    // "Enregistrer": closes with the analysis' JSON map (refused, with the
    // field's message, while a typed number is refused).
    void enregistrer();
    QCoro::Task<> partager();
    QWidget *panneauResultat() const { return m_resultat; }
    QListWidget *periodes() const { return m_periodes; }

private:
    void construire();
    void ajouterChamps(QVBoxLayout *f, QWidget *formulaire);
    void ajouterPeriodes(QVBoxLayout *f, QWidget *formulaire);
    QWidget *colonneResultat(QWidget *cadre);
    void suivreSaisie();
    void actualiserPeriodes();
    void actualiser();

    Json m_org;
    risques::EtatAnalyse m_etat;
    QLineEdit *m_nom = nullptr;
    QLineEdit *m_rendement = nullptr;
    QLineEdit *m_engagements = nullptr;
    QLineEdit *m_population = nullptr;
    ui::Interrupteur *m_produit = nullptr;
    ui::Interrupteur *m_recrutement = nullptr;
    QLabel *m_erreurs = nullptr;
    QListWidget *m_periodes = nullptr;
    QVBoxLayout *m_zoneResultat = nullptr;
    QPointer<QWidget> m_resultat;
};
