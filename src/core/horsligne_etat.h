#pragma once
// Memory state of the queue, the sync run and the downloads (lost when the
// application stops), shared by the horsligne_*.cpp files.

#include "base/asynchrone.h"
#include "base/json.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// Every awaited task is made in a statement of its own: GCC 12 may destroy
// the temporaries of a co_await expression twice (arguments copied into the
// awaited coroutine, lambdas turned into std::function…).
#define HL_ATTENDRE(expr)                                                                                              \
    do {                                                                                                               \
        auto tache_ = (expr);                                                                                          \
        co_await std::move(tache_);                                                                                    \
    } while (0)

namespace horsligne::etat {

// An empty map made ready for n keys. The pairs of an ordered map have a
// const key, so their move may throw and a growing map copies every value
// already in it: a map that receives large lists is reserved first.
inline Json carteReservee(size_t n)
{
    Json c = Json::object();
    c.get_ref<Json::object_t &>().reserve(n);
    return c;
}

// A download in progress, shared by everyone who asks for it.
struct Telechargement
{
    bool termine = false;
    std::exception_ptr erreur;
    asynchrone::Signal signal;
};

struct Etat
{
    bool profilEcrit = false;
    QHash<QString, QDateTime> equipeLe;
    QHash<QString, std::shared_ptr<Telechargement>> telechargements;
    bool synchroEnCours = false;
    QHash<QString, int> essaisPassagers;
    bool demarre = false;
};

Etat &etat();

// True when op belongs to the user uid: queued by them, or queued before
// operations recorded their author.
bool estDe(const Json &op, const QString &uid);

// The checksum the copy's texts and the queue's rows are stored with: a
// 64-bit sum of their bytes seeded with the mark of the key (or list) that
// holds them. It tells a text damaged on the disk or edited by hand, and a
// row copied from another place; it is no seal against someone who means
// to forge one (there is no secret to key it with).
quint64 somme(const QString &cle, std::string_view octets);

// Whether a text or queued row without a checksum is to be refused: true
// once the store was marked as having them all. The first reading of a
// store not yet marked (made by an earlier version, or by a version that
// gave checksums only to what it read) gives every text and queued row
// that has none its checksum and marks the store, in one transaction, and
// answers false: what it read was stored by an earlier version.
bool sommesExigees();

// The stored value of key; a stored text that cannot be read counts as
// nothing (a download then replaces it).
std::shared_ptr<const Json> lireOuRien(const QString &cle);

// The team rows of organisation id, with the given columns, oldest first.
QCoro::Task<Json> lireEquipeOrg(QString id, QString colonnes);

} // namespace horsligne::etat

// The three lists of operations ("file", "echecs", "envoyes") as the store
// keeps them: one row per operation, so that queueing, sending or pruning
// one operation writes that operation only, never the whole list.
namespace horsligne::listes {

struct Entree
{
    qint64 rang = 0; // order in the list (rows are read back by rank)
    std::shared_ptr<const Json> op;
};
using Entrees = std::vector<Entree>;

bool estListe(const QString &cle);
// The operations of list nom, in order (loads them at first use; a store
// written by an earlier version, each list as one text, is moved to rows
// then, in one transaction). Empty when the list was never written; throws
// ErreurDecodage when its stored text is not a list of maps. A row whose
// checksum does not match, or that does not read as an operation, is not
// among them: see abimee.
const Entrees &entrees(const QString &nom);
// True when the list was written (even empty).
bool existe(const QString &nom);
// The list as one JSON list of copies; null when never written.
Json enJson(const QString &nom);
// What takes the place of a row that cannot be trusted in the refused list:
// never sent, it keeps the stored text for the person to see, with the
// reason (a sentence) as a refused operation's error.
Json abimee(std::string_view stocke, const QString &raison);
// Whether op stands for such a row.
bool estAbimee(const Json &op);
// The position in entries of op: the first entry with its opid, or, for an
// operation queued without one, the first entry equal to it.
std::optional<size_t> position(const Entrees &entrees, const Json &op);
// Forgets what memory holds of the lists (read again from the store).
void oublier();
void oublier(const QString &nom);

// Changes of lists (and plain values) made in one transaction of the store:
// all of them or none, and memory follows only what the store kept.
class Lot
{
public:
    void ajouter(const QString &liste, Json op);
    // Puts ops ahead of the list's current first entry, in their order.
    void ajouterDevant(const QString &liste, std::vector<Json> ops);
    void retirer(const QString &liste, qint64 rang);
    // Empties the list first (replacing its content with what is added).
    void vider(const QString &liste);
    // A plain value of the store, written as JSON text in the same transaction.
    void valeur(const QString &cle, const Json &v);
    // The change may be undone by a crash of the machine (never by the
    // program being killed): for the sync run's moves, which, undone, only
    // send again requests that are safe to repeat, and for the batches of a
    // long queueing but its last, which waits and makes them durable with
    // it. Spares a wait for the disk per write.
    void renvoyable() { m_durable = false; }
    // Writes; throws ErreurStockage (nothing changed) when the store refuses.
    void appliquer();

private:
    struct Change
    {
        bool vider = false;
        std::vector<qint64> retraits;
        // Shared from the start: memory takes them as they are, uncopied.
        std::vector<std::shared_ptr<const Json>> devant, derriere;
    };
    QList<QPair<QString, Change>> m_listes;
    QList<QPair<QString, QString>> m_textes;
    bool m_durable = true;
    Change &change(const QString &liste);
};

} // namespace horsligne::listes
