#pragma once
// "Simulateur de crédit": what a loan would cost before it is granted, by
// the group's rule or as a loan repaid by instalments, recomputed at each
// keystroke and shared as a document. Saves nothing and needs no network:
// it reads nothing of the organisation but its name and currency.

#include "base/json.h"
#include "credits/simulateur.h"
#include "platform/ui/page_defilante.h"

#include <QPointer>

class QAbstractButton;
namespace ui {
class ChampLu;
}
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class SimulateurPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    explicit SimulateurPage(Json org, QWidget *parent = nullptr);

    const Json &org() const { return m_org; }
    const simulateur::Saisie &saisie() const { return m_saisie; }
    // The result panel as last drawn (tests, benchmark).
    QWidget *panneauResultat() const { return m_resultat; }

    // Builds the document and hands it to the share sheet.
    QCoro::Task<> partager();

private:
    // Enter and Ctrl+P: share, or say under each field what does not read.
    void partagerSiPossible();
    void construire();
    void champsSaisie(QWidget *formulaire, QVBoxLayout *f);
    QWidget *blocEcheances(QWidget *formulaire);
    QWidget *blocCalcul();
    QWidget *colonneResultat(QWidget *cadre);
    void liaisonsClavier();
    void actualiser();
    QWidget *carteResultat(const simulateur::Resultat &r, QWidget *panneau);
    void tableEcheances(const simulateur::Resultat &r, QWidget *carte, QVBoxLayout *cv);
    QButtonGroup *groupePuces(const QList<QPair<QString, QString>> &choix, const QString &courant, QWidget *parent,
        QBoxLayout *rangee, std::function<void(QString)> choisir);

    Json m_org;
    QString m_devise;
    simulateur::Saisie m_saisie;
    QLineEdit *m_montant = nullptr;
    QLineEdit *m_taux = nullptr;
    QLineEdit *m_duree = nullptr;
    QList<ui::ChampLu *> m_lus; // the three fields' readings
    QLabel *m_libelleTaux = nullptr;
    QLabel *m_aideTaux = nullptr;
    QWidget *m_blocEcheances = nullptr;
    QWidget *m_blocCalcul = nullptr;
    QVBoxLayout *m_zoneResultat = nullptr;
    QPointer<QWidget> m_resultat;
    QPushButton *m_partager = nullptr;
};
