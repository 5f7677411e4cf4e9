#pragma once
// "Devises et taux": the organisation's currencies, a converter between
// them, the automatic rates of this device, and the rates and currencies
// set by hand (each one queued).

#include "pages/pageorg.h"

#include <optional>

class QComboBox;
namespace ui {
class Carte;
}
class QLabel;
class QLineEdit;
class QVBoxLayout;

class DevisesPage : public PageOrg
{
    Q_OBJECT
public:
    explicit DevisesPage(Json org, QWidget *parent = nullptr);

    // Reads the automatic switch and the last update of this device.
    void lireAuto();
    QCoro::Task<> majAuto();
    QCoro::Task<> ajouter(InfoDevises table);
    QCoro::Task<> definir(QString code, QString reference);

    // Tests: the table shown, once loaded.
    const std::optional<InfoDevises> &table() const { return m_table; }
    bool autoActif() const { return m_auto; }

signals:
    // After each drawing of the currencies (or of their failed load).
    void dessinee();

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void dessiner();
    ui::Carte *carteConvertisseur(const InfoDevises &t);
    ui::Carte *carteTauxAuto();
    void listeTaux(const InfoDevises &t, QVBoxLayout *droite);
    void actualiserResultat();
    QCoro::Task<> basculerAuto(bool actif);

    std::optional<InfoDevises> m_table;
    bool m_echec = false;
    QString m_montant;
    QString m_de, m_vers;
    bool m_auto = false;
    Json m_infoAuto;
    bool m_occupe = false;
    QLabel *m_resultat = nullptr;
};
