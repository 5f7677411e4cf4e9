#pragma once
// The offline store: everything the application keeps on the device lives in
// the preferences store as JSON text, read through a memory cache (an
// organisation's snapshot, "org_" + id, keeps its movements as rows of their
// own beside that text, so that a refresh appends only the new ones). Local also
// wraps every backend call of a page (Local::net): a time-out per call and a
// short offline period after a call that got no answer. Local holds what the
// rest of the application calls; the inner steps (the queue's chain, the
// downloads, the sending of one operation) are in core/horsligne_interne.h,
// for core's own files and the tests.

#include "base/asynchrone.h"
#include "base/json.h"
#include "base/notifie.h"
#include "base/horloge.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

using JsonPtr = std::shared_ptr<const Json>;
class DonneesAssemblees; // core/donnees_org.h

class Local
{
public:
    // --- Values in the store -------------------------------------------
    // The decoded value of key (the cached object itself: copy it before
    // changing it). A key never written gives null, and is read again from
    // the store next time. A stored text that is not JSON throws
    // ErreurDecodage; the key's owner can still overwrite it.
    static JsonPtr lire(const QString &cle);
    // Stores value as JSON text; the cache holds it at once, even when the
    // store then fails (ErreurStockage).
    static void ecrire(const QString &cle, Json valeur);
    // A new list of maps, each a one-level copy of the stored element.
    // Throws ErreurDecodage when value is not a list of maps.
    static Json liste(const Json &valeur);
    static Json liste(const JsonPtr &valeur) { return liste(*valeur); }

    // --- Freshness -----------------------------------------------------
    static bool perime(const QString &cle, int secondes);
    static void marquer(const QString &cle);
    static QDateTime derniereMiseAJour();

    // --- Background work and backend calls ------------------------------
    template<typename T> static void fond(std::function<QCoro::Task<T>()> tache)
    {
        asynchrone::fond<T>(std::move(tache));
    }

    // How a call stands to the offline period.
    enum class Periode {
        Refusee, // refused at once during the period
        ApresDelai, // made when the period came only from a late answer
    };
    template<typename T>
    static QCoro::Task<T> net(
        std::function<QCoro::Task<T>()> tache, int secondes = 10, Periode periode = Periode::Refusee);

    // The moment of the last call that got no answer (null when cleared).
    static QDateTime horsLigneDepuis();
    // Whether that call's failure was a wait that ran out (the server may
    // have taken it and answered late; the network was not seen down).
    static bool horsLigneParDelai();
    static void marquerHorsLigne(bool parDelai = false);
    static void effacerHorsLigne();
    // Records how a backend call ended: an answer of the backend (a
    // success, or a REST or authentication error) clears the offline mark,
    // no answer (transport failure, time-out) sets it.
    static void noterIssue(const std::exception_ptr &erreur);

    // --- Erasing ---------------------------------------------------------
    static QCoro::Task<> toutEffacer();
    static QCoro::Task<> viderCopie();

    // --- Counters pages listen to ---------------------------------------
    static Notifieur &enAttente();
    static Notifieur &echecs();
    static Notifieur &synchro();

    // Tests: forget everything held in memory (as at a new start).
    static void reinitialiserMemoire();

    // Drops key from the memory cache only (after removing it from the store).
    static void oublierCle(const QString &cle);

    // --- The operation queue ---------------------------------------------
    // Queues one operation ({type, org, payload…}): stamps its movements
    // with the device and the moment, gives it an opid, cree_local and the id
    // of the user who queued it, appends it to "file" as one chain step,
    // updates the counters and starts a sync run without waiting. When the
    // store refuses the write, throws and nothing is queued. An inserting
    // operation with a row lacking its id is a programming error: refused
    // (Erreur), nothing is queued. A row the server would refuse by its
    // table's contract (an unknown column, a cell of the wrong kind, a NUL
    // character, a free text over its bound, a row too large:
    // operations::refusContrat) is refused with its sentence (Refus),
    // nothing is queued.
    static QCoro::Task<> empiler(Json operation);
    // Queues a list of operations, in their order, as one chain step and
    // one write of the store: all of them or, when the store refuses the
    // write, none. A long list costs one rewrite of the queue instead of one
    // per operation. attendreDisque false: the write does not wait for the
    // disk; it survives the program being killed, and a crash of the machine
    // only until the next write that waits (which makes it durable too): for
    // the batches of one long queueing, all but the last.
    static QCoro::Task<> empilerPlusieurs(Json operations, bool attendreDisque = true);
    // A new list of the operations stored under nom ("file", "echecs" or
    // "envoyes"), each a one-level copy.
    static Json file(const QString &nom = QStringLiteral("file"));
    // The device label, "Téléphone" and six upper-case hexadecimal digits,
    // drawn once per installation (preference "appareil_id").
    static QString appareil();
    // The French label of an operation (local operations page).
    static QString libelleOp(const Json &operation);
    // The id of the signed-in user, empty when nobody is signed in.
    static QString utilisateurActuel();

