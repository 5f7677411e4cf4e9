#pragma once
// The inner state of the local backend test server, shared by its parts.

#include "support/serveur_test.h"

#include "base/erreurs.h"

#include <QHash>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <vector>

namespace serveur_test {
// Moves on whenever rows of any table of any server change: what was
// worked out from rows (the places of callers, the rows a read matched
// under row rules, which read other tables) holds while it stays.
inline std::atomic<std::uint64_t> &generationLignes()
{
    static std::atomic<std::uint64_t> g{0};
    return g;
}
} // namespace serveur_test

struct TableServeur
{
    serveur_test::Table def;
    std::vector<Json> lignes;
    // The rows a query matches, sorted, by index in lignes, keyed by the
    // query's filters and order (and, under row security, by the caller,
    // the rows of the whole server and the second): the pages of one paged
    // read are answered from one pass over the table. Emptied whenever the
    // rows or the definition change.
    std::map<QString, std::vector<size_t>> lectures;
    // The rows a query's filters match, sorted by its order, whoever asks
    // (the row rules are applied to the rows of a page as it is answered):
    // what an index of the database gives, so that a page read after a key
    // costs the page, not the table. Keyed by the filters and the order;
    // emptied whenever the rows or the definition change.
    struct Ordonnees
    {
        std::vector<size_t> indices;
        // Rows whose filters could not be read (a value that does not
        // cast): read again when returned, the error then being the
        // caller's, as when only the caller's rows are compared.
        std::vector<bool> aRevoir;
    };
    std::map<QString, Ordonnees> ordonnees;

    void oublierLectures()
    {
        lectures.clear();
        ordonnees.clear();
    }

    void remplacer(std::vector<Json> nouvelles)
    {
        lignes = std::move(nouvelles);
        oublierLectures();
        ++serveur_test::generationLignes();
    }
};

// One signed-in session of a user (a device).
struct SessionServeur
{
    QString id;
    QString utilisateur;
    bool active = true;
};

struct JetonAcces
{
    QString session;
    qint64 expireA = 0; // seconds since 1970
};

struct CodeUnique
{
    QString code;
    qint64 expireA = 0;
};

struct ServeurTest::Etat
{
    std::map<QString, TableServeur> tables;
    std::map<QString, serveur_test::Procedure> procedures;
    std::vector<serveur_test::Compte> comptes;
    QHash<QString, SessionServeur> sessions; // by session id
    QHash<QString, JetonAcces> jetons; // access token → session
    QHash<QString, QString> rafraichissements; // refresh token → session (removed once used)
    QHash<QString, CodeUnique> codes; // lower-case e-mail → last recovery code
    QList<serveur_test::Panne> pannes;
    QHash<QTcpSocket *, QByteArray> tampons;
    int enCours = 0; // requests received and not answered yet
    QList<QPair<QPointer<QTcpSocket>, ServeurTest::Reponse>> retenues;

    // A procedure is all or nothing, as a database function runs in one
    // transaction: while one runs, each table it changes keeps its rows as
    // they stood before the first change, and a procedure that fails puts
    // them back. Every change of rows goes through remplacer.
    int enProcedure = 0; // procedures running (one may call another)
    std::map<QString, std::vector<Json>> avantProcedure;

    void remplacer(TableServeur &t, std::vector<Json> nouvelles)
    {
        if (enProcedure > 0 && avantProcedure.count(t.def.nom) == 0)
            avantProcedure.emplace(t.def.nom, std::move(t.lignes));
        t.remplacer(std::move(nouvelles));
    }

    template<class F> Json enTransaction(F &&procedure)
    {
        ++enProcedure;
        try {
            Json r = procedure();
            if (--enProcedure == 0)
                avantProcedure.clear();
            return r;
        } catch (...) {
            if (--enProcedure == 0)
                annulerProcedure();
            throw;
        }
    }

    void annulerProcedure()
    {
        for (auto &[nom, lignes] : avantProcedure)
            if (auto it = tables.find(nom); it != tables.end())
                it->second.remplacer(std::move(lignes));
        avantProcedure.clear();
    }
};

namespace serveur_test {
// The decoded parameters of a query string, in order ("+" reads as a space).
QList<QPair<QString, QString>> decoderRequete(const QByteArray &requete);
// An answer with a JSON body.
ServeurTest::Reponse reponseJson(int statut, const Json &corps);
// The backend's error body.
ServeurTest::Reponse reponseErreur(const ErreurSql &e);
} // namespace serveur_test
