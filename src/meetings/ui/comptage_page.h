#pragma once
// "Contrôle de caisse": one active box counted against the balance its
// movements say it should hold; a gap must be explained; the count is
// queued as one row that is never changed, and the box's last counts are
// listed. Loads once (entries being typed are never redrawn by a sync run);
// closes with true after a save.

#include "pages/pageorg.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ComptagePage : public PageOrg
{
    Q_OBJECT
public:
    ComptagePage(Json org, std::optional<QString> caisseId, QWidget *parent = nullptr);
    // From the registry: the box to show first may ride on the organisation
    // row under "caisse_id".
    static ComptagePage *depuisRegistre(const Json &org);

    // The save with the box shown, its currency's decimals and its expected
    // units as displayed.
    QCoro::Task<> enregistrer(Json caisse, int decimales, qint64 attendu);

    QLineEdit *champCompte() const { return m_compte; }
    QLineEdit *champExplication() const { return m_explication; }
    QLabel *ligneEcart() const { return m_ecart; }
    QLabel *ligneRefus() const { return m_refus; }
    QComboBox *choixCaisse() const { return m_choix; }
    QPushButton *bouton() const { return m_bouton; }
    bool enCours() const { return m_enCours; }
    // A count or an explanation typed and not queued: leaving asks first.
    bool saisieEnCours() const override;

protected:
    void afficher(const DonneesOrg &d) override;

private:
    void dessiner();
    // The parts of the page, top to bottom.
    void dessinerSansCaisse();
    void choixDeCaisse(const Json &actives, const QString &id);
    void carteAttendu();
    // The count, its gap, the explanation and the save button.
    void formulaireComptage();
    void comptagesPrecedents(const QString &id);
    void majEcart();
    void lancerEnregistrement();

    std::optional<QString> m_caisseChoisie;
    QString m_texteCompte, m_texteExplication;
    bool m_enCours = false;
    // What the current drawing shows.
    Json m_caisse;
    QString m_devise;
    int m_decimales = 2;
    qint64 m_attendu = 0;
    QComboBox *m_choix = nullptr;
    QLineEdit *m_compte = nullptr;
    QLineEdit *m_explication = nullptr;
    QLabel *m_ecart = nullptr;
    QLabel *m_refus = nullptr;
    QPushButton *m_bouton = nullptr;
};
