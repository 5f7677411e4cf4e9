#pragma once
// The one fake of the desktop services for page tests, scripted by its
// fields: the open-file and save dialogs answer a set path (empty:
// cancelled), printing is accepted or not (or the printer fails), the URL
// launcher opens or not, the clipboard takes the text or is busy; every call
// is recorded. BureauInstalle puts one in place while it lives.

#include "base/erreurs.h"
#include "platform/ui/bureau.h"

#include <QList>
#include <QSizeF>
#include <QStringList>
#include <QUrl>

class BureauFaux : public ui::Bureau
{
public:
    // What the desktop answers.
    QString fichier; // the open-file dialog's path
    QString chemin; // the save dialog's path
    bool impressionAcceptee = false; // the print dialog's answer
    bool imprimanteEchoue = false; // the printer fails
    bool lienOuvert = true; // the launcher opens links
    bool presseEchoue = false; // the clipboard is busy

    // What it was asked.
    QStringList appels; // "imprimer", "enregistrer", "ouvrir", "copier", in order
    int ouvertures = 0; // open-file dialogs asked
    QString titreOuverture; // title and filter of the last one
    QString filtreOuverture;
    QString nomTache; // the last print job: name, page size, pages
    QSizeF page;
    int pages = 0;
    QString nomPropose; // the last save dialog: proposed name, filter
    QString filtre;
    QList<QUrl> liens; // links handed to the launcher
    QStringList copies; // texts put on the clipboard

    QCoro::Task<QString> cheminOuverture(QWidget *, QString titre, QString f) override
    {
        ++ouvertures;
        titreOuverture = titre;
        filtreOuverture = f;
        co_return QString(fichier); // a copy: the promise moves from what it is given
    }
    QCoro::Task<bool> imprimer(QWidget *, QString nom, QSizeF p, int n, Peintre) override
    {
        appels << QStringLiteral("imprimer");
        nomTache = nom;
        page = p;
        pages = n;
        if (imprimanteEchoue)
            throw Erreur(QStringLiteral("imprimante hors service"));
        co_return impressionAcceptee;
    }
    QCoro::Task<QString> cheminEnregistrement(QWidget *, QString nom, QString f) override
    {
        appels << QStringLiteral("enregistrer");
        nomPropose = nom;
        filtre = f;
        co_return QString(chemin);
    }
    bool ouvrir(const QUrl &lien) override
    {
        appels << QStringLiteral("ouvrir");
        liens << lien;
        return lienOuvert;
    }
    void copier(const QString &texte) override
    {
        appels << QStringLiteral("copier");
        if (presseEchoue)
            throw Erreur(QStringLiteral("presse-papiers occupé"));
        copies << texte;
    }
    QUrl dernierLien() const { return liens.isEmpty() ? QUrl() : liens.last(); }
    QString derniereCopie() const { return copies.isEmpty() ? QString() : copies.last(); }
};

class BureauInstalle
{
public:
    BureauInstalle()
    {
        auto b = std::make_unique<BureauFaux>();
        faux = b.get();
        ui::definirBureau(std::move(b));
    }
    ~BureauInstalle() { ui::definirBureau(nullptr); }
    BureauFaux *operator->() const { return faux; }
    BureauFaux *faux = nullptr;
};
