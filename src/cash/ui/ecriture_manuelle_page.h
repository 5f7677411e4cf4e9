#pragma once
// "Écriture en …": a manual journal entry typed account by account, from a
// template or freely, checked, then queued. The page closes with true once
// the entry is queued; leaving it discards the form.

#include "cash/comptabilite.h"
#include "cash/ecriture_manuelle.h"
#include "platform/ui/page_defilante.h"

#include <QDate>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class EcritureManuellePage : public ui::PageDefilante
{
    Q_OBJECT
public:
    EcritureManuellePage(Json org, QString devise, int decimales, PlanComptable plan, QWidget *parent = nullptr);

    int dec() const { return m_decimales; }
    qint64 totalD() const { return ecriture_manuelle::totalD(m_lignes, m_decimales); }
    qint64 totalC() const { return ecriture_manuelle::totalC(m_lignes, m_decimales); }
    const QList<ecriture_manuelle::_LigneSaisie> &lignes() const { return m_lignes; }
    QString modele() const { return m_modele; }
    QDate date() const { return m_date; }
    bool enregistrement() const { return m_enregistrement; }

    // Replaces the label and every line by the template's.
    void appliquer(const QString &modele);
    void ajouterLigne();
    void equilibrer();
    void retirer(int ligne);
    void basculer(int ligne);
    // Checks and queues the entry.
    QCoro::Task<> enregistrer();
    void definirDate(const QDate &date);
    // The entry changed since the page opened and not queued: leaving asks.
    bool saisieEnCours() const override;

private:
    // The templates' chips and the help of the one chosen.
    void construireModeles(QWidget *c);
    ecriture_manuelle::Brouillon brouillon() const;
    // The keyboard to that line's account field, the chart listed under it.
    void demanderCompte(int ligne);
    void dessinerLignes();
    // One line of the entry; its last field in the Tab order.
    QWidget *dessinerLigne(int i, const QStringList &proposes, QWidget *precedent);
    // The account field with the chart's list button, put in rangee.
    QLineEdit *champCompte(int i, const QStringList &proposes, QHBoxLayout *rangee);
    void actualiserTotaux();
    QCoro::Task<> choisirDateSaisie();

    Json m_org;
    QString m_devise;
    int m_decimales;
    PlanComptable m_plan;
    QString m_modele = QStringLiteral("libre");
    QDate m_date;
    QList<ecriture_manuelle::_LigneSaisie> m_lignes;
    bool m_garde = false; // a save is being checked or queued
    bool m_enregistrement = false; // the saving flag
    ecriture_manuelle::Brouillon m_depart; // the entry as the page opened

    QLineEdit *m_libelle = nullptr;
    QLineEdit *m_piece = nullptr;
    QLabel *m_aide = nullptr;
    QPushButton *m_boutonDate = nullptr;
    QWidget *m_zoneLignes = nullptr;
    QGridLayout *m_grille = nullptr;
    QPushButton *m_ajouter = nullptr;
    QPushButton *m_equilibrer = nullptr;
    QLabel *m_totaux = nullptr;
    QLabel *m_noteTresorerie = nullptr; // an entry on a cash or bank account
    QPushButton *m_enregistrer = nullptr;
    QList<QLabel *> m_libellesComptes;
    QWidget *m_puces = nullptr;
};
