#pragma once
// A fake of the desktop services for page tests: the open-file dialog
// answers with a set path (empty: cancelled), the clipboard and the URL
// launcher record what they were given, printing and saving are cancelled.
// BureauInstalle puts one in place while it lives.

#include "platform/ui/bureau.h"

#include <QList>
#include <QStringList>
#include <QUrl>

class BureauFaux : public ui::Bureau
{
public:
    QString fichier;          // the path the open-file dialog gives
    int ouvertures = 0;       // open-file dialogs asked
    QString titreOuverture;   // title and filter of the last one
    QString filtreOuverture;
    QStringList copies;       // texts put on the clipboard
    QList<QUrl> liens;        // links handed to the launcher

    QCoro::Task<QString> cheminOuverture(QWidget *, QString titre, QString filtre) override
    {
        ++ouvertures;
        titreOuverture = titre;
        filtreOuverture = filtre;
        co_return fichier;
    }
    QCoro::Task<bool> imprimer(QWidget *, QString, QSizeF, int, Peintre) override { co_return false; }
    QCoro::Task<QString> cheminEnregistrement(QWidget *, QString, QString) override { co_return QString(); }
    bool ouvrir(const QUrl &lien) override
    {
        liens << lien;
        return true;
    }
    void copier(const QString &texte) override { copies << texte; }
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
