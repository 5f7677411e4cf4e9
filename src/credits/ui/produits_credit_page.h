#pragma once
// The organisation's loan products: ProduitsCreditPage lists them, adds and
// edits them through ProduitForm, disables and re-enables them; each change
// queues the whole configuration with the products replaced.

#include "credits/produit_form_modele.h"
#include "pages/pageorg.h"
#include "platform/ui/page_defilante.h"

#include <QHash>

#include <optional>

class QComboBox;
class QLineEdit;
namespace ui {
class Flux;
}

class ProduitsCreditPage : public PageOrg
{
    Q_OBJECT
public:
    explicit ProduitsCreditPage(Json org, QWidget *parent = nullptr);

    const Json &produits() const { return m_produits; }
    QCoro::Task<> editer(std::optional<int> index);
    QCoro::Task<> basculer(int index);

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void dessiner();
    QCoro::Task<bool> sauver();

    Json m_produits = Json::array();
    Json m_cfgCharge = Json::object();
    bool m_charge = false;
};

class ProduitForm : public ui::PageDefilante
{
    Q_OBJECT
public:
    ProduitForm(Json org, Json cfg, Json produit, QWidget *parent = nullptr);

    produit_form::Etat &etat() { return m_e; }
    const QStringList &codesDevises() const { return m_codes; }
    // Checks and closes with the product map; a refusal is said and the form stays.
    void enregistrer();

private:
    void dessiner();
    QCoro::Task<> chargerCodes();
    void puces(const QString &titre, const echeancier_credit::Libelles &table, QString *champ, const QString &affiche,
        const QString &nom, bool longs = false);
    QLineEdit *champ(const QString &libelle, QString *texte, const QString &aide, const QString &nom);
    void champCote(ui::Flux *rangee, const QString &libelle, QString *texte, const QString &nom);
    QLineEdit *ligneNom();
    void ligneDevise();
    void ligneInteretOctroi();
    void conditionsEcheances();
    void sectionRetard();

    Json m_org;
    Json m_cfg;
    Json m_produit;
    produit_form::Etat m_e;
    QStringList m_codes;
    QHash<QString, int> m_decimales; // each currency's, once the currencies are read
    QStringList m_refuses; // the fields framed when the form is drawn again
};