    // --- Calls the server decides (invitations, validations, join requests…) --
    // The procedure called under Local::net with its time-out; made even
    // during an offline period that came from a late answer only (the
    // person's retry of what came back too late). Parameters the server
    // would refuse (contrat::refusParametres: a declared kind, texts,
    // numbers) are refused with the sentence (Refus) before anything is
    // sent or a request key made.
    static QCoro::Task<Json> appeler(QString procedure, Json parametres, int secondes = 10);
    // The procedure's answer, kept under "vue_" + cle; when no answer comes
    // (no connection, time-out) the last kept answer, marked with
    // "_hors_ligne": true when it is a map. Throws when nothing is kept, and
    // for every refusal of the server.
    static QCoro::Task<Json> vueServeur(QString cle, QString procedure, Json parametres, int secondes = 10);
    // The same for a view whose caller names the store key and its
    // reading. The copy stands in only where no answer came; a refusal the
    // server answered always throws. A copy that cannot be written leaves
    // the fresh answer shown.
    struct Vue
    {
        QString cle; // the store key, whole
        QString procedure;
        Json parametres;
        // A read of rows in place of the procedure (its name then only
        // names the read).
        std::function<QCoro::Task<Json>()> requete = {};
        int secondes = 10;
        // The answer as kept and given (none: as received).
        std::function<Json(const Json &)> forme = {};
        // A server without the procedure gets the copy too.
        bool copieSansProcedure = false;
        // Only a kept map counts as a copy.
        bool copieCarte = false;
    };
    static QCoro::Task<Json> vueServeur(Vue vue);

    // --- Organisation list ----------------------------------------------------
    // Downloads the organisation list again (pages: after a creation, an
    // invitation code, a pull-to-refresh).
    static QCoro::Task<> actualiserOrgs();
    // The organisations not in the trash (downloads first when none stored;
    // refreshes in the background after 60 seconds).
    static QCoro::Task<Json> orgs();
    // The stored organisations in the trash; never downloads.
    static Json orgsSupprimees();
    // Puts local into the stored row and queues serveur as "org_maj".
    static QCoro::Task<> modifierOrg(QString id, Json local, Json serveur);
    // Forgets an organisation deleted on the server.
    static void oublierOrg(const QString &id);
    // Refreshes team rows, custom roles and user names of one snapshot.
    static QCoro::Task<> actualiserEquipe(QString id);

    // --- Organisation download and member photos -------------------------------
    // Completes after a download that started after the call.
    static QCoro::Task<> actualiser(QString id);
    // The organisation's currency copy was downloaded from depuis: the sent
    // currencies and rates it holds leave the sent list.
    static QCoro::Task<> devisesTelechargees(QString org, QDateTime depuis);
    // The member's photo as base64 text; a null string when there is none.
    static QCoro::Task<QString> photoMembre(QString membre);
    // photo: base64 text, or null to remove it.
    static QCoro::Task<> changerPhoto(QString org, QString membre, Json photo);
    static QCoro::Task<> ajouterMembre(Json ligne);
    static QCoro::Task<> modifierMembre(QString org, QString membre, Json champs);

    // --- Organisation data bundle -----------------------------------------------
    // The snapshot with the organisation's sent and pending operations laid
    // over it (downloads first when none is stored; refreshes in the
    // background after 30 seconds).
    static QCoro::Task<Json> orgDonnees(QString id);
    // The same bundle, shared: as long as a bundle given earlier is still
    // held by someone and neither the stored snapshot nor the organisation's
    // operations laid over it changed, that one is given again instead of
    // being built anew. Its movements are views of the snapshot's rows.
    static QCoro::Task<std::shared_ptr<const DonneesAssemblees>> orgDonneesPartagees(QString id);
    // The bundle as it will stand once operations (a list) are queued after
    // the pending ones; nothing is queued or stored. For what is made from an
    // operation's effect and queued in the same write as it (the receipts of
    // a meeting, with the meeting).
    static QCoro::Task<std::shared_ptr<const DonneesAssemblees>> orgDonneesAvec(QString id, Json operations);

    // --- Sync run --------------------------------------------------------
    // Sends the current user's pending operations head first; returns at
    // once when a run is under way or nobody is signed in.
    static QCoro::Task<> synchroniser();
    static bool synchroEnCours();
    // At start: the one-time put-back of refused operations, the counters, a
    // run, and the 20-second timer.
    static void demarrer();
    static QCoro::Task<> relancerEchecs();
    // The user's retry: refused operations go back behind the pending ones.
    static QCoro::Task<> renvoyerEchecs();
    // Removes from the refused operations the one equal to op when it stands
    // for a stored row that could not be trusted (never sent, kept with its
    // text) and is the signed-in account's; true when it was removed.
    static QCoro::Task<bool> retirerAbimee(Json op);
    // Whether op is such a row of the signed-in account (the page offers
    // to remove it).
    static bool estAbimeeRetirable(const Json &op);
};

