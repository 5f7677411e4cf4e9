#pragma once
// The organisation creation wizard: eight steps with a numbered list of them
// on the side, checks when moving forward, a summary, then the activation.
// Closes with true once the organisation was created; left before, it
// creates nothing and gives no result. Enter moves on when the step passes,
// Escape (and the back button) asks before entries are dropped.
//
// Everything it shows and sends is the state of organisations/creation.h;
// the page only draws it and forwards the user's changes.

#include "organisations/creation.h"
#include "platform/ui/navigation.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace ui {
class BarreApp;
}

class CreationOrg : public ui::Page
{
    Q_OBJECT
public:
    explicit CreationOrg(QWidget *parent = nullptr);

    // The transfer time-out of the wizard's calls (tests shorten it).
    static inline int delaiTransfertMs = creation::delaiTransfertMs;

    const creation::Etat &etat() const { return m_e; }
    bool enChargement() const { return m_enChargement; }
    bool activationEnCours() const { return m_activationEnCours; }
    QString erreurChargement() const { return m_erreur; }
    QString titre() const;
    QPushButton *boutonSuivant() const { return m_suivant; }
    QPushButton *boutonRetour() const { return m_retour; }
    QWidget *listeEtapes() const { return m_liste; }

    // "Suivant" / "Activer l'organisation", and "Retour".
    void suivant();
    void precedent();
    QCoro::Task<> choisirPays(QString code);
    void choisirType(const Json &type);
    QCoro::Task<> ouvrirBailleur(std::optional<int> index);
    QCoro::Task<> activer();
    void retourDemande() override;
    bool saisieEnCours() const override;
    QuestionSortie questionSortie() const override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<> charger();
    // The pages of the stack: waiting, the load's failure, the wizard.
    QWidget *pageAttente();
    QWidget *pageErreur();
    QWidget *pageAssistant();
    QWidget *barreBoutons(QWidget *parent);
    void dessiner();
    void dessinerListe();
    QWidget *titreEtape(const QString &titre, const QString &sousTitre, QWidget *parent);
    void etapeIdentite(QVBoxLayout *l, QWidget *p);
    void etapeClassification(QVBoxLayout *l, QWidget *p);
    // The parts of those two steps, top to bottom.
    void cartesTypes(QVBoxLayout *l, QWidget *p);
    void pucesVariantes(QVBoxLayout *l, QWidget *p);
    void menuPays(QVBoxLayout *l, QWidget *p);
    void ligneDateCreation(QVBoxLayout *l, QWidget *p);
    void champTextes(QVBoxLayout *l, QWidget *p);
    void reglementeeEtVerifiePar(QVBoxLayout *l, QWidget *p);
    void ligneDateVerification(QVBoxLayout *l, QWidget *p);
    void pucesStatutReglementaire(QVBoxLayout *l, QWidget *p);
    void declarationCreditPrive(QVBoxLayout *l, QWidget *p);
    void boiteAlerteVerification(QVBoxLayout *l, QWidget *p);
    void etapeDevises(QVBoxLayout *l, QWidget *p);
    void etapeModules(QVBoxLayout *l, QWidget *p);
    void etapeRegles(QVBoxLayout *l, QWidget *p);
    void etapeFonds(QVBoxLayout *l, QWidget *p);
    void etapeBailleurs(QVBoxLayout *l, QWidget *p);
    void etapeVerification(QVBoxLayout *l, QWidget *p);
    QComboBox *choixDevise(const QString &libelle, const std::optional<QString> &courant,
        std::function<void(std::optional<QString>)> changement, bool aucune, const QStringList &codes, QWidget *p);
    QLineEdit *champ(
        QVBoxLayout *l, QWidget *p, const QString &libelle, const QString &nom, QString creation::Etat::*valeur);
    QCoro::Task<> choisirDate(bool verification);
    void majAlerteVerification();
    void majBoutons();

    creation::Etat m_e;
    bool m_enChargement = true;
    bool m_activationEnCours = false;
    bool m_saisie = false; // the user entered something that leaving would drop
    QString m_erreur;

    ui::BarreApp *m_barre;
    QProgressBar *m_progression;
    QStackedWidget *m_pile;
    QWidget *m_attente;
    QLabel *m_texteErreur;
    QWidget *m_liste;
    QScrollArea *m_defilement;
    QPushButton *m_retour;
    QPushButton *m_suivant;
    QComboBox *m_menuPays = nullptr;
    QWidget *m_alerteVerification = nullptr;
    QWidget *m_blocParts = nullptr;
};
