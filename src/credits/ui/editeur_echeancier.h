#pragma once
// The schedule editor: the block of a page in which a user chooses how a
// loan is repaid and adjusts its instalments. It works on the host page's
// ReglageEch, changed in place; what it shows and what its gestures do are
// the plain functions of credits/editeur_echeancier_modele.h.

#include "credits/editeur_echeancier_modele.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QLineEdit;
class QTableWidget;
class QVBoxLayout;
class QTimer;

class EditeurEcheancier : public QWidget
{
    Q_OBJECT
public:
    EditeurEcheancier(ReglageEch &r, editeur_ech::Hote hote, std::function<void()> onChange, QWidget *parent = nullptr);

    ReglageEch &r() { return m_r; }
    const editeur_ech::Hote &hote() const { return m_hote; }
    // The host's values changed (capital, rate…): the lines follow.
    void definirHote(editeur_ech::Hote hote);
    QTableWidget *tableau() const { return m_table; }
    QLineEdit *champFrais() const { return m_frais; }
    const editeur_ech::VueEditeur &vue() const { return m_vue; }

    // Makes the lines again and redraws now (the gestures post it instead).
    void redessiner();

    // The gestures on line i, as the table's keys, clicks and menu run them.
    QCoro::Task<> activer(int ligne, int colonne);
    void repartirApres(int i);

signals:
    void redessine();

private:
    // Runs f on the settings as a change of setting, then redraws.
    void changer(const std::function<void(ReglageEch &)> &f);
    // A hand edit was made: redraw and tell the host.
    void apresEdition();
    void planifier();
    void ajouterPuces(QWidget *parent, QVBoxLayout *l, const QString &nom, const QList<editeur_ech::Choix> &choix,
        const std::function<void(ReglageEch &, const QString &)> &f, bool longs = false);
    void ajouterCompteur(QWidget *parent, QVBoxLayout *l, const QString &nom, const editeur_ech::Compteur &c,
        const std::function<void(ReglageEch &, int)> &f);
    void dessinerReglages(const editeur_ech::VueEditeur &v, QVBoxLayout *lh);
    void dessinerTeteTableau(const editeur_ech::VueEditeur &v);
    void dessinerSommaire(const editeur_ech::VueEditeur &v);
    void remplirTableau();
    QCoro::Task<> saisirChiffre(int i, editeur_ech::Chiffre c);
    QCoro::Task<> choisirDate(int i);
    QCoro::Task<> choisirPremiere();
    void menuContextuel(const QPoint &pos);
    bool eventFilter(QObject *o, QEvent *e) override;

    ReglageEch &m_r;
    editeur_ech::Hote m_hote;
    std::function<void()> m_onChange;
    editeur_ech::VueEditeur m_vue;
    QWidget *m_haut; // modes and settings, rebuilt
    QWidget *m_ligneFrais; // kept: the user types in it
    QLabel *m_libelleFrais;
    QLineEdit *m_frais;
    QWidget *m_milieu; // fee chips, heading, hint: rebuilt
    QTableWidget *m_table;
    QWidget *m_bas; // summary and message: rebuilt
    QTimer *m_appuiLong;
    QTimer *m_planifie;
    int m_ligneAppui = -1;
};
