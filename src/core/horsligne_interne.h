#pragma once
// The inner steps of the offline store, shared by the horsligne_*.cpp files
// of core and by the tests: the queue's chain and its steps, the downloads,
// the assembly of a bundle and the sending of one operation. Pages never
// include this header: they go through Local (core/horsligne.h), whose public
// functions keep the lists consistent and the counters up to date.

#include "core/horsligne.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace horsligne::interne {

// --- Freshness -------------------------------------------------------------
// Sets the freshness mark of key only (the last-refresh moment stays).
void marquerFrais(const QString &cle);

// --- The mutual-exclusion chain of the queue lists ------------------------
asynchrone::Chaine &chaine();
template<typename T> QCoro::Task<T> sousVerrou(std::function<QCoro::Task<T>()> tache)
{
    return chaine().executer<T>(std::move(tache));
}

// --- The operation lists ----------------------------------------------------
// Chain step: drops from "envoyes" the operations older than two days, and
// those of org sent before depuis whose effect the copy downloaded since
// holds: the organisation's snapshot holds all but the currencies and rates,
// which only the currency copy holds (devises).
QCoro::Task<> oublierEnvoyes(const QString &org, const QDateTime &depuis, bool devises = false);
// Chain step: removes op (by opid, else the head) from "file"; gives the
// stored queue as it now stands.
QCoro::Task<Json> retirer(Json op);
// Chain step: appends op to the list stored under cle.
QCoro::Task<> ajouterA(QString cle, Json op);
// Sets Local::enAttente and Local::echecs from the stored lists.
void compteurs();
// Forgets the memory state of the queue, the run and the downloads.
void oublierEtat();

// --- Organisation list --------------------------------------------------------
// Downloads the signed-in user's organisations with their role in each, lays
// the queued changes over them and stores them under "orgs".
QCoro::Task<> telechargerOrgs();
// When the stored list and snapshots were downloaded for another account
// than the one signed in, erases them (as Local::viderCopie) before they are
// shown; remembers whose copies are stored.
QCoro::Task<> verifierCompte();

// --- Organisation download ------------------------------------------------------
// Stores snapshot under cle ("org_" + id) as Local::ecrire does, knowing that
// its first dejaStockes movements are those already stored: only the chunk
// that held the last of them (when not full) is written again, and the new
// chunks added, with the snapshot's small text, in one transaction.
// When the store may hold anything else (the snapshot was not read or
// written by this run, a write was refused, it is still in an earlier
// version's form), every movement is written again.
void ecrireInstantane(const QString &cle, Json instantane, size_t dejaStockes);
// The length and a 64-bit hash of a text.
struct Empreinte
{
    quint64 octets = 0;
    quint64 hachage = 0;
    bool operator==(const Empreinte &) const = default;
};
// Whether the store holds under cle, as this run last read or wrote it and
// as the cache still shows it, the snapshot instantane with mouvements
// movements: the same number of stored movements, and a text of the same
// length and hash as the one instantane would be written as (whatever its
// own list "mv" holds, only what the chunks hold goes into the text). Nothing is
// encoded into memory nor read from the store; false when in doubt.
bool stockeTel(const QString &cle, const Json &instantane, size_t mouvements);
// The movements of instantane (a list, or a block of rows as read from the
// store), the snapshot cached under cle, for the new
// snapshot that is about to replace it: moved out of it (no copy of a large
// list) when the caller's is the only reference besides the store's memory,
// copied otherwise. The caller gives up its references and writes the new
// snapshot with no wait between.
Json mouvementsRepris(const QString &cle, JsonPtr instantane);
// An empty buffer of at least octets bytes for a block of movements: one a
// snapshot no longer held gave back, or a new one backed by large pages
// where the system has them. A cached snapshot's block goes back to the
// same place when nobody holds it any more.
std::vector<std::uint8_t> tamponBloc(size_t octets);
QCoro::Task<> telechargerOrg(QString id);
// The one download of the organisation in progress, or a new one.
QCoro::Task<> rafraichirOrg(QString id);
using Page = std::function<QCoro::Task<Json>(qint64 de, qint64 a)>;
// All rows, asked 1000 at a time: a list, or with enBloc a block of rows
// (each page's rows put in it as the page comes, the page then let go).
QCoro::Task<Json> toutes(Page page, bool enBloc = false);
// The rows of a read, or an empty list when it fails.
QCoro::Task<Json> sur(QCoro::Task<Json> lecture);
// Team rows of an organisation, with fewer columns on older servers.
QCoro::Task<Json> equipeOrg(QString id);

// --- Organisation data bundle ------------------------------------------------------
// The snapshot of organisation id with its sent and pending operations laid
// over it: views of the snapshot's rows, which it keeps alive.
std::shared_ptr<const DonneesAssemblees> assembler(const QString &id, JsonPtr instantane);
// The same bundle as one map (a copy of the snapshot is taken first).
Json assembler(const QString &id, const Json &instantane);
// The value of cle as this run holds it in memory (read or written
// before), without reading the store; null when not held.
JsonPtr enMemoire(const QString &cle);
// The bundle of id built from the snapshot this run holds in memory (the
// one last built when it still holds), without a download nor a read of the
// store (which may rewrite an older form); null when none is held.
// instantane: that snapshot (null when none).
std::shared_ptr<const DonneesAssemblees> bundleStocke(const QString &id, JsonPtr &instantane);

// --- Sending ---------------------------------------------------------------------
// The backend requests of one operation, each safe to repeat (a look-up in
// the send table of horsligne_synchro.cpp). A type this version does not
// know is refused (ErreurBackend "type_inconnu").
QCoro::Task<> appliquer(Json op);
// The types the send table knows, in its order.
QStringList typesEnvoyes();
// Inserts row with the next number of the organisation in table.
QCoro::Task<> insererNumerote(QString table, Json row, QString org);
// A "preuve" operation without the picture of its proof row.
Json sansImage(const Json &op);
// The moment ms (milliseconds since 1970, UTC) in local time as
// QDateTime's Qt::ISODateWithMs writes it ("2024-05-10T11:00:00.000"): the
// sending and refusal stamps of operations.
QString momentIso(qint64 ms);

} // namespace horsligne::interne