namespace horsligne {
// A queued operation as readers get it: shared with the store's memory,
// never copied.
struct OperationLue
{
    std::shared_ptr<const Json> op;
    // Sent (the server has it, a downloaded copy not yet), or still pending.
    bool envoyee = false;
    const Json &operator*() const { return *op; }
    const Json *operator->() const { return op.get(); }
};
// The one reading of the queue for whatever shows queued operations over
// downloaded data (the bundle, the organisation list, the currencies, the
// validations): the operations of organisation org queued by the signed-in
// account (or before operations recorded their author), the sent ones
// first, then the pending ones, each in its order, so that the latest
// change wins; only those of the given types when types is not empty. An
// operation that is not well formed (operations::bienFormee) is skipped. A
// list the store cannot read throws ErreurDecodage.
std::vector<OperationLue> operationsDe(const QString &org, const QStringList &types = {});
// True when the bundle's list "mods" contains code.
bool aModule(const Json &bundle, const QString &code);
// The sentence for the user about any error.
QString lisible(const std::exception_ptr &erreur);
QString lisible(const std::exception &erreur);
// Whether the error is an answer that came too late (the server may have
// done the work; not a refusal during an offline period).
bool reponseTardive(const std::exception_ptr &erreur);
// The sentence for a failed call the server decides, within the caller's
// frame (gabarit's %1 takes lisible(erreur); empty: lisible alone). A late
// answer is said alone, whatever the frame: the frame's "not done" may be
// untrue, and trying again creates nothing twice. What the frame says after
// its sentence ("%1. Il faut une connexion Internet.") is the cause it
// names when the network did not answer: said only then, never after a
// refusal the server or the device made. Joined with one full stop.
QString echecAppel(const QString &gabarit, const std::exception_ptr &erreur);
// Whether the error is the network not answering (no connection, or the
// device offline a moment ago): what lisible() says "Pas de connexion" for.
bool sansReseau(const std::exception_ptr &erreur);
// phrase within gabarit's %1, with one full stop where the frame goes on
// with one after it.
QString cadrer(const QString &gabarit, const QString &phrase);
// The sentence for a disk without room: a write refused, or a store or its
// lock that cannot be written.
QString texteDisquePlein();
// A server feature added by a later SQL script: the procedures, tables or
// columns that name it in a "missing" answer, and the sentence for the user.
struct FonctionServeur
{
    QStringList noms;
    QString phrase;
};
// Every such feature; lisible() gives the sentence of the first one whose
// name appears in an answer saying something is missing.
const QList<FonctionServeur> &fonctionsServeur();
std::optional<QString> fonctionManquante(const QString &texteErreur);
// Whether an error's text is the server saying it lacks the procedure (or
// table) named nom, as a whole word: a backend not yet given the script
// that adds it. An empty nom accepts any missing name.
bool procedureAbsente(const QString &texteErreur, const QString &nom);
// The French sentence for an authentication service's message.
QString messageConnexion(const QString &texte);
// True when a backend REST error may pass if tried again later.
bool estPassagere(const ErreurBackend &erreur);
// A new random identifier laid out as a version-4 UUID (secure generator).
QString nouvelId();
// The first row of an inserting operation that lacks an id made on the
// device, as "type.clé" (or "type.clé[n]" in a list); nothing when every
// row has one, or when the operation inserts nothing. Without such an id, a
// write applied by the backend whose answer was lost would be inserted a
// second time when sent again. Rows with a natural key (presences, an
// organisation's currency) need none.
std::optional<QString> ligneSansId(const Json &operation);
} // namespace horsligne

template<typename T> QCoro::Task<T> Local::net(std::function<QCoro::Task<T>()> tache, int secondes, Periode periode)
{
    const QDateTime depuis = horsLigneDepuis();
    if (depuis.isValid() && depuis.secsTo(Horloge::maintenant()) < 15
        && !(periode == Periode::ApresDelai && horsLigneParDelai()))
        throw ErreurDelai(QStringLiteral("hors ligne"));
    try {
        if constexpr (std::is_void_v<T>) {
            co_await asynchrone::avecDelai<T>(std::move(tache), secondes * 1000, QStringLiteral("délai dépassé"));
            effacerHorsLigne();
            co_return;
        } else {
            T r = co_await asynchrone::avecDelai<T>(std::move(tache), secondes * 1000, QStringLiteral("délai dépassé"));
            effacerHorsLigne();
            co_return r;
        }
    } catch (...) {
        noterIssue(std::current_exception());
        throw;
    }
}
